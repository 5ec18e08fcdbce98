// The demo set a newcomer opens: created from the shipped USample.dat as on the first start, its business ends
// yesterday, so every report of the main menu, and the list of every kind of bill it holds, has rows in its default
// period, run as tamsa-cli report runs it; its stock and balances equal a replay of its bills.
#include "accountfixture.h"
#include "billkind.h"
#include "billtestdata.h"
#include "menutable.h"
#include "reportdecl.h"
#include "sqltext.h"

#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::reports;
using namespace tamsa::test;

namespace {

class DemoSet
    : public testing::Test
    , public AccountSetsFixture
{
protected:
    // The rows the module shows under its default period.
    static int defaultRows(Connection &c, const ReportDeclaration &d)
    {
        QString why;
        const auto condition = CommandLineCondition(c, d, std::nullopt, std::nullopt, {}, &why);
        EXPECT_TRUE(condition) << qPrintable(why);
        return condition ? RunReport(c, d, condition->sql).rowCount() : -1;
    }

    RecordingSink sink;
};

} // namespace

TEST_F(DemoSet, EveryMenuReportShowsTheShippedSeason)
{
    const QString name = uniqueName(u"demo"_qs);
    forget(name);
    ASSERT_TRUE(CreateDemoAccountSet(connection(), name));
    Connection demo;
    demo.open(testServer(), name);

    QStringList heads;
    for (const bills::BillKind &k : bills::billKinds())
        heads << u"select BillDate from %1"_qs.arg(sqlIdentifier(k.masterTable));
    EXPECT_EQ(
        scalar(demo, u"select max(BillDate)::date - current_date from (%1) b"_qs.arg(heads.join(u" union all "_qs))),
        u"-1"_qs);

    QStringList reports, empty;
    for (const MenuItem &item : menuTable())
        if (const ReportDeclaration *d = findReportDeclaration(item.moduleCode);
            d && !reports.contains(d->moduleCode)) {
            reports << d->moduleCode;
            if (defaultRows(demo, *d) <= 0)
                empty << d->moduleCode;
        }
    EXPECT_GE(reports.size(), 30);
    EXPECT_EQ(empty.join(u' ').toStdString(), "");

    // The lists of the kinds the season holds; the season has no price adjustment, distribution, production plan,
    // material draw or bank transfer.
    empty.clear();
    for (const bills::BillKind &k : bills::billKinds())
        if (const ReportDeclaration *list = billListOf(k.moduleCode); list && defaultRows(demo, *list) <= 0)
            empty << list->moduleCode;
    EXPECT_EQ(empty.join(u' ').toStdString(),
        "frmAdjSalePriceList frmMoveShopBillList frmPPlanList frmDrawItemList frmBankInOutList");

    const QStringList m = replayMismatches(demo);
    EXPECT_TRUE(m.isEmpty()) << qPrintable(m.join(u'\n'));
}
