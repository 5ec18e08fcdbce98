/*
 * Reads and writes S_VTable entries and builds the SQL the windows run from them. readEntry is the
 * one reader behind LoadDictionary, GetKeyField and GetViewSql: it shows a warning and returns
 * nothing for a missing row, an unreadable Fields text or a database error, while errors
 * rethrowIfLost passes on leave the function. parseFields and serializeFields are the two
 * directions of the Fields JSON, and BuildInsertSql prepares the statement ExecForEachRow runs
 * once per row.
 */
#include "dictionary.h"

#include "messages.h"
#include "rowset.h"
#include "showmsg.h"
#include "sqltext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace tamsa {

namespace {

// Written by serializeFields and required by parseFields; a stored list of any other version, or
// with no version, is refused.
constexpr int FieldsVersion = 1;

// Both JSON booleans and numbers are read (non-zero is true); serializeFields writes numbers.
// Anything else, such as a missing key, takes the fallback, so a column without IsVisible is
// visible.
bool flag(const QJsonValue &v, bool fallback)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toInt() != 0;
    return fallback;
}

std::optional<DictEntry> readEntry(Connection &connection, const QString &key)
{
    try {
        const Result r = connection.exec(
            u"select VTableID, Name, Type, VTSql, Fields from S_VTable where VTableID = $1"_qs, {key});
        // No row for the key is reported as a missing dictionary; a row whose Fields does not
        // parse is reported as an access failure.
        if (r.rowCount() == 0) {
            ShowMsg(msg::DictionaryMissing, msg::TitleError, MsgWarning);
            return std::nullopt;
        }
        std::optional<DictEntry> entry = parseFields(r.text(0, u"Fields"_qs));
        if (!entry) {
            ShowMsg(msg::DictionaryAccessFailed, msg::TitleError, MsgWarning);
            return std::nullopt;
        }
        entry->id = r.text(0, u"VTableID"_qs);
        entry->name = r.text(0, u"Name"_qs);
        entry->type = r.text(0, u"Type"_qs);
        entry->sql = r.text(0, u"VTSql"_qs).trimmed();
        return entry;
    } catch (const DbError &e) {
        rethrowIfLost(e);
        ShowMsg(msg::DictionaryAccessFailed, msg::TitleError, MsgWarning);
        return std::nullopt;
    }
}

} // namespace

std::optional<DictEntry> parseFields(const QString &json)
{
    DictEntry entry;
    if (json.trimmed().isEmpty())
        return entry; // an entry without columns yet
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    if (root.value(u"version"_qs).toInt() != FieldsVersion || !root.value(u"columns"_qs).isArray())
        return std::nullopt;
    entry.hasEFieldName = flag(root.value(u"hasEFieldName"_qs), false);
    for (const auto &v : root.value(u"columns"_qs).toArray()) {
        // A non-object element reads as an empty object, so its empty FieldName refuses the whole
        // list rather than skipping one column.
        const QJsonObject o = v.toObject();
        DictColumn c;
        c.fieldName = o.value(u"FieldName"_qs).toString().trimmed();
        if (c.fieldName.isEmpty())
            return std::nullopt;
        c.cFieldName = o.value(u"CFieldName"_qs).toString();
        c.eFieldName = o.value(u"EFieldName"_qs).toString();
        c.width = o.value(u"FWidth"_qs).toInt();
        c.readOnly = flag(o.value(u"IsReadOnly"_qs), false);
        c.visible = flag(o.value(u"IsVisible"_qs), true);
        c.fixed = flag(o.value(u"IsFix"_qs), false);
        c.key = flag(o.value(u"IsKey"_qs), false);
        entry.columns << c;
    }
    return entry;
}

// Columns keep their list order, booleans are written as 1 or 0 and hasEFieldName as a JSON
// boolean; id, name, type and sql are not part of the text.
QString serializeFields(const DictEntry &entry)
{
    QJsonArray columns;
    for (const DictColumn &c : entry.columns) {
        columns.append(QJsonObject {
            {u"FieldName"_qs, c.fieldName},
            {u"CFieldName"_qs, c.cFieldName},
            {u"EFieldName"_qs, c.eFieldName},
            {u"FWidth"_qs, c.width},
            {u"IsReadOnly"_qs, c.readOnly ? 1 : 0},
            {u"IsVisible"_qs, c.visible ? 1 : 0},
            {u"IsFix"_qs, c.fixed ? 1 : 0},
            {u"IsKey"_qs, c.key ? 1 : 0},
        });
    }
    const QJsonObject root {
        {u"version"_qs, FieldsVersion}, {u"hasEFieldName"_qs, entry.hasEFieldName}, {u"columns"_qs, columns}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

std::optional<DictEntry> LoadDictionary(Connection &connection, const QString &key)
{
    return readEntry(connection, key);
}

QString GetKeyField(Connection &connection, const QString &key)
{
    const auto entry = readEntry(connection, key);
    if (!entry)
        return {};
    // The first column marked key wins; when readEntry fails it has already shown its message, so
    // only a list without a key shows DictionaryNoKey here.
    for (const DictColumn &c : entry->columns)
        if (c.key)
            return c.fieldName.trimmed();
    ShowMsg(msg::DictionaryNoKey, msg::TitleError, MsgWarning);
    return {};
}

QString GetViewSql(Connection &connection, const QString &key)
{
    const auto entry = readEntry(connection, key);
    return entry ? entry->sql : QString();
}

void SetViewSql(Connection &connection, const QString &key, const QString &sql)
{
    connection.exec(u"update S_VTable set VTSql = $1 where VTableID = $2"_qs, {sql, key});
}

bool SaveDictionaryColumns(Connection &connection, const QString &key, const DictEntry &entry)
{
    try {
        // Exactly one updated row means the entry existed; an unknown key updates none and gives
        // false.
        return connection.exec(u"update S_VTable set Fields = $1 where VTableID = $2"_qs, {serializeFields(entry), key})
                   .affectedRows()
            == 1;
    } catch (const DbError &e) {
        rethrowIfLost(e);
        return false;
    }
}

QString GetTableName(const QString &sql)
{
    // "from" as a whole word, so a column such as FromDate before it does not count.
    static const QRegularExpression from(u"\\bfrom\\s+([^\\s(),;]+)"_qs, QRegularExpression::CaseInsensitiveOption);
    const auto m = from.match(sql);
    return m.hasMatch() ? m.captured(1).trimmed().toLower() : QString();
}

// Example: "… like 'x%%' %s" with " and b=1" gives "… like 'x%' and b=1". Only the first "%s" is
// filled; a later one, a lone "%" or "%d" is copied, and the condition goes in as is.
QString FillCondition(const QString &sqlTemplate, const QString &condition)
{
    QString out;
    out.reserve(sqlTemplate.size() + condition.size());
    bool filled = false;
    for (qsizetype i = 0; i < sqlTemplate.size(); ++i) {
        if (sqlTemplate[i] == u'%' && i + 1 < sqlTemplate.size()) {
            const QChar next = sqlTemplate[i + 1];
            if (next == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (next == u's' && !filled) {
                out += condition;
                filled = true;
                ++i;
                continue;
            }
        }
        out += sqlTemplate[i];
    }
    return out;
}

InsertStatement BuildInsertSql(Connection &connection, const QString &table, const RowSet &rows)
{
    const Result shape = connection.exec(u"select * from "_qs + sqlIdentifier(table) + u" limit 0"_qs);
    InsertStatement statement;
    QStringList names, placeholders;
    for (int c = 0; c < shape.columnCount(); ++c) {
        const QString column = shape.columnName(c);
        if (!rows.hasColumn(column))
            continue;
        names << sqlIdentifier(column);
        // The row set's own spelling of the name is kept, since ExecForEachRow reads values by it.
        statement.fields << rows.columnName(rows.columnIndex(column));
        // Numbered after the append, so placeholders run $1, $2… in the order of names.
        placeholders << u"$%1"_qs.arg(names.size());
    }
    if (names.isEmpty())
        return statement;
    statement.sql
        = u"insert into %1(%2) values(%3)"_qs.arg(sqlIdentifier(table), names.join(u','), placeholders.join(u','));
    return statement;
}

void ExecForEachRow(Connection &connection, const InsertStatement &statement, const RowSet &rows)
{
    if (statement.isEmpty())
        return;
    // Each row is a separate statement; an error is not caught here, so it stops the loop with
    // earlier rows already sent.
    for (int r = 0; r < rows.rowCount(); ++r) {
        Params params;
        params.reserve(static_cast<size_t>(statement.fields.size()));
        for (const QString &field : statement.fields)
            params.push_back(rows.value(r, field));
        connection.exec(statement.sql, params);
    }
}

qint64 NextItemNo(Connection &connection, const QString &column, const QString &table)
{
    const Result r = connection.exec(u"select max(%1) from %2"_qs.arg(sqlIdentifier(column), sqlIdentifier(table)));
    // Example: a maximum of 7 gives 8; an empty table (null) or a maximum of -3 gives 1.
    const qint64 max = r.isNull(0, 0) ? 0 : toInt(r.value(0, 0));
    return max > 0 ? max + 1 : 1;
}

QString GetModuleName(Connection &connection, const QString &moduleCode)
{
    if (moduleCode.isEmpty())
        return {};
    const Result r = connection.exec(u"select ModuleName from S_Module where ModuleCode = $1"_qs, {moduleCode});
    return r.rowCount() > 0 ? r.text(0, 0) : QString();
}

} // namespace tamsa
