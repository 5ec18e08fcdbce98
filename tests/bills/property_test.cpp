// Random sequences of saves, edits, deletes and red reversals of the purchase and sales kinds, payments and
// receipts, transfers, stock counts and their audits, other stock in/out, initial stock, assemblies, draws and cash
// documents, refused and failing ones mixed in: afterwards every posted figure (stock, executed and returned
// quantities, returned and settled amounts, supplier, client and account balances) equals a replay of the stored
// documents, and cost prices equal a replay of the operations that succeeded. Then the same under eight concurrent
// writers, with and without backends terminated at random.
#include "accounttemplate.h"
#include "billtestdata.h"
#include "messages.h"
#include "stockcheck.h"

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

// Draws uniformly from 0 to n - 1 inclusive, so pick(rng, 4) yields 0, 1, 2 or 3. Callers pass a
// positive n; each call advances the shared generator, so the order of calls fixes the whole
// sequence.
int pick(Rng &rng, int n)
{
    return std::uniform_int_distribution<int>(0, n - 1)(rng);
}

// The lookup result is dereferenced directly, so every key passed here must name a registered bill
// kind.
const BillKind &kind(const char *key)
{
    return *findBillKind(QString::fromLatin1(key));
}

// One color/size row of a bill line: its color, its size and its quantity.
struct CsSpec
{
    qint64 color, size;
    Decimal quantity;
};

// Builds a line with one CS row per spec and sets the line's Quantity to the sum of the rows. For
// example, specs of 2 and 3 give Quantity 5. An empty spec list leaves the default-constructed
// Decimal as the total.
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
    // Chooses goods 1 to 4 with equal chance.
    const qint64 goods = std::array<qint64, 4> {1, 2, 3, 4}[static_cast<size_t>(pick(rng, 4))];
    // Prices run from 5 to 14.
    const Decimal price = Decimal(5 + pick(rng, 10));
    // Goods 1 and 3 get a single row with color and size -1 and a quantity of 1 to 6; only goods 2
    // and 4 are split by color and size.
    if (goods == 1 || goods == 3)
        return makeLine(goods, price, {{-1, -1, Decimal(1 + pick(rng, 6))}});
    std::vector<CsSpec> cs;
    // Each of the four color/size pairs is kept with even odds. The pair (2, 2) is forced when
    // none of the earlier pairs was kept, so the line never ends up without rows.
    for (qint64 color : {1, 2})
        for (qint64 size : {1, 2})
            if (pick(rng, 2) || (color == 2 && size == 2 && cs.empty()))
                cs.push_back({color, size, Decimal(1 + pick(rng, 5))});
    BillLine line = makeLine(goods, price, cs);
    // One line in four carries Discount 90, which CostModel::post reads as a percentage of the
    // price.
    if (pick(rng, 4) == 0)
        line.row.set(u"Discount"_qs, qint64(90));
    return line;
}

// Returns the bill numbers sorted, so that picking by index with the same generator state picks
// the same bill. The table name is spliced into the SQL text, so only fixed table names are
// passed.
QStringList billNos(Connection &c, const QString &table)
{
    const Result r = c.exec(u"select BillNo from %1 order by BillNo"_qs.arg(table));
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, 0);
    return out;
}

enum class From { PurchaseOrder, SalesOrder, Purchase, Sale };

// Lines with open quantity of a source bill (an order's untaken, a purchase's or sale's unreturned), one bill line
// each, taking a random part (sometimes more than is open, when `over`).
std::vector<BillLine> takeOver(Connection &c, Rng &rng, const QString &source, From from, bool over)
{
    // Order sources track how much has been taken (TakeQty); purchases and sales track how much
    // has been returned (ReturnQty).
    const bool order = from == From::PurchaseOrder || from == From::SalesOrder;
    const QString open = order ? u"TakeQty"_qs : u"ReturnQty"_qs;
    const QString lines = from == From::PurchaseOrder ? u"I_BOrderDetail"_qs
        : from == From::SalesOrder                    ? u"O_SOrderDetail"_qs
        : from == From::Purchase                      ? u"I_BuyDetail"_qs
                                                      : u"O_SaleDetail"_qs;
    const QString cs = from == From::PurchaseOrder ? u"I_BOrderDetailCS"_qs
        : from == From::SalesOrder                 ? u"O_SOrderDetailCS"_qs
        : from == From::Purchase                   ? u"I_BuyDetailCS"_qs
                                                   : u"vSaleDetailCS"_qs;
    // Selects the open quantity of each color/size row that still has some left. Sorting by item,
    // color and size keeps the grouping into lines and the draws from rng in a stable order.
    const QString sql
        = u"select d.ItemNo, d.GoodsId, d.Price, s.ColorId, s.SizeId, s.Quantity - coalesce(s.%3, 0) "
          "from %1 d join %2 s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo "
          "where d.BillNo = $1 and s.Quantity > coalesce(s.%3, 0) order by 1, 4, 5"_qs.arg(lines, cs, open);
    const Result r = c.exec(sql, {source});
    std::vector<BillLine> out;
    std::map<qint64, std::vector<CsSpec>> rows;
    std::map<qint64, std::pair<qint64, Decimal>> goods;
    for (int i = 0; i < r.rowCount(); ++i) {
        // Goods and price are written once per CS row of the same item; every row of an item joins
        // the same detail row, so the values agree.
        const qint64 item = toInt(r.value(i, 0));
        goods[item] = {toInt(r.value(i, 1)), toDecimal(r.value(i, 2))};
        // The open quantity is rounded to a whole number before it is used as a bound for pick.
        const qint64 left = toInt(toDecimal(r.value(i, 5)).rounded(0));
        // With `over`, each row asks for one more than is open, e.g. open 3 becomes 4. Otherwise
        // it asks for 1 to open, e.g. 1 to 3. A rounded open amount below 1 is clamped to 1, so q
        // is then 1.
        const qint64 q = over ? left + 1 : 1 + pick(rng, int(std::max<qint64>(left, 1)));
        rows[item].push_back({toInt(r.value(i, 3)), toInt(r.value(i, 4)), Decimal(q)});
    }
    // The link columns are OrderBillNo/OrderItemNo for both order kinds, BuyBillNo/BuyItemNo for
    // purchases and SaleBillNo/SaleItemNo for sales.
    const QString prefix = order ? u"Order"_qs : from == From::Purchase ? u"Buy"_qs : u"Sale"_qs;
    // The std::map iterates in item order, so the new lines follow the source's item order.
    for (const auto &[item, list] : rows) {
        BillLine line = makeLine(goods[item].first, goods[item].second, list);
        line.row.set(prefix + u"BillNo"_qs, source);
        line.row.set(prefix + u"ItemNo"_qs, item);
        out.push_back(line);
    }
    return out;
}

// A shorthand for the purchase side: true takes from a purchase order, false from a purchase.
std::vector<BillLine> takeOver(Connection &c, Rng &rng, const QString &source, bool fromOrder, bool over)
{
    return takeOver(c, rng, source, fromOrder ? From::PurchaseOrder : From::Purchase, over);
}

// A sales document's head: client, store 1, and for a cash sale or a sales return its account.
Bill saleHead(Rng &rng, const char *kindKey)
{
    Bill b;
    // Every sales head is dated today and uses client 1 or 2 and store 1; only Sale2 and SReturn
    // add more fields.
    b.head.set(u"BillDate"_qs, QDate::currentDate());
    b.head.set(u"ClientId"_qs, qint64(1 + pick(rng, 2)));
    b.head.set(u"StoreId"_qs, qint64(1));
    const QString k = QString::fromLatin1(kindKey);
    // A cash sale always gets account 1 or 2, and one in three also gets Checker "POS".
    if (k == u"Sale2"_qs) {
        b.head.set(u"BankId"_qs, qint64(1 + pick(rng, 2)));
        if (pick(rng, 3) == 0)
            b.head.set(u"Checker"_qs, u"POS"_qs);
    }
    // A sales return is a cash return or not with even odds. Only a cash return carries an
    // account, mirroring head() on the purchase side.
    if (k == u"SReturn"_qs) {
        const qint64 cash = pick(rng, 2);
        b.head.set(u"IsRCash"_qs, cash);
        if (cash)
            b.head.set(u"BankId"_qs, qint64(1 + pick(rng, 2)));
    }
    return b;
}

// A payment (side 1) or receipt (side 2) in a random style; the listing styles settle a random part of up to three
// of the partner's open bills (more than is open when `over`).
Bill settlementBill(Connection &c, Rng &rng, int side, bool over)
{
    // The two arrays are parallel, so one style index chooses the matching kind on either side.
    // Indices 0 and 2 are the listing styles that get lines below.
    static const char16_t *const payStyles[] = {u"应付款", u"预付款", u"预付冲应付", u"应付转预付", u"直接付款"};
    static const char16_t *const chargeStyles[] = {u"应收款", u"预收款", u"预收冲应收", u"应收转预收", u"直接收款"};
    const int style = pick(rng, 5);
    const qint64 partner = 1 + pick(rng, 2);
    Bill b;
    b.head.set(u"BillDate"_qs, QDate::currentDate());
    b.head.set(side == 1 ? u"SupplierId"_qs : u"ClientId"_qs, partner);
    b.head.set(side == 1 ? u"PayStyle"_qs : u"ChargeStyle"_qs,
        QString::fromUtf16(side == 1 ? payStyles[style] : chargeStyles[style]));
    b.head.set(u"BankId"_qs, qint64(1 + pick(rng, 2)));
    Decimal total;
    // A listing style reads up to three of the partner's bills that still have an open amount,
    // starting at a random offset of 0 to 2. The result can therefore be empty, and the total then
    // stays zero.
    if (style == 0 || style == 2) {
        const Result r
            = c.exec(side == 1 ? u"select BillType, BillNo, NotPayAmount from vPayBuyBill where SupplierId = $1 "
                                 "and NotPayAmount <> 0 order by BillNo offset $2 limit 3"_qs
                               : u"select BillType, BillNo, NotChargeAmount from vChargeSaleBill where ClientId = $1 "
                                 "and NotChargeAmount <> 0 order by BillNo offset $2 limit 3"_qs,
                {partner, qint64(pick(rng, 3))});
        for (int i = 0; i < r.rowCount(); ++i) {
            const Decimal open = toDecimal(r.value(i, 2));
            // Settles either the full open amount or half of it rounded to two places, e.g. open
            // 30 gives 15.
            Decimal amount = pick(rng, 2) ? open : (open * *Decimal::parse(u"0.5"_qs)).rounded(2);
            // When `over` is set, only the first listed bill overshoots, by 1 away from zero: open
            // 20 becomes 21 and open -20 becomes -21. This produces the over-settlement refusals.
            if (over && i == 0)
                amount = open + (open > Decimal(0) ? Decimal(1) : Decimal(-1));
            BillLine l;
            l.row.set(u"BillType"_qs, r.value(i, 0));
            l.row.set(u"RBillNo"_qs, r.value(i, 1));
            l.row.set(u"Amount"_qs, amount);
            b.lines.push_back(l);
            total = total + amount;
        }
    } else {
        // The non-listing styles carry no lines, only a head amount of 1 to 100.
        total = Decimal(1 + pick(rng, 100));
    }
    // For listing styles the head amount is the sum of the line amounts, so head and lines agree
    // before the server sees them.
    b.head.set(u"Amount"_qs, total);
    return b;
}

Bill head(qint64 supplier, qint64 store, Rng &rng, bool isReturn)
{
    // Starts from billHead. On a return, half the time it becomes a cash return, and then it
    // always uses account 1.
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
    // Keeps a reference to the connection, which must outlive the model. The server computes each
    // replayed cost, so rounding matches the engine's numeric type.
    explicit CostModel(Connection &c)
        : m_c(c)
    { }

    // One bill's cost postings followed by its stock postings.
    void post(const Bill &bill, bool in)
    {
        // Lines are summed per goods first, because the cost formula runs once per goods and bill,
        // not once per line.
        std::map<qint64, std::pair<Decimal, Decimal>> byGoods; // quantity, quantity × price
        const Decimal hundredth = *Decimal::parse(u"0.01"_qs);
        for (const BillLine &l : bill.lines) {
            const Decimal discount = l.row.decimal(u"Discount"_qs);
            // A positive discount is a percentage of the price: price 10 with discount 90 gives 10
            // × 90 × 0.01 = 9. A missing discount reads as zero and leaves the price as it is.
            const Decimal price = discount > Decimal(0) ? l.row.decimal(u"Price"_qs) * discount * hundredth
                                                        : l.row.decimal(u"Price"_qs);
            auto &[q, qp] = byGoods[l.row.integer(u"GoodsId"_qs)];
            q = q + l.row.decimal(u"Quantity"_qs);
            qp = qp + l.row.decimal(u"Quantity"_qs) * price;
        }
        for (const auto &[goods, sums] : byGoods) {
            const Decimal delta = in ? sums.first : -sums.first;
            const Decimal stock = m_stock[goods];
            // $1 is the stock before this bill, $2 the current cost, $3 the signed quantity and p
            // the bill's average price (0 when its quantity is 0). An incoming bill onto stock of
            // zero or less takes p rounded to 6 places. A zero movement, or one that leaves stock
            // at zero or less, keeps the cost. Otherwise the result is the weighted average: stock
            // 4 at 10 plus 6 in at 15 gives (40 + 90) / 10 = 13.
            m_cost[goods]
                = toDecimal(m_c.exec(u"select case when $3::numeric > 0 and $1::numeric <= 0 then round(p, 6) "
                                     "when $3::numeric = 0 or $1::numeric + $3 <= 0 then $2::numeric "
                                     "else round(($1 * $2 + $3 * p) / ($1 + $3), 6) end "
                                     "from (select case when $5::numeric = 0 then 0 "
                                     "else $4::numeric / $5 end as p) x"_qs,
                                   {stock, m_cost[goods], delta, sums.second, sums.first})
                                .value(0, 0));
        }
        // Stock is updated only after every cost has been computed, because the formula needs the
        // stock as it was before the bill. Goods 3 never has its stock counted, so its stock stays
        // zero: each incoming bill of goods 3 sets its cost to that bill's price, and outgoing
        // bills keep the cost.
        for (const auto &[goods, sums] : byGoods)
            if (goods != 3)
                m_stock[goods] = m_stock[goods] + (in ? sums.first : -sums.first);
    }

    // A bill that moves stock without touching cost prices (sales and sales returns).
    void stock(const Bill &bill, bool in)
    {
        for (const BillLine &l : bill.lines) {
            const qint64 goods = l.row.integer(u"GoodsId"_qs);
            if (goods != 3)
                m_stock[goods] = m_stock[goods] + (in ? l.row.decimal(u"Quantity"_qs) : -l.row.decimal(u"Quantity"_qs));
        }
    }

    // Compares the stored CPrice of goods 1 to 4 with the replay. A goods that was never posted is
    // compared with a default-constructed Decimal.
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
    // Both maps create a default Decimal the first time a goods is looked up.
    std::map<qint64, Decimal> m_cost, m_stock;
};

// Lines of goods 1 and 2 only (an assembly's parts, never its finished goods 4).
BillLine partLine(Rng &rng)
{
    // Draws again until the goods is 1 or 2, so parts never include goods 3 or the finished goods
    // 4.
    BillLine l = randomLine(rng);
    while (l.row.integer(u"GoodsId"_qs) >= 3)
        l = randomLine(rng);
    return l;
}

// A counted line: counted quantities instead of differences.
BillLine countLine(Rng &rng)
{
    // The price and discount are dropped, and each CS row gets a counted RealQty of 0 to 7 in
    // place of its Quantity. The line's RealQty is the sum, e.g. 3 and 0 give 3.
    BillLine l = partLine(rng);
    l.row.remove(u"Price"_qs);
    l.row.remove(u"Discount"_qs);
    Decimal sum;
    for (Row &r : l.cs) {
        r.set(u"RealQty"_qs, Decimal(pick(rng, 8)));
        r.remove(u"Quantity"_qs);
        sum = sum + r.decimal(u"RealQty"_qs);
    }
    l.row.set(u"RealQty"_qs, sum);
    l.row.remove(u"Quantity"_qs);
    return l;
}

Bill dated()
{
    Bill b;
    b.head.set(u"BillDate"_qs, QDate::currentDate());
    return b;
}

// The head's finished goods of an assembly as a bill of one line at the head's price.
Bill finishedGoods(const Bill &combine)
{
    Bill b;
    BillLine l;
    l.row.set(u"GoodsId"_qs, combine.head.get(u"GoodsId"_qs));
    l.row.set(u"Quantity"_qs, combine.head.decimal(u"Quantity"_qs));
    l.row.set(u"Price"_qs, combine.head.decimal(u"Price"_qs));
    b.lines.push_back(l);
    return b;
}

// Costs and stock moves of an assembly (forward) or of its reversal, in the order the engine posts them.
void combineEffects(const Bill &stored, bool forward, std::vector<std::pair<Bill, bool>> &costs,
    std::vector<std::pair<Bill, bool>> &stocks)
{
    // For IsCombine 1 the finished goods are cost-posted in the direction of `forward`, and the
    // parts move stock the opposite way. For any other value the parts are cost-posted and the
    // finished goods move the opposite way. A reversal flips both directions.
    const bool assembly = stored.head.integer(u"IsCombine"_qs) == 1;
    if (assembly) {
        costs.emplace_back(finishedGoods(stored), forward);
        stocks.emplace_back(stored, !forward);
    } else {
        costs.emplace_back(stored, forward);
        stocks.emplace_back(finishedGoods(stored), !forward);
    }
}

// One operation on a stock, production or cash document; what it posts for the cost replay goes to costs/stocks.
BillOutcome stockStep(Connection &c, Rng &rng, int op, const BillContext &context, QString &what,
    std::vector<std::pair<Bill, bool>> &costs, std::vector<std::pair<Bill, bool>> &stocks)
{
    // Picks a random bill number from the table, or returns an empty string when the table has
    // none.
    auto any = [&](const QString &table) {
        const QStringList l = billNos(c, table);
        return l.isEmpty() ? QString() : l[pick(rng, int(l.size()))];
    };
    // Dereferences the loaded bill without a check, so it is only called with numbers that were
    // just listed or just saved.
    auto stored = [&](const char *k, const QString &no) { return *LoadBill(c, kind(k), no); };
    BillOutcome o;
    // Transfers add nothing to costs or stocks: the model keeps one stock per goods, not per
    // store, so a move leaves its totals unchanged.
    if (op == 26) {
        const QString no = any(u"D_Move"_qs);
        // A new transfer is made when none exists and otherwise half the time; the rest delete an
        // existing transfer.
        if (no.isEmpty() || pick(rng, 2)) {
            Bill b = dated();
            const qint64 from = 1 + pick(rng, 2);
            b.head.set(u"OutStoreId"_qs, from);
            // One time in six the target store equals the source store, which gives the
            // MoveSameStore refusal.
            b.head.set(u"InStoreId"_qs, pick(rng, 6) ? 3 - from : from);
            for (int i = 0, n = 1 + pick(rng, 3); i < n; ++i)
                b.lines.push_back(randomLine(rng));
            what = u"new transfer"_qs;
            // By operator precedence the whole `||` expression is the condition. One new transfer
            // in three overwrites the picked existing number, unless no transfer exists yet.
            return SaveBill(c, kind("Move"), b, context, pick(rng, 3) || no.isEmpty() ? QString() : no);
        }
        what = u"delete transfer "_qs + no;
        return DeleteBill(c, kind("Move"), no, context);
    }
    if (op == 27) {
        const QString no = any(u"D_InOut"_qs);
        // 0 saves a new document, 1 deletes one and 2 reverses one in red. Without an existing
        // document, 0 is the only choice.
        const int how = no.isEmpty() ? 0 : pick(rng, 3);
        if (how == 0) {
            Bill b = dated();
            // TypeId 1 counts as incoming stock and TypeId 3 as outgoing.
            const qint64 type = pick(rng, 2) ? 1 : 3;
            b.head.set(u"TypeId"_qs, type);
            b.head.set(u"StoreId"_qs, qint64(1 + pick(rng, 2)));
            b.head.set(u"RSUnit"_qs, u"邻店"_qs);
            b.lines.push_back(randomLine(rng));
            what = u"new in/out"_qs;
            // The postings are recorded before the call, but the test applies them only when the
            // outcome is ok.
            stocks = {{b, type == 1}};
            return SaveBill(c, kind("StockInOut"), b, context);
        }
        const Bill old = stored("StockInOut", no);
        const bool in = old.head.integer(u"TypeId"_qs) == 1;
        if (how == 1) {
            what = u"delete in/out "_qs + no;
            // Deleting undoes the stored document, so its stock moves opposite to its TypeId.
            stocks = {{old, !in}};
            return DeleteBill(c, kind("StockInOut"), no, context);
        }
        what = u"red in/out "_qs + no;
        // The red copy is posted in the stored document's own direction.
        stocks = {{RedCopy(old), in}};
        return MakeRedBill(c, kind("StockInOut"), no, context);
    }
    if (op == 28) {
        const QString no = any(u"D_InitStock"_qs);
        // Two thirds of these steps, or every one while none exists, save new initial stock; the
        // rest delete one.
        if (no.isEmpty() || pick(rng, 3)) {
            Bill b = dated();
            b.head.set(u"StoreId"_qs, qint64(1 + pick(rng, 2)));
            for (int i = 0, n = 1 + pick(rng, 2); i < n; ++i)
                b.lines.push_back(randomLine(rng));
            what = u"new initial stock"_qs;
            costs = {{b, true}};
            return SaveBill(c, kind("InitStock"), b, context);
        }
        what = u"delete initial stock "_qs + no;
        // The stored bill is read before the delete, while it still exists, and posted as outgoing
        // cost.
        costs = {{stored("InitStock", no), false}};
        return DeleteBill(c, kind("InitStock"), no, context);
    }
    if (op == 29) {
        // OpenCheck returns the number of the open count, or an empty string when there is none.
        const QString open = OpenCheck(c);
        const int how = pick(rng, 5);
        if (open.isEmpty()) {
            const QString audited = any(u"D_Check"_qs);
            // With no open count, one step in five deletes a random count, and the rest start a
            // new count for store 1 or 2.
            if (!audited.isEmpty() && how == 0) {
                what = u"delete count "_qs + audited;
                stocks = {{stored("Check", audited), false}};
                return DeleteBill(c, kind("Check"), audited, context);
            }
            what = u"start count"_qs;
            o = StartCheck(c, 1 + pick(rng, 2), {}, QDate::currentDate(), context);
            return o;
        }
        // With a count open, how 0 or 1 replaces all its lines with counted lines, 2 cancels it,
        // and 3 or 4 audits it.
        if (how <= 1) {
            Bill b = stored("Check", open);
            b.lines.clear();
            for (int i = 0, n = 1 + pick(rng, 2); i < n; ++i)
                b.lines.push_back(countLine(rng));
            what = u"save count "_qs + open;
            return SaveBill(c, kind("Check"), b, context, open);
        }
        if (how == 2) {
            what = u"cancel count "_qs + open;
            return CancelCheck(c, open, context);
        }
        what = u"audit count "_qs + open;
        o = AuditCheck(c, open, pick(rng, 2) == 0, context);
        // The audited count is read after the audit succeeds and posted as incoming stock. A
        // refused audit posts nothing.
        if (o.ok)
            stocks = {{stored("Check", open), true}};
        return o;
    }
    if (op == 30) {
        const QString no = any(u"D_Combine"_qs);
        // Two thirds of these steps, or every one while none exists, save a new assembly of 1 to 3
        // units of goods 4 from parts of goods 1 and 2.
        if (no.isEmpty() || pick(rng, 3)) {
            Bill b = dated();
            b.head.set(u"StoreId"_qs, qint64(1));
            b.head.set(u"GoodsId"_qs, qint64(4));
            b.head.set(u"ColorId"_qs, qint64(1 + pick(rng, 2)));
            b.head.set(u"SizeId"_qs, qint64(1 + pick(rng, 2)));
            b.head.set(u"Quantity"_qs, qint64(1 + pick(rng, 3)));
            // IsCombine is 1 two times in three and 0 otherwise, so both directions of
            // combineEffects are exercised.
            b.head.set(u"IsCombine"_qs, qint64(pick(rng, 3) ? 1 : 0));
            for (int i = 0, n = 1 + pick(rng, 2); i < n; ++i)
                b.lines.push_back(partLine(rng));
            what = u"new assembly"_qs;
            o = SaveBill(c, kind("Combine"), b, context);
            if (o.ok)
                combineEffects(stored("Combine", o.billNo), true, costs, stocks);
            return o;
        }
        what = u"delete assembly "_qs + no;
        // The effects are read from the stored assembly before the delete removes it.
        combineEffects(stored("Combine", no), false, costs, stocks);
        return DeleteBill(c, kind("Combine"), no, context);
    }
    if (op == 31) {
        const QString no = any(u"D_DrawItem"_qs);
        // The choices match in/out: 0 saves new, 1 deletes and 2 reverses in red. A draw always
        // takes stock out, so its delete puts stock back in.
        const int how = no.isEmpty() ? 0 : pick(rng, 3);
        if (how == 0) {
            Bill b = dated();
            b.head.set(u"StoreId"_qs, qint64(1 + pick(rng, 2)));
            b.lines.push_back(randomLine(rng));
            what = u"new draw"_qs;
            stocks = {{b, false}};
            return SaveBill(c, kind("DrawItem"), b, context);
        }
        const Bill old = stored("DrawItem", no);
        if (how == 1) {
            what = u"delete draw "_qs + no;
            stocks = {{old, true}};
            return DeleteBill(c, kind("DrawItem"), no, context);
        }
        what = u"red draw "_qs + no;
        stocks = {{RedCopy(old), false}};
        return MakeRedBill(c, kind("DrawItem"), no, context);
    }
    // The cash kinds move neither stock nor cost, so they post nothing to the model.
    const char *k = std::array<const char *, 3> {"Expense", "Income", "BankInOut"}[size_t(pick(rng, 3))];
    const QString no = any(kind(k).masterTable);
    // One in three of these steps deletes an existing document of the chosen kind.
    if (!no.isEmpty() && pick(rng, 3) == 0) {
        what = u"delete cash document "_qs + no;
        return DeleteBill(c, kind(k), no, context);
    }
    Bill b = dated();
    if (QByteArray(k) == "BankInOut") {
        // The two accounts can be the same and the amount can be zero, which gives the
        // BankSameAccount and BankAmountZero refusals.
        b.head.set(u"OutBankId"_qs, qint64(1 + pick(rng, 2)));
        b.head.set(u"InBankId"_qs, qint64(1 + pick(rng, 2)));
        b.head.set(u"Amount"_qs, Decimal(pick(rng, 50)));
    } else {
        b.head.set(u"BankId"_qs, qint64(1 + pick(rng, 2)));
        for (int i = 0, n = 1 + pick(rng, 3); i < n; ++i) {
            BillLine l;
            l.row.set(u"IETypeCode"_qs, u"002"_qs);
            l.row.set(u"Amount"_qs, Decimal(1 + pick(rng, 40)));
            b.lines.push_back(l);
        }
    }
    what = u"new cash document"_qs;
    // When a document exists, half of the saves overwrite it.
    return SaveBill(c, kind(k), b, context, no.isEmpty() || pick(rng, 2) ? QString() : no);
}

} // namespace

TEST(BillProperty, RandomSequencesEqualTheirReplay)
{
    RecordingSink sink;
    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
    seedBillMasters(c);
    const BillContext context {u"系统管理员"_qs, false};
    CostModel cost(c);
    // Fixed seeds make each run replay the same sequence of steps.
    Rng rng(20261213);
    // Stock steps draw from a generator of their own.
    Rng stockRng(15);
    // Every kind's settled, returned and executed figures, and every stock document, must be reached at some step.
    std::map<const char *, bool> reached;
    for (const char *sql :
        {"select count(*) from O_Sale1 where TakeAmount <> 0", "select count(*) from I_Buy where TakeAmount <> 0",
            "select count(*) from O_Sale1Detail where ReturnQty <> 0",
            "select count(*) from O_Sale2Detail where ReturnQty <> 0",
            "select count(*) from O_SOrderDetail where TakeQty <> 0", "select count(*) from D_Move",
            "select count(*) from D_Combine", "select count(*) from D_InOut", "select count(*) from C_BankInOut",
            "select count(*) from D_Check where IsFinish = 1", "select count(*) from D_DrawItem"})
        reached[sql] = false;
    int succeeded = 0;
    int refused = 0;
    for (int step = 0; step < 400; ++step) {
        // Every fourth step a stock, production or cash document, drawn from a generator of its own so that the
        // purchase and sales steps keep their sequence.
        const bool stockOp = step % 4 == 3;
        // Ops 0 to 25 are the purchase, sales and settlement steps, and ops 26 to 32 go to
        // stockStep.
        const int op = stockOp ? 26 + pick(stockRng, 7) : pick(rng, 26);
        // The bill lists are read again at every step, so each pick sees what the previous step
        // left.
        const QStringList orders = billNos(c, u"I_BOrder"_qs);
        const QStringList buys = billNos(c, u"I_Buy"_qs);
        const QStringList returns = billNos(c, u"I_BReturn"_qs);
        const QStringList sorders = billNos(c, u"O_SOrder"_qs);
        const QStringList sales = billNos(c, u"O_Sale1"_qs);
        const QStringList cashSales = billNos(c, u"O_Sale2"_qs);
        const QStringList sreturns = billNos(c, u"O_SReturn"_qs);
        auto any = [&](const QStringList &l) { return l.isEmpty() ? QString() : l[pick(rng, int(l.size()))]; };
        BillOutcome o;
        QString what;
        // Cost postings replayed when the operation succeeds: (bill, incoming) in order; stocks the same for bills
        // that move stock only.
        std::vector<std::pair<Bill, bool>> costs, stocks;
        auto stored = [&](const char *k, const QString &no) { return *LoadBill(c, kind(k), no); };
        if (op >= 26) {
            o = stockStep(c, stockRng, op, context, what, costs, stocks);
        } else if (op <= 1 || (orders.isEmpty() && op <= 2)) {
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
            // Adds 0 to 2 random lines, and keeps adding until there is at least one line.
            for (int i = 0, n = pick(rng, 3); i < n || b.lines.empty(); ++i)
                b.lines.push_back(randomLine(rng));
            what = u"new purchase"_qs;
            o = SaveBill(c, kind("Buy"), b, context);
            // These postings are applied only if the save succeeded; a refused save leaves the
            // model as it was.
            costs = {{b, true}};
        } else if (op == 5) {
            const QString no = any(buys);
            Bill old = stored("Buy", no);
            Bill b = old;
            // Sets the first CS row of one random line to 0 to 4 and recomputes the line's
            // quantity from its rows. The stored Amount is removed.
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
            // An edit is replayed as the old bill going out and the new bill coming in, in that
            // order.
            costs = {{old, false}, {b, true}};
        } else if (op == 6) {
            const QString no = any(buys);
            what = u"delete purchase "_qs + no;
            costs = {{stored("Buy", no), false}};
            o = DeleteBill(c, kind("Buy"), no, context);
        } else if (op == 7) {
            const QString no = any(buys);
            what = u"red purchase "_qs + no;
            // The red copy is posted as incoming.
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
            // Every CS row of every line gets a quantity of 1 to 3, and each line's total is
            // recomputed from its rows.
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
            // The old return comes back in and the edited one goes out.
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
        } else if (op == 13) {
            Bill b = head(1, 1, rng, false);
            b.lines.push_back(randomLine(rng));
            // Goods 99 makes the save fail. The random line before it must then leave no trace,
            // which the replay below checks.
            b.lines.push_back(makeLine(99, Decimal(1), {{-1, -1, Decimal(1)}})); // no such goods
            what = u"failing purchase"_qs;
            o = SaveBill(c, kind("Buy"), b, context);
            EXPECT_FALSE(o.ok);
        } else if (op == 14) {
            Bill b = saleHead(rng, "SOrder");
            for (int i = 0, n = 1 + pick(rng, 3); i < n; ++i)
                b.lines.push_back(randomLine(rng));
            // Half of the sales orders overwrite a random existing one; with none to pick, the
            // number is empty and the save is new.
            const QString on = pick(rng, 2) ? any(sorders) : QString();
            what = u"save sales order "_qs + on;
            o = SaveBill(c, kind("SOrder"), b, context, on);
        } else if (op == 15 || sales.isEmpty()) {
            Bill b = saleHead(rng, "Sale1");
            if (pick(rng, 2) && !sorders.isEmpty())
                b.lines = takeOver(c, rng, any(sorders), From::SalesOrder, pick(rng, 5) == 0);
            if (b.lines.empty())
                b.lines.push_back(randomLine(rng));
            what = u"new sale"_qs;
            o = SaveBill(c, kind("Sale1"), b, context);
            stocks = {{b, false}};
        } else if (op == 16) {
            const QString no = any(sales);
            Bill old = stored("Sale1", no);
            Bill b = old;
            BillLine &l = b.lines[static_cast<size_t>(pick(rng, int(b.lines.size())))];
            l.cs[0].set(u"Quantity"_qs, Decimal(pick(rng, 5)));
            Decimal sum;
            for (const Row &r : l.cs)
                sum = sum + r.decimal(u"Quantity"_qs);
            l.row.set(u"Quantity"_qs, sum);
            l.row.remove(u"Amount"_qs);
            what = u"edit sale "_qs + no;
            o = SaveBill(c, kind("Sale1"), b, context, no);
            // The old sale's quantities return to stock and the edited ones leave.
            stocks = {{old, true}, {b, false}};
        } else if (op == 17) {
            const QString no = any(sales);
            what = u"delete sale "_qs + no;
            stocks = {{stored("Sale1", no), true}};
            o = DeleteBill(c, kind("Sale1"), no, context);
        } else if (op == 18) {
            const QString no = any(sales);
            what = u"red sale "_qs + no;
            stocks = {{RedCopy(stored("Sale1", no)), false}};
            o = MakeRedBill(c, kind("Sale1"), no, context);
        } else if (op == 19 || cashSales.isEmpty()) {
            Bill b = saleHead(rng, "Sale2");
            for (int i = 0, n = 1 + pick(rng, 2); i < n; ++i)
                b.lines.push_back(randomLine(rng));
            what = u"new cash sale"_qs;
            o = SaveBill(c, kind("Sale2"), b, context);
            stocks = {{b, false}};
        } else if (op == 20) {
            const QString no = any(cashSales);
            if (pick(rng, 2)) {
                what = u"red cash sale "_qs + no;
                stocks = {{RedCopy(stored("Sale2", no)), false}};
                o = MakeRedBill(c, kind("Sale2"), no, context);
            } else {
                what = u"delete cash sale "_qs + no;
                stocks = {{stored("Sale2", no), true}};
                o = DeleteBill(c, kind("Sale2"), no, context);
            }
        } else if (op == 21 || sreturns.isEmpty()) {
            Bill b = saleHead(rng, "SReturn");
            if (pick(rng, 4)) {
                const QString from = pick(rng, 2) ? any(sales) : any(cashSales);
                if (!from.isEmpty())
                    b.lines = takeOver(c, rng, from, From::Sale, pick(rng, 4) == 0);
            }
            if (b.lines.empty())
                b.lines.push_back(randomLine(rng));
            what = u"new sales return"_qs;
            o = SaveBill(c, kind("SReturn"), b, context);
            stocks = {{b, true}};
        } else if (op == 22) {
            const QString no = any(sreturns);
            const Bill old = stored("SReturn", no);
            // 0 edits the return, 1 deletes it and 2 reverses it in red.
            const int how = pick(rng, 3);
            if (how == 0) {
                Bill b = old;
                for (BillLine &l : b.lines) {
                    Decimal sum;
                    for (Row &r : l.cs) {
                        r.set(u"Quantity"_qs, Decimal(1 + pick(rng, 3)));
                        sum = sum + r.decimal(u"Quantity"_qs);
                    }
                    l.row.set(u"Quantity"_qs, sum);
                    l.row.remove(u"Amount"_qs);
                }
                what = u"edit sales return "_qs + no;
                o = SaveBill(c, kind("SReturn"), b, context, no);
                stocks = {{old, false}, {b, true}};
            } else if (how == 1) {
                what = u"delete sales return "_qs + no;
                o = DeleteBill(c, kind("SReturn"), no, context);
                stocks = {{old, false}};
            } else {
                what = u"red sales return "_qs + no;
                o = MakeRedBill(c, kind("SReturn"), no, context);
                stocks = {{RedCopy(old), true}};
            }
        } else if (op <= 24) {
            const int side = op == 23 ? 1 : 2;
            what = side == 1 ? u"payment"_qs : u"receipt"_qs;
            o = SaveBill(
                c, kind(side == 1 ? "Pay" : "Charge"), settlementBill(c, rng, side, pick(rng, 5) == 0), context);
        } else {
            // The last op edits, deletes or reverses a payment or receipt. The master table is
            // chosen by the first letter of the kind key.
            const char *k = pick(rng, 2) ? "Pay" : "Charge";
            const QString no = any(billNos(c, QString::fromLatin1(k[0] == 'P' ? "I_Pay" : "O_Charge")));
            const int how = pick(rng, 3);
            if (no.isEmpty()) {
                what = u"nothing to settle"_qs;
                // With nothing to pick, the step counts as a success that changed nothing.
                o.ok = true;
            } else if (how == 0) {
                Bill b = stored(k, no);
                // Every line amount is halved and rounded to two places, and the head amount is
                // set to the new sum. A bill without lines keeps its head amount.
                for (BillLine &l : b.lines)
                    l.row.set(u"Amount"_qs, (l.row.decimal(u"Amount"_qs) * *Decimal::parse(u"0.5"_qs)).rounded(2));
                Decimal sum;
                for (const BillLine &l : b.lines)
                    sum = sum + l.row.decimal(u"Amount"_qs);
                if (!b.lines.empty())
                    b.head.set(u"Amount"_qs, sum);
                what = u"edit settlement "_qs + no;
                o = SaveBill(c, kind(k), b, context, no);
            } else if (how == 1) {
                what = u"delete settlement "_qs + no;
                o = DeleteBill(c, kind(k), no, context);
            } else {
                what = u"red settlement "_qs + no;
                o = MakeRedBill(c, kind(k), no, context);
            }
        }
        // Only successful operations feed the cost model; refused ones must leave the stored
        // figures unchanged.
        if (o.ok) {
            ++succeeded;
            for (const auto &[bill, in] : costs)
                cost.post(bill, in);
            for (const auto &[bill, in] : stocks)
                cost.stock(bill, in);
        } else {
            ++refused;
        }
        // Checks after every step, so a failure names the first step that broke the figures and
        // what it was.
        QStringList m = replayMismatches(c) + cost.mismatches();
        ASSERT_TRUE(m.isEmpty()) << "step " << step << " " << qPrintable(what) << " -> "
                                 << qPrintable(o.ok ? u"ok"_qs : o.message) << "\n"
                                 << qPrintable(m.join(u'\n'));
        for (auto &[sql, seen] : reached)
            seen = seen || scalar(c, QString::fromLatin1(sql)) != u"0"_qs;
    }
    // The sequence must exercise both sides.
    EXPECT_GT(succeeded, 100);
    EXPECT_GT(refused, 20);
    for (const auto &[sql, seen] : reached)
        EXPECT_TRUE(seen) << sql;
}

namespace {

// What eight writers did, as each saw it.
struct Ledger
{
    // Guards every field below. Writers hold it only while they update the tally.
    std::mutex mutex;
    // Bill numbers from successful saves and from successful deletes.
    QSet<QString> saved, deleted, unknown;
    QStringList strangeRefusals;
    // `lost` counts steps that ended with a connection-lost error.
    int ok = 0, refused = 0, lost = 0;
};

bool expectedRefusal(const QString &m)
{
    // Messages are matched exactly. A save's refusal follows the save-failure text, which is why
    // several entries are concatenations.
    static const QStringList plain = {msg::BillSaveFailed + msg::BillOverReturn, msg::BillBuyReturnedNoRed,
        msg::BillAlreadyRed, msg::BillGone, msg::BillChanged, msg::BillSaveFailed + msg::BillSaleOverReturn,
        msg::BillSaveFailed + msg::PayOverSettled, msg::BillSaveFailed + msg::ChargeOverSettled,
        msg::BillSaleReceivedNoRed, msg::BillBuyPaidNoRed, msg::BillBuyPaidNoDelete, msg::PayAmountEmpty,
        msg::ChargeAmountEmpty, msg::CheckAlreadyOpen, msg::CheckAlreadyAudited, msg::CheckAuditedNoEdit,
        msg::BankSameAccount, msg::BankAmountZero, msg::MoveSameStore};
    if (plain.contains(m))
        return true;
    // A save shows the refusal after its failure text, a reversal shows it alone.
    for (const char16_t *name : {u"袜子", u"T恤", u"夹克"}) {
        const QString refusal = msg::BillNegativeStock.arg(QString::fromUtf16(name));
        if (m == refusal || m == msg::BillSaveFailed + refusal || m == msg::CheckAuditFailed + refusal)
            return true;
    }
    return false;
}

// One writer's random operation on shared goods; never deletes or edits a purchase or deletes a sales return, so
// every stock posting that happens is one the negative-stock test guards.
void writerStep(Connection &c, Rng &rng, Ledger &ledger, const BillContext &context)
{
    // Op 13 and op 18 both fall through to the final branch, which reverses a random payment,
    // receipt, sale or sales return.
    const int op = pick(rng, 18);
    const QStringList buys = billNos(c, u"I_Buy"_qs);
    const QStringList returns = billNos(c, u"I_BReturn"_qs);
    const QStringList sales = billNos(c, u"O_Sale1"_qs) + billNos(c, u"O_Sale2"_qs);
    // There is no empty check here. Each call is reached only after the branch conditions above
    // have ruled out an empty list.
    auto any = [&](const QStringList &l) { return l[pick(rng, int(l.size()))]; };
    BillOutcome o;
    QString target; // the bill a delete removes
    // Purchases always go to store 1, so the writers compete for the same stock.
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
        // Another writer may delete the return between listing it and loading it; that case is
        // recorded as a BillGone refusal.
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
    } else if (op == 7) {
        o = MakeRedBill(c, kind("BReturn"), any(returns), context);
    } else if (op <= 9 || sales.isEmpty()) {
        const char *k = op == 8 ? "Sale1" : "Sale2";
        Bill b = saleHead(rng, k);
        for (int i = 0, n = 1 + pick(rng, 2); i < n; ++i)
            b.lines.push_back(randomLine(rng));
        o = SaveBill(c, kind(k), b, context);
    } else if (op == 10) {
        Bill b = saleHead(rng, "SReturn");
        b.lines = takeOver(c, rng, any(sales), From::Sale, pick(rng, 4) == 0);
        if (b.lines.empty())
            b.lines.push_back(randomLine(rng));
        o = SaveBill(c, kind("SReturn"), b, context);
    } else if (op <= 12) {
        const int side = op == 11 ? 1 : 2;
        o = SaveBill(c, kind(side == 1 ? "Pay" : "Charge"), settlementBill(c, rng, side, pick(rng, 5) == 0), context);
    } else if (op == 14) {
        // Transfers between the two stores, with the negative-stock test at the source.
        Bill b = dated();
        const qint64 from = 1 + pick(rng, 2);
        b.head.set(u"OutStoreId"_qs, from);
        b.head.set(u"InStoreId"_qs, 3 - from);
        for (int i = 0, n = 1 + pick(rng, 2); i < n; ++i)
            b.lines.push_back(randomLine(rng));
        o = SaveBill(c, kind("Move"), b, context);
    } else if (op == 15) {
        // Assemblies whose parts may run short.
        Bill b = dated();
        b.head.set(u"StoreId"_qs, qint64(1));
        b.head.set(u"GoodsId"_qs, qint64(4));
        b.head.set(u"ColorId"_qs, qint64(1));
        b.head.set(u"SizeId"_qs, qint64(1));
        b.head.set(u"Quantity"_qs, qint64(1));
        b.head.set(u"IsCombine"_qs, qint64(1));
        b.lines.push_back(partLine(rng));
        o = SaveBill(c, kind("Combine"), b, context);
    } else if (op == 16) {
        // Counts of store 1: started, saved, audited by whichever writer comes.
        const QString open = OpenCheck(c);
        if (open.isEmpty()) {
            // Several writers can race to start a count; the losers get CheckAlreadyOpen, which
            // expectedRefusal accepts.
            o = StartCheck(c, 1, {}, QDate::currentDate(), context);
        } else if (pick(rng, 2)) {
            if (auto b = LoadBill(c, kind("Check"), open)) {
                b->lines.clear();
                b->lines.push_back(countLine(rng));
                o = SaveBill(c, kind("Check"), *b, context, open);
            } else {
                o.message = msg::BillGone;
            }
        } else {
            o = AuditCheck(c, open, false, context);
        }
    } else if (op == 17) {
        Bill b = dated();
        b.head.set(u"OutBankId"_qs, qint64(1 + pick(rng, 2)));
        b.head.set(u"InBankId"_qs, qint64(1 + pick(rng, 2)));
        b.head.set(u"Amount"_qs, Decimal(1 + pick(rng, 50)));
        o = SaveBill(c, kind("BankInOut"), b, context);
    } else {
        const char *k = std::array<const char *, 4> {"Pay", "Charge", "Sale1", "SReturn"}[size_t(pick(rng, 4))];
        // Lists the chosen kind's master table; when it is empty, the step is recorded as
        // BillGone.
        const QStringList bills = billNos(c, kind(k).masterTable);
        if (bills.isEmpty())
            o.message = msg::BillGone;
        else
            o = MakeRedBill(c, kind(k), any(bills), context);
    }
    const std::lock_guard lock(ledger.mutex);
    // A successful step records its bill number under deleted when it was a delete, and under
    // saved otherwise.
    if (o.ok) {
        ++ledger.ok;
        (target.isEmpty() ? ledger.saved : ledger.deleted).insert(o.billNo);
    } else {
        ++ledger.refused;
        // Any refusal outside the accepted list is collected and fails the test at the end.
        if (!expectedRefusal(o.message))
            ledger.strangeRefusals << o.message;
    }
}

int stressOps(int fallback)
{
    // An unset, non-numeric or non-positive value falls back to the default.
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
    // One backend pid per writer, written by the writer and read by the terminating thread.
    std::vector<std::atomic<int>> pids(static_cast<size_t>(writers));
    // Each writer decrements this when it finishes; the terminating thread runs until it reaches
    // zero.
    std::atomic<int> running {writers};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(writers));
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            // Each writer has its own seed, 1000 plus its index, and its own connection.
            Rng rng(static_cast<unsigned>(1000 + w));
            auto c = std::make_unique<Connection>();
            // Reconnecting replaces the connection and publishes the new backend pid, so later
            // terminations hit the live session.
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
                    // Only a lost connection is tolerated. Any other database error escapes the
                    // thread function, which ends the process through std::terminate.
                    if (!e.isConnectionLost())
                        throw;
                    {
                        const std::lock_guard lock(ledger.mutex);
                        // A step whose connection dropped is counted in neither ok nor refused, so
                        // whether its bill exists is unknown. The checks below relax for the
                        // terminating run because of this.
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
            // Every 20 to 99 ms, terminates the backend of a random writer, including one that may
            // already have finished.
            while (running > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20 + pick(rng, 80)));
                k.exec(u"select pg_terminate_backend($1)"_qs, {qint64(pids[static_cast<size_t>(pick(rng, writers))])});
            }
        });
    for (auto &t : threads)
        t.join();
    if (killer.joinable())
        killer.join();

    // Runs after every thread has been joined, so the checks see the final state.
    Connection &c = db.connection();
    const QStringList m = replayMismatches(c);
    EXPECT_TRUE(m.isEmpty()) << qPrintable(m.join(u'\n'));
    EXPECT_TRUE(ledger.strangeRefusals.isEmpty()) << qPrintable(ledger.strangeRefusals.join(u'\n'));
    // No stock row, per color/size or in total, may end negative.
    EXPECT_EQ(scalar(c, u"select count(*) from D_StockDetail where Quantity < 0"_qs), u"0"_qs);
    EXPECT_EQ(scalar(c, u"select count(*) from D_Stock where Quantity < 0"_qs), u"0"_qs);
    // Nothing lost, nothing that nobody saved, nothing deleted still there.
    QSet<QString> stored;
    // Collects bill numbers from every table the writers save into, as a single set.
    for (const QString &t : {u"I_Buy"_qs, u"I_BReturn"_qs, u"O_Sale1"_qs, u"O_Sale2"_qs, u"O_SReturn"_qs, u"I_Pay"_qs,
             u"O_Charge"_qs, u"D_Move"_qs, u"D_Combine"_qs, u"D_Check"_qs, u"C_BankInOut"_qs})
        for (const QString &no : billNos(c, t))
            stored.insert(no);
    // A bill a writer saved must still exist unless a writer deleted it.
    for (const QString &no : ledger.saved)
        EXPECT_TRUE(stored.contains(no) || ledger.deleted.contains(no) || terminate) << qPrintable(no);
    // Every stored bill must have been reported saved by some writer.
    for (const QString &no : stored)
        EXPECT_TRUE(ledger.saved.contains(no) || terminate) << qPrintable(no);
    for (const QString &no : ledger.deleted)
        EXPECT_FALSE(stored.contains(no)) << qPrintable(no);
    // More than a quarter of all steps must succeed, e.g. more than 50 of 200 with the default of
    // 8 × 25.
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
    // Eight writers with 25 steps each by default, or the count from the environment.
    stress(8, stressOps(25), false);
}

TEST(BillConcurrency, BackendsTerminatedAtRandom)
{
    // Three fifths of the step count, e.g. 25 becomes 15, with backends terminated at random
    // during the run.
    stress(8, stressOps(25) * 3 / 5, true);
}
