/*
 * Gives each test its own database on the fixture's cluster and records user messages instead of
 * showing them. A TestDatabase gets a name unique per process and call, is created through a
 * separate admin session on "master", optionally copied from a template, and is force-dropped in
 * its destructor. RecordingSink installs itself as the message sink on construction and puts back
 * the sink it replaced on destruction.
 */
#include "pgtest.h"

#include "sqlhelpers.h"
#include "sqltext.h"

#include <QCoreApplication>
#include <atomic>
#include <stdexcept>

namespace tamsa::test {

ServerAddress testServer()
{
    const QString host = qEnvironmentVariable("TAMSA_TEST_PGHOST");
    if (host.isEmpty())
        throw std::runtime_error("TAMSA_TEST_PGHOST is not set: run the tests through ctest");
    // The user falls back to postgres when TAMSA_TEST_PGUSER is unset; the password is always
    // empty.
    return {host, qEnvironmentVariable("TAMSA_TEST_PGUSER", u"postgres"_qs), QString()};
}

QString uniqueName(const QString &prefix)
{
    static std::atomic<int> counter {0};
    // With prefix "t", pid 4242 and the third call, this gives "t_4242_3"; the atomic counter
    // keeps names distinct across threads.
    return u"%1_%2_%3"_qs.arg(prefix).arg(QCoreApplication::applicationPid()).arg(++counter);
}

TestDatabase::TestDatabase(const QString &templateName)
    : m_name(uniqueName(u"t"_qs))
{
    Connection admin;
    admin.open(testServer(), u"master"_qs);
    QString sql = u"create database "_qs + sqlIdentifier(m_name);
    if (!templateName.isEmpty())
        sql += u" template "_qs + sqlIdentifier(templateName);
    admin.execScript(sql);
    m_connection.open(testServer(), m_name);
}

TestDatabase::~TestDatabase()
{
    m_connection.close();
    try {
        Connection admin;
        admin.open(testServer(), u"master"_qs);
        // "with (force)" ends sessions still attached, such as those opened through openSecond.
        admin.execScript(u"drop database if exists "_qs + sqlIdentifier(m_name) + u" with (force)"_qs);
    } catch (const DbError &) {
        // The whole cluster goes when the run ends.
    }
}

void TestDatabase::openSecond(Connection &other) const
{
    other.open(testServer(), m_name);
}

RecordingSink::RecordingSink()
    : m_previous(setMessageSink(this))
{ }

RecordingSink::~RecordingSink()
{
    setMessageSink(m_previous);
}

void RecordingSink::message(int kind, const QString &title, const QString &text)
{
    messages.append({kind, title, text});
}

void RecordingSink::busy(const QString &text)
{
    busyTexts << text;
}

QStringList RecordingSink::texts() const
{
    QStringList t;
    for (const Message &m : messages)
        t << m.text;
    return t;
}

} // namespace tamsa::test
