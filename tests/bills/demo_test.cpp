// The demo season: entered through the engine without reading the clock (each number from its bill's own day, no
// system log, the counters untouched), and moved in time as a whole: every bill keeps its number and date but for the
// same number of days, references stay intact, and stock and balances are still a replay of the bills.
#include "accountdb.h"
#include "accounttemplate.h"
#include "billdemo.h"
#include "billtestdata.h"
#include "sqltext.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::bills;
using namespace tamsa::test;

namespace {

class DemoSeason : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static TestDatabase demo {accountTemplate()};
        db::fillDemo(demo.connection(), QStringLiteral(TAMSA_DB_SOURCE_DIR), 1);
        EnterDemoSeason(demo.connection(), 1);
        demoName = demo.name();
        demo.connection().close();
    }

    // Every bill head of every kind as {number, date}, sorted.
    static std::vector<std::pair<QString, QDate>> bills(Connection &c)
    {
        QStringList heads;
        for (const BillKind &k : billKinds())
            heads << u"select BillNo, BillDate::date from %1"_qs.arg(sqlIdentifier(k.masterTable));
        const Result r = c.exec(heads.join(u" union all "_qs) + u" order by 1"_qs);
        std::vector<std::pair<QString, QDate>> out;
        out.reserve(r.rowCount());
        for (int i = 0; i < r.rowCount(); ++i)
            out.emplace_back(r.text(i, 0), std::get<QDate>(r.value(i, 1)));
        return out;
    }
    static QDate lastDay(const std::vector<std::pair<QString, QDate>> &bills)
    {
        return std::max_element(bills.begin(), bills.end(), [](const auto &a, const auto &b) {
            return a.second < b.second;
        })->second;
    }
    // The day a number was drawn: its eight digits before the four-digit counter.
    static QDate dayOf(const QString &billNo) { return QDate::fromString(billNo.right(12).left(8), u"yyyyMMdd"_qs); }

    inline static QString demoName;
    TestDatabase db {demoName};
    Connection &c = db.connection();
};

} // namespace

TEST_F(DemoSeason, IsEnteredWithoutTheClock)
{
    const auto all = bills(c);
    ASSERT_GT(all.size(), 150u);
    for (const auto &[no, date] : all)
        EXPECT_EQ(dayOf(no), date) << qPrintable(no);
    EXPECT_EQ(lastDay(all), QDate(2024, 5, 26));
    EXPECT_EQ(scalar(c, u"select count(*) from M_SystemLog"_qs), u"0"_qs);
    EXPECT_EQ(scalar(c, u"select count(*) from B_BillNo where BillDate <> '2000-01-01' or Num <> 1"_qs), u"0"_qs);
    EXPECT_EQ(scalar(c, u"select count(*) from D_Check where IsFinish = 1"_qs), u"1"_qs);
    EXPECT_EQ(scalar(c, u"select count(*) from D_TmpStockDetail"_qs), u"0"_qs);
    const QStringList m = replayMismatches(c);
    EXPECT_TRUE(m.isEmpty()) << qPrintable(m.join(u'\n'));
}

// Forward past the season, by a day (each number lands where another was), backwards, and not at all.
TEST_F(DemoSeason, MovesAsAWhole)
{
    const auto before = bills(c);
    const QDate end = lastDay(before);
    const QDate cardIssued
        = QDate::fromString(scalar(c, u"select min(HandOutDate)::date from B_VIPCards"_qs), Qt::ISODate);
    for (const qint64 days : {900, 1, -10, 0}) {
        SCOPED_TRACE(days);
        TestDatabase copy {demoName};
        MoveDemoSeason(copy.connection(), end.addDays(days));
        std::vector<std::pair<QString, QDate>> expected;
        expected.reserve(before.size());
        for (const auto &[no, date] : before)
            expected.emplace_back(
                no.chopped(12) + dayOf(no).addDays(days).toString(u"yyyyMMdd"_qs) + no.right(4), date.addDays(days));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(bills(copy.connection()), expected);
        EXPECT_EQ(scalar(copy.connection(), u"select min(HandOutDate)::date from B_VIPCards"_qs),
            cardIssued.addDays(days).toString(Qt::ISODate));
        const QStringList m = replayMismatches(copy.connection());
        EXPECT_TRUE(m.isEmpty()) << qPrintable(m.join(u'\n'));
    }
}
