// The messaging window offscreen against the gateway simulator and an account database: the connection
// panel for every answer, a send with a refused number and a cancelled one, recipients from a file with
// a bad row and from the choosers, receiving while the database refuses, and the settings it saves.
#include "accounttemplate.h"
#include "datagrid.h"
#include "filedialogs.h"
#include "fixture.h"
#include "frmmobilemessage.h"
#include "frmselect.h"
#include "gridcorner.h"
#include "inifile.h"
#include "messages.h"
#include "questions.h"
#include "smsgateway.h"
#include "smssettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <future>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// Fixture for the messaging window tests, with an account database and operator 01 in the session.
// The gateway is put into the context, and the settings path is exported through
// TAMSA_CONNECTION_INI for code that reads it from the environment. Every question is recorded by
// its text and answered yes; the previous answerer is restored in the destructor.
class SmsWindowTest : public testkit::SessionTest
{
protected:
    SmsWindowTest()
        : db(accountTemplate())
        , ctx {db.connection(), session}
    {
        session.operatorCode = u"01"_qs;
        session.operatorName = u"系统管理员"_qs;
        ctx.sms = &gateway;
        ini = dir.filePath(u"Connection.ini"_qs);
        qputenv("TAMSA_CONNECTION_INI", ini.toUtf8());
        previousAnswerer = setQuestionAnswerer([this](QWidget *, const QString &, const QString &text, int) {
            questions << text;
            return true;
        });
    }
    ~SmsWindowTest() override { setQuestionAnswerer(previousAnswerer); }

    // An empty account makes the settings incomplete, which the window treats as nothing to
    // connect to. The ASSERT returns only from this helper.
    void writeSettings(const QString &account = u"1001"_qs)
    {
        SmsSettings s {u"127.0.0.1"_qs, account, u"test"_qs, u"1234"_qs};
        ASSERT_TRUE(WriteSmsSettings(ini, s));
    }
    QStringList statuses(const TfrmMobileMessage &w) const
    {
        QStringList s;
        for (int r = 0; r < w.sendList()->rowCount(); ++r)
            s << w.sendList()->status(r);
        return s;
    }
    // Collects the phone of every record in every logged packet with code 101, the send packet, in
    // the order they were sent.
    QStringList sentNumbers()
    {
        QStringList numbers;
        for (const auto &packet : gw.log().of(101))
            for (const auto &rec : testkit::records(packet))
                numbers << QString::fromStdString(rec.phone);
        return numbers;
    }
    // Returns false after 10 seconds if sending() is still true, so callers can stop the test with
    // ASSERT.
    static bool waitSent(TfrmMobileMessage &w)
    {
        return QTest::qWaitFor([&] { return !w.sending(); }, 10000);
    }
    // Shown, and the connect it starts has answered.
    static void showConnected(TfrmMobileMessage &w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.connecting(); }, 10000));
    }

    TestDatabase db;
    Session session;
    PelorinGateway gateway {2};
    AppContext ctx;
    RecordingSink sink;
    QTemporaryDir dir;
    QString ini;
    QStringList questions;
    QuestionAnswerer previousAnswerer;
};

// "a refuses" is the server's answer for a number it does not take.
sim::Responder::Handler refuse(const std::string &number)
{
    // Status 3 is given for the refused number and 0 for all others; the window shows 3 as 失败. The
    // ids come from one static counter that starts at 500, shared by every handler made here.
    return [number](const sim::Received &r) {
        std::vector<sim::Status> answer;
        static std::int32_t id = 500;
        for (const auto &rec : testkit::records(r))
            answer.push_back({rec.phone == number ? 3 : 0, ++id, ""});
        return sim::Reply::of(sim::packet(101, sim::send_answer(answer)));
    };
}

} // namespace

TEST_F(SmsWindowTest, ConnectionPanelForEveryAnswer)
{
    writeSettings();
    struct Case
    {
        const char *what;
        std::function<void(SmsWindowTest &)> setup;
        QString connection, balance;
    };
    const Case cases[] = {
        {"logged in", [](SmsWindowTest &) {}, u"连接服务器成功"_qs, u"可用短信数:100"_qs},
        {"nobody listening", [](SmsWindowTest &) { pelorin::tunables().server_port = sim::free_port(); },
            u"连接服务器失败"_qs, QString()},
        {"no login answer", [](SmsWindowTest &t) { t.silent(1); }, u"连接服务器超时"_qs, QString()},
        {"refused", [](SmsWindowTest &t) { t.answer_login(sim::login_answer(7, 1)); }, u"登录失败，帐号有误"_qs,
            QString()},
        {"elsewhere", [](SmsWindowTest &t) { t.answer_login(sim::login_answer(7, 6)); },
            u"登录失败，相同帐号已在别处登录"_qs, QString()},
        {"no balance", [](SmsWindowTest &t) { t.answer(37, sim::Bytes(8, 1)); }, u"连接服务器成功"_qs,
            u"可用短信数:未取得"_qs},
    };
    // Each case starts from a reset responder and short timings, then applies its own setup before
    // a new window connects. No case may put up a message box; the panel labels alone report the
    // answer.
    for (const Case &c : cases) {
        gw.responder().reset();
        testkit::shorten_timings(gw.port());
        c.setup(*this);
        TfrmMobileMessage w(ctx);
        showConnected(w);
        EXPECT_EQ(w.lblConnection->text(), c.connection) << c.what;
        EXPECT_EQ(w.lblBalance->text(), c.balance) << c.what;
        w.done(0);
    }
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.texts().join(u'|'));

    // Incomplete settings: no call and nothing shown; the explicit connect says it cannot.
    writeSettings(QString());
    const auto before = gw.log().all().size();
    TfrmMobileMessage w(ctx);
    w.show();
    // With incomplete settings, showing the window starts no connect and logs no packet. Only the
    // explicit connect button reports that it cannot connect, with an empty title.
    EXPECT_FALSE(w.connecting());
    EXPECT_EQ(w.lblConnection->text(), QString());
    EXPECT_EQ(gw.log().all().size(), before);
    w.Button1->click();
    EXPECT_EQ(sink.texts(), QStringList {msg::SmsCannotConnect});
    EXPECT_EQ(sink.messages.last().title, QString());
    w.done(0);
}

TEST_F(SmsWindowTest, ConnectsWhileTheWindowKeepsAnswering)
{
    writeSettings();
    // A local gateway; ctx.sms is pointed back at the fixture's gateway before this one goes out
    // of scope.
    PelorinGateway patient {60}; // the held login must not run out on a loaded machine
    ctx.sms = &patient;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The login handler blocks the server until the promise is set, which holds the window in its
    // connecting state.
    gw.responder().on(1, [released](const sim::Received &) {
        released.wait();
        return sim::Reply::of(sim::packet(1, sim::login_answer(7)));
    });
    TfrmMobileMessage w(ctx);
    // The guard is declared after the window and so runs before the window's destructor; an early
    // ASSERT therefore still releases the server before the window waits for its connect. It is
    // dismissed before the manual release, because setting the promise twice would throw.
    auto releaseOnExit = qScopeGuard([&] { release.set_value(); }); // before the window waits for its connect
    w.show();
    // Waits until one login packet has reached the server.
    ASSERT_TRUE(gw.log().wait_count(1, 1));

    // The login is held at the server: the window's events are still handled, the gateway's buttons off.
    bool handled = false;
    QTimer::singleShot(0, &w, [&] { handled = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return handled; }, 10000));
    EXPECT_TRUE(w.connecting());
    const QList<QPushButton *> gatewayButtons {w.btnSend, w.btnReceive, w.btnSave, w.Button1};
    for (QPushButton *b : gatewayButtons)
        EXPECT_FALSE(b->isEnabled()) << qPrintable(b->objectName());
    // Save does nothing while connecting, and it gives no message either.
    w.btnSave->click();
    EXPECT_TRUE(sink.messages.isEmpty());

    releaseOnExit.dismiss();
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.connecting(); }, 10000));
    EXPECT_EQ(w.lblConnection->text(), msg::SmsConnected);
    EXPECT_EQ(w.lblBalance->text(), u"可用短信数:100"_qs);
    for (QPushButton *b : gatewayButtons)
        EXPECT_TRUE(b->isEnabled()) << qPrintable(b->objectName());
    w.done(0);
    ctx.sms = &gateway;
}

TEST_F(SmsWindowTest, SendsEachRowAndShowsItsResult)
{
    writeSettings();
    gw.responder().on(101, refuse("13800000002"));
    TfrmMobileMessage w(ctx);
    showConnected(w);
    ASSERT_EQ(w.lblConnection->text(), msg::SmsConnected);
    for (const char *phone : {"13800000001", "13800000002", "13800000003"})
        w.sendList()->append({QString(), QString::fromLatin1(phone)});
    // Leading spaces and a trailing CRLF; what is actually sent is checked byte by byte after the
    // send.
    w.mmMessage->setPlainText(u"  到货通知\r\n"_qs);
    w.btnSend->click();
    // The send asks one question first, and the fixture's answerer accepts it.
    EXPECT_EQ(questions, QStringList {msg::SmsAskSend});
    EXPECT_TRUE(w.pbSend->isVisible());
    EXPECT_FALSE(w.btnSend->isEnabled());
    ASSERT_TRUE(waitSent(w));
    EXPECT_EQ(statuses(w), (QStringList {u"成功"_qs, u"失败"_qs, u"成功"_qs}));
    EXPECT_EQ(w.pbSend->value(), 3);
    EXPECT_FALSE(w.pbSend->isVisible());
    EXPECT_EQ(w.lblBalance->text(), u"可用短信数:100"_qs);
    EXPECT_EQ(sentNumbers(), (QStringList {u"13800000001"_qs, u"13800000002"_qs, u"13800000003"_qs}));
    EXPECT_EQ(testkit::records(gw.log().of(101).front()).front().content, "\xB5\xBD\xBB\xF5\xCD\xA8\xD6\xAA");

    // The filters, then a second send: only the failed row goes again.
    w.mnuShowFailed->trigger();
    EXPECT_EQ(w.sendFilter()->rowCount(), 1);
    w.mnuShowSucceeded->trigger();
    EXPECT_EQ(w.sendFilter()->rowCount(), 2);
    w.mnuShowAll->trigger();
    EXPECT_EQ(w.sendFilter()->rowCount(), 3);
    gw.responder().reset();
    gw.log().clear();
    // With the refusal removed, the second send resends only the row that failed, and every row
    // then shows 成功.
    w.btnSend->click();
    ASSERT_TRUE(waitSent(w));
    EXPECT_EQ(sentNumbers(), QStringList {u"13800000002"_qs});
    EXPECT_EQ(statuses(w), (QStringList {u"成功"_qs, u"成功"_qs, u"成功"_qs}));
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.texts().join(u'|'));
    w.done(0);
}

TEST_F(SmsWindowTest, CancelStopsAfterTheNumberBeingSent)
{
    writeSettings();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The send is held at the server until released, and then every record is answered with status
    // 0.
    gw.responder().on(101, [released](const sim::Received &r) {
        released.wait();
        std::vector<sim::Status> answer(testkit::records(r).size(), sim::Status {0, 1, ""});
        return sim::Reply::of(sim::packet(101, sim::send_answer(answer)));
    });
    TfrmMobileMessage w(ctx);
    showConnected(w);
    // The first row holds two numbers separated by a comma; each number is sent on its own.
    w.sendList()->append({QString(), u"13800000001,13800000002"_qs});
    w.sendList()->append({QString(), u"13800000003"_qs});
    w.btnSend->click();
    ASSERT_TRUE(gw.log().wait_count(101, 1));
    // Cancel is pressed while the first number is held. The number being sent still completes, the
    // first row's second number is marked 失败, and the second row keeps an empty status.
    w.btnCancelSend->click();
    release.set_value();
    ASSERT_TRUE(waitSent(w));
    EXPECT_EQ(sentNumbers(), QStringList {u"13800000001"_qs});
    EXPECT_EQ(statuses(w), (QStringList {u"成功,失败"_qs, QString()})) << "the rest goes with the next send";
    w.done(0);
}

TEST_F(SmsWindowTest, RecipientsFromAFileAndFromTheChoosers)
{
    writeSettings();
    auto file = [this](const char *name, const QByteArray &content) {
        QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    };
    const QString good = file("good.csv", "电话号码,接收人\n13800000001,张三\n13800000002,李四\n");
    // Row 3, counting the header as row 1, has text in place of a phone number, which rejects the
    // whole file.
    const QString bad = file("bad.csv", "电话号码,接收人\n13800000005,王五\n请询问,赵六\n");
    QString chosen;
    const OpenFileChooser previous
        = setOpenFileChooser([&](QWidget *, const QString &, const QString &) { return chosen; });
    TfrmMobileMessage w(ctx);
    showConnected(w);
    w.sendList()->append({u"旧"_qs, u"13900000000"_qs});
    struct Case
    {
        const char *what;
        QString path;
        QStringList messages;
        QStringList phones;
    };
    // Cases in order: a bad file leaves the old row, an empty path imports nothing, and a good
    // file replaces the list, old row included.
    const Case cases[] = {
        {"a bad row imports nothing", bad, {u"第3行，“电话号码”列：“请询问”不是电话号码。"_qs}, {u"13900000000"_qs}},
        {"no file chosen", QString(), {}, {u"13900000000"_qs}},
        {"good file replaces the list", good, {}, {u"13800000001"_qs, u"13800000002"_qs}},
    };
    for (const Case &c : cases) {
        sink.messages.clear();
        chosen = c.path;
        w.mnuImport->trigger();
        EXPECT_EQ(sink.texts(), c.messages) << c.what;
        QStringList phones;
        for (int r = 0; r < w.sendList()->rowCount(); ++r)
            phones << w.sendList()->phone(r);
        EXPECT_EQ(phones, c.phones) << c.what;
    }
    EXPECT_EQ(w.sendList()->name(1), u"李四"_qs);
    setOpenFileChooser(previous);

    // Choosers list only rows with a mobile number.
    Connection &c = db.connection();
    // Only the client with a mobile number should be listed; the one with an empty number is left
    // out.
    c.exec(u"insert into B_Client (ClientId, Code, Name, MobilePhone) values (901, 'M1', '有手机', '13700000001'), "
           "(902, 'M2', '无手机', '')"_qs);
    c.exec(u"insert into B_VIPCards (CardId, CardNo, HolderName, HolderTel) values (1, 'V001', '会员甲', "
           "'13700000009')"_qs);
    struct Pick
    {
        RecipientSource source;
        QString name, phone;
    };
    for (const Pick &p : {Pick {RecipientSource::Client, u"有手机"_qs, u"13700000001"_qs},
             Pick {RecipientSource::Member, u"会员甲"_qs, u"13700000009"_qs}}) {
        int listed = -1;
        // Runs once the chooser is modal: it counts the rows listed and clicks the select button.
        // Its ASSERT returns only from this lambda.
        QTimer::singleShot(0, [&] {
            auto *chooser = qobject_cast<TfrmSelect *>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            listed = chooser->grdSelect->rows().rowCount();
            chooser->spSelected->click();
        });
        w.addRecipientFrom(p.source);
        EXPECT_EQ(listed, 1);
        // A chosen recipient is appended at the end of the list.
        const int last = w.sendList()->rowCount() - 1;
        EXPECT_EQ(w.sendList()->name(last), p.name);
        EXPECT_EQ(w.sendList()->phone(last), p.phone);
    }
    w.done(0);
}

TEST_F(SmsWindowTest, MessagesWaitInTheLibraryWhileTheDatabaseRefuses)
{
    writeSettings();
    // Code 53 carries the inbox; this handler answers with one message during the connect, and a
    // second is pushed after it.
    gw.responder().on(53, [](const sim::Received &) {
        return sim::Reply::of(sim::packet(53, sim::inbox_answer({{"13800000001", "\xD2\xBB"}})));
    });
    TfrmMobileMessage w(ctx);
    showConnected(w);
    ASSERT_EQ(w.lblConnection->text(), msg::SmsConnected);
    gw.push(sim::packet(53, sim::inbox_answer({{"13800000002", "\xB6\xFE"}})));
    // The first message came with connecting; the pushed one may still be on its way, and either way the
    // refusing database stops at the first.

    db.connection().exec(u"alter table M_Message add constraint refuse check (false)"_qs);
    w.btnReceive->click();
    // The refusing database gives one error and stores nothing.
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].title, msg::TitleError);
    EXPECT_EQ(w.DBGridEh2->rows().rowCount(), 0);

    db.connection().exec(u"alter table M_Message drop constraint refuse"_qs);
    // Receive is clicked repeatedly for up to 5 seconds, because the pushed message may arrive
    // later than the first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            w.btnReceive->click();
            return w.DBGridEh2->rows().rowCount() == 2;
        },
        5000));
    EXPECT_EQ(w.DBGridEh2->rows().text(0, u"Message"_qs), u"一"_qs);
    EXPECT_EQ(w.DBGridEh2->rows().text(1, u"Message"_qs), u"二"_qs);
    // Nothing is left waiting once both messages are stored.
    EXPECT_FALSE(gateway.peek());

    // Deleting one row, then clearing the operator's own messages only.
    db.connection().exec(u"insert into B_Operator (OperatorId, Code, Name, Password, SysManager) values "
                         "(90, 'A9', '张三', '', 0)"_qs);
    // A message of operator 90, so that clearing can be shown to spare other operators' rows.
    db.connection().exec(u"insert into M_Message (OperatorId, Phone, Message) values (90, '1', 'x')"_qs);
    w.DBGridEh2->view()->setCurrentIndex(w.DBGridEh2->model()->index(0, 0));
    w.btnDel->click();
    ASSERT_EQ(w.DBGridEh2->rows().rowCount(), 1);
    EXPECT_EQ(w.DBGridEh2->rows().text(0, u"Message"_qs), u"二"_qs);
    w.btnClearAll->click();
    EXPECT_EQ(w.DBGridEh2->rows().rowCount(), 0);
    // Clear all removes only operator 01's message, which leaves operator 90's row.
    EXPECT_EQ(scalar(db.connection(), u"select count(*) from M_Message"_qs), u"1"_qs);
    w.done(0);
}

TEST_F(SmsWindowTest, SavesSettingsOnlyAfterAConnection)
{
    writeSettings();
    TfrmMobileMessage w(ctx);
    showConnected(w);
    w.edtUser->setText(u"other"_qs);
    w.edtPass->setText(u"新密码9"_qs);
    w.chkGateway->setChecked(false);
    // Save starts a new connect; the settings are written only once it has logged in.
    w.btnSave->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.connecting(); }, 10000));
    EXPECT_TRUE(sink.messages.isEmpty()) << qPrintable(sink.texts().join(u'|'));
    // The saved file is readable and writable by its owner only.
    EXPECT_EQ(QFile::permissions(ini), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    f.close();
    // The password does not appear in the file as plain text, yet it reads back unchanged through
    // ReadSmsSettings.
    EXPECT_FALSE(QString::fromUtf8(saved).contains(u"新密码"_qs));
    EXPECT_EQ(ReadSmsSettings(ini).password, u"新密码9"_qs);
    EXPECT_EQ(ReadIniString(ini, u"MobileMessage"_qs, u"UserName"_qs), u"other"_qs);
    // The default proxy type is saved even though the gateway box was unchecked.
    EXPECT_EQ(ReadIniString(ini, u"MobileMessage"_qs, u"ProxyType"_qs), u"SOCK 5"_qs);

    // A refused login saves nothing.
    answer_login(sim::login_answer(7, 1));
    w.edtUser->setText(u"third"_qs);
    w.Button1->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.connecting(); }, 10000));
    EXPECT_EQ(sink.texts(), QStringList {msg::SmsCannotConnect});
    EXPECT_EQ(w.lblConnection->text(), msg::SmsLoginRefused);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // After the refused login the file is compared byte for byte with the one saved before.
    EXPECT_EQ(f.readAll(), saved);
    w.done(0);
}

TEST_F(SmsWindowTest, InputRules)
{
    TfrmMobileMessage w(ctx);
    w.show();
    QApplication::setActiveWindow(&w);
    // The time field and the proxy group stay disabled until their check boxes are ticked.
    EXPECT_FALSE(w.edtTime->isEnabled());
    EXPECT_FALSE(w.GroupBox2->isEnabled());
    EXPECT_EQ(w.cmbProxyType->currentText(), u"SOCK 5"_qs);
    EXPECT_EQ(w.edtProxyPort->text(), u"8000"_qs);
    for (QTableView *grid : {w.DBGridEh1, w.DBGridEh2->view()}) {
        EXPECT_EQ(RowNumberTitle(grid), u"序号"_qs) << qPrintable(grid->objectName());
        EXPECT_EQ(grid->verticalHeader()->width(), 30);
    }
    // The window must paint offscreen without failing.
    EXPECT_FALSE(w.grab().isNull());
    w.chkProxy->setChecked(true);
    EXPECT_TRUE(w.GroupBox2->isEnabled());

    w.PageControl1->setCurrentIndex(2);
    w.edtAccount->setFocus();
    // The account field drops letters: "12a3" leaves "123".
    QTest::keyClicks(w.edtAccount, u"12a3"_qs);
    EXPECT_EQ(w.edtAccount->text(), u"123"_qs);

    w.PageControl1->setCurrentIndex(0);
    w.chkTime->setChecked(true);
    ASSERT_TRUE(w.edtTime->isEnabled());
    w.edtTime->setText(u"2026-02-30 08:00:00"_qs);
    w.edtTime->setFocus();
    // Focus changes arrive through events, so the test waits until the time field really has focus
    // before moving it away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.edtTime->hasFocus(); }, 2000));
    w.mmMessage->setFocus();
    // Leaving the field with a day that does not exist gives one SmsBadTime message with an empty
    // title, and the focus is sent back to the field.
    EXPECT_EQ(sink.texts(), QStringList {msg::SmsBadTime});
    EXPECT_EQ(sink.messages.value(0).title, QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.edtTime->hasFocus(); }, 2000)) << "the focus goes back";
    w.edtTime->setText(u"2026-02-28 08:00:00"_qs);
    w.mmMessage->setFocus();
    // A valid time gives no second message.
    EXPECT_EQ(sink.texts().size(), 1);
    w.done(0);
}
