// tamsa-cli as a black box: exit codes, standard output and standard error.
#include "localcluster.h"
#include "messages.h"
#include "pgtest.h"
#include "process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// Everything one tamsa-cli run leaves behind: its exit code and its standard output and error,
// decoded as UTF-8.
struct CliRun
{
    int code;
    QString out, err;
};

// The program runs with the system environment plus extra, where a variable in extra replaces one
// of the same name. The program gets up to 120000 ms, and the code and both streams are read once
// the wait returns.
CliRun cli(const QStringList &args, const QProcessEnvironment &extra = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(TAMSA_CLI), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// A place for an embedded server of a test's own, and the environment that points tamsa-cli at it.
struct OwnLocalServer
{
    // QTemporaryDir fills in the XXXXXX and removes the directory and its contents when the object
    // is destroyed.
    QTemporaryDir base {u"/tmp/tamsa-local-XXXXXX"_qs};
    QProcessEnvironment env;
    OwnLocalServer()
    {
        // The server may run as postgres, which must reach its directory.
        QFile::setPermissions(base.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                | QFile::ReadOther | QFile::ExeOther);
        // The CLI takes this directory for the "(local)" server, and its cluster data is expected
        // under pgdata, as data() gives.
        env.insert(u"TAMSA_LOCAL_DIR"_qs, base.path());
    }
    // The destructor body runs before the members are destroyed, so the cluster is stopped while
    // its directory still exists.
    ~OwnLocalServer() { LocalCluster(base.path()).stop(); }
    // Without copies, exactly one object stops the cluster and owns the directory.
    OwnLocalServer(const OwnLocalServer &) = delete;
    OwnLocalServer &operator=(const OwnLocalServer &) = delete;
    QString data() const { return base.filePath(u"pgdata"_qs); }
};

// Arguments shared by the local tests: listing sets on "(local)", which TAMSA_LOCAL_DIR sends to
// the test's own directory.
const QStringList ListLocalSets {u"sets"_qs, u"list"_qs, u"--server"_qs, u"(local)"_qs};

} // namespace

// pgdata exists but holds only a file of someone else's, so the CLI must fail with
// LocalDirNotUsable for that path and leave the file as it was.
TEST(Cli, ALocalDirectoryThatIsNotAClusterIsLeftAlone)
{
    OwnLocalServer local;
    ASSERT_TRUE(QDir().mkpath(local.data()));
    QFile keep(local.data() + u"/keep.txt"_qs);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("mine");
    keep.close();

    const CliRun r = cli(ListLocalSets, local.env);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(msg::LocalDirNotUsable.arg(local.data()))) << qPrintable(r.err);
    // Hidden and system entries are listed too, so any file the CLI added would show beside
    // keep.txt.
    EXPECT_EQ(
        QDir(local.data()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(u' '),
        u"keep.txt"_qs);
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    EXPECT_EQ(keep.readAll(), "mine");
}

// All four processes start before any is waited on, so they race to create the same cluster.
TEST(Cli, ProcessesStartingTogetherShareTheClusterTheFirstMade)
{
    OwnLocalServer local;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < 4; ++i) {
        auto &p = processes.emplace_back(std::make_unique<QProcess>());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(local.env);
        p->setProcessEnvironment(env);
        p->start(QString::fromUtf8(TAMSA_CLI), ListLocalSets);
    }
    QStringList outputs;
    for (auto &p : processes) {
        // Each run gets up to five minutes, since the first one may have to create the cluster
        // before answering.
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
        outputs << QString::fromUtf8(p->readAllStandardOutput());
    }
    // Every output equals the first, so all four saw the same sets.
    EXPECT_EQ(outputs.count(outputs.first()), outputs.size());
    // One cluster, nothing half-made beside it.
    EXPECT_TRUE(QFile::exists(local.data() + u"/PG_VERSION"_qs));
    // entryList sorts by name, so exactly the data directory and its two marker files must remain,
    // with no temporary directory from a losing process.
    EXPECT_EQ(QDir(local.base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' '),
        u"pgdata pgdata.inuse pgdata.lock"_qs);
}

// Valid amounts print their capitals and a newline with exit code 0. Malformed input exits with 2,
// leaves standard output empty and explains itself on standard error.
TEST(Cli, Capitals)
{
    const std::pair<const char *, const char16_t *> cases[] = {
        {"123.45", u"壹佰贰拾叁元肆角伍分"},
        {"11000", u"壹万壹仟元整"},
        {"10500", u"壹万零伍佰元整"},
        {"100001000", u"壹亿零壹仟元整"},
        {"-20.5", u"负贰拾元伍角"},
        {"1.005", u"壹元零壹分"},
        {"-0.001", u"零元整"},
    };
    for (const auto &[amount, expected] : cases) {
        const CliRun r = cli({u"capitals"_qs, QString::fromLatin1(amount)});
        EXPECT_EQ(r.code, 0) << amount;
        EXPECT_EQ(r.out, QString::fromUtf16(expected) + u"\n"_qs) << amount;
        EXPECT_TRUE(r.err.isEmpty());
    }
    // A decimal comma, an exponent, letters and empty text are all rejected.
    for (const char *bad : {"12,5", "1e3", "abc", ""}) {
        const CliRun r = cli({u"capitals"_qs, QString::fromLatin1(bad)});
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST(Cli, ScriptBackupRestoreAgainstAServer)
{
    TestDatabase db;
    QTemporaryDir dir;
    const QString server = testServer().server;
    const QString script = dir.filePath(u"s.sql"_qs);
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two batches split by a go line; the first creates the table and the second inserts a row.
    f.write("create table b_store (id int, name text)\ngo\ninsert into b_store values (1, '总店')\n");
    f.close();

    CliRun r = cli(
        {u"script"_qs, script, u"--database"_qs, db.name(), u"--server"_qs, server, u"--login"_qs, testServer().login});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    // A script that succeeds prints nothing to standard output.
    EXPECT_TRUE(r.out.isEmpty());

    const QString file = dir.filePath(u"b.dat"_qs);
    r = cli({u"backup"_qs, u"--database"_qs, db.name(), u"--file"_qs, file, u"--server"_qs, server, u"--login"_qs,
        testServer().login});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    db.connection().exec(u"update b_store set name = '改了'"_qs);
    // The connection is closed because a restore needs nobody connected to the database.
    db.connection().close();
    r = cli({u"restore"_qs, u"--database"_qs, db.name(), u"--file"_qs, file, u"--server"_qs, server, u"--login"_qs,
        testServer().login});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    Connection c;
    // A fresh connection is needed, since the old session was closed before the restore replaced
    // the database.
    db.openSecond(c);
    EXPECT_EQ(c.exec(u"select name from b_store"_qs).text(0, 0), u"总店"_qs);

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The first batch is valid and the second names a missing table, so the run exits with 1 and
    // the error starts with the script message.
    f.write("select 1\ngo\nselect * from nowhere\n");
    f.close();
    r = cli(
        {u"script"_qs, script, u"--database"_qs, db.name(), u"--server"_qs, server, u"--login"_qs, testServer().login});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(u"脚本文件中含有不符合SQL语法的语句！原因："_qs)) << qPrintable(r.err);

    r = cli({u"script"_qs, script, u"--database"_qs, db.name(), u"--password"_qs, u"x"_qs});
    EXPECT_EQ(r.code, 2); // a password is never taken from the command line
}

// From the row with prefix XS, machine 001, today's date and number 7, the number is the prefix,
// then the machine, then the date as YYYYMMDD, then the count padded to four digits: XS001 + today
// + 0007. An unknown bill kind exits with 1 and prints nothing.
TEST(Cli, BillNumbers)
{
    TestDatabase db;
    db.connection().exec(u"create table B_BillNo (BillID text primary key, Prefix text, MachineID text, "
                         "BillDate timestamp(0), Num integer)"_qs);
    db.connection().exec(u"insert into B_BillNo values ('Sale1', 'XS', '001', current_date, 7)"_qs);
    const QString today = db.connection().exec(u"select to_char(current_date, 'YYYYMMDD')"_qs).text(0, 0);
    const QStringList server {
        u"--database"_qs, db.name(), u"--server"_qs, testServer().server, u"--login"_qs, testServer().login};
    CliRun r = cli(QStringList {u"billno"_qs, u"Sale1"_qs} + server);
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out, u"XS001"_qs + today + u"0007\n"_qs);
    r = cli(QStringList {u"billno"_qs, u"Nothing"_qs} + server);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
}

TEST(Cli, SmsCommandLinesAndSettings)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"Connection.ini"_qs);
    QProcessEnvironment env;
    // The settings file is in an empty temporary directory and does not exist, so a well-formed
    // send ends in SmsNoSettings with exit code 1.
    env.insert(u"TAMSA_CONNECTION_INI"_qs, ini);
    struct Case
    {
        const char *what;
        QStringList args;
        int code;
        QString err;
    };
    // Usage errors exit with 2 before any settings are read.
    const Case cases[] = {
        {"no subcommand", {u"sms"_qs}, 2, {}},
        {"no numbers", {u"sms"_qs, u"send"_qs, u"--text"_qs, u"x"_qs}, 2, {}},
        {"a number-less list", {u"sms"_qs, u"send"_qs, u"--to"_qs, u"，；"_qs, u"--text"_qs, u"x"_qs}, 2, {}},
        {"a bad time", {u"sms"_qs, u"send"_qs, u"--to"_qs, u"13800000001"_qs, u"--at"_qs, u"2026-13-01 08:00:00"_qs}, 2,
            msg::SmsBadTime},
        {"receive without a database", {u"sms"_qs, u"receive"_qs}, 2, {}},
        {"no settings", {u"sms"_qs, u"send"_qs, u"--to"_qs, u"13800000001"_qs, u"--text"_qs, u"x"_qs}, 1,
            msg::SmsNoSettings},
    };
    for (const Case &c : cases) {
        const CliRun r = cli(c.args, env);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_TRUE(r.out.isEmpty()) << c.what;
        // Standard error is compared only where a message is given; trimming drops the trailing
        // newline.
        if (!c.err.isEmpty()) {
            EXPECT_EQ(r.err.trimmed(), c.err) << c.what;
        }
    }
}
