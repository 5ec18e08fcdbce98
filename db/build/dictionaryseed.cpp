/*
 * Loads the dictionary seed into S_VTable: each JSON file under dictionary is read, checked
 * strictly and turned into one row whose Fields column holds a normalized, versioned column list.
 * Every file is parsed and checked before the transaction opens, so one bad file stops the load
 * before any row is inserted. Each refusal is a DbError starting with the file's name, and unknown
 * keys at both the entry and the column level are refused rather than ignored.
 */
#include "accountdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace tamsa::db {

namespace {

// Being noreturn lets callers such as flag end on a refusal without returning a value.
[[noreturn]] void refuse(const QString &file, const QString &why)
{
    throw DbError(file + u": "_qs + why, QString(), false);
}

QString requireText(const QString &file, const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    if (!v.isString())
        refuse(file, key + u" must be a text"_qs);
    return v.toString();
}

// Flags are written 0/1 whether the file says 0/1 or false/true.
int flag(const QString &file, const QJsonObject &column, const QString &key, int fallback)
{
    const QJsonValue v = column.value(key);
    if (v.isUndefined())
        return fallback;
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    // toInt(-1) yields -1 for a double that is not an integer, so 0.5 and 2 are both refused while
    // 1.0 reads as 1.
    if (v.isDouble() && (v.toInt(-1) == 0 || v.toInt(-1) == 1))
        return v.toInt();
    refuse(file, key + u" must be 0 or 1"_qs);
}

// One column in the form every reader expects: all keys present, defaults filled in. Unknown keys are refused,
// so a misspelt flag never silently falls back to its default.
QJsonObject normalColumn(const QString &file, const QJsonObject &column)
{
    static const QSet<QString> known {u"FieldName"_qs, u"CFieldName"_qs, u"EFieldName"_qs, u"FWidth"_qs,
        u"IsReadOnly"_qs, u"IsVisible"_qs, u"IsFix"_qs, u"IsKey"_qs};
    for (auto it = column.begin(); it != column.end(); ++it) {
        if (!known.contains(it.key()))
            refuse(file, u"unknown column key "_qs + it.key());
    }
    // FieldName is trimmed and must not be blank; CFieldName must be text, while an EFieldName
    // that is absent or not text becomes an empty string.
    const QString field = requireText(file, column, u"FieldName"_qs).trimmed();
    if (field.isEmpty())
        refuse(file, u"a column has no FieldName"_qs);
    // FWidth may be absent, which writes 0; a number that is not an integer also writes 0, since
    // toInt falls back to its default.
    const QJsonValue width = column.value(u"FWidth"_qs);
    if (!width.isUndefined() && !width.isDouble())
        refuse(file, u"FWidth of "_qs + field + u" must be a number"_qs);
    return QJsonObject {
        {u"FieldName"_qs, field},
        {u"CFieldName"_qs, requireText(file, column, u"CFieldName"_qs)},
        {u"EFieldName"_qs, column.value(u"EFieldName"_qs).toString()},
        {u"FWidth"_qs, width.toInt(0)},
        {u"IsReadOnly"_qs, flag(file, column, u"IsReadOnly"_qs, 0)},
        {u"IsVisible"_qs, flag(file, column, u"IsVisible"_qs, 1)},
        {u"IsFix"_qs, flag(file, column, u"IsFix"_qs, 0)},
        {u"IsKey"_qs, flag(file, column, u"IsKey"_qs, 0)},
    };
}

// One S_VTable row ready to insert; fields holds the compact JSON text for the Fields column.
struct SeedEntry
{
    QString id, name, type, sql, fields;
};

SeedEntry readEntry(const QString &path)
{
    const QString file = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        refuse(file, u"cannot be read"_qs);
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        refuse(file, u"not a JSON object: "_qs + error.errorString());
    const QJsonObject o = doc.object();
    static const QSet<QString> known {
        u"VTableID"_qs, u"Name"_qs, u"Type"_qs, u"VTSql"_qs, u"hasEFieldName"_qs, u"columns"_qs};
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!known.contains(it.key()))
            refuse(file, u"unknown key "_qs + it.key());
    }

    SeedEntry e;
    // A file named X.json must hold VTableID X, as completeBaseName drops the .json ending.
    e.id = requireText(file, o, u"VTableID"_qs);
    // The file is found by its key, so the two never drift apart.
    if (e.id != QFileInfo(path).completeBaseName())
        refuse(file, u"VTableID differs from the file name"_qs);
    e.name = requireText(file, o, u"Name"_qs);
    e.type = requireText(file, o, u"Type"_qs);
    // Type must be one of the three kinds, spelled exactly as listed.
    if (e.type != u"单据"_qs && e.type != u"基础数据"_qs && e.type != u"报表"_qs)
        refuse(file, u"Type must be 单据, 基础数据 or 报表"_qs);
    e.sql = requireText(file, o, u"VTSql"_qs).trimmed();
    if (e.sql.isEmpty())
        refuse(file, u"VTSql is empty"_qs);
    const QJsonValue hasE = o.value(u"hasEFieldName"_qs);
    if (!hasE.isUndefined() && !hasE.isBool())
        refuse(file, u"hasEFieldName must be true or false"_qs);
    const QJsonValue columns = o.value(u"columns"_qs);
    // An empty columns list is refused just as a missing one is.
    if (!columns.isArray() || columns.toArray().isEmpty())
        refuse(file, u"columns must be a non-empty list"_qs);

    QJsonArray normal;
    for (const auto &c : columns.toArray()) {
        if (!c.isObject())
            refuse(file, u"every column must be an object"_qs);
        normal.append(normalColumn(file, c.toObject()));
    }
    // Fields carries version 1, hasEFieldName (false when absent) and the normalized columns in
    // file order.
    const QJsonObject fields {
        {u"version"_qs, 1},
        {u"hasEFieldName"_qs, hasE.toBool(false)},
        {u"columns"_qs, normal},
    };
    e.fields = QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact));
    return e;
}

} // namespace

QStringList dictionaryFiles(const QString &sourceDir)
{
    const QDir dir(sourceDir + u"/dictionary"_qs);
    QStringList files;
    // Sorted by name, so the seed loads in the same order on every build.
    for (const QString &name : dir.entryList({u"*.json"_qs}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

void loadDictionary(Connection &connection, const QString &sourceDir)
{
    QList<SeedEntry> entries;
    for (const QString &path : dictionaryFiles(sourceDir))
        entries << readEntry(path);
    // Rows are committed together only after every insert succeeds; a failing insert is rethrown
    // with the entry's file name, keeping the server's SQL state and connection-lost flag.
    Transaction tx(connection);
    for (const SeedEntry &e : entries) {
        try {
            connection.exec(
                u"insert into S_VTable (VTableID, Name, Type, VTSql, Fields) values ($1, $2, $3, $4, $5)"_qs,
                {e.id, e.name, e.type, e.sql, e.fields});
        } catch (const DbError &error) {
            throw DbError(e.id + u".json: "_qs + error.message(), error.sqlState(), error.isConnectionLost());
        }
    }
    tx.commit();
}

} // namespace tamsa::db
