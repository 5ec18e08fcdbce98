// tamsa-cli bill: documents entered headless go through the same engine, checks and messages as the window, and
// print to PDF as the window prints them.
#include "accountsets.h"
#include "accounttemplate.h"
#include "billtestdata.h"
#include "messages.h"
#include "operators.h"
#include "spreadsheet.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

struct CliRun
{
    int code;
    QString out, err;
};

class BillCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        seedBillMasters(c);
        c.exec(
            u"insert into B_Operator (OperatorId, Code, Name, Password, SysManager) values (2, '02', '店员', $1, 0)"_qs,
            {HashOperatorPassword(u"pw"_qs)});
    }

    CliRun cli(QStringList args, const QString &operatorPassword = {}, const QString &database = {})
    {
        args << u"--database"_qs << (database.isEmpty() ? db.name() : database) << u"--server"_qs << server
             << u"--login"_qs << testServer().login;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TAMSA_OPERATOR_PASSWORD"_qs, operatorPassword);
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(TAMSA_CLI), args);
        if (meanwhile)
            std::exchange(meanwhile, {})();
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }
    QString file(const char *json)
    {
        QString path = dir.filePath(QString::number(++files) + u".json"_qs);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(json);
        return path;
    }
    // The number of the bill saved from `json`.
    QString save(const char *kind, const QByteArray &json)
    {
        const CliRun r = cli({u"bill"_qs, u"save"_qs, QString::fromLatin1(kind), u"--json"_qs, file(json.constData())});
        EXPECT_EQ(r.code, 0) << qPrintable(r.err);
        return r.out;
    }
    // A printed PDF as pdftotext lays it out.
    static QString pdfText(const QString &path)
    {
        QProcess p;
        p.start(u"pdftotext"_qs, {u"-layout"_qs, path, u"-"_qs});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
    QTemporaryDir dir;
    int files = 0;
    QString server = testServer().server; // the server the command reaches
    std::function<void()> meanwhile; // run once while the next command runs
};

// A link to the test server that breaks once, as a network does: the server's answer to the first COMMIT after an
// INSERT is not passed on, and both ends are closed. The server has committed; its client cannot know.
class BreakingLink
{
public:
    explicit BreakingLink(const QString &directory)
    {
        const QDir socketDir(testServer().server);
        const QStringList sockets = socketDir.entryList({u".s.PGSQL.*"_qs}, QDir::System | QDir::Hidden);
        for (const QString &name : sockets)
            if (!name.endsWith(u".lock"))
                m_server = socketDir.filePath(name).toUtf8();
        m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = unixAddress(QDir(directory).filePath(u".s.PGSQL.5432"_qs).toUtf8());
        if (::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 8) != 0)
            ADD_FAILURE() << "cannot listen in " << qPrintable(directory);
        m_threads.emplace_back([this] { acceptLoop(); });
    }
    ~BreakingLink()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
        ::close(m_listener);
    }
    BreakingLink(const BreakingLink &) = delete;
    BreakingLink &operator=(const BreakingLink &) = delete;
    bool broke() const { return m_broke; }

private:
    static sockaddr_un unixAddress(const QByteArray &path)
    {
        sockaddr_un a {};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, path.constData(), std::min<size_t>(size_t(path.size()), sizeof a.sun_path - 1));
        return a;
    }
    static void writeAll(int fd, const char *data, qsizetype size)
    {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size_t(size));
            if (n <= 0)
                return;
            data += n;
            size -= n;
        }
    }
    void acceptLoop()
    {
        pollfd wait {m_listener, POLLIN, 0};
        while (!m_stop)
            if (::poll(&wait, 1, 50) > 0) {
                const int client = ::accept(m_listener, nullptr, nullptr);
                m_relays.emplace_back([this, client] { relay(client); });
            }
        for (std::thread &t : m_relays)
            t.join();
    }
    // Client bytes pass as they come; the server's pass message by message, so the one to drop can be seen.
    void relay(int client)
    {
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = unixAddress(m_server);
        if (::connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(client);
            ::close(server);
            return;
        }
        QByteArray fromServer;
        bool inserted = false;
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[65536];
        while (!m_stop) {
            if (::poll(ends, 2, 50) <= 0)
                continue;
            if (ends[0].revents) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                writeAll(server, buffer, n);
            }
            if (ends[1].revents) {
                const ssize_t n = ::read(server, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                fromServer.append(buffer, n);
                while (fromServer.size() >= 5) {
                    const quint32 length = qFromBigEndian<quint32>(fromServer.constData() + 1);
                    if (fromServer.size() < qsizetype(length) + 1)
                        break;
                    const QByteArray tag = fromServer[0] == 'C' ? QByteArray(fromServer.constData() + 5) : QByteArray();
                    inserted = inserted || tag.startsWith("INSERT");
                    if (tag == "COMMIT" && inserted && !m_broke.exchange(true)) {
                        ::close(client);
                        ::close(server);
                        return;
                    }
                    writeAll(client, fromServer.constData(), qsizetype(length) + 1);
                    fromServer.remove(0, qsizetype(length) + 1);
                }
            }
        }
        ::close(client);
        ::close(server);
    }

    QByteArray m_server;
    int m_listener = -1;
    std::atomic<bool> m_stop {false}, m_broke {false};
    std::vector<std::thread> m_threads, m_relays; // the accepting thread; the relays it started
};

const char *const kPurchase = R"({"head": {"BillDate": "2026-03-01", "SupplierId": 1, "StoreId": "1"},
    "lines": [{"GoodsId": 1, "Quantity": "10", "Price": 2.5},
              {"GoodsId": 2, "Quantity": 3, "Price": 10.1,
               "cs": [{"ColorId": 1, "SizeId": 1, "Quantity": 1}, {"ColorId": 2, "SizeId": 2, "Quantity": 2}]}]})";

} // namespace

TEST_F(BillCli, SaveShowEditRedDelete)
{
    CliRun r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(kPurchase)});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QString no = r.out;
    EXPECT_EQ(scalar(c, u"select Amount from I_Buy where BillNo = $1"_qs, {no}), u"55.30"_qs);

    r = cli({u"bill"_qs, u"show"_qs, u"Buy"_qs, no});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QJsonObject shown = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(shown[u"head"_qs][u"BillNo"_qs].toString(), no);
    EXPECT_EQ(shown[u"head"_qs][u"Operator"_qs].toString(), u"系统管理员"_qs);
    const QJsonArray lines = shown[u"lines"_qs].toArray();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1][u"cs"_qs].toArray().size(), 2);
    EXPECT_EQ(lines[1][u"Price"_qs].toDouble(), 10.1);

    // What show prints saves back as an edit of the same bill.
    QByteArray edited = r.out.toUtf8();
    edited.replace("\"Quantity\": 10,", "\"Quantity\": 4,").replace("\"Quantity\": 10}", "\"Quantity\": 4}");
    edited.replace("\"Amount\": 25,", "\"Amount\": 10,"); // the amount follows, as in the window
    r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(edited.constData()), u"--billno"_qs, no});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out, no);
    EXPECT_EQ(scalar(c, u"select Quantity from D_Stock where GoodsId = 1"_qs), u"4.0000"_qs);

    r = cli({u"bill"_qs, u"red"_qs, u"Buy"_qs, no});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_NE(r.out, no);
    EXPECT_EQ(scalar(c, u"select sum(Quantity) from D_Stock"_qs), u"0.0000"_qs);
    r = cli({u"bill"_qs, u"red"_qs, u"Buy"_qs, no});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::BillAlreadyRed);

    EXPECT_EQ(cli({u"bill"_qs, u"delete"_qs, u"Buy"_qs, no}).code, 0);
    r = cli({u"bill"_qs, u"delete"_qs, u"Buy"_qs, no});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::BillGone);
    EXPECT_TRUE(replayMismatches(c).isEmpty());
}

TEST_F(BillCli, RefusalsAndMalformedInput)
{
    CliRun r = cli({u"bill"_qs, u"save"_qs, u"BReturn"_qs, u"--json"_qs,
        file(R"({"head": {"BillDate": "2026-03-01", "SupplierId": 1, "StoreId": 1, "IsRCash": 0},
                 "lines": [{"GoodsId": 1, "Quantity": 1, "Price": 1}]})")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::BillSaveFailed + msg::BillNegativeStock.arg(u"袜子"_qs));
    r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(R"({"head": {"SupplierId": 1}, "lines": []})")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::BillDateEmpty);

    for (const char *bad : {"{", R"({"head": [], "lines": []})", R"({"head": {}, "lines": [{"cs": 1}]})"})
        EXPECT_EQ(cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(bad)}).code, 2) << bad;
    EXPECT_EQ(cli({u"bill"_qs, u"save"_qs, u"Sale9"_qs, u"--json"_qs, file(kPurchase)}).code, 2);
    EXPECT_EQ(cli({u"bill"_qs, u"show"_qs, u"Buy"_qs}).code, 2);

    // Another operator acts with its own password and rights.
    r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(kPurchase), u"--operator"_qs, u"02"_qs});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::LoginWrongPassword.trimmed()); // the run trims what it reads
    r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(kPurchase), u"--operator"_qs, u"02"_qs}, u"pw"_qs);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::NoModuleRight.trimmed());
    EXPECT_EQ(scalar(c, u"select count(*) from I_Buy"_qs), u"0"_qs);
}

// What the server refuses reaches the operator in Chinese, naming the line (or the head) and the field, with the
// server's own text after it; nothing is saved.
TEST_F(BillCli, ServerRefusalsNameTheLineAndTheField)
{
    const QList<QPair<const char *, QString>> cases {
        {R"({"head": {"BillDate": "2026-03-01", "SupplierId": 1, "StoreId": 99},
            "lines": [{"GoodsId": 1, "Quantity": 1, "Price": 1}]})",
            msg::RefusedAtHead + u"仓库“99”不存在。"_qs},
        {R"({"head": {"BillDate": "2026-03-01", "SupplierId": 1, "StoreId": 1},
            "lines": [{"GoodsId": 1, "Quantity": 1, "Price": 1}, {"GoodsId": 999, "Quantity": 2, "Price": 1}]})",
            msg::RefusedAtLine.arg(2) + u"货品“999”不存在。"_qs},
        {R"({"head": {"BillDate": "2026-03-01", "SupplierId": 7, "StoreId": 1},
            "lines": [{"GoodsId": 1, "Quantity": 1, "Price": 1}]})",
            msg::RefusedAtHead + u"供应商“7”不存在。"_qs},
    };
    for (const auto &[json, sentence] : cases) {
        const CliRun r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(json)});
        EXPECT_EQ(r.code, 1) << json;
        EXPECT_TRUE(r.err.startsWith(msg::BillSaveFailed + sentence + u'\n' + msg::ServerSaid)) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(u"foreign key"_qs)) << qPrintable(r.err);
    }
    EXPECT_EQ(scalar(c, u"select count(*) from I_Buy"_qs), u"0"_qs);
    EXPECT_EQ(scalar(c, u"select count(*) from D_Stock"_qs), u"0"_qs);
}

// A connection lost inside a save: reconnected, the command asks the server whether the bill was committed and says
// which, with its number. Lost before the commit (the server's session ended while it waited for a lock), nothing is
// saved; lost after it (the link broke before the answer came back), the bill is there and the save succeeded.
TEST_F(BillCli, ALostConnectionSaysWhetherTheBillWasSaved)
{
    const auto fate = [](const QString &text) {
        const QString said = text.arg(msg::LostDuringSave, u"BILLNUMBER"_qs) + u'\n' + msg::ServerSaid;
        return QRegularExpression(u'^' + QRegularExpression::escape(said).replace(u"BILLNUMBER"_qs, u"(\\S+)"_qs));
    };
    // Before the commit: a second session holds the goods row the lines' key check needs.
    Connection blocker;
    db.openSecond(blocker);
    blocker.begin();
    blocker.exec(u"select 1 from B_Goods where GoodsId = 1 for update"_qs);
    meanwhile = [&] {
        for (int i = 0; i < 600; ++i) {
            const Result waiting = c.exec(u"select pid from pg_stat_activity where datname = current_database() "
                                          "and wait_event_type = 'Lock'"_qs);
            if (waiting.rowCount() == 1) {
                c.exec(u"select pg_terminate_backend($1)"_qs, {waiting.value(0, 0)});
                break;
            }
            QThread::msleep(100);
        }
        blocker.rollback();
    };
    CliRun r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(kPurchase)});
    EXPECT_EQ(r.code, 1) << qPrintable(r.err);
    auto m = fate(msg::LostNotDone).match(r.err);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(r.err);
    EXPECT_EQ(scalar(c, u"select count(*) from I_Buy"_qs), u"0"_qs);

    // After the commit.
    QTemporaryDir linkDir;
    const BreakingLink link(linkDir.path());
    server = linkDir.path();
    r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(kPurchase)});
    EXPECT_TRUE(link.broke());
    EXPECT_EQ(r.code, 0) << qPrintable(r.err);
    m = fate(msg::LostDone).match(r.err);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(r.err);
    EXPECT_EQ(m.captured(1), r.out);
    EXPECT_EQ(scalar(c, u"select count(*) from I_Buy where BillNo = $1"_qs, {r.out}), u"1"_qs);
    EXPECT_TRUE(replayMismatches(c).isEmpty());
}

TEST_F(BillCli, SalesReceiptsAndPriceAdjustments)
{
    ASSERT_EQ(cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(kPurchase)}).code, 0);
    c.exec(u"update B_Client set Credit = 5 where ClientId = 1"_qs);
    CliRun r = cli({u"bill"_qs, u"save"_qs, u"Sale1"_qs, u"--json"_qs,
        file(R"({"head": {"BillDate": "2026-03-02", "ClientId": 1, "StoreId": 1},
                 "lines": [{"GoodsId": 1, "Quantity": 4, "Price": 2}]})")});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QString sale = r.out;
    // The questions a window asks before saving are reported; headless, the save goes on.
    EXPECT_EQ(r.err, msg::BillCreditExceeded + u'\n' + msg::BillBelowCost.arg(u"袜子"_qs));

    // A receipt's lines name the bills it settles, as its table does.
    const QByteArray receipt = R"({"head": {"BillDate": "2026-03-03", "ClientId": 1, "ChargeStyle": "应收款",
        "BankId": 1, "Amount": 8}, "lines": [{"BillType": 1, "RBillNo": ")"
        + sale.toUtf8() + R"(", "Amount": 8}]})";
    r = cli({u"bill"_qs, u"save"_qs, u"Charge"_qs, u"--json"_qs, file(receipt.constData())});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(scalar(c, u"select TakeAmount from O_Sale1 where BillNo = $1"_qs, {sale}), u"8.00"_qs);
    r = cli({u"bill"_qs, u"save"_qs, u"Charge"_qs, u"--json"_qs, file(receipt.constData())});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::BillSaveFailed + msg::ChargeOverSettled);
    r = cli({u"bill"_qs, u"delete"_qs, u"Sale1"_qs, sale});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::BillSaleReceivedNoDelete.trimmed());

    r = cli({u"bill"_qs, u"save"_qs, u"AdjSalePrice"_qs, u"--json"_qs,
        file(R"({"head": {"BillDate": "2026-03-04"}, "lines": [{"GoodsId": 1, "NewSPrice1": 12}]})")});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(scalar(c, u"select SPrice1 from B_Goods where GoodsId = 1"_qs), u"12.000000"_qs);
    EXPECT_EQ(cli({u"bill"_qs, u"delete"_qs, u"AdjSalePrice"_qs, r.out}).code, 0);
    EXPECT_EQ(scalar(c, u"select SPrice1 from B_Goods where GoodsId = 1"_qs), u"0.000000"_qs);
    EXPECT_TRUE(replayMismatches(c).isEmpty());
}

TEST_F(BillCli, DemoSeasonEqualsAReplayOfItsBills)
{
    const QString name = db.name() + u"_demo"_qs;
    const CliRun r = cli({u"demo"_qs}, {}, name);
    Connection admin;
    admin.open(testServer(), u"master"_qs);
    const auto dropDemo = qScopeGuard([&] { admin.exec(u"drop database if exists %1"_qs.arg(name)); });
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.out.endsWith(
        u"bills: BOrder 12, Buy 12, BReturn 4, SOrder 12, Sale1 12, Sale2 24, SReturn 4, Pay 9, Charge 9, Move 12, "
        "Check 1, StockInOut 12, MMaterial 2, Combine 3, Expense 15, Income 9"_qs))
        << qPrintable(r.out);
    Connection demo;
    demo.open(testServer(), name);
    const QStringList m = replayMismatches(demo);
    EXPECT_TRUE(m.isEmpty()) << qPrintable(m.join(u'\n'));
    for (const char *sql : {"select count(*) from I_PayDetail", "select count(*) from O_ChargeDetail",
             "select count(*) from O_Sale1 where TakeAmount <> 0", "select count(*) from D_InitStock"})
        EXPECT_NE(scalar(demo, QString::fromLatin1(sql)), u"0"_qs) << sql;
    // Its season ends yesterday, as the program's demo set does.
    EXPECT_EQ(scalar(demo,
                  u"select max(BillDate)::date - current_date from (select BillDate from O_Sale2 "
                  "union all select BillDate from I_Pay union all select BillDate from C_Expense) b"_qs),
        u"-1"_qs);
    demo.close();
}

// Lines of the second unit as an operator enters them; goods with colours or sizes need their rows.
TEST_F(BillCli, SecondUnitLinesAndColourSizeRows)
{
    c.exec(u"update B_Goods set Unit1 = '双', Unit2 = '打', UnitRate = 12 where GoodsId = 1"_qs);
    const char *const entered = R"({"head": {"BillDate": "2026-03-01", "SupplierId": 1, "StoreId": 1},
        "lines": [{"GoodsId": 1, "Unit": 2, "Quantity": 2, "Price": 240}]})";
    CliRun r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(entered), u"--second-unit"_qs});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(scalar(c, u"select Quantity || '@' || Price from I_BuyDetail where BillNo = $1"_qs, {r.out}),
        u"24.0000@20.000000"_qs);

    r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs,
        file(R"({"head": {"BillDate": "2026-03-01", "SupplierId": 1, "StoreId": 1},
                 "lines": [{"GoodsId": 2, "Quantity": 3, "Price": 1}]})")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::BillCSRowsMissing.arg(u"T恤"_qs));
    EXPECT_EQ(scalar(c, u"select count(*) from I_Buy"_qs), u"1"_qs);
}

TEST_F(BillCli, StockCountStartedSavedAndAudited)
{
    CliRun r = cli({u"bill"_qs, u"save"_qs, u"InitStock"_qs, u"--json"_qs,
        file(R"({"head": {"BillDate": "2026-03-01", "StoreId": 1},
                 "lines": [{"GoodsId": 1, "Quantity": 10, "Price": 2}]})")});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    r = cli({u"check"_qs, u"start"_qs, u"01"_qs});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QString no = r.out;
    EXPECT_EQ(cli({u"check"_qs, u"start"_qs, u"02"_qs}).err, msg::CheckAlreadyOpen.trimmed());
    r = cli({u"bill"_qs, u"save"_qs, u"Check"_qs, u"--billno"_qs, no, u"--json"_qs,
        file(R"({"head": {"BillDate": "2026-03-01", "StoreId": 1}, "lines": [{"GoodsId": 1, "RealQty": 7}]})")});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    r = cli({u"check"_qs, u"audit"_qs, no});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(scalar(c, u"select Quantity from D_Stock where GoodsId = 1 and StoreId = 1"_qs), u"7.0000"_qs);
    r = cli({u"check"_qs, u"audit"_qs, no});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::CheckAlreadyAudited);
    EXPECT_EQ(cli({u"check"_qs, u"audit"_qs}).code, 2);
}

namespace {

// Text without its blanks, so captions spaced with ASCII or full-width blanks compare as printed.
QString squeezed(QString text)
{
    static const QRegularExpression blanks(u"\\s"_qs, QRegularExpression::UseUnicodePropertiesOption);
    return text.remove(blanks);
}

// The blank-separated words of the printed line that starts with a line's goods code.
QStringList printedLine(const QString &text, const QString &code)
{
    for (const QString &line : text.split(u'\n'))
        if (line.trimmed().startsWith(code))
            return line.split(QRegularExpression(u"\\s+"_qs), Qt::SkipEmptyParts);
    return {};
}

} // namespace

// The standard template of a purchase, a sale and a receipt: the company (the account parameters', else the set's
// registered name), the title, number, date, every head field with its caption, each line, the amount in capitals,
// who printed and who made it.
TEST_F(BillCli, PrintedDocumentsHoldTheirHeadLinesAndCapitals)
{
    c.exec(u"insert into B_Employ (EmployId, Code, Name) values (1, '01', '王经理')"_qs);
    Connection registry;
    registry.open(testServer(), registryDatabase());
    ASSERT_TRUE(EnsureAccountRegistry(registry));
    const QString setName = uniqueName(u"打印帐套"_qs);
    registry.exec(u"insert into AccountSet (AccSetName, DBName, SQLPath, Status, IsPos) values ($1, $2, '', 4, 0)"_qs,
        {setName, db.name()});
    const auto unregister
        = qScopeGuard([&] { registry.exec(u"delete from AccountSet where DBName = $1"_qs, {db.name()}); });

    struct Case
    {
        const char *kind;
        QByteArray json; // "SALE" stands for the number of the sale before
        QString date, corpName, company, title;
        QStringList head;
        QList<QStringList> lines; // code first, as printed
        QString capitals;
    };
    const QList<Case> cases {
        {"Buy",
            R"({"head": {"BillDate": "2026-03-01", "SupplierId": 1, "StoreId": 1, "ExeManId": 1, "Memo": "春季首批"},
                "lines": [{"GoodsId": 1, "Quantity": 10, "Price": 2.5},
                          {"GoodsId": 2, "Quantity": 3, "Price": 10.1,
                           "cs": [{"ColorId": 1, "SizeId": 1, "Quantity": 1}, {"ColorId": 2, "SizeId": 2, "Quantity": 2}]}]})",
            u"2026-03-01"_qs, u"塔姆萨服装有限公司"_qs, u"塔姆萨服装有限公司"_qs, u"进 货 单"_qs,
            {u"供 应 商：甲供应商"_qs, u"进货仓库：总仓"_qs, u"业 务 员：王经理"_qs, u"备　　注：春季首批"_qs},
            {{u"00001"_qs, u"袜子"_qs, u"10"_qs, u"2.5"_qs, u"25"_qs},
                {u"00002"_qs, u"T恤"_qs, u"3"_qs, u"10.1"_qs, u"30.3"_qs}},
            u"伍拾伍元叁角"_qs},
        {"Sale1",
            R"({"head": {"BillDate": "2026-03-02", "ClientId": 1, "StoreId": 1, "TermDays": 30, "ExeManId": 1,
                         "Memo": "门店自提"},
                "lines": [{"GoodsId": 1, "Quantity": 4, "Price": 6},
                          {"GoodsId": 2, "Quantity": 1, "Price": 20, "cs": [{"ColorId": 1, "SizeId": 1, "Quantity": 1}]}]})",
            u"2026-03-02"_qs, QString(), setName, u"销 售 单"_qs,
            {u"客　　户：甲客户"_qs, u"出货仓库：总仓"_qs, u"收款期限：30"_qs, u"业 务 员：王经理"_qs,
                u"备　　注：门店自提"_qs},
            {{u"00001"_qs, u"袜子"_qs, u"4"_qs, u"6"_qs, u"24"_qs},
                {u"00002"_qs, u"T恤"_qs, u"1"_qs, u"20"_qs, u"20"_qs}},
            u"肆拾肆元整"_qs},
        {"Charge",
            R"({"head": {"BillDate": "2026-03-03", "ClientId": 1, "ChargeStyle": "应收款", "BankId": 1, "Amount": 8,
                         "Memo": "首付"}, "lines": [{"BillType": 1, "RBillNo": "SALE", "Amount": 8}]})",
            u"2026-03-03"_qs, QString(), setName, u"收款单"_qs,
            {u"客　　户：甲客户"_qs, u"收款类型：应收款"_qs, u"收款帐户：现金"_qs, u"收款金额：8"_qs,
                u"备　　注：首付"_qs},
            {{u"SALE"_qs, u"8"_qs}}, u"捌元整"_qs},
    };
    QString sale;
    for (const Case &k : cases) {
        c.exec(u"update S_AccountInfo set CorpName = $1"_qs, {k.corpName});
        const QString no = save(k.kind, QByteArray(k.json).replace("SALE", sale.toUtf8()));
        ASSERT_FALSE(no.isEmpty());
        if (QByteArray(k.kind) == "Sale1")
            sale = no;
        const QString pdf = dir.filePath(no + u".pdf"_qs);
        const CliRun r = cli({u"bill"_qs, u"print"_qs, QString::fromLatin1(k.kind), no, u"--pdf"_qs, pdf});
        ASSERT_EQ(r.code, 0) << qPrintable(r.err);
        EXPECT_EQ(r.out, u"1"_qs);
        const QString text = pdfText(pdf), flat = squeezed(text);
        const QStringList head {k.company, k.title, msg::BillNoLabel + no, msg::BillDateLabel + k.date,
            msg::RptOperatorLabel + u"系统管理员"_qs, msg::RptMadeByLabel + u"系统管理员"_qs, msg::RptCheckedByLabel,
            msg::RptReceivedByLabel, msg::RptCapitalsLabel + k.capitals};
        for (const QString &h : head + k.head)
            EXPECT_TRUE(flat.contains(squeezed(h))) << k.kind << ' ' << qPrintable(h) << '\n' << qPrintable(text);
        for (QStringList line : k.lines) {
            line.replaceInStrings(u"SALE"_qs, sale);
            const QStringList printed = printedLine(text, line.first());
            for (const QString &word : line)
                EXPECT_TRUE(printed.contains(word)) << k.kind << ' ' << qPrintable(word) << '\n' << qPrintable(text);
        }
    }
}

// Without the cost right a transfer's cost price, amount and their total in capitals print as "******".
TEST_F(BillCli, PrintedCostColumnsAreMaskedWithoutTheCostRight)
{
    save("Buy", kPurchase);
    const QString no = save("Move", R"({"head": {"BillDate": "2026-03-02", "OutStoreId": 1, "InStoreId": 2},
        "lines": [{"GoodsId": 1, "Quantity": 2}]})");
    c.exec(u"insert into S_UserRight (UserCode, ModuleCode, RightCode) values ('02', 'frmMove', '01'), "
           "('02', 'frmMove', '06')"_qs);
    struct Case
    {
        bool costRight;
        QStringList line; // goods 00001 at 2.5 twice
        QString capitals;
    };
    const Case cases[] = {
        {false, {u"00001"_qs, u"2"_qs, msg::Masked}, msg::Masked},
        {true, {u"00001"_qs, u"2"_qs, u"2.5"_qs, u"5"_qs}, u"伍元整"_qs},
    };
    for (const Case &k : cases) {
        if (k.costRight)
            c.exec(u"insert into S_UserRight (UserCode, ModuleCode, RightCode) values ('02', 'CPrice', '01')"_qs);
        const QString pdf = dir.filePath(u"move%1.pdf"_qs.arg(k.costRight));
        const CliRun r
            = cli({u"bill"_qs, u"print"_qs, u"Move"_qs, no, u"--pdf"_qs, pdf, u"--operator"_qs, u"02"_qs}, u"pw"_qs);
        ASSERT_EQ(r.code, 0) << qPrintable(r.err);
        const QString text = pdfText(pdf);
        const QStringList printed = printedLine(text, u"00001"_qs);
        for (const QString &word : k.line)
            EXPECT_TRUE(printed.contains(word)) << k.costRight << ' ' << qPrintable(word) << '\n' << qPrintable(text);
        EXPECT_EQ(printed.contains(u"2.5"_qs), k.costRight) << qPrintable(text);
        EXPECT_TRUE(squeezed(text).contains(msg::RptCapitalsLabel + k.capitals)) << qPrintable(text);
        EXPECT_TRUE(squeezed(text).contains(msg::RptOperatorLabel + u"店员"_qs)) << qPrintable(text);
    }
}

// Lists, reports, exports and documents ask the module's right as its window does, and what an operator reads
// without the cost right shows "******": one row per (operator, command, module).
TEST_F(BillCli, RightsOfListsReportsExportsAndDocuments)
{
    const QString buy = save("Buy", kPurchase);
    const char *const sale = R"({"head": {"BillDate": "2026-03-02", "ClientId": 1, "StoreId": 1},
        "lines": [{"GoodsId": 1, "Quantity": 1, "Price": 9}]})";
    const QString sold = save("Sale1", sale), sold2 = save("Sale1", sale);
    for (const char *code : {"03", "04"})
        c.exec(u"insert into B_Operator (OperatorId, Code, Name, Password, SysManager) values ($1, $2, $2, $3, 0)"_qs,
            {QString::fromLatin1(code).toInt(), QString::fromLatin1(code), HashOperatorPassword(u"pw"_qs)});
    // 02 sells (open, new, delete, reverse); 03 buys (open, new) and sees costs and goods; 04 sees goods only.
    c.exec(u"insert into S_UserRight (UserCode, ModuleCode, RightCode) values ('02', 'frmSale1', '01'), "
           "('02', 'frmSale1', '02'), ('02', 'frmSale1', '04'), ('02', 'frmSale1', '05'), ('03', 'frmBuy', '01'), "
           "('03', 'frmBuy', '02'), ('03', 'CPrice', '01'), ('03', 'frmGoods', '01'), ('04', 'frmGoods', '01')"_qs);
    enum Cost { NoCost, Shown, Masked };
    struct Case
    {
        const char *operatorCode;
        QStringList command; // %b the purchase, %s the sale, %t the second sale, %o the output file
        bool allowed;
        Cost cost = NoCost; // whether a cost price shows in what was read
    };
    const QString list = u"--csv"_qs, sheet = u"--xlsx"_qs;
    const QList<Case> cases {
        {"02", {u"report"_qs, u"frmBuyBillList"_qs, list, u"%o"_qs}, false},
        {"02", {u"export"_qs, u"frmBuy"_qs, sheet, u"%o"_qs}, false},
        {"02", {u"report"_qs, u"frmRptGoodsSale_T"_qs, list, u"%o"_qs}, false},
        {"02", {u"report"_qs, u"frmSale1BillList"_qs, list, u"%o"_qs}, true},
        {"02", {u"export"_qs, u"frmSale1"_qs, sheet, u"%o"_qs}, true},
        {"02", {u"export"_qs, u"frmGoods"_qs, sheet, u"%o"_qs}, false},
        {"02", {u"bill"_qs, u"show"_qs, u"Buy"_qs, u"%b"_qs}, false},
        {"02", {u"bill"_qs, u"show"_qs, u"Sale1"_qs, u"%s"_qs}, true, Masked},
        {"02", {u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(kPurchase)}, false},
        {"02", {u"bill"_qs, u"save"_qs, u"Sale1"_qs, u"--json"_qs, file(sale)}, true},
        {"02", {u"bill"_qs, u"red"_qs, u"Sale1"_qs, u"%s"_qs}, true},
        {"02", {u"bill"_qs, u"delete"_qs, u"Sale1"_qs, u"%t"_qs}, true},
        {"03", {u"bill"_qs, u"show"_qs, u"Sale1"_qs, u"%s"_qs}, false},
        {"03", {u"bill"_qs, u"show"_qs, u"Buy"_qs, u"%b"_qs}, true},
        {"03", {u"report"_qs, u"frmBuyBillList"_qs, list, u"%o"_qs}, true},
        {"03", {u"export"_qs, u"frmBuy"_qs, sheet, u"%o"_qs}, true},
        {"03", {u"bill"_qs, u"delete"_qs, u"Buy"_qs, u"%b"_qs}, false},
        {"03", {u"bill"_qs, u"red"_qs, u"Buy"_qs, u"%b"_qs}, false},
        {"03", {u"bill"_qs, u"save"_qs, u"Sale1"_qs, u"--json"_qs, file(sale)}, false},
        {"03", {u"export"_qs, u"frmGoods"_qs, sheet, u"%o"_qs}, true, Shown},
        {"04", {u"export"_qs, u"frmGoods"_qs, sheet, u"%o"_qs}, true, Masked},
        {"04", {u"report"_qs, u"frmBuyBillList"_qs, list, u"%o"_qs}, false},
        {"04", {u"sms"_qs, u"receive"_qs}, false},
        {"01", {u"bill"_qs, u"show"_qs, u"Sale1"_qs, u"%s"_qs}, true, Shown},
    };
    int n = 0;
    for (const Case &k : cases) {
        const QString out = dir.filePath(u"out%1.%2"_qs.arg(++n).arg(k.command.contains(sheet) ? u"xlsx" : u"csv"));
        QStringList args;
        for (const QString &a : k.command)
            args << QString(a)
                        .replace(u"%b"_qs, buy)
                        .replace(u"%s"_qs, sold)
                        .replace(u"%t"_qs, sold2)
                        .replace(u"%o"_qs, out);
        const QString row = QString::fromLatin1(k.operatorCode) + u' ' + args.mid(0, 3).join(u' ');
        const QString code = QString::fromLatin1(k.operatorCode);
        const CliRun r = cli(args << u"--operator"_qs << code, code == u"01" ? QString() : u"pw"_qs);
        if (!k.allowed) {
            EXPECT_EQ(r.code, 1) << qPrintable(row);
            EXPECT_EQ(r.err, msg::NoModuleRight.trimmed()) << qPrintable(row);
            EXPECT_FALSE(QFile::exists(out)) << qPrintable(row);
            continue;
        }
        ASSERT_EQ(r.code, 0) << qPrintable(row) << '\n' << qPrintable(r.err);
        if (k.cost == NoCost)
            continue;
        QString read = r.out;
        if (QFile::exists(out)) {
            const auto sheets = ReadSpreadsheet(out);
            ASSERT_TRUE(sheets) << qPrintable(row);
            read.clear();
            for (const SheetRow &cells : sheets->value(0).rows)
                read += cells.cells.join(u'\t') + u'\n';
        }
        EXPECT_EQ(read.contains(msg::Masked), k.cost == Masked) << qPrintable(row) << '\n' << qPrintable(read);
    }
    EXPECT_TRUE(replayMismatches(c).isEmpty());
}

// A named template prints instead of the standard one; a missing document, template or right is exit 1 with the
// reason, a malformed command line or an unknown kind exit 2, and none of them writes a file.
TEST_F(BillCli, PrintTemplatesAndRefusals)
{
    const QString no = save("Buy", kPurchase);
    CliRun r = cli({u"template"_qs, u"standard"_qs, u"frmBuy"_qs});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    c.exec(u"insert into M_Report (ModuleId, RptName, RptData) values ('frmBuy', '送货单', $1)"_qs,
        {r.out.replace(msg::RptCapitalsLabel, u"货款大写："_qs).toUtf8()});
    const QString pdf = dir.filePath(u"named.pdf"_qs);
    r = cli({u"bill"_qs, u"print"_qs, u"Buy"_qs, no, u"--pdf"_qs, pdf, u"--template"_qs, u"送货单"_qs});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_TRUE(squeezed(pdfText(pdf)).contains(u"货款大写：伍拾伍元叁角"_qs));

    const QString out = dir.filePath(u"refused.pdf"_qs);
    struct Case
    {
        QStringList args;
        QString operatorCode;
        int code;
        QString err;
    };
    const Case cases[] = {
        {{u"Buy"_qs, u"NOSUCHBILL"_qs}, {}, 1, msg::BillGone},
        {{u"Sale1"_qs, no}, {}, 1, msg::BillGone},
        {{u"Buy"_qs, no, u"--template"_qs, u"无此模板"_qs}, {}, 1, msg::RptTemplateUnknown.arg(u"无此模板"_qs)},
        {{u"Buy"_qs, no}, u"02"_qs, 1, msg::NoModuleRight.trimmed()},
        {{u"Sale9"_qs, no}, {}, 2, msg::BillKindUnknown.arg(u"Sale9"_qs)},
        {{u"Buy"_qs}, {}, 2, {}},
    };
    for (const Case &k : cases) {
        QStringList args = QStringList {u"bill"_qs, u"print"_qs} + k.args + QStringList {u"--pdf"_qs, out};
        if (!k.operatorCode.isEmpty())
            args << u"--operator"_qs << k.operatorCode;
        r = cli(args, k.operatorCode.isEmpty() ? QString() : u"pw"_qs);
        EXPECT_EQ(r.code, k.code) << qPrintable(k.args.join(u' '));
        if (!k.err.isEmpty()) {
            EXPECT_EQ(r.err, k.err) << qPrintable(k.args.join(u' '));
        }
        EXPECT_FALSE(QFile::exists(out)) << qPrintable(k.args.join(u' '));
    }
    EXPECT_EQ(cli({u"bill"_qs, u"print"_qs, u"Buy"_qs, no}).code, 2); // no --pdf
}

namespace {

// Every row of the tables a refused bill could touch, as one text.
QString everything(Connection &c)
{
    QStringList parts;
    for (const char *table : {"I_BOrder", "I_BOrderDetail", "I_BOrderDetailCS", "I_Buy", "I_BuyDetail", "I_BuyDetailCS",
             "D_MMaterial", "D_MMaterialDetail", "D_MMaterialDetailCS", "D_Stock", "D_StockDetail", "I_BReturn",
             "I_BReturnDetail", "I_BReturnDetailCS", "B_Supplier", "B_Goods"})
        parts << scalar(c,
            u"select count(*) || ':' || coalesce(md5(string_agg(t::text, '|' order by t::text)), '') "
            "from %1 t"_qs.arg(QLatin1String(table)));
    return parts.join(u' ');
}

// A purchase of goods 2 in colour 1, size 1, with `head` added to its head and `line` as its line's own fields.
QString purchaseWith(const QString &head, const QString &line = u"\"GoodsId\": 2, \"Quantity\": 2, \"Price\": 10"_qs)
{
    return uR"({"head": {"BillDate": "2026-03-01", "SupplierId": 1, "StoreId": 1%1},
                "lines": [{%2, "cs": [{"ColorId": 1, "SizeId": 1, "Quantity": 2}]}]})"_qs.arg(head, line);
}

} // namespace

// A bad bill through tamsa-cli: a message in Chinese naming where the fault is, exit 1 (refused) or 2 (not a
// bill), and nothing changed: no bill, no line, no stock, no balance or cost.
TEST_F(BillCli, BadInputIsRefusedAndChangesNothing)
{
    c.exec(u"insert into B_Color (ColorId, Code, Name) values (3, '03', '红色')"_qs);
    c.exec(u"insert into B_Size (SizeId, Code, Name) values (5, '05', 'XL')"_qs);
    ASSERT_FALSE(save("Buy", kPurchase).isEmpty());
    const QString line = msg::BillAtLine.arg(1);
    const QString head = msg::BillAtHead;
    const QString onlyDate = u"YYYY-MM-DD 或 YYYY-MM-DD HH:MM:SS"_qs;
    struct Case
    {
        const char *kind;
        QString json;
        int code;
        QString message;
    };
    std::vector<Case> cases = {
        // Numbers are read from their text: what the column cannot hold is refused, never turned into 0.
        {"Buy", purchaseWith({}, u"\"GoodsId\": 2, \"Quantity\": 100000000000000000000, \"Price\": 10"_qs), 1,
            msg::BillValueOutOfRange.arg(line, u"Quantity"_qs, u"100000000000000000000"_qs, u"100000000000000"_qs)},
        {"Buy", purchaseWith({}, u"\"GoodsId\": 2, \"Quantity\": 2, \"Price\": 12345678901234567890"_qs), 1,
            msg::BillValueOutOfRange.arg(line, u"Price"_qs, u"12345678901234567890"_qs, u"1000000000000"_qs)},
        {"Buy", purchaseWith(u", \"ExeManId\": 9223372036854775808"_qs), 1,
            msg::BillValueNotInteger.arg(head, u"ExeManId"_qs, u"9223372036854775808"_qs).arg(2147483647)},
        {"Buy", purchaseWith({}, u"\"GoodsId\": 2, \"Quantity\": 2, \"Price\": 10, \"OrderItemNo\": 2.5"_qs), 1,
            msg::BillValueNotInteger.arg(line, u"OrderItemNo"_qs, u"2.5"_qs).arg(2147483647)},
        {"Buy", purchaseWith({}, u"\"GoodsId\": 2, \"Quantity\": 2, \"Price\": \"十元\""_qs), 1,
            msg::BillValueNotNumber.arg(line, u"Price"_qs, u"十元"_qs)},
        // The amounts computed from them must fit as well.
        {"Buy",
            purchaseWith({}, u"\"GoodsId\": 2, \"Quantity\": 2, \"Price\": 999999999999"_qs)
                .replace(u"\"Quantity\": 2"_qs, u"\"Quantity\": 99999"_qs),
            1, msg::BillValueOutOfRange.arg(line, u"Amount"_qs, u"99998999999900001.00"_qs, u"10000000000000000"_qs)},
        // More decimals than a quantity or a price keeps would change it.
        {"Buy", purchaseWith({}, u"\"GoodsId\": 2, \"Quantity\": 2, \"Price\": 12.3456789"_qs), 1,
            msg::BillValueTooManyDecimals.arg(line, u"Price"_qs, u"12.3456789"_qs).arg(6)},
        {"Buy", purchaseWith({}).replace(u"\"Quantity\": 2}"_qs, u"\"Quantity\": 0.00001}"_qs), 1,
            msg::BillValueTooManyDecimals.arg(msg::BillAtLineCS.arg(1), u"Quantity"_qs, u"0.00001"_qs).arg(4)},
        // Calendar dates only.
        {"Buy", purchaseWith({}).replace(u"2026-03-01"_qs, u"2026-02-30"_qs), 1,
            msg::BillValueNotDate.arg(head, u"BillDate"_qs, u"2026-02-30"_qs, onlyDate)},
        {"Buy", purchaseWith({}).replace(u"2026-03-01"_qs, u"2026-03-01 10:00:00.5"_qs), 1,
            msg::BillValueNotDate.arg(head, u"BillDate"_qs, u"2026-03-01 10:00:00.5"_qs, onlyDate)},
        // A colour or size outside the goods' groups; goods without options take -1 alone.
        {"Buy", purchaseWith({}).replace(u"\"ColorId\": 1"_qs, u"\"ColorId\": 3"_qs), 1,
            msg::BillColorNotInGroup.arg(line, u"T恤"_qs, u"3"_qs)},
        {"Buy", purchaseWith({}).replace(u"\"SizeId\": 1"_qs, u"\"SizeId\": 5"_qs), 1,
            msg::BillSizeNotInGroup.arg(line, u"T恤"_qs, u"5"_qs)},
        {"Buy", purchaseWith({}).replace(u"\"GoodsId\": 2"_qs, u"\"GoodsId\": 1"_qs), 1,
            msg::BillColorNotInGroup.arg(line, u"袜子"_qs, u"1"_qs)},
        // Text is stored whole or not at all.
        {"Buy", purchaseWith(u", \"Memo\": \"前\\u0000后\""_qs), 1, msg::BillValueHasNul.arg(head, u"Memo"_qs)},
        // Amount, quantity and price agree.
        {"Buy", purchaseWith({}, u"\"GoodsId\": 2, \"Quantity\": 2, \"Price\": 10, \"Amount\": 999999.00"_qs), 1,
            msg::BillAmountMismatch.arg(line, u"999999.00"_qs, u"20.00"_qs)},
        {"BOrder", purchaseWith({}).replace(u"\"Quantity\": 2"_qs, u"\"Quantity\": -2"_qs), 1,
            msg::BillQuantityNotPositive.arg(line)},
        {"BOrder", purchaseWith({}).replace(u"\"Quantity\": 2"_qs, u"\"Quantity\": 0"_qs), 1,
            msg::BillQuantityNotPositive.arg(line)},
        {"MMaterial", uR"({"head": {"BillDate": "2026-03-01", "GoodsId": 1, "ColorId": -1, "SizeId": -1, "Quantity": 0},
                 "lines": [{"GoodsId": 1, "Quantity": 2}]})"_qs,
            1, msg::CombineQtyZero},
        // What the tests had: refusals of the kind and of the posting, and text that is not a bill.
        {"Buy", uR"({"head": {"SupplierId": 1}, "lines": []})"_qs, 1, msg::BillDateEmpty},
        {"BReturn", uR"({"head": {"BillDate": "2026-03-01", "SupplierId": 1, "StoreId": 1, "IsRCash": 0},
                         "lines": [{"GoodsId": 1, "Quantity": 100, "Price": 1}]})"_qs,
            1, msg::BillSaveFailed + msg::BillNegativeStock.arg(u"袜子"_qs)},
        {"Buy", u"[1, 2, 3]"_qs, 2, msg::BillJsonNotObject.arg(u"一个数组"_qs)},
        {"Buy", u"{"_qs, 2, {}},
        {"Buy", uR"({"head": [], "lines": []})"_qs, 2, {}},
        {"Buy", uR"({"head": {}, "lines": [{"cs": 1}]})"_qs, 2, {}},
    };
    for (const char *word : {"infinity", "-infinity", "epoch", "now", "today", "tomorrow"})
        cases.push_back({"Buy", purchaseWith({}).replace(u"2026-03-01"_qs, QLatin1String(word)), 1,
            msg::BillValueNotDate.arg(head, u"BillDate"_qs, QLatin1String(word), onlyDate)});

    const QString before = everything(c);
    for (const Case &k : cases) {
        const CliRun r = cli(
            {u"bill"_qs, u"save"_qs, QString::fromLatin1(k.kind), u"--json"_qs, file(k.json.toUtf8().constData())});
        EXPECT_EQ(r.code, k.code) << qPrintable(k.json);
        if (!k.message.isEmpty()) {
            EXPECT_EQ(r.err, k.message.trimmed()) << qPrintable(k.json);
        }
        EXPECT_TRUE(r.err.contains(QRegularExpression(u"[\\x{4e00}-\\x{9fff}]"_qs))) << qPrintable(r.err);
        EXPECT_EQ(everything(c), before) << qPrintable(k.json);
    }
}

// What may be saved still is: a typed amount whose discount was kept to two decimals, money rounded to the cent,
// text beyond the Basic Multilingual Plane, a date with its time; and show prints every character as stored.
TEST_F(BillCli, GoodInputIsSavedAndShownAsStored)
{
    const QString no = save("Buy", R"({"head": {"BillDate": "2026-03-01 09:30", "SupplierId": 1, "StoreId": 1,
        "Memo": "👕 𠀀 \"引号\""}, "lines": [
        {"GoodsId": 1, "Quantity": 4, "Price": 12.5, "Discount": 61.54, "TaxRate": 17, "Amount": 36},
        {"GoodsId": 1, "Quantity": 3, "Price": 33.333333, "Amount": 100.004}]})");
    ASSERT_FALSE(no.isEmpty());
    EXPECT_EQ(
        scalar(c, u"select string_agg(Amount::text, ' ' order by ItemNo) from I_BuyDetail"_qs), u"36.00 100.00"_qs);
    const CliRun r = cli({u"bill"_qs, u"show"_qs, u"Buy"_qs, no});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QJsonObject shown = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(shown[u"head"_qs][u"Memo"_qs].toString(), u"👕 𠀀 \"引号\""_qs);
    EXPECT_EQ(shown[u"head"_qs][u"BillDate"_qs].toString(), u"2026-03-01 09:30:00"_qs);
    EXPECT_TRUE(r.out.contains(u"👕 𠀀"_qs));
}

// Other stock in/out, initial stock and material draws are reversed by red bills, once.
TEST_F(BillCli, StockBillsAreReversedOnce)
{
    c.exec(u"insert into B_SIOType (TypeId, Code, Name, IsIn) values (91, '91', '借进', 1)"_qs);
    const QString init = save("InitStock", R"({"head": {"BillDate": "2026-03-01", "StoreId": 1},
        "lines": [{"GoodsId": 1, "Quantity": 10, "Price": 2}]})");
    const QString in = save("StockInOut", R"({"head": {"BillDate": "2026-03-01", "TypeId": 91, "StoreId": 1,
        "RSUnit": "甲"}, "lines": [{"GoodsId": 1, "Quantity": 5}]})");
    const QString draw = save("DrawItem", R"({"head": {"BillDate": "2026-03-02", "StoreId": 1},
        "lines": [{"GoodsId": 1, "Quantity": 3}]})");
    ASSERT_EQ(scalar(c, u"select Quantity from D_Stock where GoodsId = 1"_qs), u"12.0000"_qs);
    for (const auto &[kind, no, stock] : {std::tuple {"DrawItem", draw, "15.0000"},
             std::tuple {"StockInOut", in, "10.0000"}, std::tuple {"InitStock", init, "0.0000"}}) {
        CliRun r = cli({u"bill"_qs, u"red"_qs, QString::fromLatin1(kind), no});
        ASSERT_EQ(r.code, 0) << kind << qPrintable(r.err);
        EXPECT_EQ(scalar(c, u"select Quantity from D_Stock where GoodsId = 1"_qs), QLatin1String(stock)) << kind;
        r = cli({u"bill"_qs, u"red"_qs, QString::fromLatin1(kind), no});
        EXPECT_EQ(r.code, 1) << kind;
        EXPECT_EQ(r.err, msg::BillAlreadyRed) << kind;
    }
    EXPECT_TRUE(replayMismatches(c).isEmpty());
}
