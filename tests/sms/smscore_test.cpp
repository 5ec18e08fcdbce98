// The messaging logic without widgets: settings in Connection.ini, phone cells, recipient files, and
// receiving into M_Message through the gateway simulator while the database refuses.
#include "accounttemplate.h"
#include "fixture.h"
#include "inifile.h"
#include "messages.h"
#include "recipientimport.h"
#include "smsconnect.h"
#include "smsinbox.h"
#include "smssend.h"
#include "smssettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// Writes `content` to `name` in `dir` and returns the path. QFile's WriteOnly truncates, so
// reusing a name replaces the earlier content.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

} // namespace

// The file starts readable by group and others and holds another section. After the write it must
// be owner-only, keep that section, show neither password in clear text, and be the only file in
// the directory.
TEST(SmsSettingsTest, WrittenPrivateInOneFileWithThePasswordsScrambled)
{
    QTemporaryDir dir;
    const QString ini = writeFile(dir, u"Connection.ini"_qs, "[System]\r\nServerName=(local)\r\n");
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    SmsSettings s;
    s.server = u"sms.example"_qs;
    s.account = u"1001"_qs;
    s.user = u"test"_qs;
    s.password = u"s3cret密码"_qs;
    s.gateway = true;
    s.proxy = true;
    s.proxyType = u"HTTP 1.1"_qs;
    s.proxyName = u"127.0.0.1"_qs;
    s.proxyPort = u"3128"_qs;
    s.proxyUser = u"pu"_qs;
    s.proxyPassword = u"proxy-pw"_qs;
    ASSERT_TRUE(WriteSmsSettings(ini, s));

    // For a file the test itself owns, Qt reports the owner bits again as the User bits, which is
    // why the expected value lists both.
    EXPECT_EQ(QFile::permissions(ini), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Only the ASCII part of the password is searched for, so any readable trace of it would fail
    // the check.
    EXPECT_FALSE(text.contains(u"s3cret"_qs));
    EXPECT_FALSE(text.contains(u"proxy-pw"_qs));
    EXPECT_TRUE(text.contains(u"ServerName=(local)"_qs)) << "other sections are kept";
    EXPECT_EQ(ReadIniString(ini, u"MobileMessage"_qs, u"GatewayFlag"_qs), u"1"_qs);
    EXPECT_EQ(ReadIniString(ini, u"MobileMessage"_qs, u"ProxyType"_qs), u"HTTP 1.1"_qs);
    // No other file, such as a temporary copy, may be left beside Connection.ini.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files) == QStringList {u"Connection.ini"_qs}) << "no leftovers";

    // Reading back must restore both passwords exactly, the non-ASCII characters included.
    const SmsSettings back = ReadSmsSettings(ini);
    EXPECT_EQ(back.password, s.password);
    EXPECT_EQ(back.proxyPassword, s.proxyPassword);
    EXPECT_EQ(back.account, s.account);
    EXPECT_TRUE(back.gateway && back.proxy);
}

TEST(SmsSettingsTest, ProxyKindsAndCompleteness)
{
    // "SOCKS 5", spelled with an S, is not recognised and, like an empty text, maps to 0.
    const std::pair<QString, int> kinds[]
        = {{u"SOCK 4"_qs, 1}, {u"SOCK 4A"_qs, 2}, {u"SOCK 5"_qs, 3}, {u"HTTP 1.1"_qs, 4}, {u"SOCKS 5"_qs, 0}, {{}, 0}};
    for (const auto &[text, kind] : kinds)
        EXPECT_EQ(SmsProxyKind(text), kind) << qPrintable(text);

    struct Case
    {
        const char *what;
        std::function<void(SmsSettings &)> change;
        bool complete;
    };
    // Each case changes one field of an otherwise complete setting. Turning the proxy on without a
    // port makes it incomplete, while a bad port counts for nothing when no proxy is used.
    const Case cases[] = {
        {"all given", [](SmsSettings &) {}, true},
        {"no server", [](SmsSettings &s) { s.server.clear(); }, false},
        {"no account", [](SmsSettings &s) { s.account.clear(); }, false},
        {"account too large", [](SmsSettings &s) { s.account = u"99999999999"_qs; }, false},
        {"no user", [](SmsSettings &s) { s.user.clear(); }, false},
        {"no password", [](SmsSettings &s) { s.password.clear(); }, false},
        {"proxy without port", [](SmsSettings &s) { s.proxy = true; }, false},
        {"proxy port unused without proxy", [](SmsSettings &s) { s.proxyPort = u"x"_qs; }, true},
    };
    for (const Case &c : cases) {
        // The braces fill server, account, user and password in that order.
        SmsSettings s {u"h"_qs, u"1001"_qs, u"u"_qs, u"p"_qs};
        c.change(s);
        EXPECT_EQ(SmsSettingsComplete(s), c.complete) << c.what;
    }
}

TEST(SmsSendTest, PhoneCellsMessagesAndStatuses)
{
    // ASCII and full-width commas and semicolons, the ideographic space and plain spaces all
    // separate numbers, so "138 1234 5678" falls into three pieces. "+86-" keeps only its digits,
    // and a cell with no digits yields no numbers.
    const std::pair<QString, QStringList> cells[] = {
        {u"138 1234 5678；13912345678"_qs, {u"138"_qs, u"1234"_qs, u"5678"_qs, u"13912345678"_qs}},
        {u"13800000001,13800000002"_qs, {u"13800000001"_qs, u"13800000002"_qs}},
        {u"13800000001，13800000002;13800000003　13800000004"_qs,
            {u"13800000001"_qs, u"13800000002"_qs, u"13800000003"_qs, u"13800000004"_qs}},
        {u"+86-13800000001"_qs, {u"8613800000001"_qs}},
        {u"无"_qs, {}},
        {QString(), {}},
    };
    for (const auto &[cell, numbers] : cells)
        EXPECT_EQ(SplitPhoneNumbers(cell), numbers) << qPrintable(cell);

    // The text is trimmed and its line breaks are removed, so the two lines join with no space
    // between them.
    EXPECT_EQ(SmsMessageText(u"  第一行\r\n第二行\n "_qs), u"第一行第二行"_qs);
    EXPECT_EQ(SmsMessageText(QString()), QString());
    // A row needs sending again unless every comma-separated part of its status is 成功. An empty
    // status also needs sending.
    const std::pair<QString, bool> statuses[] = {
        {QString(), true}, {u"成功"_qs, false}, {u"失败"_qs, true}, {u"成功,失败"_qs, true}, {u"成功,成功"_qs, false}};
    for (const auto &[status, again] : statuses)
        EXPECT_EQ(SmsNeedsSending(status), again) << qPrintable(status);
    // Each bool becomes one part, joined by commas, and an empty list gives 失败.
    EXPECT_EQ(SmsStatusText({}), u"失败"_qs);
    EXPECT_EQ(SmsStatusText({true, false}), u"成功,失败"_qs);
    // An invalid QDateTime formats as an empty string.
    EXPECT_EQ(SmsSendTime(QDateTime(QDate(2026, 3, 5), QTime(8, 7, 9))), u"2026-03-05 08:07:09"_qs);
    EXPECT_EQ(SmsSendTime(QDateTime()), QString());
}

TEST(SmsImportTest, RecipientFiles)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *what;
        QByteArray csv;
        QString error;
        int rows;
    };
    const Case cases[] = {
        {"phones and names", "电话号码,接收人\n13800000001,张三\n\"138 0000 0002；13800000003\",李四\n", {}, 2},
        {"phones only", "姓名,电话号码\n王五,13800000001\n", {}, 1},
        {"a letter in a phone", "电话号码,接收人\n13800000001,张三\n1380000000x,李四\n13800000003,赵六\n",
            u"第3行，“电话号码”列：“1380000000x”不是电话号码。"_qs, 0},
        {"an empty phone", "电话号码,接收人\n13800000001,张三\n,李四\n", u"第3行，“电话号码”列：“”不是电话号码。"_qs,
            0},
        {"no phone column", "手机,接收人\n13800000001,张三\n", msg::SmsNoPhoneColumn, 0},
    };
    for (const Case &c : cases) {
        QString error;
        const auto read = ReadRecipients(writeFile(dir, u"r.csv"_qs, c.csv), &error);
        EXPECT_EQ(error, c.error) << c.what;
        // A value is returned exactly when no error is reported.
        EXPECT_EQ(read.has_value(), c.error.isEmpty()) << c.what;
        if (read) {
            EXPECT_EQ(read->size(), c.rows) << c.what;
        }
    }
    QString error;
    const auto read = ReadRecipients(writeFile(dir, u"n.csv"_qs, "电话号码,接收人\n13800000001,张三\n"), &error);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->first().name, u"张三"_qs);
    EXPECT_EQ(read->first().phone, u"13800000001"_qs);
    // A file that does not exist fails with an error starting with msg::SmsOpenFileFailed.
    EXPECT_FALSE(ReadRecipients(dir.filePath(u"missing.xlsx"_qs), &error));
    EXPECT_TRUE(error.startsWith(msg::SmsOpenFileFailed)) << qPrintable(error);
}

TEST(SmsReceiveTest, TimesAsTheLibraryWritesThem)
{
    const QDateTime now(QDate(2026, 12, 13), QTime(10, 0, 0));
    // Dots or dashes work as date separators and surrounding spaces are ignored. Unreadable text
    // or month 13 falls back to one day before `now`.
    EXPECT_EQ(SmsReceiveTime(u"2024.03.05 08:07:09"_qs, now), QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9)));
    EXPECT_EQ(SmsReceiveTime(u" 2024-03-05 08:07:09 "_qs, now), QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9)));
    EXPECT_EQ(SmsReceiveTime(u"garbage"_qs, now), now.addDays(-1));
    EXPECT_EQ(SmsReceiveTime(u"2024.13.05 08:07:09"_qs, now), now.addDays(-1));
}

// Each test gets its own copy of the account template, a gateway object and settings aimed at the
// local simulator.
class SmsGatewayTest : public testkit::SessionTest
{
protected:
    SmsGatewayTest()
        : db(accountTemplate())
    { }
    TestDatabase db;
    PelorinGateway gateway {2};
    SmsSettings settings {u"127.0.0.1"_qs, u"1001"_qs, u"test"_qs, u"1234"_qs};

    // Phone and message of each row SmsMessagesOf returns for operator 1, joined by a space.
    QStringList stored()
    {
        QStringList rows;
        const Result r = SmsMessagesOf(db.connection(), 1);
        for (int i = 0; i < r.rowCount(); ++i)
            rows << r.text(i, u"Phone"_qs) + u' ' + r.text(i, u"Message"_qs);
        return rows;
    }
};

TEST_F(SmsGatewayTest, MessagesStayInTheInboxWhileTheDatabaseRefuses)
{
    // ConnectSms returns 0 when it succeeds.
    ASSERT_EQ(ConnectSms(gateway, settings), 0);
    // Operator code "01" maps to id 1 in the template.
    const qint64 operatorId = SmsOperatorId(db.connection(), u"01"_qs);
    ASSERT_EQ(operatorId, 1);
    gw.push(sim::packet(53, sim::inbox_answer({{"13800000001", "one"}, {"13800000002", "two"}})));
    // Waits until gateway.peek() reports a message, so the pushed inbox answer has arrived before
    // receiving starts.
    ASSERT_GE(testkit::poll_until([&] { return gateway.peek() ? 1 : 0; }, 0), 1);

    // With this check in place, storing the second message fails in the middle of the receive.
    db.connection().exec(u"alter table M_Message add constraint refuse check (Phone <> '13800000002')"_qs);
    EXPECT_THROW(ReceiveSmsMessages(db.connection(), gateway, operatorId), DbError);
    // The DbError comes after the first message was stored and taken. The second stays in the
    // inbox.
    EXPECT_EQ(stored(), QStringList {u"13800000001 one"_qs}) << "the first was stored and taken";

    db.connection().exec(u"alter table M_Message drop constraint refuse"_qs);
    // Once the constraint is dropped, only the second message is left, and it carries the time the
    // simulator gave it.
    const QList<StoredMessage> next = ReceiveSmsMessages(db.connection(), gateway, operatorId);
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(next[0].text, u"two"_qs);
    EXPECT_EQ(next[0].time, QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9)));
    EXPECT_EQ(stored(), (QStringList {u"13800000001 one"_qs, u"13800000002 two"_qs}));
    EXPECT_FALSE(gateway.peek()) << "nothing left in the inbox";
}
