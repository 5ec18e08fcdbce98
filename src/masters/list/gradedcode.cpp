/*
 * Works out graded category codes and keeps the category trees in their tables. CodeGrading turns
 * a code's length into its level. nextChildAfter derives a child code from the largest existing
 * child, and NextChildCode first reads that child from the table. AddCategory inserts with that
 * code and retries once on a collision, and the delete functions refuse a category that has
 * sub-categories or is referred to.
 */
#include "gradedcode.h"

#include "messages.h"
#include "sqltext.h"

namespace tamsa {

// Walks the running total of level widths and returns the level where it equals the code's length.
// With "33333", a 6-character code hits at level 2, while a 4-character code passes 3 and 6 and
// ends as -1. Only the length is checked, not the characters.
int CodeGrading::level(const QString &code) const
{
    int length = 0;
    for (int l = 0; l <= levels(); ++l) {
        if (length == code.size())
            return l;
        if (l == levels())
            break;
        length += width(l + 1);
    }
    return -1;
}

QString CodeGrading::parentOf(const QString &code) const
{
    const int l = level(code);
    // An invalid code (-1) gets the empty parent, like a top-level code. For "001002" the level is
    // 2, so its last 3 characters go, leaving "001".
    return l <= 0 ? QString() : code.left(code.size() - width(l));
}

ChildCode nextChildAfter(const CodeGrading &grading, const QString &parent, const QString &lastChild)
{
    const int p = grading.level(parent);
    // The parent is checked before `lastChild` is read, so NextChildCode can pass an empty child
    // just to get these errors.
    if (p < 0)
        return {{}, ChildCodeError::BadCode};
    if (p >= grading.levels())
        return {{}, ChildCodeError::TooDeep};
    const int w = grading.width(p + 1);
    if (lastChild.isEmpty())
        return {parent + QString(w - 1, u'0') + u'1', ChildCodeError::None};
    bool ok = false;
    const QString tail = lastChild.right(w);
    const qint64 n = tail.toLongLong(&ok);
    // The tail must be exactly `w` digits, so a short child or one with any non-digit character is
    // a BadCode.
    if (!ok || tail.size() != w || !std::all_of(tail.begin(), tail.end(), [](QChar c) { return c.isDigit(); }))
        return {{}, ChildCodeError::BadCode};
    const QString next = QString::number(n + 1);
    // Tail "007" gives "008"; tail "999" gives "1000", which no longer fits 3 characters.
    if (next.size() > w)
        return {{}, ChildCodeError::TooManyChildren};
    return {parent + QString(w - next.size(), u'0') + next, ChildCodeError::None};
}

ChildCode NextChildCode(Connection &connection, const QString &table, const CodeGrading &grading, const QString &parent)
{
    const int p = grading.level(parent);
    if (p < 0 || p >= grading.levels())
        return nextChildAfter(grading, parent, {});
    const qint64 length = parent.size() + grading.width(p + 1);
    // Children are the codes that begin with the escaped parent and are exactly one level longer.
    // Since they are zero-padded digits of one length, the byte-order ("C") maximum is also the
    // largest number.
    const Result r = connection.exec(
        u"select max(code::text collate \"C\") from %1 where char_length(code) = $1 and code like $2"_qs.arg(
            sqlIdentifier(table)),
        {length, likeEscape(parent) + u'%'});
    return nextChildAfter(grading, parent, r.rowCount() && !r.isNull(0, 0) ? r.text(0, 0) : QString());
}

QString childCodeMessage(ChildCodeError error)
{
    switch (error) {
    case ChildCodeError::BadCode:
        return msg::TreeBadCode;
    case ChildCodeError::TooDeep:
        return msg::TreeTooDeep;
    case ChildCodeError::TooManyChildren:
        return msg::TreeTooManyChildren;
    case ChildCodeError::None:
        break;
    }
    return {};
}

QString AddCategory(Connection &connection, const CategoryTable &tree, const QString &parent, const QString &name,
    const SqlValue &flag, ChildCodeError *error)
{
    for (int attempt = 0;; ++attempt) {
        const ChildCode child = NextChildCode(connection, tree.table, tree.grading, parent);
        // `error` is written on every attempt, so after a success it is None.
        if (error)
            *error = child.error;
        if (child.code.isEmpty())
            return {};
        // Inside an outer transaction the insert runs under a savepoint, so a failed insert can be
        // rolled back without leaving that transaction unusable.
        const bool nested = connection.inTransaction();
        try {
            if (nested)
                connection.exec(u"savepoint tamsa_category"_qs);
            if (tree.flagField.isEmpty())
                connection.exec(u"insert into %1 (code, name) values ($1, $2)"_qs.arg(sqlIdentifier(tree.table)),
                    {child.code, name});
            else
                connection.exec(u"insert into %1 (code, name, %2) values ($1, $2, $3)"_qs.arg(
                                    sqlIdentifier(tree.table), sqlIdentifier(tree.flagField)),
                    {child.code, name, flag});
            if (nested)
                connection.exec(u"release savepoint tamsa_category"_qs);
            return child.code;
        } catch (const DbError &e) {
            if (nested)
                connection.exec(u"rollback to savepoint tamsa_category"_qs);
            // Another workstation added the same child code first: once more with a fresh one.
            if (e.sqlState() != u"23505"_qs || attempt > 0)
                throw;
        }
    }
}

void RenameCategory(
    Connection &connection, const CategoryTable &tree, const QString &code, const QString &name, const SqlValue &flag)
{
    if (tree.flagField.isEmpty())
        connection.exec(u"update %1 set name = $2 where code = $1"_qs.arg(sqlIdentifier(tree.table)), {code, name});
    else
        connection.exec(u"update %1 set name = $2, %2 = $3 where code = $1"_qs.arg(
                            sqlIdentifier(tree.table), sqlIdentifier(tree.flagField)),
            {code, name, flag});
}

QString CategoryName(Connection &connection, const CategoryTable &tree, const QString &code)
{
    if (code.isEmpty())
        return {};
    const Result r = connection.exec(u"select Name from %1 where Code = $1"_qs.arg(sqlIdentifier(tree.table)), {code});
    return r.rowCount() ? r.text(0, 0) : QString();
}

CategoryDelete CheckCategoryDelete(Connection &connection, const CategoryTable &tree, const QString &code)
{
    // A sub-category is any longer code that begins with this one. It is checked before usage, so
    // a category with both reports HasChildren.
    if (connection
            .exec(u"select 1 from %1 where code like $1 and char_length(code) > $2 limit 1"_qs.arg(
                      sqlIdentifier(tree.table)),
                {likeEscape(code) + u'%', code.size()})
            .rowCount()
        > 0)
        return CategoryDelete::HasChildren;
    if (IsRecordUsed(connection, tree.usage, {{u"Code"_qs, code}}))
        return CategoryDelete::Used;
    return CategoryDelete::Deleted;
}

CategoryDelete DeleteCategory(Connection &connection, const CategoryTable &tree, const QString &code)
{
    const CategoryDelete check = CheckCategoryDelete(connection, tree, code);
    // The check's verdict is returned either way; the delete runs only on Deleted.
    if (check == CategoryDelete::Deleted)
        connection.exec(u"delete from %1 where code = $1"_qs.arg(sqlIdentifier(tree.table)), {code});
    return check;
}

} // namespace tamsa
