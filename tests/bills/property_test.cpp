// Random sequences of saves, edits, deletes and red reversals of the purchase kinds, refused and failing ones
// mixed in: afterwards every posted figure equals a replay of the stored documents, and cost prices equal a
// replay of the operations that succeeded. Then the same under eight concurrent writers, with and without
// backends terminated at random.
#include "accounttemplate.h"
#include "billtestdata.h"
#include "messages.h"

#include <QSet>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <thread>

using namespace tamsa;
using namespace tamsa::bills;
using namespace tamsa::test;

namespace {

using Rng = std::mt19937;

int pick(Rng &rng, int n)
{
    return std::uniform_int_distribution<int>(0, n - 1)(rng);
}

const BillKind &kind(const char *key)
{
    return *findBillKind(QString::fromLatin1(key));
}

struct CsSpec
{
    qint64 color, size;
    Decimal quantity;
};

BillLine makeLine(qint64 goods, const Decimal &price, const std::vector<CsSpec> &cs)
{
    BillLine line;
    line.row.set(u"GoodsId"_qs, goods);
    line.row.set(u"Price"_qs, price);
    Decimal total;
    for (const CsSpec &s : cs) {
        Row r;
        r.set(u"ColorId"_qs, s.color);
        r.set(u"SizeId"_qs, s.size);
        r.set(u"Quantity"_qs, s.quantity);
        line.cs.push_back(r);
        total = total + s.quantity;
    }
    line.row.set(u"Quantity"_qs, total);
    return line;
}

BillLine randomLine(Rng &rng)
{
    const qint64 goods = std::array<qint64, 4> {1, 2, 3, 4}[static_cast<size_t>(pick(rng, 4))];
    const Decimal price = Decimal(5 + pick(rng, 10));
    if (goods == 1 || goods == 3)
        return makeLine(goods, price, {{-1, -1, Decimal(1 + pick(rng, 6))}});
    std::vector<CsSpec> cs;
    for (qint64 color : {1, 2})
        for (qint64 size : {1, 2})
            if (pick(rng, 2) || (color == 2 && size == 2 && cs.empty()))
                cs.push_back({color, size, Decimal(1 + pick(rng, 5))});
    BillLine line = makeLine(goods, price, cs);
    if (pick(rng, 4) == 0)
        line.row.set(u"Discount"_qs, qint64(90));
    return line;
}

QStringList billNos(Connection &c, const QString &table)
{
    const Result r = c.exec(u"select BillNo from %1 order by BillNo"_qs.arg(table));
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, 0);
    return out;
}

// Lines with open quantity of a source bill (an order's untaken, a purchase's unreturned), one bill line each,
// taking a random part (sometimes more than is open, when `over`).
std::vector<BillLine> takeOver(Connection &c, Rng &rng, const QString &source, bool fromOrder, bool over)
{
    const QString sql = fromOrder
        ? u"select d.ItemNo, d.GoodsId, d.Price, s.ColorId, s.SizeId, s.Quantity - coalesce(s.TakeQty, 0) "
          "from I_BOrderDetail d join I_BOrderDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo "
          "where d.BillNo = $1 and s.Quantity > coalesce(s.TakeQty, 0) order by 1, 4, 5"_qs
        : u"select d.ItemNo, d.GoodsId, d.Price, s.ColorId, s.SizeId, s.Quantity - coalesce(s.ReturnQty, 0) "
          "from I_BuyDetail d join I_BuyDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo "
          "where d.BillNo = $1 and s.Quantity > coalesce(s.ReturnQty, 0) order by 1, 4, 5"_qs;
    const Result r = c.exec(sql, {source});
    std::vector<BillLine> lines;
    std::map<qint64, std::vector<CsSpec>> cs;
    std::map<qint64, std::pair<qint64, Decimal>> goods;
    for (int i = 0; i < r.rowCount(); ++i) {
        const qint64 item = toInt(r.value(i, 0));
        goods[item] = {toInt(r.value(i, 1)), toDecimal(r.value(i, 2))};
        const qint64 open = toInt(toDecimal(r.value(i, 5)).rounded(0));
        const qint64 q = over ? open + 1 : 1 + pick(rng, int(std::max<qint64>(open, 1)));
        cs[item].push_back({toInt(r.value(i, 3)), toInt(r.value(i, 4)), Decimal(q)});
    }
    for (const auto &[item, rows] : cs) {
        BillLine line = makeLine(goods[item].first, goods[item].second, rows);
        line.row.set(fromOrder ? u"OrderBillNo"_qs : u"BuyBillNo"_qs, source);
        line.row.set(fromOrder ? u"OrderItemNo"_qs : u"BuyItemNo"_qs, item);
        lines.push_back(line);
    }
    return lines;
}

Bill head(qint64 supplier, qint64 store, Rng &rng, bool isReturn)
{
    Bill b = billHead(supplier, store);
    if (isReturn) {
        const qint64 cash = pick(rng, 2);
        b.head.set(u"IsRCash"_qs, cash);
        if (cash)
            b.head.set(u"BankId"_qs, qint64(1));
    }
    return b;
}

// Cost prices replayed from the operations that succeeded, with the server's own numeric arithmetic.
class CostModel
{
public:
    explicit CostModel(Connection &c)
        : m_c(c)
    { }

    // One bill's cost postings followed by its stock postings.
    void post(const Bill &bill, bool in)
    {
        std::map<qint64, std::pair<Decimal, Decimal>> byGoods; // quantity, quantity × price
        const Decimal hundredth = *Decimal::parse(u"0.01"_qs);
        for (const BillLine &l : bill.lines) {
            const Decimal discount = l.row.decimal(u"Discount"_qs);
            const Decimal price = discount > Decimal(0) ? l.row.decimal(u"Price"_qs) * discount * hundredth
                                                        : l.row.decimal(u"Price"_qs);
            auto &[q, qp] = byGoods[l.row.integer(u"GoodsId"_qs)];
            q = q + l.row.decimal(u"Quantity"_qs);
            qp = qp + l.row.decimal(u"Quantity"_qs) * price;
        }
        for (const auto &[goods, sums] : byGoods) {
            const Decimal delta = in ? sums.first : -sums.first;
            const Decimal stock = m_stock[goods];
            m_cost[goods]
                = toDecimal(m_c.exec(u"select case when $3::numeric > 0 and $1::numeric <= 0 then round(p, 6) "
                                     "when $3::numeric = 0 or $1::numeric + $3 <= 0 then $2::numeric "
                                     "else round(($1 * $2 + $3 * p) / ($1 + $3), 6) end "
                                     "from (select case when $5::numeric = 0 then 0 "
                                     "else $4::numeric / $5 end as p) x"_qs,
                                   {stock, m_cost[goods], delta, sums.second, sums.first})
                                .value(0, 0));
        }
        for (const auto &[goods, sums] : byGoods)
            if (goods != 3)
                m_stock[goods] = m_stock[goods] + (in ? sums.first : -sums.first);
    }

    QStringList mismatches()
    {
        QStringList out;
        const Result r = m_c.exec(u"select GoodsId, CPrice from B_Goods where GoodsId between 1 and 4"_qs);
        for (int i = 0; i < r.rowCount(); ++i)
            if (toDecimal(r.value(i, 1)) != m_cost[toInt(r.value(i, 0))])
                out << u"cost of %1: %2, replayed %3"_qs.arg(
                    r.text(i, 0), r.text(i, 1), m_cost[toInt(r.value(i, 0))].toString());
        return out;
    }

private:
    Connection &m_c;
    std::map<qint64, Decimal> m_cost, m_stock;
};

} // namespace

TEST(BillProperty, RandomSequencesEqualTheirReplay)
{
    RecordingSink sink;
    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
    seedBillMasters(c);
    const BillContext context {u"系统管理员"_qs, false};
    CostModel cost(c);
    Rng rng(20261213);
    int succeeded = 0;
    int refused = 0;
    for (int step = 0; step < 160; ++step) {
        const int op = pick(rng, 14);
        const QStringList orders = billNos(c, u"I_BOrder"_qs);
        const QStringList buys = billNos(c, u"I_Buy"_qs);
        const QStringList returns = billNos(c, u"I_BReturn"_qs);
        auto any = [&](const QStringList &l) { return l.isEmpty() ? QString() : l[pick(rng, int(l.size()))]; };
        BillOutcome o;
        QString what;
        // Cost postings replayed when the operation succeeds: (bill, incoming) in order.
        std::vector<std::pair<Bill, bool>> costs;
        auto stored = [&](const char *k, const QString &no) { return *LoadBill(c, kind(k), no); };
        if (op <= 1 || (orders.isEmpty() && op <= 2)) {
            Bill b = head(1 + pick(rng, 2), 0, rng, false);
            for (int i = 0, n = 1 + pick(rng, 3); i < n; ++i)
                b.lines.push_back(randomLine(rng));
            const QString on = op == 1 ? any(orders) : QString();
            what = u"save order "_qs + on;
            o = SaveBill(c, kind("BOrder"), b, context, on);
        } else if (op == 2) {
            what = u"delete order"_qs;
            o = DeleteBill(c, kind("BOrder"), any(orders), context);
        } else if (op <= 4 || buys.isEmpty()) {
            Bill b = head(1 + pick(rng, 2), 1 + pick(rng, 2), rng, false);
            if (op == 4 && !orders.isEmpty())
                b.lines = takeOver(c, rng, any(orders), true, pick(rng, 5) == 0);
            for (int i = 0, n = pick(rng, 3); i < n || b.lines.empty(); ++i)
                b.lines.push_back(randomLine(rng));
            what = u"new purchase"_qs;
            o = SaveBill(c, kind("Buy"), b, context);
            costs = {{b, true}};
        } else if (op == 5) {
            const QString no = any(buys);
            Bill old = stored("Buy", no);
            Bill b = old;
            BillLine &l = b.lines[static_cast<size_t>(pick(rng, int(b.lines.size())))];
            const Decimal q = Decimal(pick(rng, 5));
            l.cs[0].set(u"Quantity"_qs, q);
            Decimal sum;
            for (const Row &r : l.cs)
                sum = sum + r.decimal(u"Quantity"_qs);
            l.row.set(u"Quantity"_qs, sum);
            l.row.remove(u"Amount"_qs);
            if (pick(rng, 2))
                b.lines.push_back(randomLine(rng));
            what = u"edit purchase "_qs + no;
            o = SaveBill(c, kind("Buy"), b, context, no);
            costs = {{old, false}, {b, true}};
        } else if (op == 6) {
            const QString no = any(buys);
            what = u"delete purchase "_qs + no;
            costs = {{stored("Buy", no), false}};
            o = DeleteBill(c, kind("Buy"), no, context);
        } else if (op == 7) {
            const QString no = any(buys);
            what = u"red purchase "_qs + no;
            costs = {{RedCopy(stored("Buy", no)), true}};
            o = MakeRedBill(c, kind("Buy"), no, context);
        } else if (op <= 9 || returns.isEmpty()) {
            Bill b = head(1, 1 + pick(rng, 2), rng, true);
            if (op == 8) {
                const QString from = any(buys);
                b.head.set(u"StoreId"_qs, stored("Buy", from).head.get(u"StoreId"_qs));
                b.lines = takeOver(c, rng, from, false, pick(rng, 4) == 0);
            }
            if (b.lines.empty())
                b.lines.push_back(randomLine(rng));
            what = u"new return"_qs;
            o = SaveBill(c, kind("BReturn"), b, context);
            costs = {{b, false}};
        } else if (op == 10) {
            const QString no = any(returns);
            Bill old = stored("BReturn", no);
            Bill b = old;
            for (BillLine &l : b.lines) {
                for (Row &r : l.cs)
                    r.set(u"Quantity"_qs, Decimal(1 + pick(rng, 3)));
                Decimal sum;
                for (const Row &r : l.cs)
                    sum = sum + r.decimal(u"Quantity"_qs);
                l.row.set(u"Quantity"_qs, sum);
                l.row.remove(u"Amount"_qs);
            }
            what = u"edit return "_qs + no;
            o = SaveBill(c, kind("BReturn"), b, context, no);
            costs = {{old, true}, {b, false}};
        } else if (op == 11) {
            const QString no = any(returns);
            what = u"delete return "_qs + no;
            costs = {{stored("BReturn", no), true}};
            o = DeleteBill(c, kind("BReturn"), no, context);
        } else if (op == 12) {
            const QString no = any(returns);
            what = u"red return "_qs + no;
            costs = {{RedCopy(stored("BReturn", no)), false}};
            o = MakeRedBill(c, kind("BReturn"), no, context);
        } else {
            Bill b = head(1, 1, rng, false);
            b.lines.push_back(randomLine(rng));
            b.lines.push_back(makeLine(99, Decimal(1), {{-1, -1, Decimal(1)}})); // no such goods
            what = u"failing purchase"_qs;
            o = SaveBill(c, kind("Buy"), b, context);
            EXPECT_FALSE(o.ok);
        }
        if (o.ok) {
            ++succeeded;
            for (const auto &[bill, in] : costs)
                cost.post(bill, in);
        } else {
            ++refused;
        }
        QStringList m = replayMismatches(c) + cost.mismatches();
        ASSERT_TRUE(m.isEmpty()) << "step " << step << " " << qPrintable(what) << " -> "
                                 << qPrintable(o.ok ? u"ok"_qs : o.message) << "\n"
                                 << qPrintable(m.join(u'\n'));
    }
    // The sequence must exercise both sides.
    EXPECT_GT(succeeded, 60);
    EXPECT_GT(refused, 10);
}

namespace {

// What eight writers did, as each saw it.
struct Ledger
{
    std::mutex mutex;
    QSet<QString> saved, deleted, unknown;
    QStringList strangeRefusals;
    int ok = 0, refused = 0, lost = 0;
};

bool expectedRefusal(const QString &m)
{
    static const QStringList plain = {msg::BillSaveFailed + msg::BillOverReturn, msg::BillBuyReturnedNoRed,
        msg::BillAlreadyRed, msg::BillGone, msg::BillChanged};
    if (plain.contains(m))
        return true;
    // A save shows the refusal after its failure text, a reversal shows it alone.
    for (const char16_t *name : {u"袜子", u"T恤", u"夹克"}) {
        const QString refusal = msg::BillNegativeStock.arg(QString::fromUtf16(name));
        if (m == refusal || m == msg::BillSaveFailed + refusal)
            return true;
    }
    return false;
}

// One writer's random operation on shared goods; never deletes or edits a purchase, so every stock posting
// that happens is one the negative-stock test guards.
void writerStep(Connection &c, Rng &rng, Ledger &ledger, const BillContext &context)
{
    const int op = pick(rng, 8);
    const QStringList buys = billNos(c, u"I_Buy"_qs);
    const QStringList returns = billNos(c, u"I_BReturn"_qs);
    auto any = [&](const QStringList &l) { return l[pick(rng, int(l.size()))]; };
    BillOutcome o;
    QString target; // the bill a delete removes
    if (op <= 1 || buys.isEmpty()) {
        Bill b = head(1 + pick(rng, 2), 1, rng, false);
        for (int i = 0, n = 1 + pick(rng, 3); i < n; ++i)
            b.lines.push_back(randomLine(rng));
        o = SaveBill(c, kind("Buy"), b, context);
    } else if (op <= 3 || returns.isEmpty()) {
        Bill b = head(1, 1, rng, true);
        if (pick(rng, 3))
            b.lines = takeOver(c, rng, any(buys), false, pick(rng, 4) == 0);
        if (b.lines.empty())
            b.lines.push_back(randomLine(rng));
        o = SaveBill(c, kind("BReturn"), b, context);
    } else if (op == 4) {
        o = MakeRedBill(c, kind("Buy"), any(buys), context);
    } else if (op == 5) {
        target = any(returns);
        o = DeleteBill(c, kind("BReturn"), target, context);
    } else if (op == 6) {
        const QString no = any(returns);
        if (auto b = LoadBill(c, kind("BReturn"), no)) {
            for (BillLine &l : b->lines) {
                Decimal sum;
                for (Row &r : l.cs) {
                    r.set(u"Quantity"_qs, Decimal(1 + pick(rng, 3)));
                    sum = sum + r.decimal(u"Quantity"_qs);
                }
                l.row.set(u"Quantity"_qs, sum);
                l.row.remove(u"Amount"_qs);
            }
            o = SaveBill(c, kind("BReturn"), *b, context, no);
        } else {
            o.message = msg::BillGone;
        }
    } else {
        o = MakeRedBill(c, kind("BReturn"), any(returns), context);
    }
    const std::lock_guard lock(ledger.mutex);
    if (o.ok) {
        ++ledger.ok;
        (target.isEmpty() ? ledger.saved : ledger.deleted).insert(o.billNo);
    } else {
        ++ledger.refused;
        if (!expectedRefusal(o.message))
            ledger.strangeRefusals << o.message;
    }
}

int stressOps(int fallback)
{
    const int n = qEnvironmentVariableIntValue("TAMSA_BILL_STRESS_OPS");
    return n > 0 ? n : fallback;
}

void stress(int writers, int ops, bool terminate)
{
    RecordingSink sink;
    TestDatabase db {accountTemplate()};
    seedBillMasters(db.connection());
    const BillContext context {u"系统管理员"_qs, false};
    Ledger ledger;
    std::vector<std::atomic<int>> pids(static_cast<size_t>(writers));
    std::atomic<int> running {writers};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(writers));
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            Rng rng(static_cast<unsigned>(1000 + w));
            auto c = std::make_unique<Connection>();
            auto connect = [&] {
                c = std::make_unique<Connection>();
                db.openSecond(*c);
                pids[static_cast<size_t>(w)] = int(toInt(c->exec(u"select pg_backend_pid()"_qs).value(0, 0)));
            };
            connect();
            for (int i = 0; i < ops; ++i) {
                try {
                    writerStep(*c, rng, ledger, context);
                } catch (const DbError &e) {
                    if (!e.isConnectionLost())
                        throw;
                    {
                        const std::lock_guard lock(ledger.mutex);
                        ++ledger.lost;
                    }
                    connect();
                }
            }
            --running;
        });
    }
    std::thread killer;
    if (terminate)
        killer = std::thread([&] {
            Connection k;
            db.openSecond(k);
            Rng rng(7);
            while (running > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20 + pick(rng, 80)));
                k.exec(u"select pg_terminate_backend($1)"_qs, {qint64(pids[static_cast<size_t>(pick(rng, writers))])});
            }
        });
    for (auto &t : threads)
        t.join();
    if (killer.joinable())
        killer.join();

    Connection &c = db.connection();
    const QStringList m = replayMismatches(c);
    EXPECT_TRUE(m.isEmpty()) << qPrintable(m.join(u'\n'));
    EXPECT_TRUE(ledger.strangeRefusals.isEmpty()) << qPrintable(ledger.strangeRefusals.join(u'\n'));
    EXPECT_EQ(scalar(c, u"select count(*) from D_StockDetail where Quantity < 0"_qs), u"0"_qs);
    EXPECT_EQ(scalar(c, u"select count(*) from D_Stock where Quantity < 0"_qs), u"0"_qs);
    // Nothing lost, nothing that nobody saved, nothing deleted still there.
    QSet<QString> stored;
    for (const QString &t : {u"I_Buy"_qs, u"I_BReturn"_qs})
        for (const QString &no : billNos(c, t))
            stored.insert(no);
    for (const QString &no : ledger.saved)
        EXPECT_TRUE(stored.contains(no) || ledger.deleted.contains(no) || terminate) << qPrintable(no);
    for (const QString &no : stored)
        EXPECT_TRUE(ledger.saved.contains(no) || terminate) << qPrintable(no);
    for (const QString &no : ledger.deleted)
        EXPECT_FALSE(stored.contains(no)) << qPrintable(no);
    EXPECT_GT(ledger.ok, writers * ops / 4);
    EXPECT_GT(ledger.refused, 0);
    if (terminate) {
        EXPECT_GT(ledger.lost, 0);
    }
}

} // namespace

// TAMSA_BILL_STRESS_OPS=250 gives the full 8 x 250 run; the default keeps ctest short on two cores.
TEST(BillConcurrency, EightWritersOnSharedGoods)
{
    stress(8, stressOps(25), false);
}

TEST(BillConcurrency, BackendsTerminatedAtRandom)
{
    stress(8, stressOps(25) * 3 / 5, true);
}
