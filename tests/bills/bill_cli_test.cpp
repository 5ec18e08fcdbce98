// tamsa-cli bill: documents entered headless go through the same engine, checks and messages as the window, and
// print to PDF as the window prints them.
#include "accountsets.h"
#include "accounttemplate.h"
#include "billtestdata.h"
#include "messages.h"
#include "operators.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// Exit code and trimmed stdout and stderr of one CLI run.
struct CliRun
{
    int code;
    QString out, err;
};

// Each test gets a fresh database from the account template, with the bill masters seeded. The CLI
// writes through its own process, so the tests check its effects with queries on c.
class BillCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        seedBillMasters(c);
        // Operator 02 has SysManager 0 and the password "pw". The tests log in as 02 to reach the
        // password and module-right refusals.
        c.exec(
            u"insert into B_Operator (OperatorId, Code, Name, Password, SysManager) values (2, '02', '店员', $1, 0)"_qs,
            {HashOperatorPassword(u"pw"_qs)});
    }

    CliRun cli(QStringList args, const QString &operatorPassword = {}, const QString &database = {})
    {
        // A test can pass its own database name; the demo test does this to create a separate
        // database.
        args << u"--database"_qs << (database.isEmpty() ? db.name() : database) << u"--server"_qs << testServer().server
             << u"--login"_qs << testServer().login;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable is set even when the password is empty. For operator 02 an empty password
        // gives LoginWrongPassword.
        env.insert(u"TAMSA_OPERATOR_PASSWORD"_qs, operatorPassword);
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(TAMSA_CLI), args);
        // Waits up to 120 s. Exit code and output are read after that whether or not the process
        // finished.
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }
    QString file(const char *json)
    {
        // Each call writes a new numbered file (1.json, 2.json, …), so files written earlier in a
        // test stay as they were.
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
        // EXPECT rather than ASSERT, so a failed save returns whatever stdout held. Callers that
        // need a number assert on it.
        EXPECT_EQ(r.code, 0) << qPrintable(r.err);
        return r.out;
    }
    // A printed PDF as pdftotext lays it out.
    static QString pdfText(const QString &path)
    {
        QProcess p;
        // -layout keeps a printed row's columns on one text line, which printedLine relies on. "-"
        // sends the text to stdout.
        p.start(u"pdftotext"_qs, {u"-layout"_qs, path, u"-"_qs});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // c binds to db's connection, so db must be declared before it.
    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
    QTemporaryDir dir;
    int files = 0;
};

// 10 × 2.5 = 25 plus 3 × 10.1 = 30.3 gives 55.30. The first line's Quantity and the head's StoreId
// are given as strings. The second line's colour/size rows add up to its quantity: 1 + 2 = 3.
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
    // 25 + 30.3 = 55.30, as traced for kPurchase.
    EXPECT_EQ(scalar(c, u"select Amount from I_Buy where BillNo = $1"_qs, {no}), u"55.30"_qs);

    r = cli({u"bill"_qs, u"show"_qs, u"Buy"_qs, no});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QJsonObject shown = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(shown[u"head"_qs][u"BillNo"_qs].toString(), no);
    // Without --operator the run acts as the system manager.
    EXPECT_EQ(shown[u"head"_qs][u"Operator"_qs].toString(), u"系统管理员"_qs);
    const QJsonArray lines = shown[u"lines"_qs].toArray();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1][u"cs"_qs].toArray().size(), 2);
    EXPECT_EQ(lines[1][u"Price"_qs].toDouble(), 10.1);

    // What show prints saves back as an edit of the same bill.
    QByteArray edited = r.out.toUtf8();
    // Goods 1's quantity can appear with a comma after it or as the object's last member, so both
    // forms are replaced. Neither pattern matches the colour/size quantities 1 and 2.
    edited.replace("\"Quantity\": 10,", "\"Quantity\": 4,").replace("\"Quantity\": 10}", "\"Quantity\": 4}");
    r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(edited.constData()), u"--billno"_qs, no});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    // Saving with --billno keeps the number instead of issuing a new one.
    EXPECT_EQ(r.out, no);
    // The stock is 4, not 10 + 4, so the edit replaces the bill's earlier effect rather than
    // adding to it.
    EXPECT_EQ(scalar(c, u"select Quantity from D_Stock where GoodsId = 1"_qs), u"4.0000"_qs);

    r = cli({u"bill"_qs, u"red"_qs, u"Buy"_qs, no});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    // Red-lettering issues a new number, and its reversal brings the stock of every goods back to
    // zero.
    EXPECT_NE(r.out, no);
    EXPECT_EQ(scalar(c, u"select sum(Quantity) from D_Stock"_qs), u"0.0000"_qs);
    // Red-lettering the same bill a second time is refused with exit 1.
    r = cli({u"bill"_qs, u"red"_qs, u"Buy"_qs, no});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::BillAlreadyRed);

    EXPECT_EQ(cli({u"bill"_qs, u"delete"_qs, u"Buy"_qs, no}).code, 0);
    // A second delete finds nothing and reports BillGone.
    r = cli({u"bill"_qs, u"delete"_qs, u"Buy"_qs, no});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::BillGone);
    // replayMismatches must report nothing after the save, edit, red and delete above.
    EXPECT_TRUE(replayMismatches(c).isEmpty());
}

TEST_F(BillCli, RefusalsAndMalformedInput)
{
    // A return with no stock on hand would take goods 1 (袜子) below zero. The refusal prints the
    // save-failed message followed by the reason.
    CliRun r = cli({u"bill"_qs, u"save"_qs, u"BReturn"_qs, u"--json"_qs,
        file(R"({"head": {"BillDate": "2026-03-01", "SupplierId": 1, "StoreId": 1, "IsRCash": 0},
                 "lines": [{"GoodsId": 1, "Quantity": 1, "Price": 1}]})")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::BillSaveFailed + msg::BillNegativeStock.arg(u"袜子"_qs));
    // A head without BillDate is refused before its empty lines matter.
    r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(R"({"head": {"SupplierId": 1}, "lines": []})")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::BillDateEmpty);

    // Exit 2 covers input that cannot be used: unparsable JSON, a head that is an array, and cs
    // that is not an array.
    for (const char *bad : {"{", R"({"head": [], "lines": []})", R"({"head": {}, "lines": [{"cs": 1}]})"})
        EXPECT_EQ(cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(bad)}).code, 2) << bad;
    // An unknown kind (Sale9) and a show without a number are also exit 2.
    EXPECT_EQ(cli({u"bill"_qs, u"save"_qs, u"Sale9"_qs, u"--json"_qs, file(kPurchase)}).code, 2);
    EXPECT_EQ(cli({u"bill"_qs, u"show"_qs, u"Buy"_qs}).code, 2);

    // Another operator acts with its own password and rights.
    r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(kPurchase), u"--operator"_qs, u"02"_qs});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::LoginWrongPassword.trimmed()); // the run trims what it reads
    r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(kPurchase), u"--operator"_qs, u"02"_qs}, u"pw"_qs);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::NoModuleRight.trimmed());
    // Neither run as operator 02 saved anything.
    EXPECT_EQ(scalar(c, u"select count(*) from I_Buy"_qs), u"0"_qs);
}

TEST_F(BillCli, SalesReceiptsAndPriceAdjustments)
{
    ASSERT_EQ(cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(kPurchase)}).code, 0);
    // A credit of 5 against a sale of 4 × 2 = 8 exceeds the limit. A price of 2 is below the
    // purchase price of 2.5.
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
    // The receipt settles the sale's full 8, so TakeAmount becomes 8.00.
    r = cli({u"bill"_qs, u"save"_qs, u"Charge"_qs, u"--json"_qs, file(receipt.constData())});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(scalar(c, u"select TakeAmount from O_Sale1 where BillNo = $1"_qs, {sale}), u"8.00"_qs);
    // The same receipt saved again would settle more than the sale's amount, so it fails.
    r = cli({u"bill"_qs, u"save"_qs, u"Charge"_qs, u"--json"_qs, file(receipt.constData())});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::BillSaveFailed + msg::ChargeOverSettled);
    // Once money has been received against the sale, the sale cannot be deleted.
    r = cli({u"bill"_qs, u"delete"_qs, u"Sale1"_qs, sale});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::BillSaleReceivedNoDelete.trimmed());

    // The price adjustment sets SPrice1 to 12, and deleting it restores the earlier 0.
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
    // The demo goes into its own database, named after the test database with "_demo" appended.
    const QString name = db.name() + u"_demo"_qs;
    const CliRun r = cli({u"demo"_qs}, {}, name);
    Connection admin;
    admin.open(testServer(), u"master"_qs);
    // The guard is set up before the ASSERT, so the demo database is dropped even when the run
    // fails.
    const auto dropDemo = qScopeGuard([&] { admin.exec(u"drop database if exists %1"_qs.arg(name)); });
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    // The output ends with the count of bills the demo made for each kind.
    EXPECT_TRUE(r.out.endsWith(
        u"bills: BOrder 12, Buy 12, BReturn 4, SOrder 12, Sale1 12, Sale2 24, SReturn 4, Pay 9, Charge 9, Move 12, "
        "Check 1, StockInOut 12, MMaterial 2, Combine 3, Expense 15, Income 9"_qs))
        << qPrintable(r.out);
    Connection demo;
    demo.open(testServer(), name);
    const QStringList m = replayMismatches(demo);
    EXPECT_TRUE(m.isEmpty()) << qPrintable(m.join(u'\n'));
    // Each of these tables must have rows: payment and receipt details, settled sales and opening
    // stock.
    for (const char *sql : {"select count(*) from I_PayDetail", "select count(*) from O_ChargeDetail",
             "select count(*) from O_Sale1 where TakeAmount <> 0", "select count(*) from D_InitStock"})
        EXPECT_NE(scalar(demo, QString::fromLatin1(sql)), u"0"_qs) << sql;
    // Its season ends yesterday, as the program's demo set does.
    EXPECT_EQ(scalar(demo,
                  u"select max(BillDate)::date - current_date from (select BillDate from O_Sale2 "
                  "union all select BillDate from I_Pay union all select BillDate from C_Expense) b"_qs),
        u"-1"_qs);
    // The session is closed before the scope guard drops the database it is connected to.
    demo.close();
}

// Lines of the second unit as an operator enters them; goods with colours or sizes need their rows.
TEST_F(BillCli, SecondUnitLinesAndColourSizeRows)
{
    // With 12 base units to the second unit, 2 entered at 240 are stored as 24 at 240 / 12 = 20.
    c.exec(u"update B_Goods set Unit1 = '双', Unit2 = '打', UnitRate = 12 where GoodsId = 1"_qs);
    const char *const entered = R"({"head": {"BillDate": "2026-03-01", "SupplierId": 1, "StoreId": 1},
        "lines": [{"GoodsId": 1, "Unit": 2, "Quantity": 2, "Price": 240}]})";
    CliRun r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs, file(entered), u"--second-unit"_qs});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(scalar(c, u"select Quantity || '@' || Price from I_BuyDetail where BillNo = $1"_qs, {r.out}),
        u"24.0000@20.000000"_qs);

    // Goods 2 has colours/sizes, so a line without cs rows is refused. The count stays at the one
    // bill saved above.
    r = cli({u"bill"_qs, u"save"_qs, u"Buy"_qs, u"--json"_qs,
        file(R"({"head": {"BillDate": "2026-03-01", "SupplierId": 1, "StoreId": 1},
                 "lines": [{"GoodsId": 2, "Quantity": 3, "Price": 1}]})")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, msg::BillCSRowsMissing.arg(u"T恤"_qs));
    EXPECT_EQ(scalar(c, u"select count(*) from I_Buy"_qs), u"1"_qs);
}

TEST_F(BillCli, StockCountStartedSavedAndAudited)
{
    // Opening stock of 10 is saved, so the count below has a book quantity to compare against.
    CliRun r = cli({u"bill"_qs, u"save"_qs, u"InitStock"_qs, u"--json"_qs,
        file(R"({"head": {"BillDate": "2026-03-01", "StoreId": 1},
                 "lines": [{"GoodsId": 1, "Quantity": 10, "Price": 2}]})")});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    // Starting a count prints its number. Another start is refused while this count is open.
    r = cli({u"check"_qs, u"start"_qs, u"01"_qs});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QString no = r.out;
    EXPECT_EQ(cli({u"check"_qs, u"start"_qs, u"02"_qs}).err, msg::CheckAlreadyOpen.trimmed());
    // The count is saved under the started number with a real quantity of 7.
    r = cli({u"bill"_qs, u"save"_qs, u"Check"_qs, u"--billno"_qs, no, u"--json"_qs,
        file(R"({"head": {"BillDate": "2026-03-01", "StoreId": 1}, "lines": [{"GoodsId": 1, "RealQty": 7}]})")});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    r = cli({u"check"_qs, u"audit"_qs, no});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    // Auditing sets the stock to the counted 7.
    EXPECT_EQ(scalar(c, u"select Quantity from D_Stock where GoodsId = 1 and StoreId = 1"_qs), u"7.0000"_qs);
    // A second audit is refused, and an audit without a number is exit 2.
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
    // Uses the first line whose trimmed text starts with the code. When none matches, the empty
    // list makes every containment check fail.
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
    // Employee 1 is the ExeManId of the purchase and the sale, so 王经理 prints under 业务员.
    c.exec(u"insert into B_Employ (EmployId, Code, Name) values (1, '01', '王经理')"_qs);
    Connection registry;
    registry.open(testServer(), registryDatabase());
    ASSERT_TRUE(EnsureAccountRegistry(registry));
    const QString setName = uniqueName(u"打印帐套"_qs);
    // Registers this database as an account set under a unique name, so a bill printed with an
    // empty CorpName shows that name. The guard removes the registration.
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
    // Buy sets CorpName, which prints as the company. Sale1 and Charge pass an empty CorpName, so
    // the registered set name prints instead. The capitals follow the totals: 55.3 is 伍拾伍元叁角, 24 +
    // 20 = 44 is 肆拾肆元整, and 8 is 捌元整.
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
        // "SALE" is replaced with the number of the sale saved earlier in the loop, so Charge must
        // come after Sale1 in the list.
        const QString no = save(k.kind, QByteArray(k.json).replace("SALE", sale.toUtf8()));
        ASSERT_FALSE(no.isEmpty());
        if (QByteArray(k.kind) == "Sale1")
            sale = no;
        const QString pdf = dir.filePath(no + u".pdf"_qs);
        const CliRun r = cli({u"bill"_qs, u"print"_qs, QString::fromLatin1(k.kind), no, u"--pdf"_qs, pdf});
        ASSERT_EQ(r.code, 0) << qPrintable(r.err);
        EXPECT_EQ(r.out, u"1"_qs);
        const QString text = pdfText(pdf), flat = squeezed(text);
        // Every expected caption and value is compared after squeezing both sides, so the way the
        // template spaces its captions does not matter.
        const QStringList head {k.company, k.title, msg::BillNoLabel + no, msg::BillDateLabel + k.date,
            msg::RptOperatorLabel + u"系统管理员"_qs, msg::RptMadeByLabel + u"系统管理员"_qs, msg::RptCheckedByLabel,
            msg::RptReceivedByLabel, msg::RptCapitalsLabel + k.capitals};
        for (const QString &h : head + k.head)
            EXPECT_TRUE(flat.contains(squeezed(h))) << k.kind << ' ' << qPrintable(h) << '\n' << qPrintable(text);
        for (QStringList line : k.lines) {
            // The receipt's line starts with the settled sale's number, not a goods code.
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
    // The purchase puts goods 1 in stock, so moving 2 of it can be saved.
    save("Buy", kPurchase);
    const QString no = save("Move", R"({"head": {"BillDate": "2026-03-02", "OutStoreId": 1, "InStoreId": 2},
        "lines": [{"GoodsId": 1, "Quantity": 2}]})");
    // Operator 02 gets rights on frmMove, so printing the move is allowed. The cost right is
    // granted separately below.
    c.exec(u"insert into S_UserRight (UserCode, ModuleCode, RightCode) values ('02', 'frmMove', '01'), "
           "('02', 'frmMove', '06')"_qs);
    struct Case
    {
        bool costRight;
        QStringList line; // goods 00001 at 2.5 twice
        QString capitals;
    };
    // Without the cost right, the price, amount and capitals print masked. With it, 2 × 2.5 = 5
    // prints as 伍元整. The right is inserted in the second case and kept, so the order of the cases
    // matters.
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
        // 2.5 must appear on the goods line exactly when the operator has the cost right.
        EXPECT_EQ(printed.contains(u"2.5"_qs), k.costRight) << qPrintable(text);
        EXPECT_TRUE(squeezed(text).contains(msg::RptCapitalsLabel + k.capitals)) << qPrintable(text);
        // The operator line names whoever printed, here 店员 for operator 02.
        EXPECT_TRUE(squeezed(text).contains(msg::RptOperatorLabel + u"店员"_qs)) << qPrintable(text);
    }
}

// A named template prints instead of the standard one; a missing document, template or right is exit 1 with the
// reason, a malformed command line or an unknown kind exit 2, and none of them writes a file.
TEST_F(BillCli, PrintTemplatesAndRefusals)
{
    const QString no = save("Buy", kPurchase);
    // The standard template for frmBuy is printed as text, its capitals label is changed, and it
    // is stored in M_Report as the named template 送货单.
    CliRun r = cli({u"template"_qs, u"standard"_qs, u"frmBuy"_qs});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    c.exec(u"insert into M_Report (ModuleId, RptName, RptData) values ('frmBuy', '送货单', $1)"_qs,
        {r.out.replace(msg::RptCapitalsLabel, u"货款大写："_qs).toUtf8()});
    const QString pdf = dir.filePath(u"named.pdf"_qs);
    r = cli({u"bill"_qs, u"print"_qs, u"Buy"_qs, no, u"--pdf"_qs, pdf, u"--template"_qs, u"送货单"_qs});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    // The changed label prints with the same capitals as the standard template, so the named
    // template was the one used.
    EXPECT_TRUE(squeezed(pdfText(pdf)).contains(u"货款大写：伍拾伍元叁角"_qs));

    const QString out = dir.filePath(u"refused.pdf"_qs);
    struct Case
    {
        QStringList args;
        QString operatorCode;
        int code;
        QString err;
    };
    // A Buy number looked up as Sale1 is not found, just like a number that does not exist. The
    // last case has no bill number; only its exit code is checked.
    const Case cases[] = {
        {{u"Buy"_qs, u"NOSUCHBILL"_qs}, {}, 1, msg::BillGone},
        {{u"Sale1"_qs, no}, {}, 1, msg::BillGone},
        {{u"Buy"_qs, no, u"--template"_qs, u"无此模板"_qs}, {}, 1, msg::RptTemplateUnknown.arg(u"无此模板"_qs)},
        {{u"Buy"_qs, no}, u"02"_qs, 1, msg::NoModuleRight.trimmed()},
        {{u"Sale9"_qs, no}, {}, 2, msg::BillKindUnknown.arg(u"Sale9"_qs)},
        {{u"Buy"_qs}, {}, 2, {}},
    };
    for (const Case &k : cases) {
        // Every case asks for the same PDF path, so any case that wrote a file would fail the
        // check below.
        QStringList args = QStringList {u"bill"_qs, u"print"_qs} + k.args + QStringList {u"--pdf"_qs, out};
        if (!k.operatorCode.isEmpty())
            args << u"--operator"_qs << k.operatorCode;
        r = cli(args, k.operatorCode.isEmpty() ? QString() : u"pw"_qs);
        EXPECT_EQ(r.code, k.code) << qPrintable(k.args.join(u' '));
        if (!k.err.isEmpty()) {
            EXPECT_EQ(r.err, k.err) << qPrintable(k.args.join(u' '));
        }
        // Whatever the refusal, the PDF file must not exist.
        EXPECT_FALSE(QFile::exists(out)) << qPrintable(k.args.join(u' '));
    }
    EXPECT_EQ(cli({u"bill"_qs, u"print"_qs, u"Buy"_qs, no}).code, 2); // no --pdf
}
