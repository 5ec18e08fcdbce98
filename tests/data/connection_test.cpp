/*
 * Tests the database Connection: parameters and binary fields pass through unchanged, result
 * columns arrive as typed SqlValues, and errors carry their SQLSTATE and say whether the session
 * was lost. It also covers reconnecting after a killed session, keeping the current database when
 * a switch fails, and rolling back transactions that are not committed. The remaining tests cover
 * name mapping for the registry, which is created on first use if the login may create databases,
 * and a time limit that also covers that creation step.
 */
#include "localcluster.h"
#include "messages.h"
#include "pgtest.h"
#include "sqlhelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {
// Quotes, a backslash, SQL-like text, a placeholder, a format sign and a null QString, all sent as
// parameters, must come back exactly as written.
const QString Awkward[]
    = {u"it's"_qs, u"a\\b"_qs, u"x; drop table t; --"_qs, u"张三的\"店\""_qs, u"$1"_qs, u"%s"_qs, QString()};
}

TEST(Connection, ValuesPassThroughUnchanged)
{
    TestDatabase db;
    Connection &c = db.connection();
    c.exec(u"create table t (id int generated always as identity, s text, n numeric(18,4), b bytea, d date)"_qs);
    for (const QString &s : Awkward)
        c.exec(u"insert into t (s) values ($1)"_qs, {s});
    const Result r = c.exec(u"select s from t order by id"_qs);
    ASSERT_EQ(r.rowCount(), std::size(Awkward));
    for (int i = 0; i < r.rowCount(); ++i)
        EXPECT_EQ(r.text(i, 0), Awkward[i]);
    // The table and column are named in upper case while the table was created in lower case, so
    // the lookup has to find the row despite the difference in case.
    EXPECT_EQ(LookupValue(c, u"T"_qs, u"S"_qs, Awkward[0], u"id"_qs).status, 1);

    // An explicit length of 5 is needed because the literal contains a zero byte, which would
    // otherwise end it.
    const QByteArray bytes("\0\x01'\\\xff", 5);
    const Decimal money = Decimal::parse(u"12345678901234.5678"_qs).value();
    c.exec(u"insert into t (n, b, d) values ($1, $2, $3)"_qs, {money, bytes, QDate(2026, 12, 13)});
    const Result v = c.exec(u"select N, B, D from t where b is not null"_qs);
    // The column is looked up as n, B and d although the query names N, B and D, so value()
    // matches names regardless of case.
    EXPECT_EQ(std::get<Decimal>(v.value(0, u"n"_qs)), money);
    EXPECT_EQ(std::get<QByteArray>(v.value(0, u"B"_qs)), bytes);
    EXPECT_EQ(std::get<QDate>(v.value(0, u"d"_qs)), QDate(2026, 12, 13));
}

// Fields read from the server's bytes give what their text form gives.
TEST(Connection, FieldsReadAsTheirTypes)
{
    TestDatabase db;
    const Result r = db.connection().exec(
        u"select 7::int2, -42::int4, 9000000000::int8, -12.3400::numeric, 'NaN'::numeric, date '2026-02-28', "
        "timestamp '2026-12-13 23:59:58', timestamp '2026-12-13 01:02:03.25', timestamp '0900-01-01 00:00:00', "
        "true, 'x'::text, null::int4"_qs);
    // Every integer width arrives as qint64; -12.3400 equals -12.34 as a Decimal; a NaN numeric
    // arrives as the text NaN; .25 s becomes 250 ms; SQL null becomes an empty SqlValue.
    const SqlValue expected[] {qint64(7), qint64(-42), qint64(9000000000), Decimal::parse(u"-12.34"_qs).value(),
        u"NaN"_qs, QDate(2026, 2, 28), QDateTime(QDate(2026, 12, 13), QTime(23, 59, 58)),
        QDateTime(QDate(2026, 12, 13), QTime(1, 2, 3, 250)), QDateTime(QDate(900, 1, 1), QTime(0, 0)), true, u"x"_qs,
        SqlValue()};
    ASSERT_EQ(r.columnCount(), std::size(expected));
    for (int c = 0; c < r.columnCount(); ++c)
        EXPECT_EQ(r.value(0, c), expected[c]) << c;
}

TEST(Connection, ErrorsCarrySqlState)
{
    TestDatabase db;
    try {
        db.connection().exec(u"select * from no_such_table"_qs);
        FAIL();
    } catch (const DbError &e) {
        // 42P01 is PostgreSQL's code for an undefined table, and an ordinary query error leaves
        // the session usable.
        EXPECT_EQ(e.sqlState(), u"42P01"_qs);
        EXPECT_FALSE(e.isConnectionLost());
    }
}

TEST(Connection, KilledSessionIsReportedLostAndUseDatabaseReconnects)
{
    TestDatabase db;
    Connection &c = db.connection();
    const qint64 pid = toInt(c.exec(u"select pg_backend_pid()"_qs).value(0, 0));
    Connection killer;
    db.openSecond(killer);
    // The second session ends the first one's server process, so the next query on c finds the
    // connection gone.
    killer.exec(u"select pg_terminate_backend($1)"_qs, {pid});
    try {
        c.exec(u"select 1"_qs);
        FAIL() << "the killed session still answered";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isConnectionLost()) << qPrintable(e.message());
    }
    // Switching to the same database opens a fresh session after the loss.
    ASSERT_TRUE(UseDatabase(c, db.name()));
    EXPECT_EQ(c.exec(u"select 41 + 1"_qs).text(0, 0), u"42"_qs);
}

TEST(Connection, FailedUseKeepsTheOldDatabase)
{
    TestDatabase db;
    QString reason;
    // The switch fails, and the connection must stay on the database it had before.
    EXPECT_FALSE(UseDatabase(db.connection(), u"no_such_db_here"_qs, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(db.connection().exec(u"select current_database()"_qs).text(0, 0), db.name());
}

TEST(Connection, TransactionRollsBackUnlessCommitted)
{
    TestDatabase db;
    Connection &c = db.connection();
    c.exec(u"create table t (x int)"_qs);
    {
        Transaction t(c);
        c.exec(u"insert into t values (1)"_qs);
    }
    {
        Transaction t(c);
        c.exec(u"insert into t values (2)"_qs);
        t.commit();
    }
    {
        Transaction t(c);
        EXPECT_THROW(c.exec(u"insert into t values ('x')"_qs), DbError);
        EXPECT_THROW(t.commit(), DbError); // a failed transaction never reports success
    }
    EXPECT_EQ(c.exec(u"select string_agg(x::text, ',') from t"_qs).text(0, 0), u"2"_qs);
    EXPECT_FALSE(c.inTransaction());
}

TEST(Connection, RegistryNameMapsAndLocalMeansTheEmbeddedServer)
{
    // The registry name maps to RegistryDatabase, master maps to postgres, and other names are
    // lower-cased.
    EXPECT_EQ(physicalDatabaseName(u"msdb"_qs), RegistryDatabase);
    EXPECT_EQ(physicalDatabaseName(u"[master]"_qs), u"postgres"_qs);
    EXPECT_EQ(physicalDatabaseName(u"USample04"_qs), u"usample04"_qs);
    // In tests "(local)" is the run's own cluster.
    Connection c;
    QString reason;
    ASSERT_TRUE(ConnectServer(c, u"(local)"_qs, u"sa"_qs, u"msdb"_qs, QString(), &reason)) << qPrintable(reason);
    EXPECT_EQ(c.exec(u"select current_database()"_qs).text(0, 0), RegistryDatabase);
    // A dot as the server with an empty login connects, while a socket directory that does not
    // exist makes the test return false.
    EXPECT_TRUE(TestServerConnection(u"."_qs, QString(), QString(), QString()));
    EXPECT_FALSE(TestServerConnection(u"/nonexistent-socket-dir"_qs, u"x"_qs, u"y"_qs, QString(), &reason));
}

TEST(Connection, AMissingRegistryThatCannotBeCreatedGivesTheServersReason)
{
    // A server of its own: the shared one has its registry already.
    QTemporaryDir dir(u"/tmp/tamsa-registry-XXXXXX"_qs);
    QFile::setPermissions(dir.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ReadGroup | QFile::ExeOther
            | QFile::ReadOther); // the server may run as postgres
    // A cluster of the test's own, started with durable set to false.
    LocalCluster cluster(dir.path(), {.durable = false});
    // The custom deleter stops the cluster when the scope ends, even when an ASSERT returns early.
    const std::unique_ptr<LocalCluster, void (*)(LocalCluster *)> stopAtEnd(
        &cluster, [](LocalCluster *l) { l->stop(); });
    cluster.start();
    // Lower case, because an unquoted role name in the create statement is folded to lower case by
    // the server.
    const QString clerk = uniqueName(u"clerk"_qs).toLower();
    {
        Connection admin;
        admin.open({cluster.socketDirectory(), cluster.user(), QString()}, u"master"_qs);
        // The role may log in but not create databases, so creating the missing registry must fail
        // for it.
        admin.execScript(u"create role %1 login nocreatedb"_qs.arg(clerk));
    }
    Connection c;
    try {
        c.open({cluster.socketDirectory(), clerk, QString()}, u"msdb"_qs, 5);
        ADD_FAILURE() << "a login without CREATEDB created the registry";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(u"permission denied to create database"_qs)) << qPrintable(e.message());
        // 42501 is PostgreSQL's insufficient-privilege code, passed on from the failed creation
        // rather than hidden by a generic connect error.
        EXPECT_EQ(e.sqlState(), u"42501"_qs);
    }
    // A login that may create it does.
    c.open({cluster.socketDirectory(), cluster.user(), QString()}, u"msdb"_qs, 5);
    EXPECT_EQ(c.exec(u"select current_database()"_qs).text(0, 0), RegistryDatabase);
    c.close();
}

TEST(Connection, TheTimeLimitCoversCreatingTheRegistry)
{
    // A listener that never answers: the first attempt uses up the whole second, so no further
    // connection (to create the registry) may be tried.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // Binding loopback with port 0 lets the kernel pick a free port, which getsockname then reads
    // back.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const QString server = u"127.0.0.1:%1"_qs.arg(ntohs(address.sin_port));

    Connection c;
    try {
        // The time limit here is 1 second, and the listener accepts the TCP connection but never
        // speaks the protocol.
        c.open({server, u"sa"_qs, u"secret"_qs}, u"msdb"_qs, 1);
        ADD_FAILURE() << "a silent server accepted the login";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message().toStdString(), msg::ConnectTimedOut.toStdString());
    }
    // Every attempt left a connection in the listen queue.
    ::fcntl(listener, F_SETFL, O_NONBLOCK);
    // With the socket made non-blocking, accept returns queued connections until none are left, so
    // this counts the connection attempts made.
    int attempts = 0;
    for (int accepted; (accepted = ::accept(listener, nullptr, nullptr)) >= 0; ++attempts)
        ::close(accepted);
    EXPECT_EQ(attempts, 1);
    ::close(listener);
}
