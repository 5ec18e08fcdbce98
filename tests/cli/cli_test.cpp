// tamsa-cli as a black box: exit codes, standard output and standard error.
#include "localcluster.h"
#include "messages.h"
#include "pgtest.h"
#include "process.h"
#include "serversettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tamsa;
using namespace tamsa::test;

namespace {

struct CliRun
{
    int code;
    QString out, err;
};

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
    QTemporaryDir base {u"/tmp/tamsa-local-XXXXXX"_qs};
    QProcessEnvironment env;
    OwnLocalServer()
    {
        // The server may run as postgres, which must reach its directory.
        QFile::setPermissions(base.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                | QFile::ReadOther | QFile::ExeOther);
        env.insert(u"TAMSA_LOCAL_DIR"_qs, base.path());
    }
    ~OwnLocalServer() { LocalCluster(base.path()).stop(); }
    OwnLocalServer(const OwnLocalServer &) = delete;
    OwnLocalServer &operator=(const OwnLocalServer &) = delete;
    QString data() const { return base.filePath(u"pgdata"_qs); }
};

const QStringList ListLocalSets {u"sets"_qs, u"list"_qs, u"--server"_qs, u"(local)"_qs};

std::unique_ptr<QProcess> startListing(const OwnLocalServer &local)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(local.env);
    p->setProcessEnvironment(env);
    p->start(QString::fromUtf8(TAMSA_CLI), ListLocalSets);
    return p;
}

void killNow(QProcess &p)
{
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    p.waitForFinished(60000);
}

// Waits up to a minute for `done`.
bool eventually(const std::function<bool()> &done)
{
    for (int i = 0; i < 600; ++i) {
        if (done())
            return true;
        QThread::msleep(100);
    }
    return done();
}

// No server answers and none is starting (a server that stopped leaves no postmaster.pid).
bool serverStops(const OwnLocalServer &local)
{
    return eventually([&] {
        return !LocalCluster(local.base.path()).isRunning() && !QFile::exists(local.data() + u"/postmaster.pid"_qs);
    });
}

QString entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(u' ');
}

} // namespace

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
    EXPECT_EQ(
        QDir(local.data()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(u' '),
        u"keep.txt"_qs);
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    EXPECT_EQ(keep.readAll(), "mine");
}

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
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
        outputs << QString::fromUtf8(p->readAllStandardOutput());
    }
    EXPECT_EQ(outputs.count(outputs.first()), outputs.size());
    // One cluster, nothing half-made beside it.
    EXPECT_TRUE(QFile::exists(local.data() + u"/PG_VERSION"_qs));
    EXPECT_EQ(QDir(local.base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' '),
        u"pgdata pgdata.inuse pgdata.lock"_qs);
    // The last of them out stopped the server.
    EXPECT_TRUE(serverStops(local));
}

TEST(Cli, AClusterHalfBuiltByAKilledRunIsRemovedOnTheNextStartAndNothingElse)
{
    OwnLocalServer local;
    const QString base = local.base.path();
    // Names like ours that are not ours: another length, a file, a link to somebody's directory.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(base).mkdir(u"pgdata.abcdefg"_qs));
    QFile file(base + u"/pgdata.ABC123"_qs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(elsewhere.path(), base + u"/pgdata.xyz789"_qs));
    QFile kept(elsewhere.filePath(u"keep"_qs));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();

    const auto first = startListing(local);
    static const QRegularExpression building(u"^pgdata\\.[A-Za-z0-9]{6}$"_qs);
    ASSERT_TRUE(eventually([&] {
        const QStringList dirs = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        return std::any_of(dirs.begin(), dirs.end(), [](const QString &n) { return building.match(n).hasMatch(); });
    }));
    QThread::msleep(300); // initdb under way
    killNow(*first);
    ASSERT_FALSE(QFile::exists(local.data()));

    const CliRun r = cli(ListLocalSets, local.env);
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(entries(base), u"pgdata pgdata.ABC123 pgdata.abcdefg pgdata.inuse pgdata.lock pgdata.xyz789"_qs);
    EXPECT_EQ(entries(elsewhere.path()), u"keep"_qs);
    EXPECT_TRUE(serverStops(local));
}

TEST(Cli, KillsDuringFirstStartAndStartUpLeaveNoServerRunningAndNothingOfOurs)
{
    OwnLocalServer local;
    // A server whose only user is killed while it starts stops by itself.
    ASSERT_EQ(cli(ListLocalSets, local.env).code, 0);
    ASSERT_TRUE(serverStops(local));
    {
        const auto p = startListing(local);
        ASSERT_TRUE(eventually([&] { return QFile::exists(local.data() + u"/postmaster.pid"_qs); }));
        killNow(*p);
        EXPECT_TRUE(serverStops(local));
    }
    // Kills at random points of a first start and of start-ups.
    ASSERT_TRUE(QDir(local.data()).removeRecursively());
    for (int i = 0; i < 5; ++i) {
        const int delay = QRandomGenerator::global()->bounded(3000);
        SCOPED_TRACE(delay);
        const auto p = startListing(local);
        QThread::msleep(delay);
        killNow(*p);
    }
    // The next start recovers.
    const CliRun r = cli(ListLocalSets, local.env);
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(entries(local.base.path()), u"pgdata pgdata.inuse pgdata.lock"_qs);
    EXPECT_TRUE(serverStops(local));
}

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
    const QStringList on {u"--database"_qs, db.name(), u"--server"_qs, server, u"--login"_qs, testServer().login};
    // The shipped empty account set first: only an account set is restored.
    db.connection().close();
    CliRun r = cli(QStringList {u"restore"_qs, u"--file"_qs, releaseFile(u"DB.dat"_qs)} + on);
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QString script = dir.filePath(u"s.sql"_qs);
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("insert into B_Store (StoreId, Code, Name) values (1, '01', '总店')\ngo\n");
    f.close();

    r = cli(QStringList {u"script"_qs, script} + on);
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.out.isEmpty());

    const QString file = dir.filePath(u"b.dat"_qs);
    r = cli(QStringList {u"backup"_qs, u"--file"_qs, file} + on);
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    Connection c;
    db.openSecond(c);
    c.exec(u"update B_Store set Name = '改了'"_qs);
    c.close();
    r = cli(QStringList {u"restore"_qs, u"--file"_qs, file} + on);
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    db.openSecond(c);
    EXPECT_EQ(c.exec(u"select Name from B_Store"_qs).text(0, 0), u"总店"_qs);

    // A file that is no account set of ours: refused, exit 1, the set as it was.
    c.exec(u"create table b_other (id int)"_qs);
    r = cli(QStringList {u"backup"_qs, u"--file"_qs, file} + on);
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    c.exec(u"update B_Store set Name = '又改了'"_qs);
    c.close();
    r = cli(QStringList {u"restore"_qs, u"--file"_qs, file} + on);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(
        msg::ArchiveNotOurs.arg(msg::ArchiveUnknownEntry.arg(u"TABLE DATA public b_other、TABLE public b_other"_qs))))
        << qPrintable(r.err);
    db.openSecond(c);
    EXPECT_EQ(c.exec(u"select Name from B_Store"_qs).text(0, 0), u"又改了"_qs);

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("select 1\ngo\nselect * from nowhere\n");
    f.close();
    r = cli(
        {u"script"_qs, script, u"--database"_qs, db.name(), u"--server"_qs, server, u"--login"_qs, testServer().login});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(u"脚本文件中含有不符合SQL语法的语句！原因："_qs)) << qPrintable(r.err);

    r = cli({u"script"_qs, script, u"--database"_qs, db.name(), u"--password"_qs, u"x"_qs});
    EXPECT_EQ(r.code, 2); // a password is never taken from the command line
}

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
    env.insert(u"TAMSA_CONNECTION_INI"_qs, ini);
    struct Case
    {
        const char *what;
        QStringList args;
        int code;
        QString err;
    };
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
        if (!c.err.isEmpty()) {
            EXPECT_EQ(r.err.trimmed(), c.err) << c.what;
        }
    }
}
