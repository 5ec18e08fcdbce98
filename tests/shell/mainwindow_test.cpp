// The main window offscreen: menu table, navigation, status bar, quit question, developer chord,
// change of operator, and the policy for errors no window handled.
#include "errorguard.h"
#include "frmbase.h"
#include "frmhelp.h"
#include "frmmain.h"
#include "frmuserlogin.h"
#include "keyboard.h"
#include "menutable.h"
#include "navpanels.h"
#include "questions.h"
#include "serversettings.h"
#include "shelltest.h"
#include "sqlhelpers.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <memory>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// Fixture for the main window tests. Next to the template's operators it adds operator A1, who has
// an empty password and SysManager 0, so tests can switch to a non-administrator and log in
// without typing a password.
class MainWindowTest : public AccountTest
{
protected:
    MainWindowTest()
    {
        db.connection().exec(
            u"insert into B_Operator (OperatorId, Code, Name, Password, SysManager) values (2, 'A1', '张三', '', 0)"_qs);
        // The session names the test database from the start; the lost-connection test shows that
        // a reconnection reopens session.databaseName, so this must match the open database before
        // any start-up runs.
        session.databaseName = db.name();
    }

    // A start-up whose windows are replaced: the set and the operator are simply put into the session.
    bool startUp(TfrmMain &main)
    {
        // Each window of the start-up is replaced by a lambda; the connection dialog answers false
        // but is never reached, because working settings are written before StartUp is called.
        StartUpSteps steps;
        steps.connectionDialog = [] { return false; };
        steps.createDemoAccountSet = [] {};
        steps.chooseAccountSet = [this] {
            session.accountSetName = u"演示帐套(服装版)"_qs;
            session.databaseName = db.name();
            // The choice succeeds only as far as UseDatabase does, so a failed switch of database
            // makes StartUp return false.
            return UseDatabase(db.connection(), db.name());
        };
        steps.loginOperator = [this] {
            session.operatorCode = u"01"_qs;
            session.operatorName = u"系统管理员"_qs;
            return true;
        };
        // UpgradeNothingDone ends the sequence here; UpgradeDone would make the start-up choose
        // the set and log in again.
        steps.upgradeAccountSet = [] { return int(UpgradeNothingDone); };
        writeServerSettings(ini.filePath(u"Connection.ini"_qs), testServer());
        return main.StartUp(steps);
    }
    // Inside the temporary directory the file exists only after startUp has written it, so a test
    // that builds TfrmMain without calling startUp gets no settings file.
    QString iniPath() const { return ini.filePath(u"Connection.ini"_qs); }

    // Removed with its contents when each test's fixture goes away, so no settings carry over
    // between tests.
    QTemporaryDir ini;
};

} // namespace

TEST_F(MainWindowTest, EveryEnabledMenuItemOpensAWindowOfItsModule)
{
    session.operatorCode = u"01"_qs;
    TfrmMain main(ctx, iniPath());
    int windows = 0;
    // Only OpenWindow items are checked. Each one needs a registered module (when it names one)
    // and a menu action that is enabled exactly when the item has a factory. A factory's window
    // must be a TfrmCommonBase that carries the item's module code and has the main window as its
    // parent.
    for (const MenuItem &item : menuTable()) {
        if (item.command != MenuCommand::OpenWindow)
            continue;
        if (!item.moduleCode.isEmpty()) {
            EXPECT_EQ(scalarText(u"select count(*) from S_Module where ModuleCode = $1"_qs, {item.moduleCode}), u"1"_qs)
                << qPrintable(item.caption);
        }
        QAction *action = main.menuAction(item.menu, item.caption);
        ASSERT_NE(action, nullptr) << qPrintable(item.caption);
        // An item without a factory must appear as a disabled action; the loop then moves on
        // without building anything.
        EXPECT_EQ(action->isEnabled(), bool(item.factory)) << qPrintable(item.caption);
        if (!item.factory)
            continue;
        ++windows;
        // The unique_ptr deletes each window at the end of its iteration; QObject's destructor
        // first removes it from the main window's children, so the parent does not delete it a
        // second time.
        const std::unique_ptr<QDialog> window(item.factory(ctx, &main));
        auto *form = dynamic_cast<TfrmCommonBase *>(window.get());
        ASSERT_NE(form, nullptr) << qPrintable(item.caption);
        EXPECT_EQ(form->ModuleCode, item.moduleCode) << qPrintable(item.caption);
        EXPECT_EQ(window->parent(), &main);
    }
    // Fails if the table ever has fewer than two items with a factory, which would leave the loop
    // checking almost nothing.
    EXPECT_GE(windows, 2);
}

TEST_F(MainWindowTest, NavigationButtonsAndLinksFollowTheirMenuItems)
{
    TfrmMain main(ctx, iniPath());
    QStackedWidget *stack = main.navigation();
    // Six navigation panels are expected, and the last one, index 5, is the system panel selected
    // below.
    ASSERT_EQ(stack->count(), 6);
    for (int i = 0; i < stack->count(); ++i) {
        const auto *panel = qobject_cast<TfrmINavPanel *>(stack->widget(i));
        for (const QWidget *w : panel->findChildren<QWidget *>()) {
            const QVariant code = w->property("moduleCode");
            // Only widgets that carry a moduleCode property are tied to a menu item. Every such
            // code must exist in the menu table, and the widget is enabled exactly when its item
            // is.
            if (!code.isValid())
                continue;
            const MenuItem *item = findMenuItem(code.toString());
            ASSERT_NE(item, nullptr) << qPrintable(code.toString());
            EXPECT_EQ(w->isEnabled(), item->enabled()) << qPrintable(code.toString());
        }
    }
    main.show();
    EXPECT_EQ(stack->currentIndex(), 0);
    // Selecting panel 5 brings up frmISystem1 and paints its link blue, while the other links stay
    // black; lblBuy stands for the links that are not selected.
    main.selectNavigation(5);
    EXPECT_EQ(stack->currentWidget()->objectName(), u"frmISystem1"_qs);
    EXPECT_EQ(main.findChild<NavLink *>(u"lblSystem"_qs)->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(main.findChild<NavLink *>(u"lblBuy"_qs)->palette().color(QPalette::WindowText), QColor(Qt::black));
    // Turned off so that the shown window does not put the quit question when it goes out of
    // scope.
    main.confirmQuit = false;
}

TEST_F(MainWindowTest, StatusBarAndMenusAfterTheStartUp)
{
    TfrmMain main(ctx, iniPath());
    // Before the start-up only the first status panel has text; the stock menus are disabled and
    // the POS menu is hidden.
    EXPECT_EQ(main.statusPanel(0)->text(), u"系统状态：正常"_qs);
    EXPECT_FALSE(main.menu(u"mnuIN"_qs)->menuAction()->isEnabled());
    EXPECT_FALSE(main.menu(u"mnuPOS"_qs)->menuAction()->isVisible());
    ASSERT_TRUE(startUp(main));
    const QStringList texts
        = {u"帐套状态：已启用"_qs, u"当前帐套：演示帐套(服装版)"_qs, u"当前操作员：系统管理员"_qs, u""_qs};
    // After the start-up all four panels have fixed widths and texts; the fourth panel stays
    // empty.
    const int widths[] = {120, 250, 200, 50};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(main.statusPanel(i)->text(), texts[i]);
        EXPECT_EQ(main.statusPanel(i)->width(), widths[i]);
    }
    for (const QString &m : {u"mnuIN"_qs, u"mnuOut"_qs, u"mnuStock"_qs})
        EXPECT_TRUE(main.menu(m)->menuAction()->isEnabled()) << qPrintable(m);
    for (const QString &m : {u"mnuPOS"_qs, u"mnuProduction"_qs})
        EXPECT_TRUE(main.menu(m)->menuAction()->isVisible()) << qPrintable(m);
    // StartUp marks the set as enabled and stamps the login time only once the whole sequence has
    // completed.
    EXPECT_EQ(session.accountEnabled, 1);
    EXPECT_TRUE(session.loginTime.isValid());
    EXPECT_EQ(main.windowTitle(), u"Tamsa管理软件"_qs);
}

TEST_F(MainWindowTest, WithoutConnectionIniTheStartUpShowsTheConnectionDialog)
{
    TfrmMain main(ctx, iniPath()); // no file there
    QString shown;
    // The work only records which dialog came up; whenModal then rejects the dialog, which is the
    // cancel that makes StartUp return false.
    whenModal([&](QDialog &d) { shown = d.objectName(); });
    EXPECT_FALSE(main.StartUp()); // cancelled: the program ends
    EXPECT_EQ(shown, u"frmConnectToServer"_qs);
}

TEST_F(MainWindowTest, QuitAsksAndNoKeepsTheProgramRunning)
{
    TfrmMain main(ctx, iniPath());
    main.show();
    QStringList asked;
    bool answer = false;
    // The answerer records every question and returns the current answer: the first close is
    // refused and the window stays visible, the second is accepted. The old answerer is put back
    // before the list is compared.
    const QuestionAnswerer previous
        = setQuestionAnswerer([&](QWidget *, const QString &title, const QString &text, int) {
              asked << title + u'|' + text;
              return answer;
          });
    EXPECT_FALSE(main.close());
    EXPECT_TRUE(main.isVisible());
    answer = true;
    EXPECT_TRUE(main.close());
    setQuestionAnswerer(previous);
    EXPECT_EQ(asked, (QStringList {u"提示|您真的要退出系统吗？"_qs, u"提示|您真的要退出系统吗？"_qs}));
}

TEST_F(MainWindowTest, TheDeveloperChordTogglesTheHiddenItemsForAdministratorsOnly)
{
    TfrmMain main(ctx, iniPath());
    QAction *dictionary = main.menuAction(u"mnuSystem"_qs, u"修改数据字典"_qs);
    QAction *exportData = main.menuAction(u"mnuSystem"_qs, u"导出系统数据"_qs);
    struct Step
    {
        QString operatorCode;
        bool visibleAfter;
    };
    // Trace of the steps: A1's toggle leaves the items hidden; 01's first toggle shows them and
    // its second hides them again; A1's toggle then leaves them hidden. Only operator 01 flips the
    // two items, and both always change together.
    const Step steps[] = {{u"A1"_qs, false}, {u"01"_qs, true}, {u"01"_qs, false}, {u"A1"_qs, false}};
    EXPECT_FALSE(dictionary->isVisible());
    for (const Step &s : steps) {
        session.operatorCode = s.operatorCode;
        main.toggleDeveloperItems();
        EXPECT_EQ(dictionary->isVisible(), s.visibleAfter) << qPrintable(s.operatorCode);
        EXPECT_EQ(exportData->isVisible(), s.visibleAfter) << qPrintable(s.operatorCode);
    }
}

TEST_F(MainWindowTest, ACancelledChangeOfOperatorKeepsOperatorAndStatusBar)
{
    TfrmMain main(ctx, iniPath());
    ASSERT_TRUE(startUp(main));
    // Collects any message that the refused login gives, instead of showing a box that would block
    // the test.
    RecordingSink sink;
    // A1 is chosen with the wrong password "x". OK is refused and the dialog stays open, so Cancel
    // then closes it. Neither the session's operator nor the status bar may change.
    whenModal([](QDialog &d) {
        auto &login = dynamic_cast<TfrmUserLogin &>(d);
        login.cmbUserName->setCurrentIndex(login.cmbUserName->findText(u"张三"_qs));
        login.edtPassword->setText(u"x"_qs);
        login.btnOK->click();
        login.btnCancel->click();
    });
    main.ChangeOperator();
    EXPECT_EQ(session.operatorCode, u"01"_qs);
    EXPECT_EQ(main.statusPanel(2)->text(), u"当前操作员：系统管理员"_qs);

    // A1's stored password is empty, so OK with the password field left empty is accepted, and the
    // status bar shows the new operator.
    whenModal([](QDialog &d) {
        auto &login = dynamic_cast<TfrmUserLogin &>(d);
        login.cmbUserName->setCurrentIndex(login.cmbUserName->findText(u"张三"_qs));
        login.btnOK->click();
    });
    main.ChangeOperator();
    EXPECT_EQ(main.statusPanel(2)->text(), u"当前操作员：张三"_qs);
}

TEST_F(MainWindowTest, ALostConnectionIsReopenedSilentlyOrEndsTheProgram)
{
    TfrmMain main(ctx, iniPath());
    bool ended = false;
    // Replaced so that ending the program only sets a flag instead of quitting the test process.
    main.endProgram = [&] { ended = true; };
    Connection &c = db.connection();
    // The fixture's own connection cannot end itself while it runs a query, so a second connection
    // terminates the backend whose pid the fixture's connection reports.
    const auto killBackend = [&] {
        Connection other;
        db.openSecond(other);
        other.exec(u"select pg_terminate_backend($1)"_qs, {scalarText(u"select pg_backend_pid()"_qs).toLongLong()});
    };

    RecordingSink sink;
    killBackend();
    // guarded runs the call under the policy for unhandled errors. A lost connection that can be
    // reopened on session.databaseName is recovered with no message and no end of the program.
    guarded([&] { c.exec(u"select 1"_qs); });
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_FALSE(ended);
    EXPECT_EQ(scalarText(u"select current_database()"_qs), db.name());

    // An ordinary SQL error is not a lost connection: it gives one message titled 错误 and the
    // program goes on.
    guarded([&] { c.exec(u"select * from no_such_table"_qs); });
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].title, u"错误"_qs);
    EXPECT_FALSE(ended);

    session.databaseName = u"no_such_database_here"_qs; // the server cannot give it back
    killBackend();
    // This time the reconnection cannot succeed, so the policy shows a message and calls
    // endProgram; it also turns off confirmQuit, so the ending does not ask the quit question.
    guarded([&] { c.exec(u"select 1"_qs); });
    ASSERT_EQ(sink.messages.size(), 2);
    EXPECT_EQ(sink.messages[1].text, u"无法连接到服务器！ 系统将退出。"_qs);
    EXPECT_EQ(sink.messages[1].title, u"提示"_qs);
    EXPECT_EQ(sink.messages[1].kind, MsgError);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(main.confirmQuit);
    c.open(testServer(), db.name()); // for the fixture's clean-up
}

TEST_F(MainWindowTest, ASessionLeftWithoutItsSetAsksForOneOrEndsTheProgram)
{
    TfrmMain main(ctx, iniPath());
    ASSERT_TRUE(startUp(main));
    bool ended = false;
    main.endProgram = [&] { ended = true; };
    int asked = 0;
    bool choose = false;
    StartUpSteps steps;
    steps.chooseAccountSet = [&] {
        ++asked;
        if (choose) {
            session.accountSetName = u"重新选择"_qs;
            session.databaseName = db.name();
        }
        return choose;
    };
    steps.loginOperator = [&] {
        session.operatorName = u"张三"_qs;
        return true;
    };
    steps.upgradeAccountSet = [] { return int(UpgradeNothingDone); };

    // A session that still has its set is left alone, and chooseAccountSet is never called.
    main.ensureAccountSet(steps);
    EXPECT_EQ(asked, 0) << "a session with its set is left alone";

    // Order matters: ended starts false and stays false after the chosen case, then turns true in
    // the refused case. Putting false first would leave ended true for the chosen case.
    for (const bool chosen : {true, false}) {
        // A fresh Session has no set, so each call of ensureAccountSet must ask for one. A refused
        // choice leaves the set's panel with its label and no name.
        session = Session();
        choose = chosen;
        main.ensureAccountSet(steps);
        EXPECT_EQ(ended, !chosen);
        EXPECT_EQ(main.statusPanel(1)->text(), chosen ? u"当前帐套：重新选择"_qs : u"当前帐套："_qs);
    }
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(main.confirmQuit);
}

// F1 shows the manual in the program's own viewer, whatever the desktop has; "在线支持" shows its support section.
TEST_F(MainWindowTest, HelpShowsTheManualInItsOwnViewer)
{
    TfrmMain main(ctx, iniPath());
    ASSERT_TRUE(startUp(main));
    // The key press goes to the active window, so the main window must be shown and active before
    // F1 is pressed.
    ASSERT_TRUE(showActive(main));
    press(Qt::Key_F1);
    auto *help = main.findChild<TfrmHelp *>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->browser->toPlainText().contains(u"使用说明"_qs));
    EXPECT_TRUE(help->browser->source().path().endsWith(u"help/index.html"_qs));
    QAction *support = nullptr;
    // The action is found by its text; if several actions carried the same text, the last one
    // would be used.
    for (QAction *a : main.findChildren<QAction *>())
        if (a->text() == u"在线支持")
            support = a;
    ASSERT_NE(support, nullptr);
    support->trigger();
    // The support action reuses the open viewer and only moves it to the support fragment, so
    // there is still just one TfrmHelp.
    EXPECT_EQ(main.findChildren<TfrmHelp *>().size(), 1);
    EXPECT_EQ(help->browser->source().fragment(), u"support"_qs);
    help->close();
}
