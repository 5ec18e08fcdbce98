/*
 * Gives windows named operations over Connection: opening connections, creating, dropping and
 * switching databases, choosing a collation, and small catalogue queries. The bool functions catch
 * DbError and call rethrowIfLost, so a dropped connection still escapes as an exception. They pass
 * the message to the optional reason pointer through setReason, and the connection functions also
 * catch LocalClusterError. Queries such as LookupValue and TableExists let DbError reach the
 * caller.
 */
#include "sqlhelpers.h"

#include "localcluster.h"
#include "messages.h"
#include "showmsg.h"
#include "sqltext.h"

namespace tamsa {

namespace {

void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

} // namespace

bool ConnectServer(Connection &connection, const QString &server, const QString &login, const QString &database,
    const QString &password, QString *reason)
{
    // The wait form stays up until the function returns, whether on success or after either
    // exception.
    BusyScope busy(msg::Connecting);
    try {
        connection.open({server, login, password}, database, 8);
        return true;
    } catch (const DbError &e) {
        // Whether the server can be reached is the question asked: a refusal, not a lost connection.
        setReason(reason, e.message());
    } catch (const LocalClusterError &e) {
        setReason(reason, e.message());
    }
    return false;
}

bool TestServerConnection(
    const QString &server, const QString &login, const QString &password, const QString &database, QString *reason)
{
    try {
        Connection probe;
        // An empty database name becomes msdb, so a probe made before any database is chosen still
        // names one.
        probe.open({server, login, password}, database.isEmpty() ? u"msdb"_qs : database, 5);
        return true;
    } catch (const DbError &e) {
        setReason(reason, e.message());
    } catch (const LocalClusterError &e) {
        setReason(reason, e.message());
    }
    return false;
}

DatabaseCollation chooseDatabaseCollation(qint64 icuCollations)
{
    // Example: a count of 3 ICU collations gives ChineseIcu, and a count of 0 or less gives
    // ServerDefault.
    return icuCollations > 0 ? DatabaseCollation::ChineseIcu : DatabaseCollation::ServerDefault;
}

DatabaseCollation serverDatabaseCollation(Connection &connection)
{
    // A server built without ICU has no collation of that provider.
    return chooseDatabaseCollation(
        toInt(connection.exec(u"select count(*) from pg_collation where collprovider = 'i'"_qs).value(0, 0)));
}

bool CreateDatabase(Connection &connection, const QString &name, QString *reason)
{
    try {
        // The collation lookup is a query of its own, so its failure is caught here and reported
        // through reason like a failed create.
        return CreateDatabase(connection, name, serverDatabaseCollation(connection), reason);
    } catch (const DbError &e) {
        rethrowIfLost(e);
        setReason(reason, e.message());
        return false;
    }
}

bool CreateDatabase(Connection &connection, const QString &name, DatabaseCollation collation, QString *reason)
{
    try {
        // Validation comes first, so a bad or reserved name never reaches the server; reason
        // receives checkDatabaseName's message.
        if (const QString bad = checkDatabaseName(name); !bad.isEmpty()) {
            setReason(reason, bad);
            return false;
        }
        // template0 so the encoding and collation may be chosen.
        QString sql = u"create database %1 template template0 encoding 'UTF8'"_qs.arg(sqlIdentifier(name));
        // The ICU clause is added only for ChineseIcu; with ServerDefault the statement stops at
        // the encoding, and the server picks its own collation.
        if (collation == DatabaseCollation::ChineseIcu)
            sql += u" locale_provider icu icu_locale 'zh' lc_collate 'C' lc_ctype 'C'"_qs;
        connection.execScript(sql);
        return true;
    } catch (const DbError &e) {
        rethrowIfLost(e);
        setReason(reason, e.message());
        return false;
    }
}

bool DropDatabase(Connection &connection, const QString &name, QString *reason)
{
    try {
        // The same check as creation applies, so a reserved name such as postgres or template1 is
        // never dropped here.
        if (const QString bad = checkDatabaseName(name); !bad.isEmpty()) {
            setReason(reason, bad);
            return false;
        }
        connection.execScript(u"drop database %1"_qs.arg(sqlIdentifier(name)));
        return true;
    } catch (const DbError &e) {
        rethrowIfLost(e);
        setReason(reason, e.message());
        return false;
    }
}

bool UseDatabase(Connection &connection, const QString &name, QString *reason)
{
    try {
        connection.useDatabase(name);
        return true;
    } catch (const DbError &e) {
        rethrowIfLost(e);
        setReason(reason, e.message());
    } catch (const LocalClusterError &e) {
        setReason(reason, e.message());
    }
    return false;
}

bool DatabaseExists(Connection &connection, const QString &name)
{
    return connection.exec(u"select 1 from pg_database where datname = $1"_qs, {physicalDatabaseName(name)}).rowCount()
        > 0;
}

QString GetMasterDataPath(Connection &connection)
{
    connection.useDatabase(u"master"_qs);
    // Only visible to logins allowed to read server settings.
    const Result r = connection.exec(u"select setting from pg_settings where name = 'data_directory'"_qs);
    if (r.rowCount() == 0)
        return {};
    const QString path = r.text(0, 0).trimmed();
    // The slash is added only when missing, so callers can append a file name: /srv/pgdata becomes
    // /srv/pgdata/.
    return path.endsWith(u'/') ? path : path + u'/';
}

QDateTime GetServerTime(Connection &connection)
{
    const Result r = connection.exec(u"select localtimestamp(3) as SeverDateTime"_qs);
    // The field is taken as a QDateTime directly; std::get throws std::bad_variant_access for any
    // other alternative.
    return std::get<QDateTime>(r.value(0, u"SeverDateTime"_qs));
}

LookupResult LookupValue(Connection &connection, const QString &table, const QString &keyColumn,
    const SqlValue &keyValue, const QString &resultColumn)
{
    // "The first row" of several is the one with the smallest result value.
    const QString sql = u"select %1 from %2 where %3 = $1 order by 1 limit 2"_qs.arg(
        sqlIdentifier(resultColumn), sqlIdentifier(table), sqlIdentifier(keyColumn));
    const Result r = connection.exec(sql, {keyValue});
    LookupResult result;
    if (r.rowCount() == 0)
        return result;
    // limit 2 is enough to tell one row from several. Example: matches with values 7, 3 and 9
    // return 3 and 7, giving status 2 and value 3.
    result.status = r.rowCount() == 1 ? 1 : 2;
    result.value = r.value(0, 0);
    return result;
}

void DeleteRows(Connection &connection, const QString &table, const QString &condition)
{
    QString sql = u"delete from "_qs + sqlIdentifier(table);
    // A blank or whitespace-only condition deletes every row. The condition is appended unchanged,
    // so its column names are neither quoted nor lower-cased.
    if (!condition.trimmed().isEmpty())
        sql += u" where "_qs + condition;
    connection.exec(sql);
}

bool TableExists(Connection &connection, const QString &table)
{
    // The name is compared without case, and only base tables of the current schema count, so
    // views and tables in other schemas give false.
    return connection
               .exec(u"select 1 from information_schema.tables where table_schema = current_schema() "
                     "and table_type = 'BASE TABLE' and lower(table_name) = lower($1)"_qs,
                   {table})
               .rowCount()
        > 0;
}

QStringList GetTableNames(Connection &connection)
{
    const Result r = connection.exec(u"select table_name from information_schema.tables where table_schema = "
                                     "current_schema() and table_type = 'BASE TABLE' order by table_name"_qs);
    QStringList names;
    for (int i = 0; i < r.rowCount(); ++i)
        names << r.text(i, 0);
    return names;
}

} // namespace tamsa
