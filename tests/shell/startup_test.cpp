// The start-up sequence's order and decisions, against the test cluster, with the windows replaced by steps;
// and the program's exit code when its start-up does not complete.
#include "accountsets.h"
#include "accounttemplate.h"
#include "inifile.h"
#include "serversettings.h"
#include "sqlhelpers.h"
#include "startup.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// Fixture with two databases: an empty registry and an account set copied from the template. The
// Connection is opened only by the start-up, not by the fixture, and every step records its name
// in calls so tests can compare the order.
class StartUpTest : public testing::Test
{
protected:
    StartUpTest()
        : account(accountTemplate())
        , ctx {connection, session}
    {
        setRegistryDatabase(registry.name()); // empty: the start-up creates the table
    }
    // The registry name is process-wide, so it is cleared again for the tests that follow.
    ~StartUpTest() override { setRegistryDatabase(QString()); }

    // Steps that record their calls; the dialog may save `dialogSaves` settings.
    StartUpSteps steps(int upgradeResult = UpgradeNothingDone)
    {
        StartUpSteps s;
        // The dialog writes working settings only when dialogSaves is true and reports the same
        // flag, so false acts as a cancelled dialog.
        s.connectionDialog = [this] {
            calls << u"dialog"_qs;
            if (dialogSaves)
                writeServerSettings(ini(), testServer());
            return dialogSaves;
        };
        s.createDemoAccountSet = [this] { calls << u"demo"_qs; };
        // Switching to the account database is what makes physicalDatabase() equal account.name()
        // afterwards.
        s.chooseAccountSet = [this] {
            calls << u"choose"_qs;
            session.databaseName = account.name();
            session.accountSetName = u"测试帐套"_qs;
            return UseDatabase(connection, account.name());
        };
        s.loginOperator = [this] {
            calls << u"login"_qs;
            session.operatorCode = u"01"_qs;
            return loginSucceeds;
        };
        // UpgradeDone moves the connection back to the registry, so the start-up has to choose the
        // account set again before it completes.
        s.upgradeAccountSet = [this, upgradeResult] {
            calls << u"upgrade"_qs;
            if (upgradeResult == UpgradeDone) // an upgrade reopens the connection on the registry
                connection.open(testServer(), registryDatabase());
            return upgradeResult;
        };
        return s;
    }
    QString ini() const { return dir.filePath(u"Connection.ini"_qs); }

    QTemporaryDir dir;
    TestDatabase registry;
    TestDatabase account;
    Connection connection;
    Session session;
    AppContext ctx;
    QStringList calls;
    bool dialogSaves = true;
    bool loginSucceeds = true;
};

} // namespace

TEST_F(StartUpTest, WithoutConnectionIniTheDialogComesFirst)
{
    // The file is removed on each pass, so the dialog always comes first. A cancelled dialog stops
    // everything after it; a saved one runs the whole sequence.
    for (const bool saves : {false, true}) {
        calls.clear();
        QFile::remove(ini());
        dialogSaves = saves;
        EXPECT_EQ(RunStartUp(ctx, steps(), ini()), saves);
        const QStringList expected = saves
            ? QStringList {u"dialog"_qs, u"demo"_qs, u"choose"_qs, u"login"_qs, u"upgrade"_qs}
            : QStringList {u"dialog"_qs};
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(StartUpTest, AWorkingConnectionIniGoesStraightToTheAccountSet)
{
    writeServerSettings(ini(), testServer());
    EXPECT_TRUE(RunStartUp(ctx, steps(), ini()));
    EXPECT_EQ(calls, (QStringList {u"demo"_qs, u"choose"_qs, u"login"_qs, u"upgrade"_qs}));
    EXPECT_EQ(session.accountEnabled, 1);
    EXPECT_TRUE(session.loginTime.isValid());
    EXPECT_EQ(connection.physicalDatabase(), account.name());
}

TEST_F(StartUpTest, UpgradeResultsDecideTheRest)
{
    struct Case
    {
        int upgrade;
        bool loginOk;
        bool result;
        QStringList after; // calls after "upgrade"
    };
    // Trace for UpgradeDone: calls is demo, choose, login, upgrade, choose, login, so mid(3 + 1)
    // leaves choose, login. UpgradeFailed returns false with nothing after the upgrade, and
    // UpgradeNothingDone returns true with nothing after it.
    const Case cases[] = {
        {UpgradeFailed, true, false, {}},
        {UpgradeNothingDone, true, true, {}},
        {UpgradeDone, true, true, {u"choose"_qs, u"login"_qs}},
    };
    writeServerSettings(ini(), testServer());
    for (const Case &c : cases) {
        calls.clear();
        // Cleared so that each case starts with no set and no login time.
        session = {};
        loginSucceeds = c.loginOk;
        EXPECT_EQ(RunStartUp(ctx, steps(c.upgrade), ini()), c.result) << c.upgrade;
        EXPECT_EQ(calls.mid(calls.indexOf(u"upgrade"_qs) + 1), c.after) << c.upgrade;
        if (c.result) {
            // Only a completed start-up must leave the connection on the account database; after
            // UpgradeDone this holds only because the second choose switched it back.
            EXPECT_EQ(connection.physicalDatabase(), account.name()) << c.upgrade;
        }
    }
}

TEST_F(StartUpTest, ACancelledLoginEndsTheStartUp)
{
    writeServerSettings(ini(), testServer());
    // A refused login stops the sequence before the upgrade and leaves the login time unset.
    loginSucceeds = false;
    EXPECT_FALSE(RunStartUp(ctx, steps(), ini()));
    EXPECT_EQ(calls, (QStringList {u"demo"_qs, u"choose"_qs, u"login"_qs}));
    EXPECT_FALSE(session.loginTime.isValid());
}

TEST_F(StartUpTest, AFreshRegistryGetsItsTableAndDBNameIsIgnored)
{
    // to_regclass gives null for a table that does not exist, so "t" confirms the registry starts
    // without accountset.
    EXPECT_EQ(scalar(registry.connection(), u"select to_regclass('accountset') is null"_qs), u"t"_qs);
    writeServerSettings(ini(), testServer());
    // A DBName that names no database must not stop the start-up.
    WriteIniString(ini(), u"System"_qs, u"DBName"_qs, u"nosuchdatabase"_qs);
    EXPECT_TRUE(RunStartUp(ctx, steps(), ini()));
    EXPECT_EQ(scalar(registry.connection(), u"select to_regclass('accountset') is not null"_qs), u"t"_qs);
}

#ifdef TAMSA_EXE
namespace {

// Whether process `pid` has installed a handler for `signal` (its SigCgt mask).
bool catchesSignal(qint64 pid, int signal)
{
    // SigCgt is a hex mask in which bit signal - 1 is set when a handler is installed; SIGTERM,
    // 15, is bit 14, mask 0x4000. The function returns false when the process is gone or the line
    // is missing.
    QFile status(u"/proc/%1/status"_qs.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1U;
    return false;
}

} // namespace

TEST(Program, AStartUpThatDoesNotCompleteEndsWithAFailureCode)
{
    QTemporaryDir dir;
    // Everything the program reads points into the empty temporary directory, and the offscreen
    // platform needs no display, so the run starts at the connection dialog.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TAMSA_CONNECTION_INI"_qs, dir.filePath(u"Connection.ini"_qs)); // none: the dialog comes first
    env.insert(u"XDG_CONFIG_HOME"_qs, dir.path());
    env.insert(u"XDG_DATA_HOME"_qs, dir.path());
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    QProcess tamsa;
    tamsa.setProcessEnvironment(env);
    tamsa.start(QString::fromUtf8(TAMSA_EXE), {});
    ASSERT_TRUE(tamsa.waitForStarted());
    // SIGTERM ends the event loop that runs, the connection dialog's: the operator gave up.
    const QDeadlineTimer deadline(60000);
    // The wait ends when the handler is installed, after 60 seconds, or when the process has
    // already exited; a signal sent before the handler is installed would kill the process instead
    // of ending the dialog.
    while (!catchesSignal(tamsa.processId(), SIGTERM) && !deadline.hasExpired() && tamsa.state() == QProcess::Running)
        QThread::msleep(10);
    ASSERT_TRUE(catchesSignal(tamsa.processId(), SIGTERM)) << tamsa.readAllStandardError().constData();
    ::kill(static_cast<pid_t>(tamsa.processId()), SIGTERM);
    ASSERT_TRUE(tamsa.waitForFinished(60000));
    // A normal exit with a non-zero code and no settings file written is how a start-up that did
    // not complete must end.
    EXPECT_EQ(tamsa.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(tamsa.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"Connection.ini"_qs)));
}
#endif
