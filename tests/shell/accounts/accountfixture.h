// A private registry and account sets made from the account template, for one test.
#pragma once

#include "accountsets.h"
#include "accounttemplate.h"
#include "pgtest.h"

#include <QStringList>

namespace tamsa::test {

class AccountSetsFixture
{
public:
    AccountSetsFixture();
    ~AccountSetsFixture();

    // The account connection, on the registry to start with.
    Connection &connection() { return m_connection; }
    Connection &registry() { return m_registry.connection(); }

    // A database copied from the account template, unregistered; dropped when the test ends.
    QString makeDatabase(const QString &prefix = u"acc"_qs);
    // A registered set on a new database; returns its AccSetID.
    int makeSet(const QString &name, int status = Edition, bool preview = true, QString *database = nullptr);
    int registerRow(const QString &name, const QString &database, int status = Edition, bool preview = true);
    // Databases the code under test creates, dropped when the test ends.
    void forget(const QString &database) { m_databases << database; }

    bool databaseExists(const QString &database);
    int rowCount(const QString &sql, const Params &params = {});

private:
    TestDatabase m_registry;
    Connection m_connection;
    QStringList m_databases;
};

} // namespace tamsa::test
