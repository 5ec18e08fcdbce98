// The account windows offscreen, on a registry of their own.
#include "accountfixture.h"
#include "accountwindows.h"
#include "datagrid.h"
#include "filedialogs.h"
#include "frmaccount.h"
#include "frmbackupdb.h"
#include "frmcreateaccount.h"
#include "messages.h"
#include "questions.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// Puts every session field compared by the switch test into one tuple, so a single EXPECT_EQ
// checks them all.
auto fields(const Session &s)
{
    return std::make_tuple(s.operatorCode, s.operatorName, s.accountSetId, s.accountSetName, s.accountEnabled,
        s.printPreview, s.priceRule, s.negativeStockAllowed, s.purchaseCostDisplay, s.posAccountSet, s.posStoreChoice,
        s.databaseName, s.sqlPath, s.loginTime);
}

class AccountWindows
    : public testing::Test
    , public AccountSetsFixture
{
protected:
    // The context refers to the fixture's connection and to session, which is declared before it
    // and so constructed first.
    AccountWindows()
        : context {connection(), session}
    {
        // Each question records its text and answers with `answer`; the previous answerer is kept
        // so the destructor can put it back.
        previousAnswerer = setQuestionAnswerer([this](QWidget *, const QString &, const QString &text, int) {
            questions << text;
            return answer;
        });
    }
    ~AccountWindows() override
    {
        setQuestionAnswerer(previousAnswerer);
        // Window hooks are cleared so one test's hooks do not reach the next.
        setAccountWindowHooks({});
    }

    // Runs `whileOpen` on the chooser once it is up (it closes it or the test fails), returns the choice.
    bool choose(const std::function<void(TfrmAccount &)> &whileOpen, bool switching = false)
    {
        // Queued before the modal loop starts, the call runs once that loop handles events, when
        // the chooser is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<TfrmAccount *>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            // The chooser is made active so its key chords reach it offscreen.
            QApplication::setActiveWindow(w);
            whileOpen(*w);
            // If whileOpen left the chooser open, the test fails and exits it so choose can
            // return.
            if (w->isVisible()) {
                ADD_FAILURE() << "the chooser stayed open";
                w->btbExitClick();
            }
        });
        // SwitchAccountSet is the path that must restore the old session when cancelled;
        // ChooseAccountSet starts from nothing.
        return switching ? SwitchAccountSet(context, nullptr) : ChooseAccountSet(context, nullptr);
    }
    static QStringList names(TfrmAccount &w)
    {
        QStringList n;
        // Reads AccSetName of each grid row in display order.
        for (int r = 0; r < w.grdAccount->rows().rowCount(); ++r)
            n << w.grdAccount->rows().text(r, u"AccSetName"_qs);
        return n;
    }
    static void select(TfrmAccount &w, const QString &name)
    {
        // A missing name fails the test instead of selecting a row.
        const int r = static_cast<int>(names(w).indexOf(name));
        ASSERT_GE(r, 0) << qPrintable(name);
        w.grdAccount->view()->selectRow(r);
    }
    // Replaces the set's parameter rows with one row: Status 1 plus the given NegStock and
    // GetPrice.
    void setParams(const QString &db, int id, int negStock, int price)
    {
        Connection c;
        c.open(testServer(), db);
        c.exec(u"delete from S_AccountInfo"_qs);
        c.exec(u"insert into S_AccountInfo (AccountId, Status, NegStock, GetPrice) values ($1, 1, $2, $3)"_qs,
            {qint64(id), qint64(negStock), qint64(price)});
    }

    Session session;
    AppContext context;
    RecordingSink sink;
    QStringList questions;
    bool answer = true;
    QuestionAnswerer previousAnswerer;
};

} // namespace

TEST_F(AccountWindows, ChooserListsVisibleSetsRefusesAnotherEditionAndChooses)
{
    QString db;
    const int id = makeSet(u"本版帐套"_qs, Edition, true, &db);
    makeSet(u"旧版帐套"_qs, 3);
    makeSet(u"隐藏帐套"_qs, Edition, false);
    // The hidden set is not listed; the other edition is listed but refused with one message while
    // the chooser stays open.
    const bool chosen = choose([&](TfrmAccount &w) {
        EXPECT_EQ(w.windowTitle(), msg::AccountCaption);
        EXPECT_EQ(names(w), (QStringList {u"本版帐套"_qs, u"旧版帐套"_qs}));
        select(w, u"旧版帐套"_qs);
        w.btbOKClick();
        EXPECT_EQ(sink.texts(), QStringList {msg::AccountWrongEdition});
        EXPECT_TRUE(w.isVisible());

        // Ctrl+Alt+Shift with A lists all three sets, and with V only the two visible ones.
        const auto chord = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
        QTest::keyClick(&w, Qt::Key_A, chord);
        EXPECT_EQ(names(w).size(), 3);
        QTest::keyClick(&w, Qt::Key_V, chord);
        EXPECT_EQ(names(w).size(), 2);

        select(w, u"本版帐套"_qs);
        emit w.grdAccount->view()->doubleClicked(w.grdAccount->view()->currentIndex());
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(connection().physicalDatabase(), db);
    EXPECT_EQ(session.accountSetId, id);
    EXPECT_EQ(session.accountSetName, u"本版帐套"_qs);
}

TEST_F(AccountWindows, EnterOnARowChoosesItAsADoubleClickDoes)
{
    makeSet(u"另一帐套"_qs);
    QString db;
    const int id = makeSet(u"本版帐套"_qs, Edition, true, &db);
    for (const auto &[key, modifiers] : {std::pair {Qt::Key_Return, Qt::KeyboardModifiers(Qt::NoModifier)},
             std::pair {Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
        // The session is emptied so each key's choice is checked from scratch.
        session = {};
        // The structured bindings are copied into named captures, since a lambda cannot capture
        // them directly before C++20.
        const bool chosen = choose([&, key = key, modifiers = modifiers](TfrmAccount &w) {
            select(w, u"本版帐套"_qs);
            w.grdAccount->view()->setFocus();
            QTest::keyClick(w.grdAccount->view(), key, modifiers);
        });
        EXPECT_TRUE(chosen) << key;
        EXPECT_EQ(session.accountSetId, id) << key;
        EXPECT_EQ(connection().physicalDatabase(), db) << key;
    }
}

TEST_F(AccountWindows, HideAndShowChordsAskAndUpdateTheRegistry)
{
    const int id = makeSet(u"要隐藏的"_qs);
    // Hiding answered No keeps the row; answered Yes it leaves the visible list. After listing
    // all, showing and listing visible again, it is back, with three questions asked and Preview 1
    // in the registry.
    const bool chosen = choose([&](TfrmAccount &w) {
        select(w, u"要隐藏的"_qs);
        answer = false;
        w.acHideSet->trigger();
        EXPECT_EQ(names(w), QStringList {u"要隐藏的"_qs});
        answer = true;
        w.acHideSet->trigger();
        EXPECT_TRUE(names(w).isEmpty());
        w.acListAll->trigger();
        select(w, u"要隐藏的"_qs);
        w.acShowSet->trigger();
        w.acListVisible->trigger();
        EXPECT_EQ(names(w), QStringList {u"要隐藏的"_qs});
        w.btbExitClick();
    });
    EXPECT_FALSE(chosen);
    EXPECT_EQ(questions,
        (QStringList {msg::AccountHideQuestion.arg(u"要隐藏的"_qs), msg::AccountHideQuestion.arg(u"要隐藏的"_qs),
            msg::AccountShowQuestion.arg(u"要隐藏的"_qs)}));
    EXPECT_EQ(rowCount(u"select 1 from AccountSet where AccSetID = $1 and Preview = 1"_qs, {qint64(id)}), 1);
    EXPECT_EQ(connection().physicalDatabase(), physicalDatabaseName(registryDatabase()));
}

TEST_F(AccountWindows, DeleteRemovesAGoneSetAtOnceAndAsksTheAdministratorOtherwise)
{
    registerRow(u"库已不在"_qs, uniqueName(u"gone"_qs));
    QString db;
    makeSet(u"要删除的"_qs, Edition, true, &db);
    int adminAsked = 0;
    AccountWindowHooks hooks;
    hooks.adminLogin = [&](AppContext &c, QWidget *) {
        ++adminAsked;
        EXPECT_EQ(c.connection.physicalDatabase(), db);
        return true;
    };
    setAccountWindowHooks(hooks);
    choose([&](TfrmAccount &w) {
        // With no connection dialog installed, the link button stays disabled.
        EXPECT_FALSE(w.btnChangeLink->isEnabled()) << "no connection dialog installed";
        select(w, u"库已不在"_qs);
        // A set whose database is gone is removed without a question or the administrator.
        w.btbDelClick();
        EXPECT_EQ(names(w), QStringList {u"要删除的"_qs});
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_EQ(adminAsked, 0);

        select(w, u"要删除的"_qs);
        // An existing set needs the administrator, checked inside its own database, and one
        // question before it is deleted.
        w.btbDelClick();
        EXPECT_TRUE(names(w).isEmpty());
        w.btbExitClick();
    });
    EXPECT_EQ(adminAsked, 1);
    EXPECT_EQ(questions, QStringList {msg::AccountDeleteQuestion.arg(u"要删除的"_qs)});
    EXPECT_FALSE(databaseExists(db));
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(AccountWindows, ACancelledSwitchRestoresTheWholeSessionAndTheDatabase)
{
    QString dbA, dbB;
    const int a = makeSet(u"甲帐套"_qs, Edition, true, &dbA);
    const int b = makeSet(u"乙帐套"_qs, Edition, true, &dbB);
    // A gets NegStock 0 and price rule 1, B gets 1 and 3, so a switch shows in the session.
    setParams(dbA, a, 0, 1);
    setParams(dbB, b, 1, 3);
    ASSERT_TRUE(OpenAccountSet(connection(), session, *FindAccountSet(registry(), dbA)));
    session.operatorCode = u"01"_qs;
    session.operatorName = u"系统管理员"_qs;
    session.loginTime = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    const Session before = session;

    bool loginAnswer = false;
    int logins = 0;
    AccountWindowHooks hooks;
    // The operator login runs on B's database; when it answers No the switch is undone.
    hooks.loginOperator = [&](AppContext &c, QWidget *) {
        ++logins;
        EXPECT_EQ(c.connection.physicalDatabase(), dbB);
        if (loginAnswer)
            c.session.operatorName = u"新操作员"_qs;
        return loginAnswer;
    };
    setAccountWindowHooks(hooks);
    const std::function<void(TfrmAccount &)> chooseB = [&](TfrmAccount &w) {
        select(w, u"乙帐套"_qs);
        w.btbOKClick();
    };
    const std::function<void(TfrmAccount &)> quit = [](TfrmAccount &w) { w.btbExitClick(); };
    // Both a refused login and an exit restore every session field and A's database; only choosing
    // B reaches the login hook, so it runs once.
    for (const auto &whileOpen : {chooseB, quit}) {
        EXPECT_FALSE(choose(whileOpen, true));
        EXPECT_EQ(fields(session), fields(before));
        EXPECT_EQ(connection().physicalDatabase(), dbA);
    }
    EXPECT_EQ(logins, 1);

    loginAnswer = true;
    // With the login accepted the switch keeps B, its parameters and the operator name the hook
    // set.
    EXPECT_TRUE(choose(chooseB, true));
    EXPECT_EQ(connection().physicalDatabase(), dbB);
    EXPECT_EQ(session.accountSetId, b);
    EXPECT_TRUE(session.negativeStockAllowed);
    EXPECT_EQ(session.priceRule, 3);
    EXPECT_EQ(session.operatorName, u"新操作员"_qs);
}

TEST_F(AccountWindows, CreateWindowRefusesATakenDatabaseAndCreatesWithMovingProgress)
{
    const QString taken = makeDatabase();
    TfrmCreateAccount w(context);
    w.show();
    EXPECT_EQ(w.edtAccountName->text(), msg::CreateDefaultName);
    EXPECT_EQ(w.edtDBName->text(), msg::CreateDefaultDatabase);
    QList<int> steps;
    QObject::connect(w.prbCreate, &QProgressBar::valueChanged, [&](int v) { steps << v; });

    // A database that exists but is not registered is refused with one message; the window stays
    // open with focus on the database field and no name recorded.
    w.edtDBName->setText(taken);
    w.btbOKClick();
    EXPECT_EQ(sink.texts(), QStringList {msg::CreateExists});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.focusWidget(), w.edtDBName);
    EXPECT_TRUE(w.accountName().isEmpty());

    const QString db = u"N"_qs + uniqueName(u"w"_qs);
    forget(db.toLower());
    w.edtAccountName->setText(u"窗口新帐套"_qs);
    w.edtDBName->setText(db);
    steps.clear();
    w.btbOKClick();
    EXPECT_EQ(sink.texts().value(1), msg::CreateDone);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.accountName(), u"窗口新帐套"_qs);
    EXPECT_EQ(w.databaseName(), db);
    // The bar first resets to 0, then moves through 10, 30, 90 and 100.
    EXPECT_EQ(steps, (QList<int> {0, 10, 30, 90, 100}));
    EXPECT_TRUE(databaseExists(db));
}

TEST_F(AccountWindows, BackupAndRestoreWindowsRoundTripAndCheckInTheirOrder)
{
    QString db;
    makeSet(u"备份窗口"_qs, Edition, true, &db);
    ASSERT_TRUE(OpenAccountSet(connection(), session, *FindAccountSet(registry(), db)));
    QTemporaryDir dir;
    const SaveFileChooser previousSave
        = setSaveFileChooser([&](QWidget *, const QString &, const QString &) { return dir.filePath(u"b"_qs); });
    const OpenFileChooser previousOpen
        = setOpenFileChooser([&](QWidget *, const QString &, const QString &) { return dir.filePath(u"b.dat"_qs); });

    TfrmBackupDB backup(context);
    EXPECT_EQ(backup.edtAccountName->text(), u"备份窗口"_qs);
    // The file field starts empty, so the first OK gives BackupNoFile.
    backup.spbOKClick();
    backup.btnBrowseClick();
    EXPECT_EQ(backup.edtFileName->text(), dir.filePath(u"b.dat"_qs));
    backup.spbOKClick();
    EXPECT_EQ(sink.texts(), (QStringList {msg::BackupNoFile, msg::BackupDone}));

    connection().exec(u"insert into B_Store (StoreId, Code, Name) values (902, '902', '新店')"_qs);
    TfrmRestoreDB restore(context);
    answer = false;
    // Answering No stops the restore before any check, so no message is added.
    restore.spbOKClick();
    EXPECT_EQ(sink.messages.size(), 2) << "no answer, no check";
    answer = true;
    restore.spbOKClick();
    restore.btnBrowseClick();
    // A Yes with an empty field gives BackupNoFile; after browsing the restore succeeds and
    // removes the store added after the backup. Three questions were asked.
    restore.spbOKClick();
    EXPECT_EQ(sink.texts().mid(2), (QStringList {msg::BackupNoFile, msg::RestoreDone}));
    EXPECT_EQ(questions, (QStringList(3, msg::RestoreQuestion)));
    EXPECT_EQ(connection().physicalDatabase(), db);
    EXPECT_EQ(connection().exec(u"select 1 from B_Store where StoreId = 902"_qs).rowCount(), 0);
    setSaveFileChooser(previousSave);
    setOpenFileChooser(previousOpen);
}

TEST_F(AccountWindows, NoWayOutOfTheWorkLeavesTheWaitCursorOn)
{
    QString db;
    makeSet(u"光标"_qs, Edition, true, &db);
    ASSERT_TRUE(OpenAccountSet(connection(), session, *FindAccountSet(registry(), db)));
    QTemporaryDir dir;
    TfrmBackupDB backup(context);
    TfrmRestoreDB restore(context);
    backup.edtFileName->setText(dir.filePath(u"c.dat"_qs));
    restore.edtFileName->setText(dir.filePath(u"c.dat"_qs));
    backup.spbOKClick();
    ASSERT_EQ(sink.texts(), QStringList {msg::BackupDone});

    // Something nobody foresaw fails while the work runs.
    for (TfrmBackupRestoreBase *w : std::initializer_list<TfrmBackupRestoreBase *> {&backup, &restore}) {
        SCOPED_TRACE(qPrintable(w->objectName()));
        // A throw from the progress signal escapes spbOKClick; the wait cursor must still be gone
        // afterwards.
        const auto failing = QObject::connect(
            w->progressBar, &QProgressBar::valueChanged, [](int) { throw std::runtime_error("unforeseen"); });
        EXPECT_THROW(w == &backup ? backup.spbOKClick() : restore.spbOKClick(), std::runtime_error);
        QObject::disconnect(failing);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // The connection is lost between the Yes and the end of a deletion.
    QString other;
    makeSet(u"要删除的"_qs, Edition, true, &other);
    AccountWindowHooks hooks;
    hooks.adminLogin = [](AppContext &, QWidget *) { return true; };
    setAccountWindowHooks(hooks);
    // The chooser is opened on the registry, as after choosing; the backup and restore left the
    // connection on the set.
    connection().useDatabase(registryDatabase());
    TfrmAccount chooser(context);
    chooser.show();
    select(chooser, u"要删除的"_qs);
    // After the Yes, the answerer ends this connection's server session; pg_terminate_backend
    // waits up to 10000 ms for it.
    setQuestionAnswerer([this](QWidget *, const QString &, const QString &, int) {
        registry().exec(u"select pg_terminate_backend($1::integer, 10000)"_qs,
            {connection().exec(u"select pg_backend_pid()"_qs).text(0, 0)});
        return true;
    });
    // The lost connection surfaces as a DbError that isConnectionLost, not as a failed deletion,
    // and the cursor is still cleared.
    try {
        chooser.btbDelClick();
        ADD_FAILURE() << "a lost connection is not a failed deletion";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isConnectionLost());
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The connection is reopened on the registry for the rest of the fixture.
    connection().open(testServer(), registryDatabase());
}

TEST_F(AccountWindows, ARestoredSetThatCannotBeOpenedClosesTheRestoreWindow)
{
    QString db;
    makeSet(u"坏参数"_qs, Edition, true, &db);
    ASSERT_TRUE(OpenAccountSet(connection(), session, *FindAccountSet(registry(), db)));
    // The renamed column makes the backup's parameters unreadable once restored.
    connection().exec(u"alter table S_AccountInfo rename column BuyDispCPrice to Gone"_qs);
    QTemporaryDir dir;
    TfrmBackupDB backup(context);
    backup.edtFileName->setText(dir.filePath(u"bad.dat"_qs));
    backup.spbOKClick();
    TfrmRestoreDB restore(context);
    restore.edtFileName->setText(dir.filePath(u"bad.dat"_qs));
    restore.show();
    restore.spbOKClick();
    EXPECT_EQ(sink.texts().last(), msg::RestoreNotReopened);
    EXPECT_FALSE(sink.texts().contains(msg::RestoreDone));
    // After the failed reopen the restore window hides itself and the session has no set.
    EXPECT_FALSE(restore.isVisible()) << "the main window takes over";
    EXPECT_FALSE(session.hasAccountSet());
}
