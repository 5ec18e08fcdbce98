// The stock, production and cash documents on the engine: transfers and distribution, stock counts and their audit,
// other stock in/out and initial stock, assembly and dismantling, material draws, expenses, income and bank
// transfers. Each case ends with the replay check: stock and balances equal a replay of the stored documents.
#include "accounttemplate.h"
#include "billtestdata.h"
#include "messages.h"
#include "stockcheck.h"

#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::bills;
using namespace tamsa::test;

namespace {

// Fixture giving each test its own database built from the account template, seeded with master
// data in SetUp. The members are initialised in declaration order: the sink, then the database,
// then the connection reference into it, then the context. Tests set context.negStock to true when
// a step must be allowed to drive stock below zero.
class StockBills : public ::testing::Test
{
protected:
    void SetUp() override { seedBillMasters(c); }

    // Looks the kind up by name and dereferences the result, so the kind must exist. An empty
    // replacing saves a new bill; a bill number saves over that stored bill, which is how the
    // tests edit.
    BillOutcome save(const char *kind, const Bill &bill, const QString &replacing = {})
    {
        return SaveBill(c, *findBillKind(QString::fromLatin1(kind)), bill, context, replacing);
    }
    // Failure is only a non-fatal expectation, so the test continues with whatever bill number the
    // outcome carries.
    QString saved(const char *kind, const Bill &bill, const QString &replacing = {})
    {
        const BillOutcome o = save(kind, bill, replacing);
        EXPECT_TRUE(o.ok) << qPrintable(o.message);
        return o.billNo;
    }
    BillOutcome remove(const char *kind, const QString &no)
    {
        return DeleteBill(c, *findBillKind(QString::fromLatin1(kind)), no, context);
    }
    // Normalises numeric results so expected values can be written plainly, such as 25 or 2.5. An
    // empty result, meaning no row, is returned unchanged for the caller to interpret.
    QString num(const QString &sql, const Params &params = {})
    {
        const QString v = scalar(c, sql, params);
        return v.isEmpty() ? v : toDecimal(SqlValue(v)).normalized().toString();
    }
    // Colour and size -1 select the plain row that goods without colours and sizes use. A missing
    // row reads as 0, so a never-posted row and a zeroed row compare the same.
    QString stock(qint64 goods, qint64 store, qint64 color = -1, qint64 size = -1)
    {
        const QString v = num(u"select Quantity from D_StockDetail where GoodsId = $1 and StoreId = $2 "
                              "and ColorId = $3 and SizeId = $4"_qs,
            {goods, store, color, size});
        return v.isEmpty() ? u"0"_qs : v;
    }
    // Unlike stock, a missing account row gives an empty string, not 0.
    QString bank(qint64 id) { return num(u"select Amount from B_Bank where BankId = $1"_qs, {id}); }
    // Initial stock of goods 1 and of goods 2 (black M) in a store.
    void initial(qint64 store, const char *plain, const char *coloured = nullptr, const char *price = "10")
    {
        // The coloured line books its quantity on colour 1, size 1, and both lines use the same
        // price, which becomes the cost that later lines without a price pick up.
        Bill b = billHead(0, store);
        b.lines.push_back(billLine(1, plain, price));
        if (coloured)
            b.lines.push_back(billLine(2, coloured, price, {{1, 1, coloured}}));
        saved("InitStock", b);
    }
    void expectReplayed()
    {
        // All mismatches go into the failure message, one per line.
        const QStringList m = replayMismatches(c);
        EXPECT_TRUE(m.isEmpty()) << qPrintable(m.join(u'\n'));
    }

    RecordingSink sink;
    TestDatabase db {accountTemplate()};
    // Must stay declared after db, since it binds to the database's connection during
    // construction.
    Connection &c = db.connection();
    BillContext context {u"系统管理员"_qs, false};
};

// A zero store id leaves that head field unset, so the tests can trigger the empty-store checks.
// No price or amount goes in the head.
Bill moveBill(qint64 from, qint64 to, std::vector<BillLine> lines)
{
    Bill b;
    b.head.set(u"BillDate"_qs, QDate::currentDate());
    if (from)
        b.head.set(u"OutStoreId"_qs, from);
    if (to)
        b.head.set(u"InStoreId"_qs, to);
    b.lines = std::move(lines);
    return b;
}

// Always store 1. The TypeId chosen decides whether the bill adds to or takes from stock.
Bill inOut(qint64 type, std::vector<BillLine> lines)
{
    Bill b = billHead(0, 1);
    b.head.set(u"TypeId"_qs, type);
    b.head.set(u"RSUnit"_qs, u"邻店"_qs);
    b.lines = std::move(lines);
    return b;
}

// Builds a stock-count line: the price is dropped and the counted quantity goes into RealQty. Each
// colour and size row has its Quantity moved into RealQty, so `{{1, 1, "6"}}` becomes a row
// counting 6. `real` must parse, since the parse result is dereferenced.
BillLine counted(qint64 goods, const char *real, const std::vector<CsQty> &cs = {})
{
    BillLine l = billLine(goods, "0", "0", cs);
    l.row.remove(u"Price"_qs);
    l.row.set(u"RealQty"_qs, *Decimal::parse(QString::fromLatin1(real)));
    for (Row &r : l.cs) {
        r.set(u"RealQty"_qs, r.decimal(u"Quantity"_qs));
        r.remove(u"Quantity"_qs);
    }
    return l;
}

} // namespace

// Each case breaks exactly one rule. The last case has valid stores but no lines, so it isolates
// the empty-detail check from the store checks.
TEST_F(StockBills, TransferChecksInOrder)
{
    initial(1, "5");
    const struct
    {
        qint64 from, to;
        bool lines;
        QString message;
    } cases[] = {
        {0, 2, true, msg::MoveOutStoreEmpty},
        {1, 0, true, msg::MoveInStoreEmpty},
        {1, 1, true, msg::MoveSameStore},
        {1, 2, false, msg::BillDetailEmpty},
    };
    for (const auto &k : cases) {
        // The line moves 1 of the 5 in stock, so only the intended check can refuse the bill.
        const BillOutcome o = save(
            "Move", moveBill(k.from, k.to, k.lines ? std::vector {billLine(1, "1", "0")} : std::vector<BillLine> {}));
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.message, k.message);
    }
    // Every refusal must leave no transfer row and the stock untouched.
    EXPECT_EQ(num(u"select count(*) from D_Move"_qs), u"0"_qs);
    EXPECT_EQ(stock(1, 1), u"5"_qs);
}

// Store 1 starts with 10 of goods 1 and 4 of goods 2. The first transfer's amount is (4 + 3) × 10
// = 70. After the edit, goods 2 is back to 4 in store 1 because the replaced bill no longer moves
// it.
TEST_F(StockBills, TransferMovesEditsAndRefusesNegativeSource)
{
    initial(1, "10", "4");
    // Lines without a cost price take the goods' cost (10 from the initial stock).
    const QString no = saved("Move", moveBill(1, 2, {billLine(1, "4", "0"), billLine(2, "3", "0", {{1, 1, "3"}})}));
    EXPECT_EQ(stock(1, 1), u"6"_qs);
    EXPECT_EQ(stock(1, 2), u"4"_qs);
    EXPECT_EQ(stock(2, 2, 1, 1), u"3"_qs);
    EXPECT_EQ(num(u"select Amount from D_Move where BillNo = $1"_qs, {no}), u"70"_qs);
    // Edited to 6: as if only the new bill had been posted.
    saved("Move", moveBill(1, 2, {billLine(1, "6", "0")}), no);
    EXPECT_EQ(stock(1, 1), u"4"_qs);
    EXPECT_EQ(stock(1, 2), u"6"_qs);
    EXPECT_EQ(stock(2, 1, 1, 1), u"4"_qs);
    // More than the source holds: refused whole, nothing moved.
    const BillOutcome o = save("Move", moveBill(1, 2, {billLine(1, "5", "0")}));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, msg::BillSaveFailed + msg::BillNegativeStock.arg(u"袜子"_qs));
    EXPECT_EQ(stock(1, 1), u"4"_qs);
    EXPECT_EQ(num(u"select count(*) from D_Move"_qs), u"1"_qs);
    // The receiving store sold meanwhile: deleting still succeeds, into negative stock.
    Bill sale;
    sale.head.set(u"BillDate"_qs, QDate::currentDate());
    sale.head.set(u"ClientId"_qs, qint64(1));
    sale.head.set(u"StoreId"_qs, qint64(2));
    sale.lines = {billLine(1, "5", "20")};
    // Store 2 holds 6 after the edit and sells 5, leaving 1. Taking the transfer's 6 back yields 1
    // − 6 = −5.
    saved("Sale1", sale);
    EXPECT_TRUE(remove("Move", no).ok);
    EXPECT_EQ(stock(1, 2), u"-5"_qs);
    expectReplayed();
}

// Store 3 is added so the distribution can target a second store. Each colour/size row of the
// distribution line is a target store and its MoveQuantity: 10 to store 2 and 5 to store 3.
TEST_F(StockBills, DistributionTakenByTransfers)
{
    initial(1, "20");
    c.execScript(u"insert into B_Store (StoreId, Code, Name) values (3, '03', '二店');"_qs);
    Bill ph;
    ph.head.set(u"BillDate"_qs, QDate::currentDate());
    ph.head.set(u"OutStoreId"_qs, qint64(1));
    ph.head.set(u"ToShopStoreCode"_qs, u"02,99,03"_qs);
    BillLine line;
    line.row.set(u"GoodsId"_qs, qint64(1));
    line.row.set(u"ColorId"_qs, qint64(-1));
    line.row.set(u"SizeId"_qs, qint64(-1));
    for (const auto &[store, q] : {std::pair {2, 10}, std::pair {3, 5}}) {
        Row r;
        r.set(u"StoreId"_qs, qint64(store));
        r.set(u"MoveQuantity"_qs, qint64(q));
        line.cs.push_back(r);
    }
    ph.lines = {line};
    const QString phNo = saved("MoveShop", ph);
    // The transfer line links to distribution bill phNo, item 1. Its quantity is recorded as
    // TakeQty on the store 2 row, since store 2 is the transfer's receiving store.
    BillLine take = billLine(1, "10", "0");
    take.row.set(u"PhBillNo"_qs, phNo);
    take.row.set(u"PhItemNo"_qs, qint64(1));
    const QString mv = saved("Move", moveBill(1, 2, {take}));
    EXPECT_EQ(num(u"select TakeQty from D_MoveShopCSDetail where BillNo = $1 and StoreId = 2"_qs, {phNo}), u"10"_qs);
    // Saved again, the distribution keeps what was taken; it cannot be deleted while taken from.
    saved("MoveShop", *LoadBill(c, *findBillKind(u"MoveShop"_qs), phNo), phNo);
    EXPECT_EQ(num(u"select TakeQty from D_MoveShopCSDetail where BillNo = $1 and StoreId = 2"_qs, {phNo}), u"10"_qs);
    EXPECT_EQ(remove("MoveShop", phNo).message, msg::MoveShopTakenNoDelete);
    expectReplayed();
    // Deleting the transfer gives the quantity back to the distribution line.
    EXPECT_TRUE(remove("Move", mv).ok);
    EXPECT_EQ(num(u"select TakeQty from D_MoveShopCSDetail where BillNo = $1 and StoreId = 2"_qs, {phNo}), u"0"_qs);
    EXPECT_TRUE(remove("MoveShop", phNo).ok);
    expectReplayed();
}

// Store 1 holds goods 1 (20) and goods 4 (2 at colour 2, size 2). Store 2 holds 3 of goods 1 and
// sells 1.
TEST_F(StockBills, DistributionCandidatesAndSellThrough)
{
    initial(1, "20");
    initial(2, "3");
    Bill sale;
    sale.head.set(u"BillDate"_qs, QDate::currentDate());
    sale.head.set(u"ClientId"_qs, qint64(1));
    sale.head.set(u"StoreId"_qs, qint64(2));
    sale.lines = {billLine(1, "1", "20")};
    saved("Sale1", sale);
    // Display code: bit 1 hides goods without shop stock, bit 2 keeps goods the shops sold.
    Bill more = billHead(0, 1);
    more.lines = {billLine(4, "2", "5", {{2, 2, "2"}})};
    saved("InitStock", more);
    const struct
    {
        int code;
        const char *codes;
        const char *rows;
    } cases[] = {{0, "{02}", "2"}, {1, "{02}", "1"}, {2, "{02}", "1"}, {3, "{02,99}", "1"}, {1, "{99}", "0"}};
    for (const auto &k : cases)
        EXPECT_EQ(num(u"select count(*) from AddMoveShopDetail(1, $1::text[], $2)"_qs,
                      {QString::fromLatin1(k.codes), qint64(k.code)}),
            QString::fromLatin1(k.rows))
            << k.code << " " << k.codes;
    // Sold 1, 2 left: 1 / 3.
    EXPECT_EQ(num(u"select SaleRate from GetStockQtyAndSaleRate(1, -1, -1, 2, now()::timestamp - interval '1 day', "
                  "now()::timestamp)"_qs),
        u"33.33"_qs);
}

TEST_F(StockBills, InOutDirectionComesFromTheTypeEachTime)
{
    // Needed because the edit below takes stock negative. Reversing the original +10 from 6 gives
    // −4, then the outgoing 2 gives −6.
    context.negStock = true;
    // 借进 (type 1) is incoming, 借出 (type 3) outgoing.
    const QString in = saved("StockInOut", inOut(1, {billLine(1, "10", "0")}));
    EXPECT_EQ(stock(1, 1), u"10"_qs);
    saved("StockInOut", inOut(3, {billLine(1, "4", "0")}));
    EXPECT_EQ(stock(1, 1), u"6"_qs);
    // Changing a stored incoming bill to an outgoing type: the incoming posting reversed, then posted outgoing.
    saved("StockInOut", inOut(3, {billLine(1, "2", "0")}), in);
    EXPECT_EQ(stock(1, 1), u"-6"_qs);
    expectReplayed();
}

// Deletion reverses using the type's direction at the time of the delete, not the direction used
// when the bill was posted.
TEST_F(StockBills, InOutTypeChangedBetweenPostingAndReversal)
{
    const struct
    {
        qint64 type;
        int directionAfter;
        const char *stockAfterDelete;
    } cases[] = {
        {1, 1, "0"}, // unchanged: the posting is taken back
        {1, 0, "20"}, // incoming turned outgoing: the reversal reads the new direction and posts in again
        {3, 1, "-20"}, // outgoing turned incoming
    };
    for (const auto &k : cases) {
        // Each case starts from empty stock and restores types 1 and 3 to incoming and outgoing
        // before posting 10.
        c.execScript(u"delete from D_StockDetail; delete from D_Stock; delete from D_InOut;"_qs);
        c.exec(u"update B_SIOType set IsIn = case TypeId when 1 then 1 when 3 then 0 else IsIn end"_qs);
        // Set on every pass because the outgoing case posts −10 from empty stock.
        context.negStock = true;
        const QString no = saved("StockInOut", inOut(k.type, {billLine(1, "10", "0")}));
        // Flips or keeps the type's direction between the posting and the delete. In the outgoing
        // case, −10 reversed as outgoing again gives −20.
        c.exec(u"update B_SIOType set IsIn = $1 where TypeId = $2"_qs, {qint64(k.directionAfter), k.type});
        EXPECT_TRUE(remove("StockInOut", no).ok);
        EXPECT_EQ(stock(1, 1), QString::fromLatin1(k.stockAfterDelete)) << k.type << " -> " << k.directionAfter;
    }
}

TEST_F(StockBills, InitialStockSetsCostAndDeleteRestores)
{
    Bill b = billHead(0, 1);
    // Amount 10 × 2.5 = 25. The line price also becomes the goods' cost price.
    b.lines = {billLine(1, "10", "2.5")};
    const QString no = saved("InitStock", b);
    EXPECT_EQ(num(u"select Amount from D_InitStock where BillNo = $1"_qs, {no}), u"25"_qs);
    EXPECT_EQ(num(u"select CPrice from B_Goods where GoodsId = 1"_qs), u"2.5"_qs);
    Bill empty = billHead(0, 1);
    EXPECT_EQ(save("InitStock", empty).message, msg::BillDetailEmpty);
    EXPECT_TRUE(remove("InitStock", no).ok);
    EXPECT_EQ(stock(1, 1), u"0"_qs);
    expectReplayed();
}

TEST_F(StockBills, CountAuditPostsDifferencesAgainstTheSnapshot)
{
    // Store 1 holds goods 1 (10), goods 2 (6 at colour 1, size 1) and goods 4 (4 at colour 2, size
    // 2).
    initial(1, "10", "6");
    Bill other = billHead(0, 1);
    other.lines = {billLine(4, "4", "5", {{2, 2, "4"}})};
    saved("InitStock", other);
    // Opening a count takes a stock snapshot of store 1. The second call shows another count
    // cannot be opened on store 2 while this one is open.
    const BillOutcome started = StartCheck(c, 1, {}, QDate::currentDate(), context);
    ASSERT_TRUE(started.ok) << qPrintable(started.message);
    EXPECT_EQ(StartCheck(c, 2, {}, QDate::currentDate(), context).message, msg::CheckAlreadyOpen);
    Bill count = billHead(0, 1);
    count.lines = {counted(1, "7"), counted(2, "6", {{1, 1, "6"}})};
    // The count is saved over the bill number StartCheck returned, not as a new bill.
    saved("Check", count, started.billNo);
    // Book quantities come from the snapshot; saving posts nothing.
    EXPECT_EQ(
        num(u"select AccountQty from D_CheckDetail where BillNo = $1 and GoodsId = 1"_qs, {started.billNo}), u"10"_qs);
    EXPECT_EQ(stock(1, 1), u"10"_qs);
    // Sold 2 after the snapshot.
    Bill sale;
    sale.head.set(u"BillDate"_qs, QDate::currentDate());
    sale.head.set(u"ClientId"_qs, qint64(1));
    sale.head.set(u"StoreId"_qs, qint64(1));
    sale.lines = {billLine(1, "2", "20")};
    saved("Sale1", sale);
    EXPECT_EQ(remove("Check", started.billNo).message, msg::CheckNotAuditedNoDelete);
    // True requests a full count, so goods held but not counted are set to zero.
    const BillOutcome audited = AuditCheck(c, started.billNo, true, context);
    ASSERT_TRUE(audited.ok) << qPrintable(audited.message);
    // 8 + (7 - 10); goods 2 counted as booked disappears; goods 4 not counted falls to 0 (full count).
    EXPECT_EQ(stock(1, 1), u"5"_qs);
    EXPECT_EQ(stock(2, 1, 1, 1), u"6"_qs);
    EXPECT_EQ(stock(4, 1, 2, 2), u"0"_qs);
    // Only the two counted goods have detail rows; the zeroed goods 4 gets none. The snapshot
    // table is emptied by the audit.
    EXPECT_EQ(num(u"select count(*) from D_CheckDetail where BillNo = $1"_qs, {started.billNo}), u"2"_qs);
    EXPECT_EQ(num(u"select count(*) from D_TmpStock"_qs), u"0"_qs);
    EXPECT_EQ(AuditCheck(c, started.billNo, true, context).message, msg::CheckAlreadyAudited);
    EXPECT_EQ(save("Check", *LoadBill(c, *findBillKind(u"Check"_qs), started.billNo), started.billNo).message,
        msg::CheckAuditedNoEdit);
    expectReplayed();
    // Deleting the audited count takes its differences back.
    EXPECT_TRUE(remove("Check", started.billNo).ok);
    // Reversing restores goods 1 to 5 + 3 = 8 and goods 4 to 4.
    EXPECT_EQ(stock(1, 1), u"8"_qs);
    EXPECT_EQ(stock(4, 1, 2, 2), u"4"_qs);
    expectReplayed();
}

TEST_F(StockBills, CountPartialCancelAndRefusedAudit)
{
    initial(1, "10");
    Bill other = billHead(0, 1);
    other.lines = {billLine(4, "4", "5", {{2, 2, "4"}})};
    saved("InitStock", other);
    // Cancelled: the count and its snapshot are gone.
    BillOutcome s = StartCheck(c, 1, {}, QDate::currentDate(), context);
    ASSERT_TRUE(s.ok);
    // Cancelling removes both the count bill and its snapshot rows, so a new count can be started.
    EXPECT_TRUE(CancelCheck(c, s.billNo, context).ok);
    EXPECT_EQ(num(u"select count(*) from D_Check"_qs), u"0"_qs);
    EXPECT_EQ(num(u"select count(*) from D_TmpStockDetail"_qs), u"0"_qs);
    // Partial count: goods 4 not counted stays.
    s = StartCheck(c, 1, {}, QDate::currentDate(), context);
    Bill count = billHead(0, 1);
    count.lines = {counted(1, "3")};
    saved("Check", count, s.billNo);
    // Stock fell to 1 since the snapshot: 1 + (3 - 10) would be negative, which the account forbids.
    Bill sale;
    sale.head.set(u"BillDate"_qs, QDate::currentDate());
    sale.head.set(u"ClientId"_qs, qint64(1));
    sale.head.set(u"StoreId"_qs, qint64(1));
    sale.lines = {billLine(1, "9", "20")};
    saved("Sale1", sale);
    // False means a partial count, so only counted goods are adjusted.
    const BillOutcome refused = AuditCheck(c, s.billNo, false, context);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, msg::CheckAuditFailed + msg::BillNegativeStock.arg(u"袜子"_qs));
    // The refused audit leaves the count open for another attempt.
    EXPECT_EQ(OpenCheck(c), s.billNo);
    EXPECT_EQ(stock(1, 1), u"1"_qs);
    context.negStock = true;
    // With negative stock allowed, the same audit posts 1 + (3 − 10) = −6. Goods 4 keeps its 4
    // because the count is partial.
    ASSERT_TRUE(AuditCheck(c, s.billNo, false, context).ok);
    EXPECT_EQ(stock(1, 1), u"-6"_qs);
    EXPECT_EQ(stock(4, 1, 2, 2), u"4"_qs);
    expectReplayed();
}

// The count's own wording and log: no number to draw; an audit that fails while the count is rewritten (logged as
// a failed save of it) or while it is posted (logged as a failed audit), either leaving the count open and the stock
// as it was; and a full count whose snapshot total disagrees with its colour and size rows, corrected with a notice.
TEST_F(StockBills, CountTextsAndTheLogOfAFailedAudit)
{
    // Renaming the numbering row leaves no entry for counts, so StartCheck cannot draw a number.
    // It must open nothing; the row is renamed back right after.
    c.exec(u"update B_BillNo set BillID = 'Check-' where BillID = 'Check'"_qs);
    EXPECT_EQ(StartCheck(c, 1, {}, QDate::currentDate(), context).message, u"取单号失败! 请确认网络连接是否正常。"_qs);
    EXPECT_EQ(OpenCheck(c), QString());
    c.exec(u"update B_BillNo set BillID = 'Check' where BillID = 'Check-'"_qs);

    initial(1, "10", "6"); // goods 2: 6 of black M
    // The store's total of goods 2 says 7, its colour and size rows 6.
    c.exec(u"update D_Stock set Quantity = 7 where GoodsId = 2 and StoreId = 1"_qs);
    const BillOutcome started = StartCheck(c, 1, {}, QDate::currentDate(), context);
    ASSERT_TRUE(started.ok) << qPrintable(started.message);
    Bill count = billHead(0, 1);
    count.lines = {counted(1, "9")};
    saved("Check", count, started.billNo);
    // The trigger function fails any statement it is attached to, with a fixed reason text. Each
    // case below attaches it to one table for a single audit attempt.
    c.exec(
        u"create function refuse() returns trigger language plpgsql as $$ begin raise exception '磁盘已满'; end $$"_qs);
    const struct
    {
        const char *failing; // the statement the trigger refuses
        // The reason is inserted between the two parts of log, split at the '|'.
        QString message, log; // before the reason; the log entry as "prefix|suffix" around it
    } failures[] = {
        {"before delete on D_CheckDetail", u"单据保存失败！失败原因："_qs,
            u"保存单据发生错误(库存盘点) (%1) (错误原因:|)"_qs.arg(started.billNo)},
        {"before insert or update on D_StockDetail", u"结束盘点错误！原因:"_qs,
            u"结束盘点错误！原因:|(库存盘点) (%1)"_qs.arg(started.billNo)},
    };
    for (const auto &k : failures) {
        SCOPED_TRACE(k.failing);
        // The first case fails while the count's detail is being rewritten. The second fails while
        // stock rows are being written during posting.
        c.exec(u"create trigger refuse %1 for each statement execute function refuse()"_qs.arg(
            QString::fromLatin1(k.failing)));
        sink.messages.clear();
        const BillOutcome o = AuditCheck(c, started.billNo, true, context);
        // The table name is the last word of the trigger clause, such as D_CheckDetail.
        c.exec(u"drop trigger refuse on %1"_qs.arg(QString::fromLatin1(k.failing).section(u' ', -1)));
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.message, k.message + o.reason);
        EXPECT_TRUE(o.reason.contains(u"磁盘已满"_qs)) << qPrintable(o.reason);
        EXPECT_EQ(scalar(c, u"select ExPlain from M_SystemLog order by LogId desc limit 1"_qs),
            k.log.section(u'|', 0, 0) + o.reason + k.log.section(u'|', 1));
        // The correction notice is raised in the same work that was rolled back, so no notice
        // reaches the sink.
        EXPECT_EQ(sink.texts(), QStringList {}); // nothing was corrected: the rewrite was rolled back
        EXPECT_EQ(OpenCheck(c), started.billNo);
        EXPECT_EQ(stock(1, 1), u"10"_qs);
    }
    // With no trigger in place, the same full audit succeeds and reports the total-versus-detail
    // mismatch once.
    const BillOutcome audited = AuditCheck(c, started.billNo, true, context);
    ASSERT_TRUE(audited.ok) << qPrintable(audited.message);
    EXPECT_EQ(sink.texts(), QStringList {u"发现数据不一致！系统自动更正。"_qs});
    // Book quantity 6 comes from the colour and size rows, not the altered total of 7.
    EXPECT_EQ(
        num(u"select AccountQty from D_CheckDetail where BillNo = $1 and GoodsId = 2"_qs, {started.billNo}), u"6"_qs);
    EXPECT_EQ(stock(1, 1), u"9"_qs);
    // Goods 2 was not counted in a full count, so its 6 are zeroed.
    EXPECT_EQ(stock(2, 1, 1, 1), u"0"_qs);
}

TEST_F(StockBills, AssemblyAndDismantling)
{
    // Every part costs 4: goods 1 has 10 and goods 2 has 6 at colour 1, size 1.
    initial(1, "10", "6", "4");
    Bill b = billHead(0, 1);
    b.head.set(u"GoodsId"_qs, qint64(4));
    b.head.set(u"ColorId"_qs, qint64(1));
    b.head.set(u"SizeId"_qs, qint64(1));
    b.head.set(u"Quantity"_qs, qint64(2));
    // 1 assembles the head goods from the lines' parts; the loop below sets 0 to dismantle.
    b.head.set(u"IsCombine"_qs, qint64(1));
    b.lines = {billLine(1, "4", "4"), billLine(2, "2", "4", {{1, 1, "2"}})};
    const QString no = saved("Combine", b);
    // Parts 24 for 2 finished goods: price 12, posted as the finished goods' cost.
    EXPECT_EQ(num(u"select Price from D_Combine where BillNo = $1"_qs, {no}), u"12"_qs);
    EXPECT_EQ(num(u"select CPrice from B_Goods where GoodsId = 4"_qs), u"12"_qs);
    EXPECT_EQ(stock(1, 1), u"6"_qs);
    EXPECT_EQ(stock(4, 1, 1, 1), u"2"_qs);
    // Parts that run short: refused whole.
    Bill shortParts = b;
    shortParts.lines = {billLine(1, "7", "4")};
    EXPECT_EQ(save("Combine", shortParts).message, msg::BillSaveFailed + msg::BillNegativeStock.arg(u"袜子"_qs));
    const struct
    {
        const char *quantity;
        bool ok;
    } dismantle[] = {{"3", false}, {"2", true}};
    // Only 2 finished goods exist, so dismantling 3 is refused on goods 4. Dismantling 2 empties
    // goods 4 and returns its 4 parts of goods 1, giving 6 + 4 = 10.
    for (const auto &k : dismantle) {
        Bill d = b;
        d.head.set(u"IsCombine"_qs, qint64(0));
        d.head.set(u"Quantity"_qs, *Decimal::parse(QString::fromLatin1(k.quantity)));
        const BillOutcome o = save("Combine", d);
        EXPECT_EQ(o.ok, k.ok) << k.quantity;
        if (!k.ok) {
            EXPECT_EQ(o.message, msg::BillSaveFailed + msg::BillNegativeStock.arg(u"夹克"_qs));
        }
    }
    EXPECT_EQ(stock(4, 1, 1, 1), u"0"_qs);
    EXPECT_EQ(stock(1, 1), u"10"_qs);
    Bill noGoods = b;
    noGoods.head.remove(u"GoodsId"_qs);
    EXPECT_EQ(save("Combine", noGoods).message, msg::CombineGoodsEmpty);
    expectReplayed();
    // The original assembly is still stored, so its delete is checked against stock already
    // returned by the dismantling.
    EXPECT_TRUE(remove("Combine", no).ok);
    expectReplayed();
}

TEST_F(StockBills, DrawModelAndPlan)
{
    initial(1, "5");
    Bill draw = billHead(0, 1);
    draw.lines = {billLine(1, "3", "0")};
    // With a zero line price, the amount comes from the cost: 3 × 10 = 30. Store 1 drops to 2.
    const QString no = saved("DrawItem", draw);
    EXPECT_EQ(stock(1, 1), u"2"_qs);
    EXPECT_EQ(num(u"select Amount from D_DrawDetail where BillNo = $1"_qs, {no}), u"30"_qs);
    draw.lines = {billLine(1, "3", "0")};
    // Another 3 would exceed the 2 left while negStock is false.
    EXPECT_FALSE(save("DrawItem", draw).ok);
    // billHead's second argument is the store; 0 leaves the draw without one.
    Bill noStore = billHead(0, 0);
    noStore.lines = draw.lines;
    EXPECT_EQ(save("DrawItem", noStore).message, msg::DrawStoreEmpty);
    Bill model = billHead(0, 0);
    model.head.set(u"GoodsId"_qs, qint64(4));
    model.head.set(u"Quantity"_qs, qint64(1));
    model.lines = {billLine(1, "2", "1")};
    // The model's goods must carry a colour and size before it can be saved.
    EXPECT_EQ(save("MMaterial", model).message, msg::ModelColorEmpty);
    model.head.set(u"ColorId"_qs, qint64(1));
    model.head.set(u"SizeId"_qs, qint64(1));
    saved("MMaterial", model);
    Bill plan = billHead(0, 0);
    BillLine pl = billLine(1, "4", "0");
    // Plan amount is 4 × cost price 3 = 12. Neither the model nor the plan changes stock, which
    // stays at 2.
    pl.row.set(u"CPrice"_qs, qint64(3));
    plan.lines = {pl};
    const QString planNo = saved("PPlan", plan);
    EXPECT_EQ(num(u"select Amount from D_PPlan where BillNo = $1"_qs, {planNo}), u"12"_qs);
    EXPECT_EQ(stock(1, 1), u"2"_qs);
    expectReplayed();
}

TEST_F(StockBills, CashAndBankDocuments)
{
    // Bank id 0 leaves the account unset. An amount starting with '-' yields a line with an empty
    // type code and the amount without the sign.
    const auto money = [](qint64 bankId, const std::vector<const char *> &amounts) {
        Bill b;
        b.head.set(u"BillDate"_qs, QDate::currentDate());
        if (bankId)
            b.head.set(u"BankId"_qs, bankId);
        for (const char *a : amounts) {
            BillLine l;
            l.row.set(u"IETypeCode"_qs, QString::fromLatin1(a[0] == '-' ? "" : "002"));
            l.row.set(u"Amount"_qs, *Decimal::parse(QString::fromLatin1(a[0] == '-' ? a + 1 : a)));
            b.lines.push_back(l);
        }
        return b;
    };
    const QString expense = saved("Expense", money(1, {"30", "20", "-99"}));
    // The line without a type code is not stored or posted: 30 + 20 = 50 is spent from account 1.
    EXPECT_EQ(bank(1), u"-50"_qs);
    EXPECT_EQ(num(u"select count(*) from C_ExpenseDetail where BillNo = $1"_qs, {expense}), u"2"_qs);
    EXPECT_EQ(save("Expense", money(0, {"1"})).message, msg::ExpenseBankEmpty);
    EXPECT_EQ(save("Income", money(0, {"1"})).message, msg::IncomeBankEmpty);
    const QString income = saved("Income", money(1, {"80"}));
    // Moved to account 2: out of 1, into 2, in one save.
    saved("Income", money(2, {"70"}), income);
    EXPECT_EQ(bank(1), u"-50"_qs);
    EXPECT_EQ(bank(2), u"70"_qs);
    EXPECT_TRUE(remove("Expense", expense).ok);
    EXPECT_EQ(bank(1), u"0"_qs);
    // Zero account ids leave the out or in account unset, for the refusal cases below.
    const auto transfer = [](qint64 out, qint64 in, const char *amount) {
        Bill b;
        b.head.set(u"BillDate"_qs, QDate::currentDate());
        if (out)
            b.head.set(u"OutBankId"_qs, out);
        if (in)
            b.head.set(u"InBankId"_qs, in);
        b.head.set(u"Amount"_qs, *Decimal::parse(QString::fromLatin1(amount)));
        return b;
    };
    const struct
    {
        qint64 out, in;
        const char *amount;
        QString message;
    } refusals[] = {{1, 0, "5", msg::BankInEmpty}, {0, 2, "5", msg::BankOutEmpty}, {1, 1, "5", msg::BankSameAccount},
        {1, 2, "0", msg::BankAmountZero}};
    for (const auto &k : refusals)
        EXPECT_EQ(save("BankInOut", transfer(k.out, k.in, k.amount)).message, k.message);
    // Account 2 pays 25.5 to account 1: 70 − 25.5 = 44.5, and account 1 rises from 0 to 25.5.
    const QString t = saved("BankInOut", transfer(2, 1, "25.5"));
    EXPECT_EQ(bank(1), u"25.5"_qs);
    EXPECT_EQ(bank(2), u"44.5"_qs);
    expectReplayed();
    EXPECT_TRUE(remove("BankInOut", t).ok);
    EXPECT_EQ(bank(2), u"70"_qs);
    expectReplayed();
}
