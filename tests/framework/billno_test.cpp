/*
 * Tests bill numbers in three ways: the formatter on its own, drawing numbers from the B_BillNo
 * row of a real account database, and many connections drawing at once. GetBillNo is checked
 * against the server's current date, its stored counter and keys that match no row.
 */
#include "accounttemplate.h"
#include "billno.h"

#include <QSet>
#include <gtest/gtest.h>
#include <thread>

using namespace tamsa;
using namespace tamsa::test;

TEST(BillNo, Format)
{
    const QDate day(2005, 8, 24);
    // Each number is 17 characters: the trimmed prefix and machine ID, then eight date digits and
    // a counter padded to four. A longer counter takes date digits from the right, so 10000 leaves
    // 2005082 and 123456 leaves 200508.
    const std::pair<qint64, const char *> cases[] = {
        {1, "XS001200508240001"},
        {7, "XS001200508240007"},
        {9999, "XS001200508249999"},
        {10000, "XS001200508210000"},
        {12345, "XS001200508212345"},
        {123456, "XS001200508123456"},
    };
    for (const auto &[counter, expected] : cases)
        EXPECT_EQ(formatBillNo(u" XS "_qs, u"001 "_qs, day, counter), QString::fromLatin1(expected)) << counter;
}

TEST(BillNo, DrawsFromTheServerDayAndCounter)
{
    TestDatabase db(accountTemplate());
    Connection &c = db.connection();
    const QString today
        = QDate::fromString(scalar(c, u"select current_date::text"_qs), Qt::ISODate).toString(u"yyyyMMdd"_qs);
    c.exec(
        u"update B_BillNo set Prefix = 'XS', MachineID = '001', BillDate = current_date, Num = 1 where BillID = 'Sale1'"_qs);
    // Each draw returns the stored Num and then advances it, so Num = 1 gives 0001 and then 0002.
    EXPECT_EQ(GetBillNo(c, u"Sale1"_qs), u"XS001"_qs + today + u"0001"_qs);
    EXPECT_EQ(GetBillNo(c, u"Sale1"_qs), u"XS001"_qs + today + u"0002"_qs);
    c.exec(u"update B_BillNo set Num = 9999 where BillID = 'Sale1'"_qs);
    EXPECT_EQ(GetBillNo(c, u"Sale1"_qs), u"XS001"_qs + today + u"9999"_qs);
    EXPECT_EQ(GetBillNo(c, u"Sale1"_qs), u"XS001"_qs + today.left(7) + u"10000"_qs);

    // A new day restarts the counter; a date in the future is kept.
    c.exec(u"update B_BillNo set BillDate = current_date - 1, Num = 57 where BillID = 'Sale1'"_qs);
    // Num 57 from yesterday is dropped: the draw returns 0001 and stores 2.
    EXPECT_EQ(GetBillNo(c, u"Sale1"_qs), u"XS001"_qs + today + u"0001"_qs);
    EXPECT_EQ(scalar(c, u"select Num from B_BillNo where BillID = 'Sale1'"_qs), u"2"_qs);
    c.exec(u"update B_BillNo set BillDate = '2099-01-02', Num = 5 where BillID = 'Sale1'"_qs);
    // The digits of the future date appear in the number in place of today's.
    EXPECT_EQ(GetBillNo(c, u"Sale1"_qs), u"XS00120990102"_qs + u"0005"_qs);

    const QString before = scalar(c, u"select string_agg(BillID || Num, ',' order by BillID) from B_BillNo"_qs);
    EXPECT_EQ(GetBillNo(c, u"NoSuchKey"_qs), QString());
    // A key holding quotes matches no row. The result is empty, and the snapshot taken above must
    // be unchanged afterwards.
    EXPECT_EQ(GetBillNo(c, u"Sale1' or '1'='1"_qs), QString());
    EXPECT_EQ(scalar(c, u"select string_agg(BillID || Num, ',' order by BillID) from B_BillNo"_qs), before);
}

TEST(BillNo, ConcurrentDrawsAreDistinctAndNeverEmpty)
{
    TestDatabase db(accountTemplate());
    constexpr int Workers = 8, Draws = 500;
    std::vector<QStringList> drawn(Workers);
    std::vector<std::thread> threads;
    threads.reserve(Workers);
    for (int w = 0; w < Workers; ++w) {
        threads.emplace_back([&, w] {
            Connection c;
            // Each thread opens its own connection. All 8 × 500 = 4000 numbers must differ, so no
            // two draws may get the same counter value.
            db.openSecond(c);
            for (int i = 0; i < Draws; ++i)
                drawn[static_cast<size_t>(w)] << GetBillNo(c, u"Buy"_qs);
        });
    }
    for (auto &t : threads)
        t.join();
    QSet<QString> all;
    for (const QStringList &list : drawn)
        for (const QString &n : list) {
            EXPECT_FALSE(n.isEmpty());
            all.insert(n);
        }
    EXPECT_EQ(all.size(), Workers * Draws);
}
