// The database operations every window uses: connecting, databases, scripts, backups and
// a handful of generic queries. Operations that return bool report failure that way (and by
// a message where one is named); the others raise DbError to the caller. A lost connection is
// never a false result: it is raised (ConnectServer and TestServerConnection excepted, whose
// answer is whether a connection could be made).
#pragma once

#include "connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tamsa {

// Opens `connection` on `database` with an 8 s time-out, showing the wait form meanwhile.
bool ConnectServer(Connection &connection, const QString &server, const QString &login, const QString &database,
    const QString &password, QString *reason = nullptr);
// Opens and closes a connection of its own (5 s time-out).
bool TestServerConnection(const QString &server, const QString &login, const QString &password, const QString &database,
    QString *reason = nullptr);

// How a new account database sorts text: Chinese (ICU "zh", names by pinyin) where the server
// has ICU, else the server's own default.
enum class DatabaseCollation { ChineseIcu, ServerDefault };
// The choice from the server's count of ICU collations.
DatabaseCollation chooseDatabaseCollation(qint64 icuCollations);
DatabaseCollation serverDatabaseCollation(Connection &connection);

// Database names are validated; a failure shows nothing and gives the reason in `reason`.
// The collation is the server's choice (serverDatabaseCollation) unless given.
bool CreateDatabase(Connection &connection, const QString &name, QString *reason = nullptr);
bool CreateDatabase(Connection &connection, const QString &name, DatabaseCollation collation, QString *reason);
bool DropDatabase(Connection &connection, const QString &name, QString *reason = nullptr);
bool UseDatabase(Connection &connection, const QString &name, QString *reason = nullptr);
bool DatabaseExists(Connection &connection, const QString &name);
// The server's data directory when the login may see it, else empty. Leaves the connection in master.
QString GetMasterDataPath(Connection &connection);

// Runs a script of batches separated by lines that are exactly "GO" (any case). Shows
// "文件%s不存在!" or "脚本文件中含有不符合SQL语法的语句！原因：" + reason and returns false on failure;
// batches run before a failing one stay done.
bool RunSqlScript(Connection &connection, const QString &path);

// pg_dump's custom format, written to `file` only when complete.
bool BackupDatabase(Connection &connection, const QString &database, const QString &file, QString *reason = nullptr);
// Restores into a temporary database and swaps it in only when the restore succeeded; a failure
// leaves `database` as it was. `dataPath` is accepted for the callers' sake and not needed.
bool RestoreDatabase(Connection &connection, const QString &file, const QString &database, const QString &dataPath,
    QString *reason = nullptr);

QDateTime GetServerTime(Connection &connection);

struct LookupResult
{
    int status = 0; // 0 none, 1 exactly one row, 2 several (value of the first by the result column)
    SqlValue value = qint64(0);
};
LookupResult LookupValue(Connection &connection, const QString &table, const QString &keyColumn,
    const SqlValue &keyValue, const QString &resultColumn);

// `condition` is SQL built by code (values through sqlLiteral), never operator text.
void DeleteRows(Connection &connection, const QString &table, const QString &condition = QString());

bool TableExists(Connection &connection, const QString &table);
QStringList GetTableNames(Connection &connection);

// Appends every source row to the destination, copying the fields whose names both tables have
// (identity and generated destination columns are left to the server). No transaction of its own.
void CopyTableRows(
    Connection &source, Connection &destination, const QString &sourceTable, const QString &destinationTable);
// The same from a table of an SQLite file.
void CopyTableRows(
    const QString &sqliteFile, Connection &destination, const QString &sourceTable, const QString &destinationTable);

// True when more than one row has `values` in `fields` (compared as text).
template<class Rows>
bool HasDuplicateRows(const Rows &rows, const QStringList &fields, const QStringList &values)
{
    int count = 0;
    for (int r = 0; r < rows.rowCount() && count <= 1; ++r) {
        bool same = true;
        for (qsizetype i = 0; i < fields.size() && same; ++i)
            same = rows.text(r, fields[i]) == values.value(i);
        count += same ? 1 : 0;
    }
    return count > 1;
}

} // namespace tamsa
