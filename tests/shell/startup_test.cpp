// The start-up sequence's order and decisions, against the test cluster, with the windows replaced by steps.
#include "accountsets.h"
#include "accounttemplate.h"
#include "inifile.h"
#include "serversettings.h"
#include "sqlhelpers.h"
#include "startup.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

class StartUpTest : public testing::Test
{
protected:
    StartUpTest()
        : account(accountTemplate())
        , ctx {connection, session}
    {
        setRegistryDatabase(registry.name()); // empty: the start-up creates the table
    }
    ~StartUpTest() override { setRegistryDatabase(QString()); }

    // Steps that record their calls; the dialog may save `dialogSaves` settings.
    StartUpSteps steps(int upgradeResult = UpgradeNothingDone)
    {
        StartUpSteps s;
        s.connectionDialog = [this] {
            calls << u"dialog"_qs;
            if (dialogSaves)
                writeServerSettings(ini(), testServer());
            return dialogSaves;
        };
        s.createDemoAccountSet = [this] { calls << u"demo"_qs; };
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
    const Case cases[] = {
        {UpgradeFailed, true, false, {}},
        {UpgradeNothingDone, true, true, {}},
        {UpgradeDone, true, true, {u"choose"_qs, u"login"_qs}},
    };
    writeServerSettings(ini(), testServer());
    for (const Case &c : cases) {
        calls.clear();
        session = {};
        loginSucceeds = c.loginOk;
        EXPECT_EQ(RunStartUp(ctx, steps(c.upgrade), ini()), c.result) << c.upgrade;
        EXPECT_EQ(calls.mid(calls.indexOf(u"upgrade"_qs) + 1), c.after) << c.upgrade;
        if (c.result) {
            EXPECT_EQ(connection.physicalDatabase(), account.name()) << c.upgrade;
        }
    }
}

TEST_F(StartUpTest, ACancelledLoginEndsTheStartUp)
{
    writeServerSettings(ini(), testServer());
    loginSucceeds = false;
    EXPECT_FALSE(RunStartUp(ctx, steps(), ini()));
    EXPECT_EQ(calls, (QStringList {u"demo"_qs, u"choose"_qs, u"login"_qs}));
    EXPECT_FALSE(session.loginTime.isValid());
}

TEST_F(StartUpTest, AFreshRegistryGetsItsTableAndDBNameIsIgnored)
{
    EXPECT_EQ(scalar(registry.connection(), u"select to_regclass('accountset') is null"_qs), u"t"_qs);
    writeServerSettings(ini(), testServer());
    WriteIniString(ini(), u"System"_qs, u"DBName"_qs, u"nosuchdatabase"_qs);
    EXPECT_TRUE(RunStartUp(ctx, steps(), ini()));
    EXPECT_EQ(scalar(registry.connection(), u"select to_regclass('accountset') is not null"_qs), u"t"_qs);
}
