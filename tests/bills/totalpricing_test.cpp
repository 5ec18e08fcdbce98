// A sale priced from the total wanted: each line's price is its cost price marked up to the total, a whole number
// with a half to the even one, the first line takes the rest, and the saved bill comes to the total to the cent,
// whatever the discounts, taxes, units and quantities. Totals that no mark-up reaches change nothing, and a line of
// quantity 0 leaves the whole bill as it was.
#include "accounttemplate.h"
#include "billtestdata.h"
#include "messages.h"
#include "totalpricing.h"

#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::bills;
using namespace tamsa::test;

namespace {

struct PricedLine
{
    const char *cost, *quantity;
    const char *discount = "100";
    const char *tax = "0";
    qint64 unit = 1; // 2: a box of 12 pieces
};

struct TotalCase
{
    const char *name;
    std::vector<PricedLine> lines;
    const char *total;
    QStringList prices; // each line's price afterwards, in its unit
    QString notice;
};

Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

QString shown(const SqlValue &v)
{
    return toDecimal(v).normalized().toString();
}

} // namespace

TEST(TotalPricing, PricesTheLinesToTheTotalToTheCent)
{
    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
    seedBillMasters(c);
    // Goods 3 keeps no stock, so any quantity sells; its second unit is a box of 12.
    c.exec(u"update B_Goods set Unit1 = '件', Unit2 = '箱', UnitRate = 12 where GoodsId = 3"_qs);
    const std::vector<TotalCase> cases = {
        {"cost 800 to 1100: 6.875 → 7, 27.5 → 28, the first line takes the rest", {{"5", "100"}, {"20", "15"}}, "1100",
            {u"6.8"_qs, u"28"_qs}, {}},
        {"halves go to the even whole number", {{"10", "10"}, {"2", "5"}, {"2.8", "5"}}, "155",
            {u"12.5"_qs, u"2"_qs, u"4"_qs}, {}},
        {"the first line's rest counts its discount and tax", {{"5", "100", "90", "17"}, {"20", "15"}}, "1100",
            {u"6.45774"_qs, u"28"_qs}, {}},
        {"another line's amount is rounded to the cent as it is stored", {{"4", "3", "95"}, {"7", "1.5", "88", "13"}},
            "50", {u"9.168421"_qs, u"16"_qs}, {}},
        {"a total below the cost still reprices", {{"5", "100"}, {"20", "15"}}, "600", {u"3.75"_qs, u"15"_qs}, {}},
        {"cents of the total and a rest per piece of six decimals", {{"3.33", "3"}, {"7", "7"}}, "99.99",
            {u"5.33"_qs, u"12"_qs}, {}},
        {"a second-unit line is priced per box from the cost per piece", {{"20", "10"}, {"5", "10", "100", "0", 2}},
            "1000", {u"25"_qs, u"75"_qs}, {}},
        {"a total of 0 changes nothing", {{"5", "100"}, {"20", "15"}}, "0", {u"1"_qs, u"1"_qs}, {}},
        {"no mark-up turns a cost into a total of the other sign", {{"5", "100"}, {"20", "15"}}, "-100",
            {u"1"_qs, u"1"_qs}, {}},
        {"goods without a cost price cannot be marked up", {{"0", "100"}, {"0", "15"}}, "1100", {u"1"_qs, u"1"_qs}, {}},
        {"a line of quantity 0 leaves every line as it was", {{"5", "100"}, {"20", "0"}}, "1100", {u"1"_qs, u"1"_qs},
            msg::SaleTotalZeroQuantity},
    };
    const BillWindowKind &sale = *findBillWindowKind(u"frmSale1"_qs);
    for (const TotalCase &t : cases) {
        SCOPED_TRACE(t.name);
        BillDocument doc(c, sale);
        doc.head().set(u"BillDate"_qs, QDate::currentDate());
        doc.head().set(u"ClientId"_qs, qint64(1));
        doc.head().set(u"StoreId"_qs, qint64(1));
        RowSet &lines = doc.lines();
        for (const PricedLine &l : t.lines) {
            const int row = doc.appendLine();
            lines.setValue(row, u"GoodsId"_qs, qint64(3));
            lines.setValue(row, u"Code"_qs, u"00003"_qs);
            lines.setValue(row, u"CPrice"_qs, dec(l.cost));
            lines.setValue(row, u"Quantity"_qs, dec(l.quantity));
            lines.setValue(row, u"Price"_qs, Decimal(1));
            lines.setValue(row, u"Discount"_qs, dec(l.discount));
            lines.setValue(row, u"TaxRate"_qs, dec(l.tax));
            lines.setValue(row, u"Unit"_qs, l.unit);
            lines.setValue(row, u"UnitRate"_qs, Decimal(12));
            doc.recalcAmount(row);
            doc.syncPlainCS(row);
        }
        doc.pad();

        EXPECT_EQ(PriceToTotal(doc, dec(t.total)), t.notice);
        QStringList prices;
        Decimal sum;
        for (int row = 0; row < int(t.lines.size()); ++row) {
            prices << shown(lines.value(row, u"Price"_qs));
            sum = sum + toDecimal(lines.value(row, u"Amount"_qs));
        }
        EXPECT_EQ(prices, t.prices);
        const bool repriced = prices != QStringList(prices.size(), u"1"_qs);
        if (!repriced) {
            EXPECT_TRUE(doc.head().isEmpty(u"Amount"_qs));
            continue;
        }
        EXPECT_EQ(sum, dec(t.total));
        EXPECT_EQ(doc.head().decimal(u"Amount"_qs), dec(t.total));
        BillContext context;
        context.operatorName = u"张三"_qs;
        context.secondUnitLines = true;
        const BillOutcome saved = SaveBill(c, sale.kind(), doc.toBill(), context);
        ASSERT_TRUE(saved.ok) << qPrintable(saved.message);
        EXPECT_EQ(scalar(c,
                      u"select b.Amount || ' ' || sum(d.Amount) from O_Sale1 b join O_Sale1Detail d on d.BillNo = "
                      "b.BillNo where b.BillNo = $1 group by b.Amount"_qs,
                      {saved.billNo}),
            u"%1 %1"_qs.arg(dec(t.total).rounded(2).toString()));
    }
}
