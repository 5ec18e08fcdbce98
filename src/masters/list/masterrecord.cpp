/*
 * Saves, deletes and numbers rows of master tables described by MasterTable. Inserts take their
 * key from NextItemNo and copy opening columns into their running balances; updates shift those
 * balances by the change of the opening. Failing statements run under a savepoint when an outer
 * transaction is open. As a result, SaveMasterRecord can retry a key collision once and
 * DeleteMasterRecord can report a foreign-key refusal as Used.
 */
#include "masterrecord.h"

#include "dictionary.h"
#include "sqltext.h"

#include <QRegularExpression>

namespace tamsa {

namespace {

// PostgreSQL SQLSTATE codes for unique and foreign-key violations.
const QString UniqueViolation = u"23505"_qs;
const QString ForeignKeyViolation = u"23503"_qs;

// Runs `work` so that a failure leaves an outer transaction usable.
template<class Work>
auto underSavepoint(Connection &connection, Work work)
{
    // In PostgreSQL an error aborts the transaction until a rollback. Rolling back to the
    // savepoint undoes just `work` and keeps the outer transaction going; with no outer
    // transaction the error is only rethrown.
    const bool nested = connection.inTransaction();
    if (nested)
        connection.exec(u"savepoint tamsa_master"_qs);
    try {
        auto result = work();
        if (nested)
            connection.exec(u"release savepoint tamsa_master"_qs);
        return result;
    } catch (const DbError &) {
        if (nested)
            connection.exec(u"rollback to savepoint tamsa_master"_qs);
        throw;
    }
}

qint64 insertRow(Connection &connection, const MasterTable &table, const FieldValues &values)
{
    // A key column in `values` is skipped, so the key is always NextItemNo's.
    const qint64 key = NextItemNo(connection, table.keyField, table.table);
    QStringList columns {sqlIdentifier(table.keyField)}, placeholders {u"$1"_qs};
    Params params {key};
    for (const auto &[column, value] : values) {
        if (column.compare(table.keyField, Qt::CaseInsensitive) == 0)
            continue;
        columns << sqlIdentifier(column);
        params.push_back(value);
        placeholders << u"$%1"_qs.arg(params.size());
        // A running balance starts equal to its opening: with the pair (O, B) and O bound as $3,
        // both O and B take $3.
        for (const auto &[opening, balance] : table.runningBalances)
            if (opening.compare(column, Qt::CaseInsensitive) == 0) {
                columns << sqlIdentifier(balance);
                placeholders << placeholders.last();
            }
    }
    connection.exec(u"insert into %1 (%2) values (%3)"_qs.arg(
                        sqlIdentifier(table.table), columns.join(u", "_qs), placeholders.join(u", "_qs)),
        params);
    return key;
}

void updateRow(Connection &connection, const MasterTable &table, qint64 key, const FieldValues &values)
{
    QStringList sets;
    // The key is $1 in the where clause, and each value takes the next slot.
    Params params {key};
    for (const auto &[column, value] : values) {
        if (column.compare(table.keyField, Qt::CaseInsensitive) == 0)
            continue;
        params.push_back(value);
        const QString slot = u"$%1"_qs.arg(params.size());
        sets << sqlIdentifier(column) + u" = "_qs + slot;
        for (const auto &[opening, balance] : table.runningBalances)
            if (opening.compare(column, Qt::CaseInsensitive) == 0) {
                // The right-hand side reads the row as it was: the balance moves by the opening's change.
                params.push_back(value);
                // With old opening 100, balance 250 and new opening 150, the balance becomes 250 +
                // 150 - 100 = 300; a null counts as 0.
                sets << u"%1 = coalesce(%1, 0) + coalesce($%2::numeric, 0) - coalesce(%3, 0)"_qs.arg(
                    sqlIdentifier(balance), QString::number(params.size()), sqlIdentifier(opening));
            }
    }
    // Values holding only the key leave nothing to set, so no statement runs.
    if (sets.isEmpty())
        return;
    connection.exec(u"update %1 set %2 where %3 = $1"_qs.arg(
                        sqlIdentifier(table.table), sets.join(u", "_qs), sqlIdentifier(table.keyField)),
        params);
}

} // namespace

QString nextCodeAfter(const QString &maxCode, int width)
{
    // Width 4 with no code yet gives "0001".
    if (maxCode.isEmpty())
        return QString(width - 1, u'0') + u'1';
    // All digits: add one in decimal text, so codes longer than a qint64 still work.
    QString next = maxCode;
    int i = static_cast<int>(next.size()) - 1;
    // Trailing nines roll to zero and carry: "0099" becomes "0100", and "999" becomes "1000".
    while (i >= 0 && next[i] == u'9')
        next[i--] = u'0';
    if (i < 0)
        next.prepend(u'1');
    else
        next[i] = QChar(next[i].unicode() + 1);
    return next.size() < width ? QString(width - next.size(), u'0') + next : next;
}

QString NextCode(Connection &connection, const QString &table, const QString &field, int width)
{
    const QString f = sqlIdentifier(field), t = sqlIdentifier(table);
    // Only all-digit codes of exactly the width count. At equal length the byte-order maximum is
    // the numeric one.
    const Result max = connection.exec(
        u"select max(%1::text collate \"C\") from %2 where char_length(%1) = $1 and %1::text ~ '^[0-9]+$'"_qs.arg(f, t),
        {qint64(width)});
    QString code = nextCodeAfter(max.rowCount() && !max.isNull(0, 0) ? max.text(0, 0) : QString(), width);
    if (code.size() <= width)
        return code;
    // Wider than the width: the maximum above never sees it, so step past the codes already taken.
    for (int guard = 0; guard < 100000; ++guard) {
        if (connection.exec(u"select 1 from %2 where %1 = $1"_qs.arg(f, t), {code}).rowCount() == 0)
            return code;
        code = nextCodeAfter(code, width);
    }
    return code;
}

SaveResult SaveMasterRecord(
    Connection &connection, const MasterTable &table, std::optional<qint64> key, const FieldValues &values)
{
    for (int attempt = 0;; ++attempt) {
        try {
            return underSavepoint(connection, [&] {
                if (!key)
                    return SaveResult {SaveStatus::Saved, insertRow(connection, table, values)};
                updateRow(connection, table, *key, values);
                return SaveResult {SaveStatus::Saved, *key};
            });
        } catch (const DbError &e) {
            if (e.sqlState() != UniqueViolation)
                throw;
            // Another workstation may have taken the key between max + 1 and the insert: once more with a
            // fresh one. A duplicate code fails the second time as well.
            if (!key && attempt == 0)
                continue;
            // A collision on an update, or on the second insert, is reported as Duplicate with the
            // given key, or 0 for an insert.
            return {SaveStatus::Duplicate, key.value_or(0)};
        }
    }
}

bool IsRecordUsed(Connection &connection, const QList<UsageCheck> &usage, const QList<QPair<QString, SqlValue>> &row)
{
    for (const UsageCheck &check : usage) {
        SqlValue value;
        // Fields match the check's source field regardless of case. A value that isNull skips the
        // check, so a null reference is never looked up.
        for (const auto &[field, v] : row)
            if (field.compare(check.sourceField, Qt::CaseInsensitive) == 0)
                value = v;
        if (isNull(value))
            continue;
        // The first check that finds a referring row answers true, and the later checks do not
        // run.
        if (connection
                .exec(u"select 1 from %1 where %2 = $1 limit 1"_qs.arg(
                          sqlIdentifier(check.table), sqlIdentifier(check.column)),
                    {value})
                .rowCount()
            > 0)
            return true;
    }
    return false;
}

DeleteStatus DeleteMasterRecord(
    Connection &connection, const MasterTable &table, qint64 key, const QList<UsageCheck> &usage)
{
    if (!usage.isEmpty()) {
        const Result row = connection.exec(
            u"select * from %1 where %2 = $1"_qs.arg(sqlIdentifier(table.table), sqlIdentifier(table.keyField)), {key});
        QList<QPair<QString, SqlValue>> fields;
        for (int c = 0; row.rowCount() > 0 && c < row.columnCount(); ++c)
            fields.append({row.columnName(c), row.value(0, c)});
        if (IsRecordUsed(connection, usage, fields))
            return DeleteStatus::Used;
    }
    try {
        return underSavepoint(connection, [&] {
            connection.exec(
                u"delete from %1 where %2 = $1"_qs.arg(sqlIdentifier(table.table), sqlIdentifier(table.keyField)),
                {key});
            return DeleteStatus::Deleted;
        });
    } catch (const DbError &e) {
        // A reference the checks did not cover is refused by the database's foreign key and is
        // also reported as Used.
        if (e.sqlState() == ForeignKeyViolation)
            return DeleteStatus::Used;
        throw;
    }
}

QString searchCondition(const QString &codeField, const QString &nameField, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return u"1=1"_qs;
    // Here the pattern goes into the returned SQL text as a literal rather than a bound value;
    // blank text gives "1=1".
    const QString pattern = sqlLiteral(likeContains(t));
    return u"(%1 like %3 or %2 like %3)"_qs.arg(sqlIdentifier(codeField), sqlIdentifier(nameField), pattern);
}

QStringList MasterCostFields(const QString &moduleCode)
{
    // Only the goods module (compared regardless of case) has cost columns.
    if (moduleCode.compare(u"frmGoods"_qs, Qt::CaseInsensitive) == 0)
        return {u"CPrice"_qs, u"LastBuyPrice"_qs};
    return {};
}

} // namespace tamsa
