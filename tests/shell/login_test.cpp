// Operator login, administrator login, password change and change of operator, offscreen.
#include "frmchangepass.h"
#include "frmconnecttoserver.h"
#include "frmuserlogin.h"
#include "keyboard.h"
#include "login.h"
#include "operators.h"
#include "serversettings.h"
#include "shelltest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// The template brings "01" 系统管理员. Two operators are added: 张三 (A1, no manager right, password
// "abc") and 李四 (B2, SysManager 1, password "管理"). Both passwords are stored through
// HashOperatorPassword. The tests below show the name box in the order 系统管理员, 张三, 李四.
class LoginTest : public AccountTest
{
protected:
    LoginTest()
    {
        // "01" 系统管理员 (empty password) comes with the template.
        db.connection().exec(u"insert into B_Operator (OperatorId, Code, Name, Password, SysManager) values "
                             "(2, 'A1', '张三', $1, 0), (3, 'B2', '李四', $2, 1)"_qs,
            {HashOperatorPassword(u"abc"_qs), HashOperatorPassword(u"管理"_qs)});
    }
};

} // namespace

TEST_F(LoginTest, AWrongPasswordKeepsTheLoginOpenUntilTheRightOne)
{
    RecordingSink sink;
    TfrmUserLogin w(ctx, nullptr);
    bool openAfterWrong = false;
    QString firstName;
    // The callback runs while the dialog is modal, and exec() returns once a click closes it.
    whenModal([&](QDialog &) {
        firstName = w.cmbUserName->currentText();
        w.cmbUserName->setCurrentIndex(w.cmbUserName->findText(u"张三"_qs));
        // The stored password is "abc", so this differs only in case and must be rejected.
        w.edtPassword->setText(u"ABC"_qs);
        w.btnOK->click();
        // Read right after the failed click: the dialog must still be shown, with focus back in
        // the password box.
        openAfterWrong = w.isVisible();
        EXPECT_TRUE(w.edtPassword->hasFocus());
        w.edtPassword->setText(u"abc"_qs);
        w.btnOK->click();
    });
    w.exec();
    EXPECT_EQ(firstName, u"系统管理员"_qs);
    EXPECT_TRUE(openAfterWrong);
    // Exactly one message means the successful second try shows none.
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].text, u"输入的密码不正确！ "_qs);
    EXPECT_EQ(sink.messages[0].title, u"提示"_qs);
    EXPECT_TRUE(w.success());
    EXPECT_EQ(session.operatorCode, u"A1"_qs);
    EXPECT_EQ(session.operatorName, u"张三"_qs);
}

// By keys alone: the arrows choose the operator and move on, Enter in the password moves to 确定 and Enter there
// logs in; a wrong password keeps the dialog with the password selected.
TEST_F(LoginTest, KeysAloneLogIn)
{
    RecordingSink sink;
    TfrmUserLogin w(ctx, nullptr);
    QString afterPasswordEnter, afterWrong;
    whenActive<TfrmUserLogin>([&](TfrmUserLogin &) {
        // Focus starts in the password box, and Up takes it to the name box.
        press(Qt::Key_Up); // from the password to the operator's name
        // From 系统管理员 one step down selects 张三.
        press(Qt::Key_Down); // the next operator: the arrows stay in the name box
        press(Qt::Key_Tab);
        // Enter in the password box only moves focus to btnOK and does not log in yet.
        typeEnter(u"ABC"_qs);
        afterPasswordEnter = QApplication::focusWidget()->objectName();
        // Return on btnOK tries the login. After the wrong password, focus returns to the password
        // with its text selected, hence "edtPassword|ABC".
        press(Qt::Key_Return);
        afterWrong = QApplication::focusWidget()->objectName() + u"|"_qs + w.edtPassword->selectedText();
        // Typing replaces the selected "ABC", so the password becomes exactly "abc".
        typeEnter(u"abc"_qs);
        press(Qt::Key_Return);
    });
    w.exec();
    EXPECT_EQ(afterPasswordEnter, u"btnOK"_qs);
    EXPECT_EQ(afterWrong, u"edtPassword|ABC"_qs);
    EXPECT_TRUE(w.success());
    EXPECT_EQ(session.operatorName, u"张三"_qs);
}

TEST_F(LoginTest, TheArrowsInTheUserNameChooseTheOperatorAndTheLoginTakesThem)
{
    TfrmUserLogin w(ctx, nullptr);
    QStringList shown;
    bool keptFocus = false;
    whenModal([&](QDialog &) {
        w.cmbUserName->setFocus();
        // Down, Down, Up walks 张三, 李四, 张三, and focus must stay in the name box throughout.
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
            QTest::keyClick(w.cmbUserName, key);
            shown << w.cmbUserName->currentText();
        }
        keptFocus = w.cmbUserName->hasFocus();
        w.edtPassword->setText(u"abc"_qs);
        w.btnOK->click();
    });
    w.exec();
    EXPECT_EQ(shown, (QStringList {u"张三"_qs, u"李四"_qs, u"张三"_qs}));
    EXPECT_TRUE(keptFocus);
    EXPECT_TRUE(w.success());
    EXPECT_EQ(session.operatorCode, u"A1"_qs);
}

TEST_F(LoginTest, EmptyPasswordAndInjectionAttempts)
{
    struct Case
    {
        QString name, password;
        bool ok;
    };
    // The cases trace: the administrator's empty password succeeds; a single space fails, so the
    // input is not trimmed; 张三 with an empty password fails; a quoted SQL fragment does not log
    // in.
    const Case cases[] = {
        {u"系统管理员"_qs, u""_qs, true},
        {u"系统管理员"_qs, u" "_qs, false},
        {u"张三"_qs, u""_qs, false},
        {u"张三"_qs, u"' or '1'='1"_qs, false},
    };
    for (const Case &c : cases) {
        RecordingSink sink;
        // The session is cleared per case so isLoggedIn reflects only this attempt.
        session = {};
        TfrmUserLogin w(ctx, nullptr);
        whenModal([&](QDialog &) {
            w.cmbUserName->setCurrentIndex(w.cmbUserName->findText(c.name));
            w.edtPassword->setText(c.password);
            w.btnOK->click();
        });
        w.exec();
        EXPECT_EQ(w.success(), c.ok) << qPrintable(c.name) << " " << qPrintable(c.password);
        EXPECT_EQ(session.isLoggedIn(), c.ok);
    }
}

// The administrator login fixes the name box on the first administrator and disables it. Success
// there must not replace the session's operator, which stays A1.
TEST_F(LoginTest, AdministratorLoginAsksTheFirstAdministratorAndLeavesTheSession)
{
    session.operatorCode = u"A1"_qs;
    session.operatorName = u"张三"_qs;
    TfrmAdminLogin w(ctx, nullptr);
    QString shown;
    bool editable = true;
    whenModal([&](QDialog &) {
        shown = w.cmbUserName->currentText();
        editable = w.cmbUserName->isEnabled();
        w.btnOK->click(); // 系统管理员 has the empty password
    });
    w.exec();
    EXPECT_EQ(shown, u"系统管理员"_qs);
    EXPECT_FALSE(editable);
    EXPECT_TRUE(w.success());
    EXPECT_EQ(session.operatorCode, u"A1"_qs);
}

TEST_F(LoginTest, WithoutAnAdministratorTheAdministratorLoginCannotSucceed)
{
    // Once no row has SysManager set, even the empty password cannot pass. The refusal shows the
    // same wrong-password message.
    db.connection().exec(u"update B_Operator set SysManager = 0"_qs);
    RecordingSink sink;
    TfrmAdminLogin w(ctx, nullptr);
    whenModal([&](QDialog &) { w.btnOK->click(); });
    w.exec();
    EXPECT_FALSE(w.success());
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].text, u"输入的密码不正确！ "_qs);
}

TEST_F(LoginTest, ChangePasswordVerifiesTheOldOneAndStoresAHash)
{
    struct Case
    {
        QString oldPass, newPass, newPass1, message;
        QString nowValid; // the password that logs in afterwards
    };
    // The cases trace: a wrong old password keeps "abc"; a mismatched confirmation keeps "abc"; a
    // matching pair sets "新口令"; then "新口令" is changed to the empty password. nowValid is checked
    // after each case, so the cases depend on running in this order.
    const Case cases[] = {
        {u"abd"_qs, u"x"_qs, u"x"_qs, u"输入的旧密码不正确！"_qs, u"abc"_qs},
        {u"abc"_qs, u"x"_qs, u"y"_qs, u"新密码与确认新密码不相同！ "_qs, u"abc"_qs},
        {u"abc"_qs, u"新口令"_qs, u"新口令"_qs, u"更改密码成功！"_qs, u"新口令"_qs},
        {u"新口令"_qs, u""_qs, u""_qs, u"更改密码成功！"_qs, u""_qs},
    };
    // The session is filled directly, without a login dialog.
    session.operatorCode = u"A1"_qs;
    session.operatorName = u"张三"_qs;
    // 张三 holds no right at all: changing the own password needs none.
    for (const Case &c : cases) {
        RecordingSink sink;
        TfrmChangePass w(ctx, nullptr);
        QString shownName;
        whenModal([&](QDialog &) {
            shownName = w.lblUserName->text();
            w.edtOldPass->setText(c.oldPass);
            w.edtNewPass->setText(c.newPass);
            w.edtNewPass1->setText(c.newPass1);
            w.btnOK->click();
        });
        w.exec();
        EXPECT_EQ(shownName, u"张三"_qs);
        ASSERT_EQ(sink.messages.size(), 1) << qPrintable(c.message);
        EXPECT_EQ(sink.messages[0].text, c.message);
        EXPECT_TRUE(CheckOperatorPassword(db.connection(), u"A1"_qs, c.nowValid)) << qPrintable(c.message);
        const QString stored = scalarText(u"select Password from B_Operator where Code = 'A1'"_qs);
        // Even the empty password of the last case is stored as an argon2id hash.
        EXPECT_TRUE(stored.startsWith(u"$argon2id$"_qs)) << qPrintable(stored);
    }
    // No row may be written to M_SystemLog by these password changes.
    EXPECT_EQ(scalarText(u"select count(*) from M_SystemLog"_qs), u"0"_qs);
}

TEST_F(LoginTest, ACancelledChangeOfOperatorLeavesTheWholeSession)
{
    session.operatorCode = u"A1"_qs;
    session.operatorName = u"张三"_qs;
    session.accountSetId = 7;
    session.negativeStockAllowed = true;
    session.priceRule = 3;
    // A copy is taken for comparison after the cancelled change.
    const Session before = session;

    RecordingSink sink;
    whenModal([&](QDialog &d) {
        auto &login = dynamic_cast<TfrmUserLogin &>(d);
        login.cmbUserName->setCurrentIndex(login.cmbUserName->findText(u"李四"_qs));
        login.edtPassword->setText(u"wrong"_qs);
        // A wrong password for 李四 keeps the dialog open, and Cancel then closes it.
        login.btnOK->click();
        login.btnCancel->click();
    });
    // ChangeOperator reports false and keeps the operator, set id, stock rule and price rule.
    EXPECT_FALSE(ChangeOperator(ctx, nullptr));
    EXPECT_EQ(session.operatorCode, before.operatorCode);
    EXPECT_EQ(session.operatorName, before.operatorName);
    EXPECT_EQ(session.accountSetId, 7);
    EXPECT_TRUE(session.negativeStockAllowed);
    EXPECT_EQ(session.priceRule, 3);

    whenModal([&](QDialog &d) {
        auto &login = dynamic_cast<TfrmUserLogin &>(d);
        login.cmbUserName->setCurrentIndex(login.cmbUserName->findText(u"李四"_qs));
        login.edtPassword->setText(u"管理"_qs);
        login.btnOK->click();
    });
    // With 李四's correct password the change succeeds and the session takes the new operator.
    EXPECT_TRUE(ChangeOperator(ctx, nullptr));
    EXPECT_EQ(session.operatorName, u"李四"_qs);
}

TEST(ConnectToServer, AFailedTestKeepsTheDialogOpenAndAWorkingOneIsSavedPrivately)
{
    QTemporaryDir dir;
    // The settings file lives in a temporary directory, so the real settings are not touched.
    const QString ini = dir.filePath(u"Connection.ini"_qs);
    RecordingSink sink;
    TfrmConnectToServer w(nullptr, ini);
    QString offered;
    bool openAfterFailure = false;
    whenModal([&](QDialog &) {
        offered = w.edtServerName->text();
        // A path that does not exist must fail the connection test, show one message and leave the
        // dialog open.
        w.edtServerName->setText(u"/no/such/socket/dir"_qs);
        w.btbOK->click();
        openAfterFailure = w.isVisible();
        const ServerAddress server = testServer();
        // The spaces around the server name are trimmed: the saved server must equal
        // testServer().server exactly.
        w.edtServerName->setText(u"  "_qs + server.server + u" "_qs);
        w.edtLoginName->setText(server.login);
        // The ';' and '=' characters must be saved and read back unchanged.
        w.edtLoginPwd->setText(u"p;w=d"_qs);
        w.btbOK->click();
    });
    w.exec();
    EXPECT_EQ(offered, u"(local)"_qs);
    EXPECT_TRUE(openAfterFailure);
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].text, u"不能连接到指定的服务器！请确认输入的信息正确。 "_qs);
    EXPECT_EQ(sink.messages[0].title, u"提示"_qs);
    EXPECT_TRUE(w.success());
    const ServerAddress saved = readServerSettings(ini);
    EXPECT_EQ(saved.server, testServer().server);
    EXPECT_EQ(saved.password, u"p;w=d"_qs);
    // The written file must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(ini) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}
