// The document engine on the purchase kinds: what saving, editing, deleting and reversing post, the checks that
// refuse, and that the statements sent do not grow with the lines.
#include "accounttemplate.h"
#include "billtestdata.h"
#include "messages.h"
#include "takeover.h"

#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::bills;
using namespace tamsa::test;

namespace {

class Bills : public ::testing::Test
{
protected:
    // Runs after the members are built, so the connection is ready. The tests below rely on the
    // seeded supplier 1, store 1, bank 1 and goods 1 to 4.
    void SetUp() override { seedBillMasters(c); }

    // The kind code must name an existing kind, since the lookup is dereferenced unchecked. An
    // empty replacing saves a new bill; otherwise it is the number of the stored bill being
    // edited. Refusals come back in the outcome unasserted, so tests can compare their messages.
    BillOutcome save(const char *kind, const Bill &bill, const QString &replacing = {})
    {
        return SaveBill(c, *findBillKind(QString::fromLatin1(kind)), bill, context, replacing);
    }
    // A refusal is recorded as a non-fatal failure and the test goes on with whatever number the
    // outcome holds, which may be empty.
    QString saved(const char *kind, const Bill &bill, const QString &replacing = {})
    {
        const BillOutcome o = save(kind, bill, replacing);
        EXPECT_TRUE(o.ok) << qPrintable(o.message);
        return o.billNo;
    }
    QString value(const QString &sql, const Params &params = {}) { return scalar(c, sql, params); }
    // Normalizes the decimal so a stored figure with trailing zeros compares as the plain number,
    // e.g. 110.00 gives "110". An empty scalar is returned as is rather than parsed.
    QString num(const QString &sql, const Params &params = {})
    {
        const QString v = value(sql, params);
        return v.isEmpty() ? v : toDecimal(SqlValue(v)).normalized().toString();
    }
    void expectReplayed()
    {
        // Any mismatch reported here fails the test, with one mismatch per line in the failure
        // text.
        const QStringList m = replayMismatches(c);
        EXPECT_TRUE(m.isEmpty()) << qPrintable(m.join(u'\n'));
    }

    RecordingSink sink;
    // Must stay declared before c, because c binds to this database's connection during member
    // initialization.
    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
    // Every bill saved here records this operator name (checked against I_Buy.Operator below).
    BillContext context {u"系统管理员"_qs, false};
};

// A purchase head from billHead with supplier and store defaulting to 1; orders pass store 0.
Bill purchase(std::vector<BillLine> lines, qint64 supplier = 1, qint64 store = 1)
{
    Bill b = billHead(supplier, store);
    b.lines = std::move(lines);
    return b;
}

// A zero bank leaves BankId unset, which a cash return (rcash 1) then refuses with
// BillRCashBankEmpty.
Bill purchaseReturn(std::vector<BillLine> lines, qint64 rcash, qint64 bank = 0)
{
    Bill b = billHead(1, 1);
    b.head.set(u"IsRCash"_qs, rcash);
    if (bank)
        b.head.set(u"BankId"_qs, bank);
    b.lines = std::move(lines);
    return b;
}

// Links a line to a source line: column "Order" sets OrderBillNo and OrderItemNo, and "Buy" sets
// BuyBillNo and BuyItemNo.
BillLine from(BillLine line, const QString &column, const QString &billNo, qint64 item)
{
    line.row.set(column + u"BillNo"_qs, billNo);
    line.row.set(column + u"ItemNo"_qs, item);
    return line;
}

} // namespace

TEST_F(Bills, PurchasePostsAndDeleteRestores)
{
    // Goods 2 is split into colour/size rows 1/1 = 3 and 2/2 = 2. At 80% discount the line is 5 ×
    // 10 × 0.8 = 40. With 10 × 5 = 50 and 1 × 20 = 20, the bill totals 110.
    BillLine discounted = billLine(2, "5", "10", {{1, 1, "3"}, {2, 2, "2"}});
    discounted.row.set(u"Discount"_qs, qint64(80));
    const QString no = saved("Buy", purchase({billLine(1, "10", "5"), discounted, billLine(3, "1", "20")}));
    EXPECT_TRUE(no.startsWith(u"JH001"_qs));
    EXPECT_EQ(num(u"select Payable from B_Supplier where SupplierId = 1"_qs), u"110"_qs);
    EXPECT_EQ(num(u"select Amount from I_Buy where BillNo = $1"_qs, {no}), u"110"_qs);
    EXPECT_EQ(num(u"select Quantity from D_Stock where GoodsId = 1 and StoreId = 1"_qs), u"10"_qs);
    // Goods 1 has no colour/size rows, so its detail stock sits under ColorId and SizeId -1.
    EXPECT_EQ(
        num(u"select Quantity from D_StockDetail where GoodsId = 1 and ColorId = -1 and SizeId = -1"_qs), u"10"_qs);
    EXPECT_EQ(num(u"select Quantity from D_StockDetail where GoodsId = 2 and ColorId = 2 and SizeId = 2"_qs), u"2"_qs);
    EXPECT_EQ(value(u"select count(*) from D_Stock where GoodsId = 3"_qs), u"0"_qs); // keeps no stock
    // 10 × 80% = 8.
    EXPECT_EQ(num(u"select CPrice from B_Goods where GoodsId = 2"_qs), u"8"_qs); // net of discount
    EXPECT_EQ(num(u"select CPrice from B_Goods where GoodsId = 3"_qs), u"20"_qs); // cost even without stock
    EXPECT_EQ(num(u"select LastBuyPrice from B_Goods where GoodsId = 2"_qs), u"8"_qs);
    EXPECT_EQ(value(u"select Operator from I_Buy where BillNo = $1"_qs, {no}), u"系统管理员"_qs);
    expectReplayed();

    // Deleting reverses payable and stock and removes the colour/size lines.
    const BillOutcome d = DeleteBill(c, *findBillKind(u"Buy"_qs), no, context);
    ASSERT_TRUE(d.ok) << qPrintable(d.message);
    EXPECT_EQ(num(u"select Payable from B_Supplier where SupplierId = 1"_qs), u"0"_qs);
    EXPECT_EQ(num(u"select sum(Quantity) from D_StockDetail"_qs), u"0"_qs);
    EXPECT_EQ(value(u"select count(*) from I_BuyDetailCS"_qs), u"0"_qs);
    EXPECT_EQ(num(u"select LastBuyPrice from B_Goods where GoodsId = 2"_qs), u"8"_qs); // a reversal leaves it
    expectReplayed();
    // A second delete of the same number reports the bill gone.
    EXPECT_EQ(DeleteBill(c, *findBillKind(u"Buy"_qs), no, context).message, msg::BillGone);
}

TEST_F(Bills, CostIsAMovingAverageThatReversesExactly)
{
    saved("Buy", purchase({billLine(1, "10", "5")}));
    const QString second = saved("Buy", purchase({billLine(1, "10", "7")}));
    // Moving average: (10 × 5 + 10 × 7) / 20 = 6.
    EXPECT_EQ(num(u"select CPrice from B_Goods where GoodsId = 1"_qs), u"6"_qs);
    const auto stored = LoadBill(c, *findBillKind(u"Buy"_qs), second);
    ASSERT_TRUE(stored);
    // Re-saving the unchanged stored bill under its own number must not move the average.
    saved("Buy", *stored, second); // an edit without changes
    EXPECT_EQ(num(u"select CPrice from B_Goods where GoodsId = 1"_qs), u"6"_qs);
    ASSERT_TRUE(MakeRedBill(c, *findBillKind(u"Buy"_qs), second, context).ok);
    // Reversing the second purchase takes out 10 at 7: (120 − 70) / 10 = 5. The last buy price
    // stays at 7.
    EXPECT_EQ(num(u"select CPrice from B_Goods where GoodsId = 1"_qs), u"5"_qs);
    EXPECT_EQ(num(u"select LastBuyPrice from B_Goods where GoodsId = 1"_qs), u"7"_qs);
    // Two lines of one goods average like one line of their total.
    saved("Buy", purchase({billLine(4, "10", "5", {{1, 1, "10"}}), billLine(4, "10", "7", {{1, 1, "10"}})}));
    // Goods 4: (50 + 70) / 20 = 6.
    EXPECT_EQ(num(u"select CPrice from B_Goods where GoodsId = 4"_qs), u"6"_qs);
    expectReplayed();
}

TEST_F(Bills, PurchaseTakesOverOrderLines)
{
    // An order of 10 of goods 2 (5 each in 1/1 and 2/2) and 4 of goods 1, with no store.
    Bill order = purchase({billLine(2, "10", "10", {{1, 1, "5"}, {2, 2, "5"}}), billLine(1, "4", "3")}, 1, 0);
    const QString on = saved("BOrder", order);
    EXPECT_EQ(value(u"select IsFinish from I_BOrder where BillNo = $1"_qs, {on}), u"0"_qs);

    const QString buy = saved("Buy",
        purchase({from(billLine(2, "6", "10", {{1, 1, "3"}, {2, 2, "3"}}), u"Order"_qs, on, 1),
            from(billLine(1, "4", "3"), u"Order"_qs, on, 2)}));
    EXPECT_EQ(num(u"select TakeQty from I_BOrderDetail where BillNo = $1 and ItemNo = 1"_qs, {on}), u"6"_qs);
    EXPECT_EQ(num(u"select TakeQty from I_BOrderDetailCS where BillNo = $1 and ColorId = 2"_qs, {on}), u"3"_qs);
    // An order a purchase has drawn on cannot be deleted.
    EXPECT_EQ(DeleteBill(c, *findBillKind(u"BOrder"_qs), on, context).message, msg::BillOrderTakenNoDelete);

    // Re-saving the order keeps what purchases took, whatever the caller's copy says.
    auto stored = LoadBill(c, *findBillKind(u"BOrder"_qs), on);
    for (BillLine &l : stored->lines)
        l.row.set(u"TakeQty"_qs, qint64(0));
    // Every TakeQty is zeroed in the copy, yet the stored 6 survives.
    saved("BOrder", *stored, on);
    EXPECT_EQ(num(u"select TakeQty from I_BOrderDetail where BillNo = $1 and ItemNo = 1"_qs, {on}), u"6"_qs);
    stored = LoadBill(c, *findBillKind(u"BOrder"_qs), on);
    // Dropping the last line, which a purchase took 4 of, is refused.
    stored->lines.pop_back();
    EXPECT_EQ(save("BOrder", *stored, on).message, msg::BillOrderLineTaken);

    saved("Buy", purchase({from(billLine(2, "4", "10", {{1, 1, "2"}, {2, 2, "2"}}), u"Order"_qs, on, 1)}));
    saved("BOrder", *LoadBill(c, *findBillKind(u"BOrder"_qs), on), on);
    EXPECT_EQ(value(u"select IsFinish from I_BOrder where BillNo = $1"_qs, {on}), u"1"_qs);

    const BillOutcome red = MakeRedBill(c, *findBillKind(u"Buy"_qs), buy, context);
    ASSERT_TRUE(red.ok) << qPrintable(red.message);
    EXPECT_NE(red.billNo, buy);
    EXPECT_EQ(num(u"select TakeQty from I_BOrderDetail where BillNo = $1 and ItemNo = 2"_qs, {on}), u"0"_qs);
    EXPECT_EQ(num(u"select Quantity from I_BuyDetailCS where BillNo = $1 and ColorId = 1"_qs, {red.billNo}), u"-3"_qs);
    // A purchase reverses only once, and orders never reverse.
    EXPECT_EQ(MakeRedBill(c, *findBillKind(u"Buy"_qs), buy, context).message, msg::BillAlreadyRed);
    EXPECT_EQ(MakeRedBill(c, *findBillKind(u"BOrder"_qs), on, context).message, msg::BillRedNotAllowed);
    expectReplayed();
}

TEST_F(Bills, TakingOverCopiesWhatIsStillOpen)
{
    const BillKind &buyKind = *findBillKind(u"Buy"_qs);
    // Employee 7 is put on the order head to show head fields carry over on taking.
    c.exec(u"insert into B_Employ (EmployId, Code, Name) values (7, '07', '张三')"_qs);
    Bill order = purchase({billLine(2, "10", "10", {{1, 1, "5"}, {2, 2, "5"}}), billLine(1, "4", "3")}, 1, 0);
    order.head.set(u"ExeManId"_qs, qint64(7));
    order.lines[0].row.set(u"Discount"_qs, qint64(90));
    const QString on = saved("BOrder", order);
    const auto takes = [&](const char *quantity, const std::vector<CsQty> &cs, const char *plain) {
        std::vector<BillLine> lines {from(billLine(2, quantity, "10", cs), u"Order"_qs, on, 1)};
        if (plain)
            lines.push_back(from(billLine(1, plain, "3"), u"Order"_qs, on, 2));
        return purchase(lines);
    };
    // The cases run in sequence on the same order, so each step's expected open lines include all
    // earlier steps. Format: item:goods x quantity[colour/size=quantity …].
    const struct
    {
        const char *step;
        std::function<void()> act;
        const char *open; // what a purchase would take over afterwards
        bool offered; // among the supplier's open orders
    } cases[] = {
        {"a new order: every line", [] {}, "1:2x10[1/1=5 2/2=5], 2:1x4[-1/-1=4]", true},
        {"partly delivered: the rest of each colour and size",
            [&] {
                saved("Buy", takes("3", {{1, 1, "3"}}, "4"));
            },
            "1:2x7[1/1=2 2/2=5]", true},
        // Taking more than ordered only warns in the window; the order's line is then no longer open.
        {"over-delivered",
            [&] {
                // Takes 9 more, 12 in all against 10 ordered. The line closes, but the order is
                // still offered until re-saved.
                saved("Buy", takes("9", {{1, 1, "2"}, {2, 2, "7"}}, nullptr));
            },
            "", true},
        {"finished when saved again", [&] { saved("BOrder", *LoadBill(c, *findBillKind(u"BOrder"_qs), on), on); }, "",
            false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.step);
        k.act();
        const TakenLines taken = OpenSourceLines(c, buyKind, on);
        EXPECT_EQ(describeTaken(taken.lines, u"Order"_qs), QString::fromUtf8(k.open));
        const Result offered = SourceBills(c, buyKind, 1);
        EXPECT_EQ(offered.rowCount(), k.offered ? 1 : 0);
        // Head employee, line discount and the source bill number come from the order.
        if (!taken.lines.empty()) {
            EXPECT_EQ(taken.head.integer(u"ExeManId"_qs), 7);
            EXPECT_EQ(taken.lines[0].row.decimal(u"Discount"_qs), Decimal(90));
            EXPECT_EQ(taken.lines[0].row.text(u"OrderBillNo"_qs), on);
        }
    }
    // 3 + 9 taken.
    EXPECT_EQ(num(u"select TakeQty from I_BOrderDetail where BillNo = $1 and ItemNo = 1"_qs, {on}), u"12"_qs);
    EXPECT_EQ(value(u"select IsFinish from I_BOrder where BillNo = $1"_qs, {on}), u"1"_qs);

    // A stopped order is neither offered nor taken over.
    Bill stopped = purchase({billLine(1, "4", "3")}, 1, 0);
    stopped.head.set(u"IsEnd"_qs, qint64(1));
    const QString stoppedNo = saved("BOrder", stopped);
    // Zero covers both orders: the first is finished and this one is stopped.
    EXPECT_EQ(SourceBills(c, buyKind, 1).rowCount(), 0);
    EXPECT_TRUE(OpenSourceLines(c, buyKind, stoppedNo).lines.empty());

    // A purchase 8 of 10 returned: a return takes over 2, and 3 is refused when saved.
    const BillKind &returnKind = *findBillKind(u"BReturn"_qs);
    const QString buy = saved("Buy", purchase({billLine(1, "10", "5")}));
    // Returns 8 of the 10 bought, leaving 2 open.
    saved("BReturn", purchaseReturn({from(billLine(1, "8", "5"), u"Buy"_qs, buy, 1)}, 0));
    TakenLines back = OpenSourceLines(c, returnKind, buy);
    EXPECT_EQ(describeTaken(back.lines, u"Buy"_qs), u"1:1x2[-1/-1=2]"_qs);
    EXPECT_TRUE(SourceTaken(returnKind, back.lines, buy));
    // Over the last 60 days every purchase of supplier 1 made in this test is offered for returns.
    EXPECT_EQ(SourceBills(c, returnKind, 1, QDate::currentDate().addDays(-60), QDate::currentDate()).rowCount(),
        value(u"select count(*) from I_Buy where SupplierId = 1"_qs).toInt());
    // 3 exceeds the 2 still returnable.
    back.lines[0].row.set(u"Quantity"_qs, qint64(3));
    back.lines[0].cs[0].set(u"Quantity"_qs, qint64(3));
    EXPECT_EQ(save("BReturn", purchaseReturn(back.lines, 0)).message, msg::BillSaveFailed + msg::BillOverReturn);
    // Returning the open 2 leaves nothing open.
    saved("BReturn", purchaseReturn(OpenSourceLines(c, returnKind, buy).lines, 0));
    EXPECT_EQ(describeTaken(OpenSourceLines(c, returnKind, buy).lines, u"Buy"_qs), QString());
    expectReplayed();
}

TEST_F(Bills, PurchaseReturnsAreBoundedByWhatWasBought)
{
    // 10 × 5 + 4 × 10 = 90 payable. Returning 3 × 5 = 15 leaves 75.
    const QString buy = saved("Buy", purchase({billLine(1, "10", "5"), billLine(2, "4", "10", {{1, 1, "4"}})}));
    saved("BReturn", purchaseReturn({from(billLine(1, "3", "5"), u"Buy"_qs, buy, 1)}, 0));
    EXPECT_EQ(num(u"select Payable from B_Supplier where SupplierId = 1"_qs), u"75"_qs);
    EXPECT_EQ(num(u"select ReturnAmount from I_Buy where BillNo = $1"_qs, {buy}), u"15"_qs);
    EXPECT_EQ(num(u"select ReturnQty from I_BuyDetail where BillNo = $1 and ItemNo = 1"_qs, {buy}), u"3"_qs);

    // A cash return of 2 × 5 = 10 goes into bank 1 and does not raise the purchase's ReturnAmount.
    const QString cash = saved("BReturn", purchaseReturn({from(billLine(1, "2", "5"), u"Buy"_qs, buy, 1)}, 1, 1));
    EXPECT_EQ(num(u"select Amount from B_Bank where BankId = 1"_qs), u"10"_qs);
    EXPECT_EQ(num(u"select ReturnAmount from I_Buy where BillNo = $1"_qs, {buy}), u"15"_qs);

    // 5 of 10 returned: 6 more is refused, and so is a colour the purchase did not have (with stock enough).
    saved("Buy", purchase({billLine(1, "20", "5"), billLine(2, "4", "10", {{2, 2, "4"}})}));
    EXPECT_EQ(save("BReturn", purchaseReturn({from(billLine(1, "6", "5"), u"Buy"_qs, buy, 1)}, 0)).message,
        msg::BillSaveFailed + msg::BillOverReturn);
    EXPECT_EQ(
        save("BReturn", purchaseReturn({from(billLine(2, "1", "10", {{2, 2, "1"}}), u"Buy"_qs, buy, 2)}, 0)).message,
        msg::BillSaveFailed + msg::BillOverReturn);
    // Editing a return may use its own quantity again.
    auto stored = LoadBill(c, *findBillKind(u"BReturn"_qs), cash);
    stored->lines[0].row.set(u"Quantity"_qs, qint64(7));
    stored->lines[0].cs[0].set(u"Quantity"_qs, qint64(7));
    // Without Amount the line is valued again: 7 × 5 = 35 replaces the 10 in the bank. The
    // return's own earlier 2 counts as free, so 3 + 7 = 10 passes.
    stored->lines[0].row.remove(u"Amount"_qs);
    saved("BReturn", *stored, cash);
    EXPECT_EQ(num(u"select Amount from B_Bank where BankId = 1"_qs), u"35"_qs);

    EXPECT_EQ(DeleteBill(c, *findBillKind(u"Buy"_qs), buy, context).message, msg::BillBuyReturnedNoDelete);
    EXPECT_EQ(MakeRedBill(c, *findBillKind(u"Buy"_qs), buy, context).message, msg::BillBuyReturnedNoRed);
    auto storedBuy = LoadBill(c, *findBillKind(u"Buy"_qs), buy);
    storedBuy->lines[0].row.set(u"Quantity"_qs, qint64(9));
    storedBuy->lines[0].cs[0].set(u"Quantity"_qs, qint64(9));
    // 9 would fall below the 10 already returned.
    EXPECT_EQ(save("Buy", *storedBuy, buy).message, msg::BillBuyBelowReturned);
    expectReplayed();
}

TEST_F(Bills, RefusedPostingsNameTheGoodsAndChangeNothing)
{
    saved("Buy", purchase({billLine(2, "2", "10", {{1, 1, "2"}})}));
    // Returning 3 against 2 in stock is refused, naming the goods, with no return stored and the
    // stock untouched.
    const BillOutcome o = save("BReturn", purchaseReturn({billLine(2, "3", "10", {{1, 1, "3"}})}, 0));
    EXPECT_EQ(o.message, msg::BillSaveFailed + msg::BillNegativeStock.arg(u"T恤"_qs));
    EXPECT_EQ(value(u"select count(*) from I_BReturn"_qs), u"0"_qs);
    EXPECT_EQ(num(u"select Quantity from D_StockDetail where GoodsId = 2 and ColorId = 1"_qs), u"2"_qs);
    // A red purchase that would take stock below zero is refused the same way.
    saved("BReturn", purchaseReturn({billLine(2, "1", "10", {{1, 1, "1"}})}, 0));
    // Stock of goods 2 colour 1 is now 1. Reversing the purchase of 2 would leave -1.
    const QString buy = value(u"select BillNo from I_Buy"_qs);
    EXPECT_EQ(MakeRedBill(c, *findBillKind(u"Buy"_qs), buy, context).message,
        msg::BillSaveFailed + msg::BillNegativeStock.arg(u"T恤"_qs));
    // Deleting the purchase may: its reversal allows negative stock.
    EXPECT_TRUE(DeleteBill(c, *findBillKind(u"Buy"_qs), buy, context).ok);
    EXPECT_EQ(num(u"select Quantity from D_StockDetail where GoodsId = 2 and ColorId = 1"_qs), u"-1"_qs);
    expectReplayed();
}

// Every case starts from one bill and breaks a single thing. The message is matched by prefix
// because a save failure appends detail.
TEST_F(Bills, ChecksRefuseInOrder)
{
    struct Case
    {
        const char *kind;
        std::function<void(Bill &)> spoil;
        QString message;
    };
    const Case cases[] = {
        {"Buy", [](Bill &b) { b.head.remove(u"BillDate"_qs); }, msg::BillDateEmpty},
        {"Buy", [](Bill &b) { b.head.remove(u"SupplierId"_qs); }, msg::BillSupplierEmpty},
        {"Buy", [](Bill &b) { b.head.remove(u"StoreId"_qs); }, msg::BillStoreEmpty},
        {"Buy", [](Bill &b) { b.lines.clear(); }, msg::BillDetailEmpty},
        {"BOrder", [](Bill &b) { b.head.remove(u"SupplierId"_qs); }, msg::BillOrderSupplierEmpty},
        {"BOrder", [](Bill &b) { b.lines[0].row.remove(u"GoodsId"_qs); }, msg::BillOrderDetailEmpty},
        {"BReturn", [](Bill &b) { b.head.remove(u"IsRCash"_qs); }, msg::BillRCashEmpty},
        {"BReturn", [](Bill &b) { b.head.set(u"IsRCash"_qs, qint64(1)); }, msg::BillRCashBankEmpty},
        {"Buy", [](Bill &b) { b.lines[0].row.set(u"GoodsId"_qs, qint64(99)); }, msg::BillSaveFailed},
        {"Buy", [](Bill &b) { b.lines.push_back(billLine(2, "3", "1")); }, msg::BillCSRowsMissing.arg(u"T恤"_qs)},
        {"BOrder", [](Bill &b) { b.lines[0].row.set(u"GoodsId"_qs, qint64(4)); },
            msg::BillCSRowsMissing.arg(u"夹克"_qs)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.message.toStdString());
        // Built with purchaseReturn so the same head also passes the return's cash check.
        Bill b = purchaseReturn({billLine(1, "1", "1")}, 0);
        k.spoil(b);
        const BillOutcome o = save(k.kind, b);
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.message.startsWith(k.message)) << qPrintable(o.message);
    }
    // No refused case left a bill or stock behind.
    EXPECT_EQ(value(u"select count(*) from I_Buy"_qs), u"0"_qs);
    EXPECT_EQ(value(u"select count(*) from D_Stock"_qs), u"0"_qs);
}

// Lines of the second unit arrive as entered: converted whole before the save, or refused with nothing changed.
TEST_F(Bills, SecondUnitLinesConvertAllOrNothing)
{
    // Goods 1: 1 dozen = 12 pairs. Goods 4 has rate 0, which conversion refuses.
    c.execScript(u"update B_Goods set Unit1 = '双', Unit2 = '打', UnitRate = 12 where GoodsId = 1;"
                 "update B_Goods set Unit1 = '件', Unit2 = '箱', UnitRate = 0 where GoodsId = 4;"_qs);
    const auto unit2 = [](BillLine line) {
        line.row.set(u"Unit"_qs, qint64(2));
        return line;
    };
    BillContext entered = context;
    entered.secondUnitLines = true;
    struct Case
    {
        std::vector<BillLine> lines;
        QString message; // empty: saved
        const char *quantity, *price; // of the first line as stored
    };
    // 2 dozen at 240 are stored as 24 at 20. 0.5 dozen at 100 is 6 at 100 / 12, rounded to
    // 8.333333. A plain line beside it stays in the base unit.
    const Case cases[] = {
        {{unit2(billLine(1, "2", "240"))}, {}, "24", "20"},
        {{unit2(billLine(1, "0.5", "100")), billLine(1, "3", "10")}, {}, "6", "8.333333"},
        {{unit2(billLine(1, "2", "240")), unit2(billLine(4, "1", "50", {{1, 1, "1"}}))},
            msg::BillUnitRateWrong.arg(u"夹克"_qs), nullptr, nullptr},
    };
    for (const Case &k : cases) {
        Bill b = purchase(k.lines);
        const BillOutcome o = SaveBill(c, *findBillKind(u"Buy"_qs), b, entered);
        EXPECT_EQ(o.message, k.message);
        if (!k.quantity)
            continue;
        EXPECT_EQ(num(u"select Quantity from I_BuyDetail where BillNo = $1 and ItemNo = 1"_qs, {o.billNo}),
            QString::fromLatin1(k.quantity));
        EXPECT_EQ(num(u"select Price from I_BuyDetail where BillNo = $1 and ItemNo = 1"_qs, {o.billNo}),
            QString::fromLatin1(k.price));
        // Shown again in the second unit exactly as entered.
        Bill shown = *LoadBill(c, *findBillKind(u"Buy"_qs), o.billNo);
        ASSERT_EQ(ConvertUnits(c, shown, UnitDirection::ToDisplay), QString());
        EXPECT_EQ(shown.lines[0].row.decimal(u"Quantity"_qs), k.lines[0].row.decimal(u"Quantity"_qs));
    }
    // Only the first two cases were saved.
    EXPECT_EQ(value(u"select count(*) from I_Buy"_qs), u"2"_qs);

    // Not one line converted when any rate is wrong.
    Bill b = purchase({unit2(billLine(1, "2", "240")), unit2(billLine(4, "1", "50", {{1, 1, "1"}}))});
    EXPECT_EQ(ConvertUnits(c, b, UnitDirection::ToBase), msg::BillUnitRateWrong.arg(u"夹克"_qs));
    // The first line is valid but stays unconverted because a later line fails.
    EXPECT_EQ(b.lines[0].row.decimal(u"Quantity"_qs), Decimal(2));
    EXPECT_EQ(b.lines[0].row.decimal(u"Price"_qs), Decimal(240));
    expectReplayed();
}

TEST(BillDecimal, DivisionRoundsHalfAwayFromZero)
{
    const auto d = [](const char *t) { return *Decimal::parse(QString::fromLatin1(t)); };
    // -2 / 3 = -0.66666…, rounding to -0.6667. Division by zero yields an empty Decimal.
    EXPECT_EQ(divideRounded(d("100"), d("12"), 6), d("8.333333"));
    EXPECT_EQ(divideRounded(d("-2"), d("3"), 4), d("-0.6667"));
    EXPECT_EQ(divideRounded(d("1.5"), d("0.25"), 2), d("6"));
    EXPECT_EQ(divideRounded(d("1"), d("0"), 2), Decimal());
}

TEST_F(Bills, PaidAmountIsCarriedFromTheStoredBill)
{
    const QString buy = saved("Buy", purchase({billLine(1, "10", "5")}));
    // Set directly in the table, outside SaveBill.
    c.exec(u"update I_Buy set TakeAmount = 30 where BillNo = $1"_qs, {buy}); // a payment from elsewhere
    Bill copy = purchase({billLine(1, "10", "5")});
    copy.head.set(u"TakeAmount"_qs, qint64(0));
    // The stored paid amount wins over the copy's 0.
    saved("Buy", copy, buy);
    EXPECT_EQ(num(u"select TakeAmount from I_Buy where BillNo = $1"_qs, {buy}), u"30"_qs);
    // 5 × 5 = 25 falls below the 30 paid.
    EXPECT_EQ(save("Buy", purchase({billLine(1, "5", "5")}), buy).message, msg::BillTotalBelowPaid);
    EXPECT_EQ(DeleteBill(c, *findBillKind(u"Buy"_qs), buy, context).message, msg::BillBuyPaidNoDelete);
    EXPECT_EQ(MakeRedBill(c, *findBillKind(u"Buy"_qs), buy, context).message, msg::BillBuyPaidNoRed);
    // A copy loaded before someone else saved is refused.
    auto stale = LoadBill(c, *findBillKind(u"Buy"_qs), buy);
    saved("Buy", *LoadBill(c, *findBillKind(u"Buy"_qs), buy), buy);
    // Saved after another save changed the stored bill, so refused.
    EXPECT_EQ(save("Buy", *stale, buy).message, msg::BillChanged);
}

TEST_F(Bills, StatementsDoNotGrowWithTheLines)
{
    // Alternates goods 4 and 2, each line with two colour/size rows.
    auto bill = [](int lines) {
        Bill b = purchase({});
        for (int i = 0; i < lines; ++i)
            b.lines.push_back(billLine(i % 2 ? 2 : 4, "3", "10", {{1, 1, "1"}, {2, 2, "2"}}));
        return b;
    };
    save("Buy", bill(1)); // reads the table columns once
    const BillOutcome few = save("Buy", bill(5));
    const BillOutcome many = save("Buy", bill(120));
    ASSERT_TRUE(few.ok && many.ok);
    // New saves and replacing saves send the same number of statements for 5 lines as for 120.
    EXPECT_EQ(few.statements, many.statements);
    EXPECT_EQ(SaveBill(c, *findBillKind(u"Buy"_qs), bill(5), context, few.billNo).statements,
        SaveBill(c, *findBillKind(u"Buy"_qs), bill(120), context, many.billNo).statements);
    expectReplayed();
}

TEST(BillJson, NumbersAreReadExactly)
{
    QString error;
    // GoodsId comes as a string and Price carries more digits than a double holds.
    const auto bill = billFromJson(R"({"head": {"SupplierId": 1, "Memo": "a\"b"},
        "lines": [{"GoodsId": "2", "Quantity": 0.1, "Price": -12.345678901234567,
                   "cs": [{"ColorId": -1, "SizeId": -1, "Quantity": 0.1}]}]})",
        &error);
    ASSERT_TRUE(bill) << qPrintable(error);
    // Head keys are looked up regardless of case.
    EXPECT_EQ(bill->head.integer(u"supplierid"_qs), 1);
    EXPECT_EQ(bill->head.text(u"Memo"_qs), u"a\"b"_qs);
    EXPECT_EQ(bill->lines[0].row.decimal(u"Price"_qs).toString(), u"-12.345678901234567"_qs);
    EXPECT_EQ(bill->lines[0].cs[0].decimal(u"Quantity"_qs).toString(), u"0.1"_qs);
    // Serializing a parsed bill and parsing it back gives the same text.
    const auto again = billFromJson(billToJson(*bill), &error);
    ASSERT_TRUE(again) << qPrintable(error);
    EXPECT_EQ(billToJson(*again), billToJson(*bill));
    // Each input is refused: an empty text, an array, a non-object head, a non-array lines, and a
    // malformed number.
    for (const char *bad : {"", "[]", R"({"head": 1})", R"({"head": {}, "lines": {}})", R"({"head": {"a": 1e}})"})
        EXPECT_FALSE(billFromJson(bad, &error)) << bad;
}
