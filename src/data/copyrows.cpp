/*
 * Copies the rows of one table into a table of the destination connection, reading either from
 * another PostgreSQL connection or from a SQLite file. Both overloads return without writing when
 * the destination table does not exist. writableColumns lists the destination columns that can be
 * written, and mapColumns pairs them by name, ignoring case, with the source columns and builds
 * one parameterised insert. Each source row is then sent as its own insert.
 */
#include "sqlhelpers.h"
#include "sqltext.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace tamsa {

namespace {

// Destination columns the program may write: not identity, not generated.
QStringList writableColumns(Connection &destination, const QString &table)
{
    // Matches the table name in the current schema without regard to case. Columns come in their
    // table order.
    const Result r
        = destination.exec(u"select column_name from information_schema.columns where table_schema = current_schema() "
                           "and lower(table_name) = lower($1) and is_identity = 'NO' and is_generated = 'NEVER' "
                           "order by ordinal_position"_qs,
            {table});
    QStringList columns;
    for (int i = 0; i < r.rowCount(); ++i)
        columns << r.text(i, 0);
    return columns;
}

// Pairs of (source index, destination column) for the names both sides have.
struct Mapping
{
    std::vector<int> sourceIndex;
    QString insertSql;
};

Mapping mapColumns(const QStringList &sourceNames, const QStringList &destinationColumns, const QString &table)
{
    // The destination order drives the mapping, and the first source name that matches wins. For
    // example, destination (id, Name, price) and source (NAME, price, extra) give sourceIndex {0,
    // 1} and placeholders $1, $2. The placeholders are numbered by matched columns, not by source
    // position.
    Mapping m;
    QStringList names, placeholders;
    for (const QString &column : destinationColumns) {
        for (qsizetype i = 0; i < sourceNames.size(); ++i) {
            if (sourceNames[i].compare(column, Qt::CaseInsensitive) == 0) {
                m.sourceIndex.push_back(static_cast<int>(i));
                names << sqlIdentifier(column);
                placeholders << u"$%1"_qs.arg(names.size());
                break;
            }
        }
    }
    m.insertSql = u"insert into %1 (%2) values (%3)"_qs.arg(
        sqlIdentifier(table), names.join(u", "_qs), placeholders.join(u", "_qs));
    return m;
}

class Sqlite
{
public:
    // Wraps a SQLite handle opened read-only and closes it on destruction. fail() raises DbError
    // with SQLite's last message.
    explicit Sqlite(const QString &file)
    {
        // Read-only: a missing file must not be created.
        if (!QFileInfo(file).isFile()
            || sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw DbError(u"无法打开文件 %1"_qs.arg(file), {}, false);
    }
    ~Sqlite() { sqlite3_close(m_db); }
    Sqlite(const Sqlite &) = delete;
    Sqlite &operator=(const Sqlite &) = delete;
    sqlite3 *db() const { return m_db; }
    [[noreturn]] void fail() const { throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), {}, false); }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace

void CopyTableRows(
    Connection &source, Connection &destination, const QString &sourceTable, const QString &destinationTable)
{
    if (!TableExists(destination, destinationTable))
        return;
    // The whole source table is fetched into one Result before any insert is made.
    const Result rows = source.exec(u"select * from "_qs + sqlIdentifier(sourceTable));
    QStringList sourceNames;
    for (int c = 0; c < rows.columnCount(); ++c)
        sourceNames << rows.columnName(c);
    const Mapping m = mapColumns(sourceNames, writableColumns(destination, destinationTable), destinationTable);
    // When no column name is shared, no insert is made.
    if (m.sourceIndex.empty())
        return;
    for (int r = 0; r < rows.rowCount(); ++r) {
        Params params;
        params.reserve(m.sourceIndex.size());
        for (int c : m.sourceIndex) {
            // Nulls become a default SqlValue, byte values pass as bytes, and every other value
            // goes as the server's text.
            if (rows.isNull(r, c))
                params.emplace_back();
            else if (std::holds_alternative<QByteArray>(rows.value(r, c)))
                params.emplace_back(rows.value(r, c));
            else
                params.emplace_back(rows.text(r, c)); // the server's own text keeps every digit
        }
        // One statement per row, bound with that row's parameters.
        destination.exec(m.insertSql, params);
    }
}

void CopyTableRows(
    const QString &sqliteFile, Connection &destination, const QString &sourceTable, const QString &destinationTable)
{
    if (!TableExists(destination, destinationTable))
        return;
    Sqlite file(sqliteFile);
    sqlite3_stmt *stmt = nullptr;
    // The table name is put in double quotes and checked by isValidIdentifier before prepare is
    // reached.
    const QByteArray select = (u"select * from \""_qs + sourceTable + u"\""_qs).toUtf8();
    if (!isValidIdentifier(sourceTable)
        || sqlite3_prepare_v2(file.db(), select.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        file.fail();
    // Finalises the statement on every way out, including an exception raised by an insert.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(stmt, sqlite3_finalize);
    QStringList sourceNames;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        sourceNames << QString::fromUtf8(sqlite3_column_name(stmt, c));
    const Mapping m = mapColumns(sourceNames, writableColumns(destination, destinationTable), destinationTable);
    int step = 0;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        // With no shared columns the rows are still stepped through, so a read error at the end is
        // still reported.
        if (m.sourceIndex.empty())
            continue;
        Params params;
        for (int c : m.sourceIndex) {
            // SQLite types each value on its own, so the type is checked per field, not per
            // column.
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL:
                params.emplace_back();
                break;
            case SQLITE_INTEGER:
                params.emplace_back(sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_BLOB:
                params.emplace_back(
                    QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c)));
                break;
            default: // text, and reals as SQLite prints them
                params.emplace_back(QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)), sqlite3_column_bytes(stmt, c)));
                break;
            }
        }
        destination.exec(m.insertSql, params);
    }
    // Any ending other than SQLITE_DONE means the read failed part way through.
    if (step != SQLITE_DONE)
        file.fail();
}

} // namespace tamsa
