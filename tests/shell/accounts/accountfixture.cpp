/*
 * Gives one test a private registry holding the AccountSet table, plus a connection opened on that
 * registry, and keeps a list of account databases to drop at the end. makeSet chains makeDatabase
 * and registerRow, and forget puts databases made by the code under test on the same list. The
 * constructor points the registry setting at the private database and the destructor clears it
 * again.
 */
#include "accountfixture.h"

#include "serversettings.h"
#include "sqlhelpers.h"
#include "sqltext.h"

namespace tamsa::test {

AccountSetsFixture::AccountSetsFixture()
{
    if (!RunSqlScript(m_registry.connection(), releaseFile(u"AccountSet.sql"_qs)))
        throw std::runtime_error("AccountSet.sql failed");
    setRegistryDatabase(m_registry.name());
    m_connection.open(testServer(), m_registry.name());
}

AccountSetsFixture::~AccountSetsFixture()
{
    // The fixture's own session is closed before the drops, which run from master with force so
    // other leftover sessions do not block them.
    m_connection.close();
    setRegistryDatabase(QString());
    try {
        Connection admin;
        admin.open(testServer(), u"master"_qs);
        // "if exists" lets names given to forget that were never created pass without an error.
        for (const QString &d : m_databases)
            admin.execScript(u"drop database if exists "_qs + sqlIdentifier(d) + u" with (force)"_qs);
    } catch (const DbError &) {
        // The cluster goes with the test run.
    }
}

QString AccountSetsFixture::makeDatabase(const QString &prefix)
{
    QString name = uniqueName(prefix);
    Connection admin;
    admin.open(testServer(), u"master"_qs);
    // Each database is copied from the account template, so it starts with the template's tables;
    // both names are quoted by sqlIdentifier.
    admin.execScript(u"create database %1 template %2"_qs.arg(sqlIdentifier(name), sqlIdentifier(accountTemplate())));
    m_databases << name;
    return name;
}

int AccountSetsFixture::registerRow(const QString &name, const QString &database, int status, bool preview)
{
    // SQLPath is stored empty and Preview as 1 or 0; the AccSetID returned by the insert is read
    // from the first cell.
    return static_cast<int>(toInt(registry()
                                      .exec(u"insert into AccountSet (AccSetName, DBName, SQLPath, Status, Preview) "
                                            "values ($1, $2, '', $3, $4) returning AccSetID"_qs,
                                          {name, database, qint64(status), qint64(preview ? 1 : 0)})
                                      .value(0, 0)));
}

int AccountSetsFixture::makeSet(const QString &name, int status, bool preview, QString *database)
{
    const QString db = makeDatabase();
    if (database)
        *database = db;
    // The database is made before its row, so a row from makeSet always names an existing
    // database.
    return registerRow(name, db, status, preview);
}

bool AccountSetsFixture::databaseExists(const QString &database)
{
    return DatabaseExists(registry(), database);
}

int AccountSetsFixture::rowCount(const QString &sql, const Params &params)
{
    return registry().exec(sql, params).rowCount();
}

} // namespace tamsa::test
