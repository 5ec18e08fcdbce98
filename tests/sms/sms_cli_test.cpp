// tamsa-cli sms as a black box against the gateway simulator: the shipped library dials the gateway's
// fixed port, so the test's simulator is reached through a loopback HTTP proxy of Connection.ini, which
// also shows what the library asked for.
#include "accounttemplate.h"
#include "fixture.h"
#include "messages.h"
#include "smssettings.h"

#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>

using namespace tamsa;
using namespace tamsa::test;

namespace {

sim::Bytes bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

struct CliRun
{
    int code;
    QString out, err;
};

class SmsCli : public ::testing::Test
{
protected:
    SmsCli()
    {
        SmsSettings s {u"127.0.0.1"_qs, u"1001"_qs, u"test"_qs, u"1234"_qs};
        s.proxy = true;
        s.proxyType = u"HTTP 1.1"_qs;
        s.proxyName = u"127.0.0.1"_qs;
        s.proxyPort = QString::number(proxy.port());
        EXPECT_TRUE(WriteSmsSettings(ini, s));
    }

    // Runs the TAMSA_CLI binary with this test's Connection.ini and an empty operator password in
    // its environment. It waits up to two minutes and reads both outputs only after the process
    // ends.
    CliRun cli(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TAMSA_CONNECTION_INI"_qs, ini);
        env.insert(u"TAMSA_OPERATOR_PASSWORD"_qs, QString());
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(TAMSA_CLI), args);
        p.waitForFinished(120000);
        // Standard error is trimmed so that a run with no error compares equal to QString().
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }

    // Declared before proxy, whose initializer reads gw.port(), because members are built in
    // declaration order.
    sim::TcpGateway gw;
    // The canned 200 line is the proxy's reply to the CONNECT handshake, and gw.port() is where it
    // leads the connection.
    sim::FakeProxy proxy {{{0, true, bytesOf("HTTP/1.0 200 Connection established\r\n\r\n")}}, gw.port()};
    QTemporaryDir dir;
    // Declared after dir, whose path it takes.
    QString ini = dir.filePath(u"Connection.ini"_qs);
};

// The server takes every number but `refused`.
sim::Responder::Handler refuse(const std::string &refused)
{
    // For each record of the received packet, answers status 3 for the refused phone and 0 for
    // every other, all in one packet of type 101.
    return [refused](const sim::Received &r) {
        std::vector<sim::Status> answer;
        for (const auto &rec : testkit::records(r))
            answer.push_back({rec.phone == refused ? 3 : 0, 700, ""});
        return sim::Reply::of(sim::packet(101, sim::send_answer(answer)));
    };
}

} // namespace

TEST_F(SmsCli, SendsThroughTheGatewayOfConnectionIni)
{
    // The --to value mixes a full-width comma and an ASCII semicolon as separators, and all three
    // numbers must still reach the gateway.
    const QStringList send {
        u"sms"_qs, u"send"_qs, u"--to"_qs, u"13800000001，13800000002;13800000003"_qs, u"--text"_qs, u"到货通知"_qs};
    struct Case
    {
        const char *what;
        std::function<void(sim::Responder &)> server;
        QStringList args;
        int code;
        QString out, err;
        QStringList sent;
    };
    // One refused number makes the exit code 1 while every number still gets its own line. The
    // second case installs no handler and adds a --at time. The third answers the packet of type 1
    // with a login answer, so no record reaches the gateway and only the error message is printed.
    const Case cases[] = {
        {"one of three refused", [](sim::Responder &r) { r.on(101, refuse("13800000002")); }, send, 1,
            u"13800000001\t成功\n13800000002\t失败\n13800000003\t成功\n"_qs, QString(),
            {u"13800000001"_qs, u"13800000002"_qs, u"13800000003"_qs}},
        {"all taken, at a time", [](sim::Responder &) {},
            {u"sms"_qs, u"send"_qs, u"--to"_qs, u"13800000004"_qs, u"--text"_qs, u"x"_qs, u"--at"_qs,
                u"2026-12-24 09:30:00"_qs},
            0, u"13800000004\t成功\n"_qs, QString(), {u"13800000004"_qs}},
        {"login refused",
            [](sim::Responder &r) {
                r.on(1, [](const sim::Received &) { return sim::Reply::of(sim::packet(1, sim::login_answer(7, 1))); });
            },
            send, 1, QString(), msg::SmsLoginRefused, {}},
    };
    for (const Case &c : cases) {
        // Without the reset and the clear, a previous case's handler and logged packets would
        // carry into this case.
        gw.responder().reset();
        gw.log().clear();
        c.server(gw.responder());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.what << ": " << qPrintable(r.err);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        QStringList sent;
        for (const auto &packet : gw.log().of(101))
            for (const auto &rec : testkit::records(packet)) {
                sent << QString::fromStdString(rec.phone);
                // Only the second case exits with 0, and its text is "x". The others send the
                // command's text, expected here as the bytes the gateway receives. The
                // login-refused case has no records, so this check never runs for it.
                EXPECT_EQ(rec.content, c.code == 0 ? "x" : "\xB5\xBD\xBB\xF5\xCD\xA8\xD6\xAA") << c.what;
            }
        EXPECT_EQ(sent, c.sent) << c.what;
    }
    // Checked once after all cases, on the first handshake the proxy recorded.
    const auto shakes = proxy.handshakes();
    ASSERT_FALSE(shakes.empty());
    EXPECT_EQ(std::string(shakes[0].begin(), shakes[0].end()), "CONNECT 127.0.0.1:2036 HTTP/1.0\r\n\r\n")
        << "the gateway's own port";
}

TEST_F(SmsCli, ReceiveStoresAndPrintsWhatArrived)
{
    TestDatabase db(accountTemplate());
    // Only packets of type 53 are scripted, and their answer carries two messages.
    gw.responder().on(53, [](const sim::Received &) {
        return sim::Reply::of(
            sim::packet(53, sim::inbox_answer({{"13800000001", "\xD2\xBB"}, {"13800000002", "two"}})));
    });
    const QStringList receive {u"sms"_qs, u"receive"_qs, u"--database"_qs, db.name(), u"--server"_qs,
        testServer().server, u"--login"_qs, testServer().login};
    CliRun r = cli(receive);
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    // One tab-separated line of time, phone and text for each message, in the order received.
    EXPECT_EQ(r.out, u"2024-03-05 08:07:09\t13800000001\t一\n2024-03-05 08:07:09\t13800000002\ttwo\n"_qs);
    // string_agg ordered by RowId shows that the rows were stored under operator 1 in the order
    // they were printed.
    EXPECT_EQ(
        scalar(db.connection(),
            u"select string_agg(Phone || ' ' || Message, ',' order by RowId) from M_Message where OperatorId = 1"_qs),
        u"13800000001 一,13800000002 two"_qs);

    gw.responder().reset(); // the server has nothing more
    // A second run with the same arguments must neither print nor store anything more, so the
    // count stays at 2.
    r = cli(receive);
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(scalar(db.connection(), u"select count(*) from M_Message"_qs), u"2"_qs);
}
