// Stock and cost postings of the account database: relative stock changes with the negative-stock refusal
// decided inside the change, the same under two concurrent sessions, a whole bill's rows at once exactly as the
// per-row functions in row order, and moving-average cost prices.
#include "accounttemplate.h"

#include <QThread>
#include <gtest/gtest.h>
#include <random>
#include <thread>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// Each test gets its own account database seeded with two stores, colour 1, size 1 and goods 1 at
// cost 0. Store 2 lets the tests show that postings for store 1 leave other stores alone, and that
// store 0 sums across stores.
class Postings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        c.execScript(u"insert into B_Store (StoreId, Code, Name) values (1, '01', '总仓'), (2, '02', '门店');"
                     "insert into B_Color (ColorId, Code, Name) values (1, '01', '黑色');"
                     "insert into B_Size (SizeId, Code, Name) values (1, '01', 'M');"
                     "insert into B_Goods (GoodsId, Code, Name, CPrice) values (1, '00001', 'T恤', 0);"_qs);
    }

    // db is declared before c, and members initialise in declaration order, so the reference is
    // bound only after the database exists.
    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
};

// One stock posting case. negStock 1 lets stock go below zero, and isIn 1 posts an incoming
// movement. before and after hold the quantity as text, and result is the function's answer: 1 for
// posted, -1 for refused.
struct StockCase
{
    const char *what;
    int negStock, isIn;
    const char *before; // "" = no row
    const char *quantity;
    int result;
    const char *after; // "" = no row
};

// An increase is always accepted, even when the stock stays negative: -3 + 1 = -2 posts. A
// decrease below zero is refused unless negStock is 1. So a red incoming of -2 on stock 1, which
// would leave -1, is refused, while a red outgoing of -2 adds 2, giving 3. Stock that reaches
// exactly 0 is allowed.
const StockCase kStockCases[] = {
    {"in, row present", 0, 1, "5", "3", 1, "8"},
    {"in, no row", 0, 1, "", "3", 1, "3"},
    {"in, negative stock allowed", 1, 1, "5", "2.5", 1, "7.5"},
    {"out within stock", 0, 0, "5", "4", 1, "1"},
    {"out of all stock", 0, 0, "5", "5", 1, "0"},
    {"out beyond stock refused", 0, 0, "5", "6", -1, "5"},
    {"out without row refused", 0, 0, "", "1", -1, ""},
    {"out beyond stock allowed", 1, 0, "5", "6", 1, "-1"},
    {"out without row allowed", 1, 0, "", "2", 1, "-2"},
    {"red bill: in of a negative quantity refused below zero", 0, 1, "1", "-2", -1, "1"},
    {"red bill: out of a negative quantity adds", 0, 0, "1", "-2", 1, "3"},
    {"from negative stock, in", 0, 1, "-3", "1", 1, "-2"},
};

QString normalised(const QString &number)
{
    if (number.isEmpty())
        return number;
    return QString::number(number.toDouble());
}

TEST_F(Postings, UpdateStockQtyCases)
{
    for (const StockCase &k : kStockCases) {
        SCOPED_TRACE(k.what);
        // Emptied for every case, so each case starts with only its own row.
        c.exec(u"delete from D_Stock"_qs);
        if (*k.before)
            c.exec(u"insert into D_Stock (GoodsId, StoreId, Quantity) values (1, 1, $1)"_qs,
                {QString::fromUtf8(k.before)});
        // The arguments are negStock, isIn, goods 1, store 1 and the quantity.
        EXPECT_EQ(scalar(c, u"select UpdateStockQty($1, $2, 1, 1, $3)"_qs,
                      {qint64(k.negStock), qint64(k.isIn), QString::fromUtf8(k.quantity)})
                      .toInt(),
            k.result);
        EXPECT_EQ(normalised(scalar(c, u"select Quantity from D_Stock where GoodsId = 1 and StoreId = 1"_qs)),
            QString::fromUtf8(k.after));
        // Even refused or row-creating postings must not create a row for another store.
        EXPECT_EQ(scalar(c, u"select count(*) from D_Stock where StoreId <> 1"_qs), u"0"_qs);
    }
}

TEST_F(Postings, UpdateStockDetailQtyCases)
{
    for (const StockCase &k : kStockCases) {
        SCOPED_TRACE(k.what);
        // Emptied for every case so each starts from its own rows; the guard row below is inserted
        // again each time.
        c.exec(u"delete from D_StockDetail"_qs);
        // Another colour and size of the same goods and store must never be touched.
        c.exec(u"insert into D_StockDetail (GoodsId, StoreId, ColorId, SizeId, Quantity) values (1, 1, -1, -1, 9)"_qs);
        if (*k.before)
            c.exec(
                u"insert into D_StockDetail (GoodsId, StoreId, ColorId, SizeId, Quantity) values (1, 1, 1, 1, $1)"_qs,
                {QString::fromUtf8(k.before)});
        // The arguments are negStock, isIn, goods, store, colour, size and quantity, with all ids
        // 1 here.
        EXPECT_EQ(scalar(c, u"select UpdateStockDetailQty($1, $2, 1, 1, 1, 1, $3)"_qs,
                      {qint64(k.negStock), qint64(k.isIn), QString::fromUtf8(k.quantity)})
                      .toInt(),
            k.result);
        EXPECT_EQ(
            normalised(scalar(c,
                u"select Quantity from D_StockDetail where GoodsId = 1 and StoreId = 1 and ColorId = 1 and SizeId = 1"_qs)),
            QString::fromUtf8(k.after));
        // The colour -1 and size -1 row keeps its 9 whatever the case did.
        EXPECT_EQ(normalised(scalar(c, u"select Quantity from D_StockDetail where ColorId = -1"_qs)), u"9"_qs);
    }
}

TEST_F(Postings, StockQueries)
{
    c.execScript(u"insert into D_Stock (GoodsId, StoreId, Quantity) values (1, 1, 5), (1, 2, 2.5)"_qs);
    // Store 1 gives that store's 5. Store 0 sums all stores, 5 + 2.5 = 7.5, read as a column of
    // the function's result. Goods 2 has no rows and gives 0.
    EXPECT_EQ(normalised(scalar(c, u"select GetStockQty(1, 1)"_qs)), u"5"_qs);
    EXPECT_EQ(normalised(scalar(c, u"select Quantity from GetStockQty(1, 0)"_qs)), u"7.5"_qs);
    EXPECT_EQ(normalised(scalar(c, u"select GetStockQty(2, 1)"_qs)), u"0"_qs);
}

// Two sessions each take 4 of a stock of 5 at the same moment, negative stock forbidden: exactly one is refused.
TEST_F(Postings, ConcurrentTakesNeverOverdraw)
{
    c.exec(u"insert into D_Stock (GoodsId, StoreId, Quantity) values (1, 1, 5)"_qs);
    // Two more sessions on the same database; c stays outside both transactions to watch pg_locks.
    Connection a, b;
    db.openSecond(a);
    db.openSecond(b);
    a.begin();
    b.begin();
    EXPECT_EQ(scalar(a, u"select UpdateStockQty(0, 0, 1, 1, 4)"_qs), u"1"_qs);
    // b's take waits for a's row lock; a commits while b waits, then b decides on the committed stock.
    QString second;
    std::thread taker([&] { second = scalar(b, u"select UpdateStockQty(0, 0, 1, 1, 4)"_qs); });
    // Polls until some lock request is waiting. This ensures a commits only after b is blocked;
    // without the wait, a could commit first and the blocking path would go untested.
    while (scalar(c, u"select count(*) from pg_locks where not granted"_qs) == u"0"_qs)
        QThread::msleep(5);
    a.commit();
    taker.join();
    b.commit();
    // After a's commit, b sees 1 left and refuses its 4, so the stock ends at 5 − 4 = 1.
    EXPECT_EQ(second, u"-1"_qs);
    EXPECT_EQ(normalised(scalar(c, u"select Quantity from D_Stock"_qs)), u"1"_qs);
}

// Both stock tables of store 1 as one text, for comparing states.
QString stockState(Connection &c)
{
    // Detail rows read as 'goods/colour/size=qty' and totals as 'goods=qty'. They are sorted and
    // joined by blanks, and coalesce gives empty text for no rows.
    return scalar(c,
        u"select coalesce(string_agg(x, ' ' order by x), '') from ("
        "select format('%s/%s/%s=%s', GoodsId, ColorId, SizeId, Quantity::numeric) as x "
        "from D_StockDetail where StoreId = 1 "
        "union all select format('%s=%s', GoodsId, Quantity::numeric) from D_Stock where StoreId = 1) s"_qs);
}

// Random bills against random stock: PostStockRows returns the goods the per-row functions refuse first (each
// line's colour-size rows, then its total; goods that keep no stock skipped) and leaves what they leave, or
// nothing changed when refused.
TEST_F(Postings, PostStockRowsActsAsThePerRowFunctionsInRowOrder)
{
    // Adds a second colour, goods 2, and goods 3 with IsStock 0, which the bill function must
    // skip.
    c.execScript(u"insert into B_Color (ColorId, Code, Name) values (2, '02', '白色');"
                 "insert into B_Goods (GoodsId, Code, Name, CPrice) values (2, '00002', '衬衫', 0);"
                 "insert into B_Goods (GoodsId, Code, Name, CPrice, IsStock) values (3, '00003', '运费', 0, 0);"_qs);
    // A fixed seed, so every run draws the same 300 rounds.
    std::mt19937 random(20261214);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int refusals = 0;
    for (int round = 0; round < 300; ++round) {
        // Each round rebuilds store 1's stock. Every total and every colour row exists with
        // probability 3/4 (pick(0, 3) > 0). Quantities run from -2 to 6 for totals and -2 to 4 for
        // colour rows, so missing and negative stock both occur.
        c.execScript(u"delete from D_StockDetail; delete from D_Stock;"_qs);
        for (int g = 1; g <= 3; ++g) {
            if (pick(0, 3) > 0)
                c.exec(u"insert into D_Stock (GoodsId, StoreId, Quantity) values ($1, 1, $2)"_qs,
                    {qint64(g), qint64(pick(-2, 6))});
            for (int color = 1; color <= 2; ++color)
                if (pick(0, 3) > 0)
                    c.exec(u"insert into D_StockDetail (GoodsId, StoreId, ColorId, SizeId, Quantity) "
                           "values ($1, 1, $2, 1, $3)"_qs,
                        {qint64(g), qint64(color), qint64(pick(-2, 4))});
        }
        // Negative stock is allowed in a quarter of the rounds, and the bill is incoming in a
        // third.
        const qint64 negStock = pick(0, 3) == 0 ? 1 : 0;
        const qint64 isIn = pick(0, 2) == 0 ? 1 : 0;
        struct Line
        {
            int goods;
            std::vector<std::pair<int, int>> rows; // colour, quantity
        };
        std::vector<Line> lines(static_cast<size_t>(pick(1, 4)));
        QStringList lineNos, goods, colors, sizes, quantities;
        for (size_t i = 0; i < lines.size(); ++i) {
            lines[i].goods = pick(1, 3);
            for (int r = pick(1, 3); r > 0; --r) {
                // Incoming rows draw -3 to 4, so red incoming rows that lower stock occur;
                // outgoing rows draw -1 to 4.
                lines[i].rows.emplace_back(pick(1, 2), isIn ? pick(-3, 4) : pick(-1, 4));
                // Parallel arrays with one entry per colour-size row; a line's number repeats for
                // each of its rows.
                lineNos << QString::number(i);
                goods << QString::number(lines[i].goods);
                colors << QString::number(lines[i].rows.back().first);
                sizes << u"1"_qs;
                quantities << QString::number(lines[i].rows.back().second);
            }
        }
        const auto array = [](const QStringList &l) { return u"{"_qs + l.join(u',') + u'}'; };
        const QString before = stockState(c);

        // The bill function runs in a transaction that is rolled back after its result and state
        // are read, so the replay starts from the same stock.
        c.begin();
        const QString refused = scalar(c,
            u"select PostStockRows($1, $2, 1, $3::integer[], $4::integer[], $5::integer[], $6::integer[], "
            "$7::numeric[])"_qs,
            {negStock, isIn, array(lineNos), array(goods), array(colors), array(sizes), array(quantities)});
        const QString after = stockState(c);
        c.rollback();

        c.begin();
        QString expectedRefused;
        // Replays the bill with the per-row functions. Each line posts its colour rows first, then
        // its total through UpdateStockQty, and the replay stops at the first refused goods; goods
        // 3 is skipped entirely.
        for (const Line &line : lines) {
            if (line.goods == 3)
                continue;
            int total = 0;
            for (const auto &[color, quantity] : line.rows) {
                total += quantity;
                // Once a refusal is recorded, the line's remaining rows are not posted.
                if (expectedRefused.isEmpty()
                    && scalar(c, u"select UpdateStockDetailQty($1, $2, $3, 1, $4, 1, $5)"_qs,
                           {negStock, isIn, qint64(line.goods), qint64(color), qint64(quantity)})
                        == u"-1"_qs)
                    expectedRefused = QString::number(line.goods);
            }
            if (expectedRefused.isEmpty()
                && scalar(c, u"select UpdateStockQty($1, $2, $3, 1, $4)"_qs,
                       {negStock | isIn, isIn, qint64(line.goods), qint64(total)})
                    == u"-1"_qs)
                expectedRefused = QString::number(line.goods);
            if (!expectedRefused.isEmpty())
                break;
        }
        // A refused bill must leave the stock exactly as before; otherwise it must match the
        // replay's stock.
        const QString expectedAfter = expectedRefused.isEmpty() ? stockState(c) : before;
        c.rollback();

        SCOPED_TRACE(u"round %1: neg %2, in %3, goods %4, colours %5, quantities %6, stock %7"_qs.arg(round)
                         .arg(negStock)
                         .arg(isIn)
                         .arg(array(goods), array(colors), array(quantities), before)
                         .toStdString());
        EXPECT_EQ(refused, expectedRefused);
        EXPECT_EQ(after, expectedAfter);
        refusals += expectedRefused.isEmpty() ? 0 : 1;
    }
    // Both outcomes were tried many times.
    EXPECT_GT(refusals, 30);
    EXPECT_LT(refusals, 270);
}

// One cost step: isIn, the stock total before posting, the quantity and price posted, and the cost
// expected after, starting from a cost of 10.
struct CostStep
{
    const char *what;
    int isIn;
    const char *stockBefore; // total over all stores, set before the posting
    const char *quantity, *price;
    const char *costAfter;
};

// Starting cost 10.
const CostStep kCostSteps[] = {
    {"incoming onto empty stock takes the price", 1, "0", "10", "20", "20"},
    {"incoming onto negative stock takes the price", 1, "-4", "10", "30", "30"},
    {"incoming averages with the stock", 1, "10", "10", "20", "15"},
    {"averages across stores", 1, "30", "10", "30", "15"},
    {"outgoing at another price re-averages", 0, "10", "5", "12", "8"},
    {"outgoing that empties the stock keeps the cost", 0, "10", "10", "99", "10"},
    {"outgoing beyond the stock keeps the cost", 0, "10", "12", "99", "10"},
    {"red purchase (negative incoming) re-averages", 1, "10", "-5", "12", "8"},
    {"nothing moved keeps the cost", 1, "10", "0", "50", "10"},
};

// Stock is set before the call and taken as it stands before the movement. For example, an
// incoming of 10 at 20 onto 10 at 10 gives (100 + 200) / 20 = 15. An outgoing of 5 at 12 gives
// (100 − 60) / 5 = 8, and so does a red incoming of −5 at 12. An empty or negative result keeps
// the cost, while incoming onto stock ≤ 0 takes the price.
TEST_F(Postings, CostPriceMovingAverage)
{
    for (const CostStep &k : kCostSteps) {
        SCOPED_TRACE(k.what);
        c.execScript(u"update B_Goods set CPrice = 10; delete from D_Stock;"_qs);
        // "averages across stores" splits its stock over two stores.
        if (QString::fromUtf8(k.stockBefore) == u"30") {
            c.exec(u"insert into D_Stock (GoodsId, StoreId, Quantity) values (1, 1, 10), (1, 2, 20)"_qs);
        } else {
            c.exec(u"insert into D_Stock (GoodsId, StoreId, Quantity) values (1, 1, $1)"_qs,
                {QString::fromUtf8(k.stockBefore)});
        }
        // The arguments are isIn, goods 1, quantity and price; the stock table itself is left as
        // it was.
        c.exec(u"select UpdateCostPrice($1, 1, $2, $3)"_qs,
            {qint64(k.isIn), QString::fromUtf8(k.quantity), QString::fromUtf8(k.price)});
        EXPECT_EQ(
            normalised(scalar(c, u"select CPrice from B_Goods where GoodsId = 1"_qs)), QString::fromUtf8(k.costAfter));
    }
}

// Two lines of one goods in one bill average like one line of their total, whatever their order.
TEST_F(Postings, CostPricesOfOneBillAggregateLinesOfTheSameGoods)
{
    c.execScript(u"insert into B_Goods (GoodsId, Code, Name, CPrice) values (2, '00002', '衬衫', 50);"
                 "update B_Goods set CPrice = 10 where GoodsId = 1;"
                 "insert into D_Stock (GoodsId, StoreId, Quantity) values (1, 1, 10), (2, 1, 10);"_qs);
    // Goods 1: 10 at 10 plus 5 at 16 and 5 at 28 (together 10 at 22) gives 16; goods 2 on the same bill: 10 at 50
    // plus 10 at 30 gives 40.
    c.exec(u"select UpdateCostPrices(1, $1::integer[], $2::numeric[], $3::numeric[])"_qs,
        {u"{1,2,1}"_qs, u"{5,10,5}"_qs, u"{16,30,28}"_qs});
    EXPECT_EQ(normalised(scalar(c, u"select CPrice from B_Goods where GoodsId = 1"_qs)), u"16"_qs);
    EXPECT_EQ(normalised(scalar(c, u"select CPrice from B_Goods where GoodsId = 2"_qs)), u"40"_qs);

    // Line by line the second line would see the stock before the bill again and land elsewhere.
    c.execScript(u"update B_Goods set CPrice = 10 where GoodsId = 1;"_qs);
    c.exec(u"select UpdateCostPrice(1, 1, 5, 16)"_qs);
    c.exec(u"select UpdateCostPrice(1, 1, 5, 28)"_qs);
    // The first call gives (100 + 80) / 15 = 12. The second still sees stock 10 and gives (120 +
    // 140) / 15 ≈ 17.33, not 16.
    EXPECT_NE(normalised(scalar(c, u"select CPrice from B_Goods where GoodsId = 1"_qs)), u"16"_qs);
}

TEST_F(Postings, OrderExecutionAndDistributionQuantities)
{
    c.execScript(
        u"insert into B_Supplier (SupplierId, Code, Name) values (1, '0001', '宁波制衣厂');"
        "insert into I_BOrder (BillNo, BillDate, SupplierId) values ('JD1', '2024-01-01', 1);"
        "insert into I_BOrderDetail (BillNo, ItemNo, GoodsId, Quantity) values ('JD1', 1, 1, 10);"
        "insert into I_BOrderDetailCS (BillNo, ItemNo, ColorId, SizeId, Quantity) values ('JD1', 1, 1, 1, 10);"_qs);
    // A first argument of 1 adds to TakeQty and 0 takes off. The line gets 4 and then loses 1,
    // leaving 3, while the colour-size row received only its 4.
    c.exec(u"select UpdateOrder(1, 1, 'JD1', 1, 4)"_qs);
    c.exec(u"select UpdateOrderDetailCS(1, 1, 'JD1', 1, 1, 1, 4)"_qs);
    c.exec(u"select UpdateOrder(0, 1, 'JD1', 1, 1)"_qs);
    EXPECT_EQ(normalised(scalar(c, u"select TakeQty from I_BOrderDetail"_qs)), u"3"_qs);
    EXPECT_EQ(normalised(scalar(c, u"select TakeQty from I_BOrderDetailCS"_qs)), u"4"_qs);
}

} // namespace
