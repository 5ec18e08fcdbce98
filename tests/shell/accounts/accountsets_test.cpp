// Account-set rules against a real server, each test on a registry of its own.
#include "accountfixture.h"
#include "messages.h"
#include "serversettings.h"
#include "sqlhelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// Each test gets its own registry from the fixture; the sink records every message and busy text
// shown while the test runs.
class AccountSets
    : public testing::Test
    , public AccountSetsFixture
{
protected:
    RecordingSink sink;
};

} // namespace

TEST_F(AccountSets, DemoSetOnlyWhenNoSetOfThisEditionExists)
{
    // A case has a label for failure output, a setup run on the emptied registry with the demo
    // database name, and whether the demo set should be made.
    struct Case
    {
        const char *what;
        std::function<void(AccountSets &, const QString &demoDb)> before;
        bool created;
    };
    // The demo is refused whenever any row of this edition exists, or any row already uses the
    // demo's database name (typed in another case) or the demo's set name, whatever its edition.
    const Case cases[] = {
        {"empty registry", [](AccountSets &, const QString &) {}, true},
        {"only another edition", [](AccountSets &t, const QString &) { t.makeSet(uniqueName(u"旧版"_qs), 3); }, true},
        {"a hidden set of this edition",
            [](AccountSets &t, const QString &) {
                // A hidden row (Preview 0) of this edition still counts, even though its database
                // does not exist.
                t.registerRow(uniqueName(u"隐藏"_qs), u"gone_db"_qs, Edition, false);
            },
            false},
        {"the demo's database registered under another name",
            [](AccountSets &t, const QString &db) { t.registerRow(uniqueName(u"别名"_qs), db.toUpper(), 3); }, false},
        {"the demo's name registered by another edition",
            [](AccountSets &t, const QString &) { t.registerRow(DemoAccountSetName, u"other_db"_qs, 3); }, false},
    };
    for (const Case &c : cases) {
        // Every case starts from an empty registry and a fresh demo name, which is put on the drop
        // list before the call may create it.
        registry().exec(u"delete from AccountSet"_qs);
        const QString demoDb = uniqueName(u"demo"_qs);
        forget(demoDb);
        c.before(*this, demoDb);
        EXPECT_EQ(CreateDemoAccountSet(connection(), demoDb), c.created) << c.what;
        EXPECT_EQ(databaseExists(demoDb), c.created) << c.what;
        // A created demo row has Status 4, IsPos 0 and Preview 1, under the demo set name and the
        // given database.
        const int rows = rowCount(u"select 1 from AccountSet where AccSetName = $1 and DBName = $2 and Status = 4 "
                                  "and IsPos = 0 and Preview = 1"_qs,
            {DemoAccountSetName, demoDb});
        EXPECT_EQ(rows, c.created ? 1 : 0) << c.what;
        if (c.created) {
            Connection demo;
            demo.open(testServer(), demoDb);
            // Operators present in the new database show the sample data was loaded, not just an
            // empty copy.
            EXPECT_GT(demo.exec(u"select 1 from B_Operator"_qs).rowCount(), 0) << c.what;
            // Once registered, the same demo name is refused on a second call.
            EXPECT_FALSE(CreateDemoAccountSet(connection(), demoDb)) << c.what << ": a second time";
        }
    }
    // The first busy text shown during the run is the demo-creating notice.
    EXPECT_EQ(sink.busyTexts.value(0), msg::DemoCreating);
}

TEST_F(AccountSets, DemoSetLeavesAnUnregisteredDatabaseOfItsNameAlone)
{
    // An unregistered database already carrying the demo's name is neither replaced nor
    // registered; the marker table proves its contents survive.
    const QString existing = makeDatabase();
    registry().exec(u"delete from AccountSet"_qs);
    Connection other;
    other.open(testServer(), existing);
    other.exec(u"create table marker (x int)"_qs);
    other.close();
    EXPECT_FALSE(CreateDemoAccountSet(connection(), existing));
    EXPECT_TRUE(databaseExists(existing));
    other.open(testServer(), existing);
    EXPECT_TRUE(TableExists(other, u"marker"_qs));
    EXPECT_EQ(rowCount(u"select 1 from AccountSet"_qs), 0);
}

TEST_F(AccountSets, AFailedDemoRestoreLeavesNothingBehind)
{
    // The data directory gets the real AccountSet.sql and DB.dat but a USample.dat that is not an
    // archive, so the demo restore fails partway through.
    QTemporaryDir data;
    for (const char *name : {"AccountSet.sql", "DB.dat"})
        QFile::copy(releaseFile(QString::fromLatin1(name)), data.filePath(QString::fromLatin1(name)));
    QFile bad(data.filePath(u"USample.dat"_qs));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not an archive");
    bad.close();
    const QByteArray previous = qgetenv("TAMSA_DATA_DIR");
    qputenv("TAMSA_DATA_DIR", data.path().toUtf8());
    const QString demoDb = uniqueName(u"demo"_qs);
    forget(demoDb);
    const bool created = CreateDemoAccountSet(connection(), demoDb);
    // The variable is restored before the checks so later tests read the normal data files.
    qputenv("TAMSA_DATA_DIR", previous);
    EXPECT_FALSE(created);
    EXPECT_FALSE(databaseExists(demoDb));
    // After the failure neither the new database nor a registry row is left.
    EXPECT_EQ(rowCount(u"select 1 from AccountSet"_qs), 0);
}

TEST_F(AccountSets, ChoosingChecksTheEditionAndLoadsTheParameters)
{
    QString db;
    // Three rows: one of this edition, one of another edition (3), and one whose database never
    // existed.
    const int id = makeSet(u"本版"_qs, Edition, true, &db);
    const int old = makeSet(u"旧版"_qs, 3);
    const int gone = registerRow(u"已删"_qs, uniqueName(u"gone"_qs));
    {
        Connection set;
        set.open(testServer(), db);
        set.exec(u"delete from S_AccountInfo"_qs);
        // Status 0, PreView 0, GetPrice 3, NegStock 1, SeleStore 1 and BuyDispCPrice 0 map to the
        // session fields checked below.
        set.exec(
            u"insert into S_AccountInfo (AccountId, Status, PreView, GetPrice, NegStock, SeleStore, BuyDispCPrice) "
            "values ($1, 0, 0, 3, 1, 1, 0)"_qs,
            {qint64(id)});
    }
    const auto rows = ListAccountSets(connection());
    ASSERT_EQ(rows.size(), 3u);
    // Picks the listed row with the wanted AccSetID.
    auto row
        = [&](int wanted) { return *std::find_if(rows.begin(), rows.end(), [&](auto &r) { return r.id == wanted; }); };

    Session s;
    // The wrong edition gives one message and the choice fails.
    EXPECT_FALSE(OpenAccountSet(connection(), s, row(old)));
    EXPECT_EQ(sink.texts(), QStringList {msg::AccountWrongEdition});
    // A set whose database cannot be reached fails without a second message, and the connection
    // stays on the registry.
    EXPECT_FALSE(OpenAccountSet(connection(), s, row(gone)));
    EXPECT_EQ(sink.messages.size(), 1) << "an unreachable database is silent";
    EXPECT_EQ(connection().physicalDatabase(), physicalDatabaseName(registryDatabase()));

    // Success moves the connection to the set's database and copies the parameters: Status 0 gives
    // accountEnabled 0, SeleStore 1 gives posStoreChoice true, BuyDispCPrice 0 gives
    // purchaseCostDisplay false.
    ASSERT_TRUE(OpenAccountSet(connection(), s, row(id)));
    EXPECT_EQ(connection().physicalDatabase(), db);
    EXPECT_EQ(s.accountSetId, id);
    EXPECT_EQ(s.accountSetName, u"本版"_qs);
    EXPECT_EQ(s.databaseName, db);
    EXPECT_EQ(s.accountEnabled, 0);
    EXPECT_FALSE(s.printPreview);
    EXPECT_EQ(s.priceRule, 3);
    EXPECT_TRUE(s.negativeStockAllowed);
    EXPECT_TRUE(s.posStoreChoice);
    EXPECT_FALSE(s.purchaseCostDisplay);
    EXPECT_FALSE(s.posAccountSet);
}

TEST_F(AccountSets, FirstChoiceOfASetWithoutParametersCreatesThem)
{
    QString db;
    const int id = makeSet(u"无参数"_qs, Edition, true, &db);
    {
        Connection set;
        set.open(testServer(), db);
        // Without its parameter table, loading recreates it with one row keyed by the set id with
        // Status 1, and the session reads that Status as accountEnabled 1.
        set.execScript(u"drop table S_AccountInfo"_qs);
    }
    Session s;
    ASSERT_TRUE(UseDatabase(connection(), db));
    ASSERT_TRUE(LoadAccountParams(connection(), s, id));
    const Result r = connection().exec(u"select AccountId, Status from S_AccountInfo"_qs);
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(toInt(r.value(0, 0)), id);
    EXPECT_EQ(toInt(r.value(0, 1)), 1);
    EXPECT_EQ(s.accountEnabled, 1);
}

TEST_F(AccountSets, ARowWhoseDatabaseIsGoneIsRemovedWithoutAsking)
{
    const QString missing = uniqueName(u"gone"_qs);
    // The row names a database that never existed; deleting it only unregisters it, and neither
    // hook runs.
    const int id = registerRow(u"已删除的库"_qs, missing.toUpper());
    int asked = 0;
    DeleteHooks hooks;
    // The comma expression counts the call, then answers true.
    hooks.adminLogin = [&](Connection &) { return ++asked, true; };
    hooks.confirm = [&](const QString &) { return ++asked, true; };
    const AccountSetRow row = *FindAccountSet(connection(), missing.toUpper());
    EXPECT_EQ(DeleteAccountSet(connection(), row, hooks).result, DeleteOutcome::Unregistered);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rowCount(u"select 1 from AccountSet where AccSetID = $1"_qs, {qint64(id)}), 0);
}

TEST_F(AccountSets, DeletingAnExistingSetNeedsTheAdministratorAndAYes)
{
    QString db;
    makeSet(u"待删"_qs, Edition, true, &db);
    const AccountSetRow row = *FindAccountSet(connection(), db);
    // The cases run in order on one set and only the last deletes, so each earlier outcome must
    // leave both the database and its row in place.
    struct Case
    {
        const char *password;
        bool yes;
        QString inUse;
        DeleteOutcome::Result result;
    };
    // Wrong password gives NotAdmitted; a No gives Cancelled; databaseInUse naming this database
    // in upper case gives Failed; otherwise Deleted.
    const Case cases[] = {
        {"wrong", true, {}, DeleteOutcome::NotAdmitted},
        {"", false, {}, DeleteOutcome::Cancelled},
        {"", true, db.toUpper(), DeleteOutcome::Failed},
        {"", true, {}, DeleteOutcome::Deleted},
    };
    for (const Case &c : cases) {
        QString question;
        DeleteHooks hooks;
        hooks.adminLogin = [&](Connection &in) {
            // The administrator is checked inside the set's own database.
            EXPECT_EQ(in.physicalDatabase(), db);
            return CheckAdminLogin(in, QString::fromLatin1(c.password));
        };
        hooks.confirm = [&](const QString &q) { return question = q, c.yes; };
        hooks.databaseInUse = c.inUse;
        EXPECT_EQ(DeleteAccountSet(connection(), row, hooks).result, c.result) << c.password << c.yes;
        const bool deleted = c.result == DeleteOutcome::Deleted;
        EXPECT_EQ(databaseExists(db), !deleted);
        EXPECT_EQ(rowCount(u"select 1 from AccountSet where DBName = $1"_qs, {db}), deleted ? 0 : 1);
        // Whatever the outcome, the connection ends back on the registry.
        EXPECT_EQ(connection().physicalDatabase(), physicalDatabaseName(registryDatabase()));
        if (c.result == DeleteOutcome::Cancelled) {
            EXPECT_EQ(question, msg::AccountDeleteQuestion.arg(u"待删"_qs));
        }
    }
}

TEST_F(AccountSets, DeletingASetSomeoneUsesFailsAndKeepsIt)
{
    QString db;
    makeSet(u"有人用"_qs, Edition, true, &db);
    Connection user;
    // A real second session, rather than the databaseInUse hook, makes the deletion fail; the
    // database and its row remain.
    user.open(testServer(), db);
    DeleteHooks hooks;
    hooks.adminLogin = [](Connection &in) { return CheckAdminLogin(in, QString()); };
    hooks.confirm = [](const QString &) { return true; };
    EXPECT_EQ(DeleteAccountSet(connection(), *FindAccountSet(connection(), db), hooks).result, DeleteOutcome::Failed);
    EXPECT_TRUE(databaseExists(db));
    EXPECT_EQ(rowCount(u"select 1 from AccountSet where DBName = $1"_qs, {db}), 1);
}

TEST_F(AccountSets, CreateRefusesBadOrTakenNamesBeforeRestoringAnything)
{
    QString registeredDb;
    makeSet(u"已有帐套"_qs, Edition, true, &registeredDb);
    const QString unregistered = makeDatabase();
    {
        Connection other;
        other.open(testServer(), unregistered);
        other.exec(u"create table marker (x int)"_qs);
    }
    struct Case
    {
        QString name, database, message;
        Outcome::Field focus;
    };
    // Blank name, leading digit, disallowed characters, empty name, a reserved name in any case, a
    // taken set name, a registered database typed in another case (focus on the account name) and
    // an existing unregistered database (focus on the database name).
    const Case cases[] = {
        {u" "_qs, u"A2002"_qs, msg::CreateNameEmpty, Outcome::AccountName},
        {u"新帐套"_qs, u"1abc"_qs, msg::CreateDigitFirst, Outcome::DatabaseName},
        {u"新帐套"_qs, u"a;drop"_qs, msg::BadDatabaseName.arg(u"a;drop"_qs), Outcome::DatabaseName},
        {u"新帐套"_qs, u""_qs, msg::BadDatabaseName.arg(QString()), Outcome::DatabaseName},
        {u"新帐套"_qs, u"Postgres"_qs, msg::ReservedDatabaseName.arg(u"Postgres"_qs), Outcome::DatabaseName},
        {u"已有帐套"_qs, u"fresh_db"_qs, msg::CreateExists, Outcome::AccountName},
        {u"新帐套"_qs, registeredDb.toUpper(), msg::CreateExists, Outcome::AccountName},
        {u"新帐套"_qs, unregistered.toUpper(), msg::CreateExists, Outcome::DatabaseName},
    };
    for (const Case &c : cases) {
        const Outcome o = CreateAccountSet(connection(), c.name, c.database);
        EXPECT_FALSE(o.ok) << qPrintable(c.database);
        EXPECT_EQ(o.message, c.message) << qPrintable(c.database);
        EXPECT_EQ(o.focus, c.focus) << qPrintable(c.database);
    }
    // All refusals come before any restore: still one row, no fresh_db, and the unregistered
    // database keeps its marker.
    EXPECT_EQ(rowCount(u"select 1 from AccountSet"_qs), 1);
    EXPECT_FALSE(databaseExists(u"fresh_db"_qs));
    Connection other;
    other.open(testServer(), unregistered);
    EXPECT_TRUE(TableExists(other, u"marker"_qs)) << "the unregistered database is untouched";
}

TEST_F(AccountSets, CreateRestoresRegistersAndReportsProgress)
{
    const QString db = u"A2002_"_qs + uniqueName(u"n"_qs);
    // The drop list gets the lower-case name, while the registry row keeps the name as typed.
    forget(db.toLower());
    QList<int> steps;
    // Spaces around the set name are trimmed, and the callback receives 10, 30, 90 and 100 in that
    // order.
    const Outcome o = CreateAccountSet(connection(), u" 第一套帐 "_qs, db, [&](int p) { steps << p; });
    ASSERT_TRUE(o.ok) << qPrintable(o.reason);
    EXPECT_EQ(o.message, msg::CreateDone);
    EXPECT_EQ(steps, (QList<int> {10, 30, 90, 100}));
    const auto row = FindAccountSet(connection(), db);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, u"第一套帐"_qs);
    EXPECT_EQ(row->databaseName, db);
    EXPECT_EQ(row->status, Edition);
    EXPECT_TRUE(row->preview);
    EXPECT_FALSE(row->isPos);
    Connection set;
    set.open(testServer(), db);
    EXPECT_TRUE(TableExists(set, u"B_Goods"_qs));
}

TEST_F(AccountSets, AFailedRegistrationDropsTheNewDatabase)
{
    // A trigger that raises on every insert into AccountSet makes registration fail after the
    // database was made, so CreateAccountSet must drop it again.
    registry().execScript(
        u"create function refuse_rows() returns trigger language plpgsql as "
        "$$ begin raise exception 'read only'; end $$;"
        "create trigger refuse before insert on AccountSet for each row execute function refuse_rows()"_qs);
    const QString db = uniqueName(u"reg"_qs);
    forget(db);
    const Outcome o = CreateAccountSet(connection(), u"注册失败"_qs, db);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, msg::CreateFailed);
    EXPECT_FALSE(databaseExists(db));
}

TEST_F(AccountSets, BackupChangeRestoreRoundTrips)
{
    QString db;
    const int id = makeSet(u"备份"_qs, Edition, true, &db);
    Session s;
    ASSERT_TRUE(OpenAccountSet(connection(), s, *FindAccountSet(registry(), db)));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"set.dat"_qs);
    Outcome o = BackupAccountSet(connection(), s, file);
    ASSERT_TRUE(o.ok) << qPrintable(o.reason);
    EXPECT_EQ(o.message, msg::BackupDone);

    // After the backup, a new store and NegStock 1 are the changes the restore should undo.
    connection().exec(u"insert into B_Store (StoreId, Code, Name) values (901, '901', '新店')"_qs);
    connection().exec(u"update S_AccountInfo set NegStock = 1 where AccountId = $1"_qs, {qint64(id)});
    s.negativeStockAllowed = true;

    // Someone else in the set: refused, nothing changed.
    {
        // While this second session is open the restore is refused and the added store remains;
        // the connection lives only within this block.
        Connection user;
        user.open(testServer(), db);
        o = RestoreAccountSet(connection(), s, file);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.message, msg::RestoreNotDone);
        EXPECT_EQ(connection().physicalDatabase(), db);
        EXPECT_EQ(connection().exec(u"select 1 from B_Store where StoreId = 901"_qs).rowCount(), 1);
    }
    o = RestoreAccountSet(connection(), s, file);
    ASSERT_TRUE(o.ok) << qPrintable(o.reason);
    EXPECT_EQ(o.message, msg::RestoreDone);
    EXPECT_EQ(connection().physicalDatabase(), db);
    EXPECT_EQ(connection().exec(u"select 1 from B_Store where StoreId = 901"_qs).rowCount(), 0);
    // The session's flag was set by hand, so false here shows the parameters were reloaded from
    // the restored set.
    EXPECT_FALSE(s.negativeStockAllowed) << "parameters reloaded from the restored set";
}

TEST_F(AccountSets, BackupFileNamesAreCheckedOnThisComputer)
{
    QTemporaryDir dir;
    struct Case
    {
        QString typed, error, path;
    };
    // Blank input gives BackupNoFile; a missing directory gives BackupNoPath; surrounding spaces
    // are trimmed; a bare file name goes into the default backup directory.
    const Case cases[] = {
        {u"  "_qs, msg::BackupNoFile, {}},
        {dir.filePath(u"no/such/x.dat"_qs), msg::BackupNoPath, {}},
        {u" "_qs + dir.filePath(u"x.dat "_qs), {}, dir.filePath(u"x.dat"_qs)},
        {u"x.dat"_qs, {}, QDir(defaultBackupDirectory()).filePath(u"x.dat"_qs)},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(backupFilePath(c.typed, &error), c.path) << qPrintable(c.typed);
        EXPECT_EQ(error, c.error) << qPrintable(c.typed);
    }
    Session s;
    s.databaseName = u"whatever"_qs;
    // Restoring from a file that does not exist reports FileNotFound with that path.
    EXPECT_EQ(RestoreAccountSet(connection(), s, dir.filePath(u"missing.dat"_qs)).message,
        msg::FileNotFound.arg(dir.filePath(u"missing.dat"_qs)));
}

TEST_F(AccountSets, ARestoredSetWhoseParametersCannotBeLoadedIsClosedNotReportedRestored)
{
    QString db;
    makeSet(u"坏参数"_qs, Edition, true, &db);
    Session s;
    ASSERT_TRUE(OpenAccountSet(connection(), s, *FindAccountSet(registry(), db)));
    // The session gets an operator, so the isLoggedIn check below shows the failed reopen cleared
    // it.
    s.operatorCode = u"01"_qs;
    // A backup whose parameter table the program cannot read.
    connection().exec(u"alter table S_AccountInfo rename column BuyDispCPrice to Gone"_qs);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"bad.dat"_qs);
    ASSERT_TRUE(BackupAccountSet(connection(), s, file).ok);

    const Outcome o = RestoreAccountSet(connection(), s, file);
    EXPECT_FALSE(o.ok);
    // The restore itself ran, but the set could not be reopened, so the outcome is a failure with
    // setClosed and no RestoreDone message.
    EXPECT_TRUE(o.setClosed);
    EXPECT_EQ(o.message, msg::RestoreNotReopened);
    EXPECT_FALSE(sink.texts().contains(msg::RestoreDone));
    // The first message starts with the parameter-error text, with the cause appended.
    EXPECT_TRUE(sink.texts().value(0).startsWith(msg::AccountParamsError.arg(QString()))) << "the cause is shown";
    EXPECT_FALSE(s.hasAccountSet());
    EXPECT_FALSE(s.isLoggedIn());
    EXPECT_EQ(connection().physicalDatabase(), physicalDatabaseName(registryDatabase())) << "back at the chooser";
}
