// The document engine on the sales kinds, payments, receipts and sale price adjustments: what each posts, the
// settlement rules as a table of refusals, and that a settlement's statements do not grow with the bills it settles.
#include "accounttemplate.h"
#include "billtestdata.h"
#include "messages.h"
#include "takeover.h"

#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::bills;
using namespace tamsa::test;

namespace {

// Looks a bill kind up by its Latin-1 key and dereferences the result. The tests pass only keys
// they expect to exist.
const BillKind &kind(const char *key)
{
    return *findBillKind(QString::fromLatin1(key));
}

// One row of a payment or receipt. `billType` is 1 for a purchase or sale and 2 for a sales return
// (whose amount is given negative), `billNo` goes to RBillNo, and `amount` is decimal text.
struct Settled
{
    qint64 billType;
    QString billNo;
    const char *amount;
};

// Each test starts from a fresh database holding P and S as described in SetUp. The static helpers
// build bills in memory, and the members save them and read single values back.
class Sales : public ::testing::Test
{
protected:
    // Goods 1: 100 in stock at cost 5 (purchase P of 500 from supplier 1); goods 2: 10 of each colour 1 size 1 and
    // colour 2 size 2; sale S of 50 × goods 1 at 10 (500) to client 1.
    void SetUp() override
    {
        seedBillMasters(c);
        // The unnamed second purchase stocks goods 2 at price 8. That price is the cost the order
        // lines of goods 2 carry when they are taken over.
        P = saved("Buy", withLines(billHead(1, 1), {billLine(1, "100", "5")}));
        saved("Buy", withLines(billHead(2, 1), {billLine(2, "20", "8", {{1, 1, "10"}, {2, 2, "10"}})}));
        // S is a sale on account (kind Sale1), so its 500 goes to client 1's receivable and not to
        // a bank.
        S = saved("Sale1", sale({billLine(1, "50", "10")}));
    }

    static Bill withLines(Bill b, std::vector<BillLine> lines)
    {
        b.lines = std::move(lines);
        return b;
    }
    // Dated today, for store 1 and the given client (1 by default), with no bank. A cash sale
    // differs from this only by its bank.
    static Bill sale(std::vector<BillLine> lines, qint64 client = 1)
    {
        Bill b;
        b.head.set(u"BillDate"_qs, QDate::currentDate());
        b.head.set(u"ClientId"_qs, client);
        b.head.set(u"StoreId"_qs, qint64(1));
        return withLines(b, std::move(lines));
    }
    // The checker is set only when one is given. "POS" marks a till's cash sale, which the rules
    // below refuse to edit or delete.
    static Bill cashSale(std::vector<BillLine> lines, const char *checker = nullptr)
    {
        Bill b = sale(std::move(lines));
        b.head.set(u"BankId"_qs, qint64(1));
        if (checker)
            b.head.set(u"Checker"_qs, QString::fromLatin1(checker));
        return b;
    }
    // A nonzero `rcash` refunds the return in cash through bank 2. With zero it reduces what the
    // client owes instead.
    static Bill salesReturn(std::vector<BillLine> lines, qint64 rcash)
    {
        Bill b = sale(std::move(lines));
        b.head.set(u"IsRCash"_qs, rcash);
        if (rcash)
            b.head.set(u"BankId"_qs, qint64(2));
        return b;
    }
    // Links a line to line `item` of the bill `billNo`, writing `prefix`BillNo and `prefix`ItemNo.
    // The prefix is "Order" for a sales order and "Sale" for a sale being returned.
    static BillLine from(BillLine line, const char *prefix, const QString &billNo, qint64 item)
    {
        line.row.set(QString::fromLatin1(prefix) + u"BillNo"_qs, billNo);
        line.row.set(QString::fromLatin1(prefix) + u"ItemNo"_qs, item);
        return line;
    }
    // A payment (side 1, supplier 1) or receipt (side 2, client 1) of `amount` in `style` through bank 1.
    static Bill settlement(int side, const QString &style, const char *amount, const std::vector<Settled> &rows = {})
    {
        Bill b;
        b.head.set(u"BillDate"_qs, QDate::currentDate());
        b.head.set(side == 1 ? u"SupplierId"_qs : u"ClientId"_qs, qint64(1));
        b.head.set(side == 1 ? u"PayStyle"_qs : u"ChargeStyle"_qs, style);
        b.head.set(u"BankId"_qs, qint64(1));
        b.head.set(u"Amount"_qs, *Decimal::parse(QString::fromLatin1(amount)));
        for (const Settled &r : rows) {
            BillLine l;
            l.row.set(u"BillType"_qs, r.billType);
            l.row.set(u"RBillNo"_qs, r.billNo);
            l.row.set(u"Amount"_qs, *Decimal::parse(QString::fromLatin1(r.amount)));
            b.lines.push_back(l);
        }
        return b;
    }

    // A non-empty `replacing` saves the bill as a new version of that bill number, i.e. an edit.
    BillOutcome save(const char *k, const Bill &bill, const QString &replacing = {})
    {
        return SaveBill(c, kind(k), bill, context, replacing);
    }
    // Failure is only an EXPECT, so the test goes on, and the returned number is then whatever the
    // outcome holds.
    QString saved(const char *k, const Bill &bill, const QString &replacing = {})
    {
        const BillOutcome o = save(k, bill, replacing);
        EXPECT_TRUE(o.ok) << k << " " << qPrintable(o.message);
        return o.billNo;
    }
    // Normalises the decimal text so "500.00" compares as "500". An empty result is returned as it
    // is.
    QString num(const QString &sql, const Params &params = {})
    {
        const QString v = scalar(c, sql, params);
        return v.isEmpty() ? v : toDecimal(SqlValue(v)).normalized().toString();
    }
    // Every scenario ends here: replayMismatches must list nothing.
    void expectReplayed()
    {
        const QStringList m = replayMismatches(c);
        EXPECT_TRUE(m.isEmpty()) << qPrintable(m.join(u'\n'));
    }

    RecordingSink sink;
    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
    // One context is shared by every save, delete and reversal in a test.
    BillContext context {u"系统管理员"_qs, false};
    QString P, S;
};

} // namespace

TEST_F(Sales, SaleOnAccountPostsAndStampsTheCostPrice)
{
    // 50 × 10 = 500 owed by client 1.
    EXPECT_EQ(num(u"select Receive from B_Client where ClientId = 1"_qs), u"500"_qs);
    // 100 bought minus 50 sold.
    EXPECT_EQ(num(u"select Quantity from D_Stock where GoodsId = 1 and StoreId = 1"_qs), u"50"_qs);
    // The sale line is stamped with the cost 5 from purchase P.
    EXPECT_EQ(num(u"select CPrice from O_Sale1Detail where BillNo = $1"_qs, {S}), u"5"_qs);
    EXPECT_EQ(num(u"select CPrice from B_Goods where GoodsId = 1"_qs), u"5"_qs); // a sale leaves the cost
    EXPECT_TRUE(S.startsWith(u"XS001"_qs));
    // Stock may not go below zero.
    const BillOutcome o = save("Sale1", sale({billLine(1, "51", "10")}));
    // 51 exceeds the 50 left. The message is the generic save failure followed by the goods' name
    // in the stock text.
    EXPECT_EQ(o.message, msg::BillSaveFailed + msg::BillNegativeStock.arg(u"袜子"_qs));
    // Deleting S takes back both the receivable and the stock.
    ASSERT_TRUE(DeleteBill(c, kind("Sale1"), S, context).ok);
    EXPECT_EQ(num(u"select Receive from B_Client where ClientId = 1"_qs), u"0"_qs);
    EXPECT_EQ(num(u"select Quantity from D_Stock where GoodsId = 1 and StoreId = 1"_qs), u"100"_qs);
    expectReplayed();
}

TEST_F(Sales, SaleTakesOverSalesOrderLines)
{
    // Order for goods 2: 6 in all, 3 of colour 1 size 1 and 3 of colour 2 size 2.
    const QString on = saved("SOrder", sale({billLine(2, "6", "12", {{1, 1, "3"}, {2, 2, "3"}})}));
    saved("Sale1", sale({from(billLine(2, "4", "12", {{1, 1, "2"}, {2, 2, "2"}}), "Order", on, 1)}));
    // The order's line records 4 taken, and its colour 2 row records 2.
    EXPECT_EQ(num(u"select TakeQty from O_SOrderDetail where BillNo = $1"_qs, {on}), u"4"_qs);
    EXPECT_EQ(num(u"select TakeQty from O_SOrderDetailCS where BillNo = $1 and ColorId = 2"_qs, {on}), u"2"_qs);
    // Once lines have been taken from it, the order can no longer be deleted.
    EXPECT_EQ(DeleteBill(c, kind("SOrder"), on, context).message, msg::BillSOrderTakenNoDelete);
    expectReplayed();
}

// A sale on account takes over what is still open of a sales order, with the order's salesman and the goods' cost
// price; a sales return what is not yet returned of a sale of either kind.
TEST_F(Sales, TakingOverCopiesWhatIsStillOpen)
{
    const BillKind &saleKind = kind("Sale1"), &returnKind = kind("SReturn");
    // Employee 7 exists so that the order's salesman can be checked to carry over to the taken
    // lines.
    c.exec(u"insert into B_Employ (EmployId, Code, Name) values (7, '07', '张三')"_qs);
    Bill order = sale({billLine(2, "6", "12", {{1, 1, "3"}, {2, 2, "3"}}), billLine(1, "4", "10")});
    order.head.set(u"ExeManId"_qs, qint64(7));
    order.lines[0].row.set(u"Discount"_qs, qint64(90));
    const QString on = saved("SOrder", order);
    struct Step
    {
        const char *step;
        std::function<void()> act;
        QString source;
        const char *open; // what would be taken over afterwards
        bool offered; // among the client's bills a sale (return) is offered
    };
    const Step steps[] = {
        {"a new order: every line", [] {}, on, "1:2x6[1/1=3 2/2=3], 2:1x4[-1/-1=4]", true},
        {"partly delivered: the rest of each colour and size",
            [&] {
                saved("Sale1",
                    sale({from(billLine(2, "2", "12", {{1, 1, "2"}}), "Order", on, 1),
                        from(billLine(1, "4", "10"), "Order", on, 2)}));
            },
            on, "1:2x4[1/1=1 2/2=3]", true},
        {"over-delivered",
            [&] {
                // Takes 1 and 4 against the 1 and 3 still open. Nothing stays open, yet the order
                // is still offered.
                saved("Sale1", sale({from(billLine(2, "5", "12", {{1, 1, "1"}, {2, 2, "4"}}), "Order", on, 1)}));
            },
            on, "", true},
        {"finished when saved again", [&] { saved("SOrder", *LoadBill(c, kind("SOrder"), on), on); }, on, "", false},
        {"a sale on account partly returned",
            [&] { saved("SReturn", salesReturn({from(billLine(1, "45", "10"), "Sale", S, 1)}, 0)); }, S,
            "1:1x5[-1/-1=5]", true},
        {"the rest returned", [&] { saved("SReturn", salesReturn(OpenSourceLines(c, returnKind, S).lines, 0)); }, S, "",
            true},
    };
    for (const Step &k : steps) {
        SCOPED_TRACE(k.step);
        k.act();
        // The order is taken into a sale on account, and S into a sales return.
        const BillKind &into = k.source == on ? saleKind : returnKind;
        const TakenLines taken = OpenSourceLines(c, into, k.source);
        EXPECT_EQ(describeTaken(taken.lines, k.source == on ? u"Order"_qs : u"Sale"_qs), QString::fromUtf8(k.open));
        bool offered = false;
        // The bills offered are client 1's from the last 60 days. `offered` becomes true if the
        // source appears among them.
        const Result bills = SourceBills(c, into, 1, QDate::currentDate().addDays(-60), QDate::currentDate());
        for (int i = 0; i < bills.rowCount(); ++i)
            offered = offered || bills.text(i, u"BillNo"_qs) == k.source;
        EXPECT_EQ(offered, k.offered);
        // Checked only while order lines remain open.
        if (k.source == on && !taken.lines.empty()) {
            EXPECT_EQ(taken.head.integer(u"ExeManId"_qs), 7);
            EXPECT_EQ(taken.lines[0].row.decimal(u"Discount"_qs), Decimal(90));
            // 8 is the price of the second purchase in SetUp, the cost of goods 2.
            EXPECT_EQ(taken.lines[0].row.decimal(u"CPrice"_qs), Decimal(8));
            EXPECT_EQ(taken.lines[0].row.text(u"OrderBillNo"_qs), on);
        }
    }
    // Client 2 has no bills at all, so nothing is offered.
    EXPECT_EQ(SourceBills(c, saleKind, 2).rowCount(), 0);

    // A cash sale: its colour and size rows that are left; a return above them is refused when saved.
    const QString cash = saved("Sale2", cashSale({billLine(2, "4", "12", {{1, 1, "2"}, {2, 2, "2"}})}));
    saved("SReturn", salesReturn({from(billLine(2, "1", "12", {{2, 2, "1"}}), "Sale", cash, 1)}, 1));
    TakenLines back = OpenSourceLines(c, returnKind, cash);
    // After returning 1 of colour 2 size 2, what is left is 2 + 1 = 3.
    EXPECT_EQ(describeTaken(back.lines, u"Sale"_qs), u"1:2x3[1/1=2 2/2=1]"_qs);
    EXPECT_TRUE(SourceTaken(returnKind, back.lines, cash));
    EXPECT_TRUE(back.lines[0].row.isEmpty(u"CPrice"_qs)); // a return's cost comes when it is saved
    // Asking for 3 of colour 1 size 1, where only 2 are left, and raising the line to 4 must be
    // refused on save.
    back.lines[0].cs[0].set(u"Quantity"_qs, qint64(3));
    back.lines[0].row.set(u"Quantity"_qs, qint64(4));
    EXPECT_EQ(save("SReturn", salesReturn(back.lines, 1)).message, msg::BillSaveFailed + msg::BillSaleOverReturn);
    expectReplayed();
}

TEST_F(Sales, ReturnsRaiseTheSoldLinesOfEitherKind)
{
    // 4 × 12 = 48 paid into bank 1.
    const QString cash = saved("Sale2", cashSale({billLine(2, "4", "12", {{1, 1, "2"}, {2, 2, "2"}})}));
    EXPECT_EQ(num(u"select Amount from B_Bank where BankId = 1"_qs), u"48"_qs);
    // IsRCash 1 refunds the 12 from bank 2, which starts at zero and so ends at -12.
    saved("SReturn", salesReturn({from(billLine(2, "1", "12", {{2, 2, "1"}}), "Sale", cash, 1)}, 1));
    // The returned quantity is recorded both on the sale line and on its colour 2 row.
    EXPECT_EQ(num(u"select ReturnQty from O_Sale2Detail where BillNo = $1"_qs, {cash}), u"1"_qs);
    EXPECT_EQ(num(u"select ReturnQty from O_Sale2DetailCS where BillNo = $1 and ColorId = 2"_qs, {cash}), u"1"_qs);
    EXPECT_EQ(num(u"select Amount from B_Bank where BankId = 2"_qs), u"-12"_qs);

    // Not a cash return: S's line and head record the return, and the receivable drops from 500 to
    // 450.
    saved("SReturn", salesReturn({from(billLine(1, "5", "10"), "Sale", S, 1)}, 0));
    EXPECT_EQ(num(u"select ReturnQty from O_Sale1Detail where BillNo = $1"_qs, {S}), u"5"_qs);
    EXPECT_EQ(num(u"select ReturnAmount from O_Sale1 where BillNo = $1"_qs, {S}), u"50"_qs);
    EXPECT_EQ(num(u"select Receive from B_Client where ClientId = 1"_qs), u"450"_qs);
    expectReplayed();
}

// BillQuestions only reports what it finds. Questions are the caller's to ask, and the engine does
// not refuse the bill for them.
TEST_F(Sales, CreditAndBelowCostAreQuestionsTheEngineOnlyReports)
{
    EXPECT_TRUE(BillQuestions(c, kind("Sale1"), sale({billLine(1, "1", "10")})).isEmpty()); // credit 0: no limit
    c.exec(u"update B_Client set Credit = 1000, Receive = 900 where ClientId = 1"_qs);
    // 900 owed plus 200 = 1100, which is above the credit of 1000.
    EXPECT_EQ(BillQuestions(c, kind("Sale1"), sale({billLine(1, "20", "10")})), QStringList {msg::BillCreditExceeded});
    EXPECT_TRUE(BillQuestions(c, kind("Sale1"), sale({billLine(1, "10", "10")})).isEmpty()); // 900 + 100
    // A price of 4 is below goods 1's cost of 5.
    EXPECT_EQ(BillQuestions(c, kind("Sale2"), cashSale({billLine(1, "1", "4")})),
        QStringList {msg::BillBelowCost.arg(u"袜子"_qs)});
}

TEST_F(Sales, EveryPaymentAndReceiptStyleMovesItsFigures)
{
    // Each style is run as a payment against P and as a receipt against S. The expected values are
    // the balance, prepayment, bank movement and the bill's TakeAmount once 300 is settled.
    struct Style
    {
        const char16_t *pay, *charge;
        const char *balance, *prepaid, *bank, *take; // after settling 300 against the bill of 500
    };
    // By row: the first settles the bill and moves the bank. The second only prepays. The third
    // offsets the prepayment against the bill without touching the bank. The fourth moves 300 from
    // the balance to the prepayment, 500 + 300 = 800. The last pays directly without taking from
    // the bill.
    const Style styles[] = {
        {u"应付款", u"应收款", "200", "0", "300", "300"},
        {u"预付款", u"预收款", "500", "300", "300", "0"},
        {u"预付冲应付", u"预收冲应收", "200", "-300", "0", "300"},
        {u"应付转预付", u"应收转预收", "800", "300", "0", "0"},
        {u"直接付款", u"直接收款", "200", "0", "300", "0"},
    };
    for (const Style &st : styles) {
        for (const int side : {1, 2}) {
            const bool pay = side == 1;
            const QString style = QString::fromUtf16(pay ? st.pay : st.charge);
            SCOPED_TRACE(style.toStdString());
            const char *k = pay ? "Pay" : "Charge";
            const QString bill = pay ? P : S;
            const QString balance = pay ? u"select Payable from B_Supplier where SupplierId = 1"_qs
                                        : u"select Receive from B_Client where ClientId = 1"_qs;
            const QString prepaid = pay ? u"select PrePay from B_Supplier where SupplierId = 1"_qs
                                        : u"select PreReceive from B_Client where ClientId = 1"_qs;
            const QString take = pay ? u"select TakeAmount from I_Buy where BillNo = $1"_qs
                                     : u"select TakeAmount from O_Sale1 where BillNo = $1"_qs;
            const QString bank = u"select Amount from B_Bank where BankId = 1"_qs;
            // The bank's starting figure is taken for each run because bank 1 keeps what earlier
            // runs left in it.
            const QString bank0 = num(bank);
            auto bankMoved
                = [&] { return (toDecimal(SqlValue(num(bank))) - toDecimal(SqlValue(bank0))).normalized().toString(); };
            // Edited from 100 to 300: the figures are those of the new version alone.
            const QString no = saved(k, settlement(side, style, "100", {{1, bill, "100"}}));
            auto stored = LoadBill(c, kind(k), no);
            ASSERT_TRUE(stored);
            stored->head.set(u"Amount"_qs, qint64(300));
            if (!stored->lines.empty())
                stored->lines[0].row.set(u"Amount"_qs, qint64(300));
            saved(k, *stored, no);
            EXPECT_EQ(num(balance), QString::fromLatin1(st.balance));
            EXPECT_EQ(num(prepaid), QString::fromLatin1(st.prepaid));
            EXPECT_EQ(
                bankMoved(), (pay && std::string(st.bank) != "0" ? u"-"_qs : QString()) + QString::fromLatin1(st.bank));
            EXPECT_EQ(num(take, {bill}), QString::fromLatin1(st.take));
            // Exactly one detail row remains where TakeAmount moves, and none otherwise.
            EXPECT_EQ(scalar(c, u"select count(*) from %1Detail"_qs.arg(pay ? u"I_Pay"_qs : u"O_Charge"_qs)),
                QString::number(std::string(st.take) == "0" ? 0 : 1)); // only the listing styles keep their rows
            expectReplayed();
            // A red reversal puts everything back.
            ASSERT_TRUE(MakeRedBill(c, kind(k), no, context).ok);
            EXPECT_EQ(num(balance), u"500"_qs);
            EXPECT_EQ(num(prepaid), u"0"_qs);
            EXPECT_EQ(bankMoved(), u"0"_qs);
            EXPECT_EQ(num(take, {bill}), u"0"_qs);
            expectReplayed();
            // Clearing the settlement tables lets the next run's detail count start from zero. The
            // figures were already restored by the reversal.
            c.execScript(u"delete from %1; delete from %2"_qs.arg(
                pay ? u"I_PayDetail"_qs : u"O_ChargeDetail"_qs, pay ? u"I_Pay"_qs : u"O_Charge"_qs));
        }
    }
}

// Declared ahead so that Rule's operation can take a SettlementRules before the class is defined.
class SettlementRules;

namespace {

// An operation on the fixture and the message it must end with (empty: it succeeds).
struct Rule
{
    const char *name;
    // Runs against a fixture already set up by Sales::SetUp.
    std::function<BillOutcome(SettlementRules &)> op;
    QString message;
};

} // namespace

// The rule operations are free lambdas, so the class makes the protected helpers of Sales public
// and adds accessors for P, S, the connection and the context.
class SettlementRules
    : public Sales
    , public ::testing::WithParamInterface<Rule>
{
public:
    using Sales::cashSale;
    using Sales::from;
    using Sales::sale;
    using Sales::salesReturn;
    using Sales::save;
    using Sales::saved;
    using Sales::settlement;
    QString p() const { return P; }
    QString s() const { return S; }
    Connection &conn() { return c; }
    const BillContext &ctx() const { return context; }
};

TEST_P(SettlementRules, Hold)
{
    // Each rule runs on a fresh fixture. When its message is empty it must succeed, otherwise it
    // must end with exactly that message, and the replay check follows either way.
    const BillOutcome o = GetParam().op(*this);
    if (GetParam().message.isEmpty())
        EXPECT_TRUE(o.ok) << qPrintable(o.message);
    else
        EXPECT_EQ(o.message, GetParam().message);
    expectReplayed();
}

namespace {

// The listing styles, which settle named bills row by row.
const QString PayStyle = u"应付款"_qs;
const QString ChargeStyle = u"应收款"_qs;

// Settles all 500 of S. The outcome is returned unchecked.
BillOutcome receiveAll(SettlementRules &t)
{
    return t.save("Charge", SettlementRules::settlement(2, ChargeStyle, "500", {{1, t.s(), "500"}}));
}

const Rule rules[] = {
    {"PayingWhatIsOpen",
        [](SettlementRules &t) {
            // Exactly the 500 still open on P.
            return t.save("Pay", t.settlement(1, PayStyle, "500", {{1, t.p(), "500"}}));
        },
        {}},
    {"PayingMoreThanIsOpen",
        [](SettlementRules &t) {
            // 501 is one more than is open.
            return t.save("Pay", t.settlement(1, PayStyle, "501", {{1, t.p(), "501"}}));
        },
        msg::BillSaveFailed + msg::PayOverSettled},
    {"PayingOneBillTwiceBeyondWhatIsOpen",
        [](SettlementRules &t) {
            // Each row alone is within 500, but together the two rows on the same bill come to
            // 600.
            return t.save("Pay", t.settlement(1, PayStyle, "600", {{1, t.p(), "300"}, {1, t.p(), "300"}}));
        },
        msg::BillSaveFailed + msg::PayOverSettled},
    {"ReceivingMoreThanIsOpen",
        [](SettlementRules &t) {
            t.saved("Charge", t.settlement(2, ChargeStyle, "400", {{1, t.s(), "400"}}));
            // After 400 has been received, 100 is open, so 101 is refused.
            return t.save("Charge", t.settlement(2, ChargeStyle, "101", {{1, t.s(), "101"}}));
        },
        msg::BillSaveFailed + msg::ChargeOverSettled},
    {"ReceivingWhatAReturnOffsetLeftOpen",
        [](SettlementRules &t) {
            // The linked return of 10 × 10 lowers what is open on S to 400.
            t.saved("SReturn", t.salesReturn({t.from(billLine(1, "10", "10"), "Sale", t.s(), 1)}, 0));
            return t.save("Charge", t.settlement(2, ChargeStyle, "401", {{1, t.s(), "401"}}));
        },
        msg::BillSaveFailed + msg::ChargeOverSettled},
    {"SettlingAReturnUpToItsAmount",
        [](SettlementRules &t) {
            // An unlinked return of 5 × 10 = 50. Settled against it, the receipt comes to 500 - 50
            // = 450.
            const QString r = t.saved("SReturn", t.salesReturn({billLine(1, "5", "10")}, 0));
            return t.save("Charge", t.settlement(2, ChargeStyle, "450", {{1, t.s(), "500"}, {2, r, "-50"}}));
        },
        {}},
    {"SettlingAReturnBeyondItsAmount",
        [](SettlementRules &t) {
            const QString r = t.saved("SReturn", t.salesReturn({billLine(1, "5", "10")}, 0));
            // -60 goes beyond the return's 50.
            return t.save("Charge", t.settlement(2, ChargeStyle, "440", {{1, t.s(), "500"}, {2, r, "-60"}}));
        },
        msg::BillSaveFailed + msg::ChargeOverSettled},
    {"SettlingAnotherPartnersBill",
        [](SettlementRules &t) {
            // A sale to client 2 is refused on a receipt for client 1, with the same over-settled
            // message.
            const QString other = t.saved("Sale1", t.sale({billLine(1, "1", "10")}, 2));
            return t.save("Charge", t.settlement(2, ChargeStyle, "10", {{1, other, "10"}}));
        },
        msg::BillSaveFailed + msg::ChargeOverSettled},
    {"AmountDifferingFromTheRows",
        [](SettlementRules &t) {
            // The head says 300 but the rows add up to 200. This message comes without the
            // save-failed prefix.
            return t.save("Pay", t.settlement(1, PayStyle, "300", {{1, t.p(), "200"}}));
        },
        msg::PayAmountMismatch},
    {"NoStyle", [](SettlementRules &t) { return t.save("Charge", t.settlement(2, u"其他"_qs, "300")); },
        msg::ChargeStyleEmpty},
    {"NoAmount", [](SettlementRules &t) { return t.save("Pay", t.settlement(1, u"预付款"_qs, "0")); },
        msg::PayAmountEmpty},
    {"NoAccount",
        [](SettlementRules &t) {
            // Without BankId a direct payment has nowhere to come from.
            Bill b = t.settlement(1, u"直接付款"_qs, "10");
            b.head.remove(u"BankId"_qs);
            return t.save("Pay", b);
        },
        msg::PayBankEmpty},
    {"DeletingAPaidPurchase",
        [](SettlementRules &t) {
            // Settling even 1 of P blocks its deletion.
            t.saved("Pay", t.settlement(1, PayStyle, "1", {{1, t.p(), "1"}}));
            return DeleteBill(t.conn(), kind("Buy"), t.p(), t.ctx());
        },
        msg::BillBuyPaidNoDelete},
    {"DeletingAReceivedSale",
        [](SettlementRules &t) {
            receiveAll(t);
            return DeleteBill(t.conn(), kind("Sale1"), t.s(), t.ctx());
        },
        msg::BillSaleReceivedNoDelete},
    {"ReversingAReceivedSale",
        [](SettlementRules &t) {
            receiveAll(t);
            return MakeRedBill(t.conn(), kind("Sale1"), t.s(), t.ctx());
        },
        msg::BillSaleReceivedNoRed},
    {"ReversingASettledReturn",
        [](SettlementRules &t) {
            // A return that a receipt has settled cannot be reversed. The message is the same one
            // given for a received sale.
            const QString r = t.saved("SReturn", t.salesReturn({billLine(1, "5", "10")}, 0));
            t.saved("Charge", t.settlement(2, ChargeStyle, "450", {{1, t.s(), "500"}, {2, r, "-50"}}));
            return MakeRedBill(t.conn(), kind("SReturn"), r, t.ctx());
        },
        msg::BillSaleReceivedNoRed},
    {"ReversingTheReceiptThenTheSale",
        [](SettlementRules &t) {
            const BillOutcome receipt = receiveAll(t);
            // Reversing the receipt first frees the sale, so the sale's reversal then succeeds.
            EXPECT_TRUE(MakeRedBill(t.conn(), kind("Charge"), receipt.billNo, t.ctx()).ok);
            return MakeRedBill(t.conn(), kind("Sale1"), t.s(), t.ctx());
        },
        {}},
    {"EditingASaleBelowWhatWasReceived",
        [](SettlementRules &t) {
            t.saved("Charge", t.settlement(2, ChargeStyle, "300", {{1, t.s(), "300"}}));
            // 20 × 10 = 200 would be less than the 300 already received.
            return t.save("Sale1", t.sale({billLine(1, "20", "10")}), t.s());
        },
        msg::BillTotalBelowReceived},
    {"ReturningMoreThanWasSold",
        [](SettlementRules &t) {
            // 51 exceeds the 50 sold.
            return t.save("SReturn", t.salesReturn({t.from(billLine(1, "51", "10"), "Sale", t.s(), 1)}, 0));
        },
        msg::BillSaveFailed + msg::BillSaleOverReturn},
    {"ReturningMoreThanIsLeftOfACashSale",
        [](SettlementRules &t) {
            const QString cash = t.saved("Sale2", t.cashSale({billLine(2, "4", "12", {{1, 1, "2"}, {2, 2, "2"}})}));
            // Returns all 2 of colour 1 size 1, so another 1 of it is too many.
            t.saved("SReturn", t.salesReturn({t.from(billLine(2, "2", "12", {{1, 1, "2"}}), "Sale", cash, 1)}, 1));
            return t.save(
                "SReturn", t.salesReturn({t.from(billLine(2, "1", "12", {{1, 1, "1"}}), "Sale", cash, 1)}, 1));
        },
        msg::BillSaveFailed + msg::BillSaleOverReturn},
    {"EditingAReturnWithinWhatIsLeft",
        [](SettlementRules &t) {
            // Sold 5, 4 returned of which these 2: 3 is within, 4 is not.
            const QString s5 = t.saved("Sale1", t.sale({billLine(1, "5", "10")}));
            t.saved("SReturn", t.salesReturn({t.from(billLine(1, "2", "10"), "Sale", s5, 1)}, 0));
            const QString r = t.saved("SReturn", t.salesReturn({t.from(billLine(1, "2", "10"), "Sale", s5, 1)}, 0));
            // 2 + 3 = 5, exactly what was sold.
            EXPECT_TRUE(t.save("SReturn", t.salesReturn({t.from(billLine(1, "3", "10"), "Sale", s5, 1)}, 0), r).ok);
            // 2 + 4 = 6, one more than was sold.
            return t.save("SReturn", t.salesReturn({t.from(billLine(1, "4", "10"), "Sale", s5, 1)}, 0), r);
        },
        msg::BillSaveFailed + msg::BillSaleOverReturn},
    {"DeletingAReturnedSale",
        [](SettlementRules &t) {
            // One unit returned against S is enough to block its deletion.
            t.saved("SReturn", t.salesReturn({t.from(billLine(1, "1", "10"), "Sale", t.s(), 1)}, 0));
            return DeleteBill(t.conn(), kind("Sale1"), t.s(), t.ctx());
        },
        msg::BillBuyReturnedNoDelete},
    {"EditingASaleBelowWhatWasReturned",
        [](SettlementRules &t) {
            t.saved("SReturn", t.salesReturn({t.from(billLine(1, "10", "10"), "Sale", t.s(), 1)}, 0));
            // 9 would be below the 10 already returned.
            return t.save("Sale1", t.sale({billLine(1, "9", "10")}), t.s());
        },
        msg::BillSaleBelowReturned},
    {"EditingATillsCashSale",
        [](SettlementRules &t) {
            // The "POS" checker marks a till sale, which cannot be edited.
            const QString pos = t.saved("Sale2", t.cashSale({billLine(1, "1", "10")}, "POS"));
            return t.save("Sale2", t.cashSale({billLine(1, "2", "10")}), pos);
        },
        msg::BillPosNoEdit},
    {"DeletingATillsCashSale",
        [](SettlementRules &t) {
            const QString pos = t.saved("Sale2", t.cashSale({billLine(1, "1", "10")}, "POS"));
            return DeleteBill(t.conn(), kind("Sale2"), pos, t.ctx());
        },
        msg::BillPosNoDelete},
    {"ReversingATillsCashSale",
        [](SettlementRules &t) {
            const QString pos = t.saved("Sale2", t.cashSale({billLine(1, "1", "10")}, "POS"));
            // A till sale may still be reversed with a red bill.
            BillOutcome red = MakeRedBill(t.conn(), kind("Sale2"), pos, t.ctx());
            // The red bill is the operator's, so it can be edited.
            EXPECT_EQ(scalar(t.conn(), u"select Checker from O_Sale2 where BillNo = $1"_qs, {red.billNo}), QString());
            return red;
        },
        {}},
};

} // namespace

// Each rule's name becomes its test's name, so names must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Sales, SettlementRules, ::testing::ValuesIn(rules), [](const auto &rule) { return std::string(rule.param.name); });

TEST_F(Sales, OneReceiptSettlesManyBillsInAsManyStatementsAsOne)
{
    // 40 sales of 10 to client 2, each settled in full by one row.
    std::vector<Settled> rows;
    rows.reserve(40);
    for (int i = 0; i < 40; ++i)
        rows.push_back({1, saved("Sale1", sale({billLine(1, "1", "10")}, 2)), "10"});
    // Builds a receipt for client 2 of 10 × n against the first n sales. ClientId is overridden
    // because settlement() sets client 1.
    auto receipt = [&](size_t n) {
        Bill b = settlement(2, ChargeStyle, QString::number(10 * n).toLatin1().constData(),
            std::vector<Settled>(rows.begin(), rows.begin() + static_cast<long>(n)));
        b.head.set(u"ClientId"_qs, qint64(2));
        return b;
    };
    // The first save reads the tables' columns once; the second is what every later one costs.
    ASSERT_TRUE(DeleteBill(c, kind("Charge"), save("Charge", receipt(1)).billNo, context).ok);
    const BillOutcome one = save("Charge", receipt(1));
    ASSERT_TRUE(one.ok) << qPrintable(one.message);
    ASSERT_TRUE(DeleteBill(c, kind("Charge"), one.billNo, context).ok);
    // All 40 rows in one receipt must cost the same number of statements as a receipt with one
    // row.
    const BillOutcome all = save("Charge", receipt(rows.size()));
    ASSERT_TRUE(all.ok) << qPrintable(all.message);
    EXPECT_EQ(all.statements, one.statements);
    // 40 × 10 = 400 taken across client 2's sales.
    EXPECT_EQ(num(u"select sum(TakeAmount) from O_Sale1 where ClientId = 2"_qs), u"400"_qs);
    // Lines given only the bill and the amount show what the bill was when it was settled.
    EXPECT_EQ(scalar(c,
                  u"select concat_ws(' ', TotalAmount, TakeAmount, NotChargeAmount) from O_ChargeDetail "
                  "where BillNo = $1 and RBillNo = $2"_qs,
                  {all.billNo, rows[0].billNo}),
        u"10.00 0.00 10.00"_qs);
    expectReplayed();
}

TEST_F(Sales, PriceAdjustmentWritesNewPricesAndItsReversalTheOldOnes)
{
    // Every sale price of goods 1 gets a known value, so `before` can show that they all come
    // back.
    c.exec(u"update B_Goods set SPrice1 = 10, SPrice2 = 9, SPrice3 = 8, SPrice4 = 7, GoodsDiscount = 95, "
           "InsiderPrice = 6, LowPrice = 5 where GoodsId = 1"_qs);
    const QString prices = u"select concat_ws(' ', SPrice1, SPrice2, SPrice3, SPrice4, GoodsDiscount, InsiderPrice, "
                           "LowPrice) from B_Goods where GoodsId = 1"_qs;
    const QString before = scalar(c, prices);
    auto adjustment = [](const char *sprice1, const char *low) {
        Bill b;
        b.head.set(u"BillDate"_qs, QDate::currentDate());
        BillLine l;
        l.row.set(u"GoodsId"_qs, qint64(1));
        l.row.set(u"NewSPrice1"_qs, *Decimal::parse(QString::fromLatin1(sprice1)));
        l.row.set(u"NewLowPrice"_qs, *Decimal::parse(QString::fromLatin1(low)));
        b.lines.push_back(l);
        // A line without GoodsId is dropped, which is why one detail row is counted below.
        BillLine noGoods; // neither stored nor applied
        noGoods.row.set(u"NewSPrice1"_qs, qint64(99));
        b.lines.push_back(noGoods);
        return b;
    };
    // SPrice1 becomes 12, while SPrice2, which the line does not set, stays 9.
    const QString first = saved("AdjSalePrice", adjustment("12", "0"));
    EXPECT_EQ(num(u"select SPrice1 from B_Goods where GoodsId = 1"_qs), u"12"_qs);
    EXPECT_EQ(num(u"select SPrice2 from B_Goods where GoodsId = 1"_qs), u"9"_qs);
    EXPECT_EQ(scalar(c, u"select count(*) from O_AdjustPriceDetail where BillNo = $1"_qs, {first}), u"1"_qs);
    // An edit first restores what the line recorded, then writes the new prices.
    saved("AdjSalePrice", adjustment("13", "4"), first);
    // The edit's 13 and 4 replace the first version's values.
    EXPECT_EQ(num(u"select SPrice1 from B_Goods where GoodsId = 1"_qs), u"13"_qs);
    EXPECT_EQ(num(u"select LowPrice from B_Goods where GoodsId = 1"_qs), u"4"_qs);
    // A later adjustment is overwritten when the first is deleted: the recorded prices come back.
    saved("AdjSalePrice", adjustment("20", "0"));
    // Deleting the first adjustment writes back the prices it recorded, undoing the later one of
    // 20 as well.
    ASSERT_TRUE(DeleteBill(c, kind("AdjSalePrice"), first, context).ok);
    EXPECT_EQ(scalar(c, prices), before);
    // A price adjustment cannot be reversed with a red bill.
    EXPECT_EQ(MakeRedBill(c, kind("AdjSalePrice"), first, context).message, msg::BillRedNotAllowed);
}
