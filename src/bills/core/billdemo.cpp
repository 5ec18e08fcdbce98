/*
 * Drives a Season object that reads the demo masters once and then, week by week, builds bills in
 * memory and hands them to SaveBill (and, for the count, StartCheck and AuditCheck), so every
 * stock and balance change goes through the engine's postings. Later bills are built from earlier
 * ones reloaded from the database: takeOver copies a stored order's lines into the purchase that
 * takes it over. That is why week() saves in the order it does. Each number comes from an
 * in-memory counter per kind and day, never from the server's numbering. MoveDemoSeason later
 * shifts every date, and the day inside every bill number, by one offset in a single transaction.
 */
#include "billdemo.h"

#include "billengine.h"
#include "billno.h"
#include "sqlhelpers.h"
#include "sqltext.h"
#include "stockcheck.h"

#include <QDate>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace tamsa::bills {

namespace {

// Week 0's day. Week w starts 7·w days later, so week 3 begins 21 days after it.
const QDate SeasonStart(2024, 3, 4);

// The warehouse, the shop the tills sell in (it holds the even goods), and the category the season counts there.
constexpr qint64 Warehouse = 1, Shop = 2;
const QString CountedCategory = QStringLiteral("003002");
// What the count finds on the first row of its first goods: pieces missing, or found.
constexpr int CountDifferences[] = {-1, -2, 1};

// In/out types of the fixed rows: goods lent out, and back.
constexpr qint64 LentOut = 3, LentBack = 4;

// A goods row as the season uses it, built in Season's constructor from the goods' barcode rows.
struct Goods
{
    qint64 id = 0;
    Decimal cost, price;
    QString typeCode;
    std::vector<std::pair<qint64, qint64>> cs; // the first two colour-size pairs it is sold in
};

// The first column of each result row as integers, in the query's order; empty when the query
// returns no row.
std::vector<qint64> ids(Connection &c, const QString &sql)
{
    const Result r = c.exec(sql);
    std::vector<qint64> out;
    out.reserve(static_cast<size_t>(r.rowCount()));
    for (int i = 0; i < r.rowCount(); ++i)
        out.push_back(toInt(r.value(i, 0)));
    return out;
}

// The quantity goes under `column`: Quantity for ordinary lines, RealQty for the count's rows.
Row csRow(qint64 color, qint64 size, const QString &column, const Decimal &quantity)
{
    Row r;
    r.set(u"ColorId"_qs, color);
    r.set(u"SizeId"_qs, size);
    r.set(column, quantity);
    return r;
}

// `perRow` of each of the goods' colour-size pairs; without a price the kind fills the cost price in.
BillLine line(const Goods &g, int perRow, const std::optional<Decimal> &price = std::nullopt)
{
    BillLine l;
    l.row.set(u"GoodsId"_qs, g.id);
    if (price)
        l.row.set(u"Price"_qs, *price);
    for (const auto &[color, size] : g.cs)
        l.cs.push_back(csRow(color, size, u"Quantity"_qs, Decimal(perRow)));
    // The line's quantity is perRow times the number of pairs, e.g. 6 per row on goods with two
    // pairs gives 12. Setting it equal to the colour-size sum keeps normalise from announcing a
    // correction.
    l.row.set(u"Quantity"_qs, Decimal(qint64(perRow) * qint64(g.cs.size())));
    return l;
}

// The lines of a stored source bill, `perRow` of each colour-size row, linked by `prefix`BillNo/ItemNo.
std::vector<BillLine> takeOver(const Bill &source, const QString &prefix, int perRow, size_t maxLines)
{
    std::vector<BillLine> out;
    for (const BillLine &s : source.lines) {
        // maxLines caps how much is taken over: a purchase takes up to 3 lines of its order, a
        // sale 2, a return 1, always the first ones.
        if (out.size() == maxLines)
            break;
        BillLine l;
        l.row.set(u"GoodsId"_qs, s.row.get(u"GoodsId"_qs));
        l.row.set(u"Price"_qs, s.row.get(u"Price"_qs));
        // `prefix` names the linking columns, e.g. "Order" gives OrderBillNo and OrderItemNo,
        // pointing at the source line by its stored ItemNo.
        l.row.set(prefix + u"BillNo"_qs, source.billNo());
        l.row.set(prefix + u"ItemNo"_qs, s.row.get(u"ItemNo"_qs));
        for (const Row &cs : s.cs)
            l.cs.push_back(csRow(cs.integer(u"ColorId"_qs), cs.integer(u"SizeId"_qs), u"Quantity"_qs, Decimal(perRow)));
        l.row.set(u"Quantity"_qs, Decimal(qint64(perRow) * qint64(s.cs.size())));
        out.push_back(l);
    }
    return out;
}

// A cash document's line: an income or expense category and its amount.
BillLine moneyLine(const QString &category, qint64 amount, const QString &memo)
{
    BillLine l;
    l.row.set(u"IETypeCode"_qs, category);
    l.row.set(u"Amount"_qs, Decimal(amount));
    l.row.set(u"Memo"_qs, memo);
    return l;
}

// Holds the masters read once, plus the state that crosses weeks: the goods lent out, the latest
// assembly model, the numbering counters and the per-kind tallies. week() is meant to be called
// with w = 0, 1, 2, … as EnterDemoSeason does. A lending in an even week is only returned by the
// next odd week, and assemble needs the model saved in week 0.
class Season
{
public:
    explicit Season(Connection &c)
        : m_c(c)
    {
        // One row per goods and barcode pair, ordered so that each goods' rows are adjacent; the
        // loop below starts a new Goods whenever the id changes.
        const Result g = c.exec(u"select g.GoodsId, coalesce(g.CPrice, 0), coalesce(g.SPrice1, 0), g.TypeCode, "
                                "b.ColorId, b.SizeId from B_Goods g join B_CSBarCode b on b.GoodsId = g.GoodsId "
                                "where g.IsStock = 1 order by g.GoodsId, b.ColorId, b.SizeId"_qs);
        const Result gift = c.exec(u"select GoodsId from B_Goods where Code = $1"_qs, {DemoGiftSetCode});
        // 0 when no goods has the code; the check at the end then throws.
        m_giftSet = gift.rowCount() ? toInt(gift.value(0, 0)) : 0;
        for (int i = 0; i < g.rowCount(); ++i) {
            const qint64 id = toInt(g.value(i, 0));
            if (id == m_giftSet)
                continue; // made, not bought or sold
            if (m_goods.empty() || m_goods.back().id != id) {
                Goods x;
                x.id = id;
                x.cost = toDecimal(g.value(i, 1));
                const Decimal sprice = toDecimal(g.value(i, 2));
                // SPrice1 when it is above cost, otherwise twice the cost rounded to whole units.
                // E.g. cost 35.5 and SPrice1 0 give 71.
                x.price = sprice > x.cost ? sprice : (x.cost * Decimal(2)).rounded(0);
                x.typeCode = g.text(i, 3);
                m_goods.push_back(x);
            }
            // Only the first two pairs in ColorId, SizeId order are kept, so a demo line has at
            // most two colour-size rows.
            if (m_goods.back().cs.size() < 2)
                m_goods.back().cs.emplace_back(toInt(g.value(i, 4)), toInt(g.value(i, 5)));
        }
        m_suppliers = ids(c, u"select SupplierId from B_Supplier order by 1"_qs);
        m_clients = ids(c, u"select ClientId from B_Client order by 1"_qs);
        m_banks = ids(c, u"select BankId from B_Bank order by 1"_qs);
        m_clerks = ids(c, u"select EmployId from B_Employ where IsExeMan = 1 order by 1"_qs);
        const Result numbering = c.exec(u"select BillID, Prefix, MachineID from B_BillNo"_qs);
        for (int i = 0; i < numbering.rowCount(); ++i)
            m_numbering[numbering.text(i, 0).toLower()] = {numbering.text(i, 1), numbering.text(i, 2)};
        // week() divides by m_clerks.size() - 1, so fewer than two clerks would divide by zero.
        // assemblyModel dereferences firstOf for both type codes, so both must exist.
        if (m_goods.size() < 8 || m_suppliers.empty() || m_clients.empty() || m_banks.empty() || m_clerks.size() < 2
            || !m_giftSet || !firstOf(u"001001"_qs) || !firstOf(u"003001"_qs))
            throw std::runtime_error("demo masters missing");
    }

    void week(int w)
    {
        // E.g. week 2 falls 14 days after SeasonStart.
        const QDate day = SeasonStart.addDays(7 * qint64(w));
        const qint64 supplier = m_suppliers[size_t(w) % m_suppliers.size()];
        const qint64 client = m_clients[size_t(w) % m_clients.size()];
        // Partners rotate with w. bank alternates between the first two banks, or stays on the
        // only one. cash is always the first bank, and account is the second, or the first when
        // there is only one.
        const qint64 bank = m_banks[size_t(w) % std::min<size_t>(m_banks.size(), 2)];
        const qint64 cash = m_banks.front(), account = m_banks[1 % m_banks.size()];
        const qint64 buyer = m_clerks.front();
        // The seller is never the first clerk, who is the buyer. With three clerks, week 3 gives 1
        // + 3 % 2 = 2, the third clerk.
        const qint64 seller = m_clerks[1 + size_t(w) % (m_clerks.size() - 1)];
        // Five consecutive goods per week, wrapping: with 10 goods, week 1 uses goods 5 to 9 for k
        // 0 to 4.
        auto goods = [&](int k) -> const Goods & { return m_goods[size_t(w * 5 + k) % m_goods.size()]; };

        if (w % 12 == 0 || w % 12 == 9) // the T-shirt's second size from the tenth week on
            assemblyModel(day, w % 12 == 0 ? 0 : 1);

        // Buying: an order, a purchase taking most of it, and now and then a return of part of the purchase.
        Bill order = head(day, u"SupplierId"_qs, supplier, 0, buyer);
        // 6 per colour-size row at cost. The purchase takes over 4 per row, so part of each order
        // stays open.
        for (int k = 0; k < 3; ++k)
            order.lines.push_back(line(goods(k), 6, goods(k).cost));
        const QString orderNo = save("BOrder", order);
        Bill buy = head(day.addDays(2), u"SupplierId"_qs, supplier, Warehouse, buyer);
        buy.lines = takeOver(stored("BOrder", orderNo), u"Order"_qs, 4, 3);
        const QString buyNo = save("Buy", buy);
        // Weeks 2, 5, 8, … return 1 per row of the purchase's first line. IsRCash is 1 with a
        // BankId in odd weeks, 0 without a bank in even ones.
        if (w % 3 == 2) {
            Bill ret = head(day.addDays(4), u"SupplierId"_qs, supplier, Warehouse, buyer);
            ret.head.set(u"IsRCash"_qs, qint64(w % 2));
            if (w % 2)
                ret.head.set(u"BankId"_qs, bank);
            ret.lines = takeOver(stored("Buy", buyNo), u"Buy"_qs, 1, 1);
            save("BReturn", ret);
        }
        // Freight runs from 60 to 109. E.g. week 3 gives 60 + 51 % 50 = 61.
        save("Expense", money(day.addDays(2), cash, {moneyLine(u"002004"_qs, 60 + (w * 17) % 50, u"进货运费"_qs)}));

        // Selling: an order taken over by a sale from the warehouse, cash sales at the shop, a return.
        Bill sorder = head(day, u"ClientId"_qs, client, 0, seller);
        // 3 per row at the selling price. The sale takes over 2 per row of both lines.
        for (int k = 3; k < 5; ++k)
            sorder.lines.push_back(line(goods(k), 3, goods(k).price));
        const QString sorderNo = save("SOrder", sorder);
        Bill sale = head(day.addDays(1), u"ClientId"_qs, client, Warehouse, seller);
        sale.lines = takeOver(stored("SOrder", sorderNo), u"Order"_qs, 2, 2);
        const QString saleNo = save("Sale1", sale);
        // The shop sells the even goods; what it sold this week the warehouse sends it.
        std::vector<const Goods *> shopGoods;
        // For each k the inner loop stops at the first goods with an even id from position k on,
        // wrapping through the list, so both picks may be the same goods.
        for (int k = 0; k < 2; ++k)
            for (int j = k;; ++j)
                if (goods(j).id % 2 == 0) {
                    shopGoods.push_back(&goods(j));
                    break;
                }
        // A transfer has no partner, store or clerk on its head; OutStoreId and InStoreId name the
        // two stores.
        Bill move = head(day.addDays(2), {}, 0, 0, 0);
        move.head.set(u"OutStoreId"_qs, Warehouse);
        move.head.set(u"InStoreId"_qs, Shop);
        for (size_t k = 0; k < shopGoods.size(); ++k) {
            const Goods &g = *shopGoods[k];
            // When both picks are the same goods the transfer gets one line for them, while the
            // shop still sells them twice.
            if (move.lines.empty() || move.lines.back().row.integer(u"GoodsId"_qs) != g.id)
                move.lines.push_back(line(g, 2));
            // The till sales fall 3 and 4 days into the week, one per pick, each through a bank.
            Bill till = head(day.addDays(3 + qint64(k)), u"ClientId"_qs, client, Shop, seller);
            till.head.set(u"BankId"_qs, bank);
            till.lines.push_back(line(g, 1, g.price));
            save("Sale2", till);
        }
        // Saved after the till sales, though dated a day before them.
        save("Move", move);
        // Weeks 1, 4, 7, … take back 1 per row of the sale's first line. Even ones among them (4,
        // 10, …) set IsRCash 1 with a bank.
        if (w % 3 == 1) {
            Bill ret = head(day.addDays(5), u"ClientId"_qs, client, Warehouse, seller);
            ret.head.set(u"IsRCash"_qs, qint64(w % 2 == 0 ? 1 : 0));
            if (w % 2 == 0)
                ret.head.set(u"BankId"_qs, bank);
            ret.lines = takeOver(stored("Sale1", saleNo), u"Sale"_qs, 1, 1);
            save("SReturn", ret);
        }

        // Samples lent to a photo studio one week come back the next.
        Bill lent = head(day.addDays(3), {}, 0, Warehouse, 0);
        lent.head.set(u"RSUnit"_qs, u"光影摄影工作室"_qs);
        if (w % 2 == 0) {
            m_lent = &goods(2);
            lent.head.set(u"TypeId"_qs, LentOut);
        } else {
            lent.head.set(u"TypeId"_qs, LentBack);
        }
        if (m_lent) {
            lent.lines.push_back(line(*m_lent, 1, m_lent->cost));
            save("StockInOut", lent);
        }
        if (w % 2 == 1)
            m_lent = nullptr;

        // Ten gift sets in weeks 3, 7, 11, …, built after the model that assemblyModel last saved.
        if (w % 4 == 3)
            assemble(day.addDays(4), 10);
        // The count closes each run of twelve weeks.
        if (w % 12 == 11)
            count(day.addDays(5));

        // Money: every other week the partners' open bills are settled, now and then something is paid ahead; the
        // shop's sundry income, the rent of a counter let out, and each month's rent, utilities and wages.
        if (w % 2 == 1) {
            settle(1, supplier, day.addDays(6), bank);
            settle(2, client, day.addDays(6), bank);
        }
        if (w % 4 == 3) {
            // Fixed amounts paid and received ahead, every fourth week from week 3.
            save("Pay", settlement(1, supplier, day.addDays(6), bank, u"预付款"_qs, Decimal(500)));
            save("Charge", settlement(2, client, day.addDays(6), bank, u"预收款"_qs, Decimal(300)));
            save("Expense",
                money(day.addDays(6), account,
                    {moneyLine(u"002001"_qs, 2000, u"门店房租"_qs),
                        moneyLine(u"002002"_qs, 300 + (w * 13) % 200, u"水电费"_qs),
                        moneyLine(u"002003"_qs, 3000, u"店员工资"_qs)}));
        }
        if (w % 2 == 0)
            save("Income", money(day.addDays(5), cash, {moneyLine(u"001002"_qs, 80 + (w * 7) % 40, u"纸箱回收"_qs)}));
        if (w % 4 == 1)
            save("Income", money(day.addDays(6), account, {moneyLine(u"001001"_qs, 1500, u"专柜租金"_qs)}));
    }

    // In the catalogue's order.
    DemoSeasonCounts counts() const
    {
        // Reordered by the catalogue. A key that no kind in billKinds() has is dropped.
        DemoSeasonCounts out;
        for (const BillKind &k : billKinds())
            for (const auto &p : m_counts.saved)
                if (p.first == k.numberingKey)
                    out.saved.push_back(p);
        return out;
    }

private:
    // Partner 0, store 0 or clerk 0 leaves that column off the head; BillDate and Memo are always
    // set.
    static Bill head(const QDate &day, const QString &partnerColumn, qint64 partner, qint64 store, qint64 clerk)
    {
        Bill b;
        b.head.set(u"BillDate"_qs, day);
        if (partner)
            b.head.set(partnerColumn, partner);
        if (store)
            b.head.set(u"StoreId"_qs, store);
        if (clerk)
            b.head.set(u"ExeManId"_qs, clerk);
        b.head.set(u"Memo"_qs, u"演示"_qs);
        return b;
    }

    static Bill settlement(
        int side, qint64 partner, const QDate &day, qint64 bank, const QString &style, const Decimal &amount)
    {
        // side 1 pays a supplier under PayStyle, side 2 receives from a client under ChargeStyle.
        Bill b = head(day, side == 1 ? u"SupplierId"_qs : u"ClientId"_qs, partner, 0, 0);
        b.head.set(side == 1 ? u"PayStyle"_qs : u"ChargeStyle"_qs, style);
        b.head.set(u"BankId"_qs, bank);
        b.head.set(u"Amount"_qs, amount);
        return b;
    }

    static Bill money(const QDate &day, qint64 bank, std::vector<BillLine> lines)
    {
        Bill b = head(day, {}, 0, 0, 0);
        b.head.set(u"BankId"_qs, bank);
        b.lines = std::move(lines);
        return b;
    }

    // A payment (receipt) of style 应付款 (应收款) of everything the partner has open.
    void settle(int side, qint64 partner, const QDate &day, qint64 bank)
    {
        // The partner's bills with an amount still open, oldest first. Each one becomes a line
        // settling its whole open amount.
        const Result r = m_c.exec(side == 1
                ? u"select BillType, BillNo, BillDate, TotalAmount, TakeAmount, NotPayAmount from vPayBuyBill "
                  "where SupplierId = $1 and NotPayAmount <> 0 order by BillDate, BillNo"_qs
                : u"select BillType, BillNo, BillDate, TotalAmount, TakeAmount, NotChargeAmount from vChargeSaleBill "
                  "where ClientId = $1 and NotChargeAmount <> 0 order by BillDate, BillNo"_qs,
            {partner});
        Bill b = settlement(side, partner, day, bank, side == 1 ? u"应付款"_qs : u"应收款"_qs, Decimal());
        Decimal total;
        for (int i = 0; i < r.rowCount(); ++i) {
            BillLine l;
            l.row.set(u"BillType"_qs, r.value(i, 0));
            l.row.set(u"RBillNo"_qs, r.value(i, 1));
            l.row.set(u"BillDate"_qs, r.value(i, 2));
            l.row.set(u"TotalAmount"_qs, r.value(i, 3));
            l.row.set(u"TakeAmount"_qs, r.value(i, 4));
            l.row.set(side == 1 ? u"NotPayAmount"_qs : u"NotChargeAmount"_qs, r.value(i, 5));
            l.row.set(u"Amount"_qs, r.value(i, 5));
            total = total + toDecimal(r.value(i, 5));
            b.lines.push_back(l);
        }
        // Nothing is saved when no bill is open or when the open amounts sum to zero or less.
        if (total > Decimal(0)) {
            b.head.set(u"Amount"_qs, total);
            save(side == 1 ? "Pay" : "Charge", b);
        }
    }

    // The first goods in GoodsId order with the type code, or null.
    const Goods *firstOf(const QString &typeCode) const
    {
        const auto it
            = std::find_if(m_goods.begin(), m_goods.end(), [&](const Goods &g) { return g.typeCode == typeCode; });
        return it == m_goods.end() ? nullptr : &*it;
    }

    // The gift set: a T-shirt (the `tee`th of its colour-size rows) and a cap in a box. Later assemblies follow the
    // latest model.
    void assemblyModel(const QDate &day, size_t tee)
    {
        // The model's head names the gift set itself with ColorId and SizeId -1, for one set.
        Bill model = head(day, {}, 0, 0, 0);
        model.head.set(u"GoodsId"_qs, m_giftSet);
        model.head.set(u"ColorId"_qs, qint64(-1));
        model.head.set(u"SizeId"_qs, qint64(-1));
        model.head.set(u"Quantity"_qs, Decimal(1));
        // One line per part, cut down to a single colour-size row. tee picks which of the
        // T-shirt's pairs to use, so tee 1 needs goods with two pairs, or at() throws.
        for (const auto &[part, row] : {std::pair {firstOf(u"001001"_qs), tee}, {firstOf(u"003001"_qs), size_t(0)}}) {
            BillLine l = line(*part, 1, part->cost);
            l.cs = {l.cs.at(row)};
            l.row.set(u"Quantity"_qs, Decimal(1));
            model.lines.push_back(l);
        }
        // Holds the latest model's number; assemble reloads that bill.
        m_model = save("MMaterial", model);
    }

    // `sets` gift sets in the warehouse, their parts from the model at the parts' cost now.
    void assemble(const QDate &day, int sets)
    {
        Bill combine = head(day, {}, 0, Warehouse, 0);
        combine.head.set(u"GoodsId"_qs, m_giftSet);
        combine.head.set(u"ColorId"_qs, qint64(-1));
        combine.head.set(u"SizeId"_qs, qint64(-1));
        combine.head.set(u"Quantity"_qs, Decimal(sets));
        combine.head.set(u"IsCombine"_qs, qint64(1));
        for (const BillLine &part : stored("MMaterial", m_model).lines) {
            BillLine l;
            l.row.set(u"GoodsId"_qs, part.row.get(u"GoodsId"_qs));
            // The price is the part's CPrice read afresh, not the price stored in the model.
            const Result cost = m_c.exec(
                u"select coalesce(CPrice, 0) from B_Goods where GoodsId = $1"_qs, {part.row.get(u"GoodsId"_qs)});
            l.row.set(u"Price"_qs, cost.value(0, 0));
            for (const Row &cs : part.cs)
                l.cs.push_back(csRow(cs.integer(u"ColorId"_qs), cs.integer(u"SizeId"_qs), u"Quantity"_qs,
                    cs.decimal(u"Quantity"_qs) * Decimal(sets)));
            l.row.set(u"Quantity"_qs, part.row.decimal(u"Quantity"_qs) * Decimal(sets));
            combine.lines.push_back(l);
        }
        save("Combine", combine);
    }

    // The shop's scarves counted: as the book says, but for a few pieces missing or found; then audited.
    void count(const QDate &day)
    {
        const BillKind &kind = *findBillKind(u"Check"_qs);
        // StartCheck opens a count bill for the shop and category under a number drawn as save()
        // draws them. The stored bill is then refilled from D_TmpStockDetail.
        BillOutcome o = StartCheck(m_c, Shop, CountedCategory, day, m_context, number(kind, day));
        if (o.ok) {
            Bill counted = stored("Check", o.billNo);
            const Result book = m_c.exec(u"select GoodsId, ColorId, SizeId, Quantity from D_TmpStockDetail "
                                         "where StoreId = $1 order by GoodsId, ColorId, SizeId"_qs,
                {Shop});
            for (int i = 0; i < book.rowCount(); ++i) {
                // Book rows arrive ordered by GoodsId, so a new line starts whenever the id
                // changes.
                if (counted.lines.empty() || counted.lines.back().row.get(u"GoodsId"_qs) != book.value(i, 0)) {
                    counted.lines.emplace_back();
                    counted.lines.back().row.set(u"GoodsId"_qs, book.value(i, 0));
                }
                BillLine &l = counted.lines.back();
                const size_t n = counted.lines.size() - 1;
                // Only a line's first colour-size row gets a difference: the one at that line's
                // index in the bill while the index is below 3 (-1, -2, +1). A result below zero
                // is stored as zero.
                const Decimal real = toDecimal(book.value(i, 3))
                    + Decimal(l.cs.empty() && n < std::size(CountDifferences) ? CountDifferences[n] : 0);
                l.cs.push_back(csRow(toInt(book.value(i, 1)), toInt(book.value(i, 2)), u"RealQty"_qs,
                    real < Decimal(0) ? Decimal(0) : real));
            }
            // Saved again under the same number, so SaveBill replaces the stored count instead of
            // drawing a number.
            o = SaveBill(m_c, kind, counted, m_context, o.billNo);
        }
        if (o.ok)
            o = AuditCheck(m_c, o.billNo, false, m_context);
        if (!o.ok)
            throw std::runtime_error((kind.moduleName + u": "_qs + o.message).toStdString());
        // Counted once, although the count was written twice.
        tally(kind);
    }

    Bill stored(const char *kind, const QString &billNo)
    {
        // Reads a saved bill back by kind name. A missing bill ends the season with an exception.
        auto b = LoadBill(m_c, *findBillKind(QString::fromLatin1(kind)), billNo);
        if (!b)
            throw std::runtime_error("demo bill vanished");
        return *b;
    }

    // The number the bill would have drawn on its own day: the day's counter of its kind.
    QString number(const BillKind &kind, const QDate &day)
    {
        // A kind without a B_BillNo row gets an empty prefix and machine here.
        const auto &[prefix, machine] = m_numbering[kind.numberingKey.toLower()];
        // The counter is per kind and day: the second Sale1 saved for a day gets counter 2,
        // whatever order the days come in.
        return formatBillNo(prefix, machine, day, ++m_drawn[{kind.numberingKey, day}]);
    }

    void tally(const BillKind &kind)
    {
        // Appends a key on its first save, so saved follows the order of first saves until
        // counts() reorders it.
        auto it = std::find_if(
            m_counts.saved.begin(), m_counts.saved.end(), [&](const auto &p) { return p.first == kind.numberingKey; });
        if (it == m_counts.saved.end())
            m_counts.saved.emplace_back(kind.numberingKey, 1);
        else
            ++it->second;
    }

    QString save(const char *kind, Bill bill)
    {
        const BillKind &k = *findBillKind(QString::fromLatin1(kind));
        // Numbered from its BillDate, which head() always sets as a date; SaveBill then uses this
        // number instead of drawing one.
        bill.head.set(u"BillNo"_qs, number(k, std::get<QDate>(bill.head.get(u"BillDate"_qs))));
        const BillOutcome o = SaveBill(m_c, k, bill, m_context);
        if (!o.ok)
            throw std::runtime_error((k.moduleName + u": "_qs + o.message).toStdString());
        tally(k);
        return o.billNo;
    }

    Connection &m_c;
    // Every bill in the season is saved under this one operator name.
    BillContext m_context {QStringLiteral("系统管理员"), false};
    std::vector<Goods> m_goods;
    std::vector<qint64> m_suppliers, m_clients, m_banks, m_clerks;
    qint64 m_giftSet = 0;
    QString m_model;
    // Points into m_goods, which stops growing after the constructor, so the pointer stays valid
    // from an even week to the next.
    const Goods *m_lent = nullptr;
    std::map<QString, std::pair<QString, QString>> m_numbering;
    // The draws so far per kind key and day.
    std::map<std::pair<QString, QDate>, qint64> m_drawn;
    DemoSeasonCounts m_counts;
};

} // namespace

DemoSeasonCounts EnterDemoSeason(Connection &connection, int scale)
{
    // The highest log id before the season. Every entry the engine writes meanwhile is deleted at
    // the end.
    const qint64 lastLog = toInt(connection.exec(u"select coalesce(max(LogId), 0) from M_SystemLog"_qs).value(0, 0));
    Season season(connection);
    // 12 weeks per scale unit: scale 2 runs weeks 0 to 23.
    for (int w = 0; w < 12 * scale; ++w)
        season.week(w);
    connection.exec(u"delete from M_SystemLog where LogId > $1"_qs, {lastLog});
    return season.counts();
}

void MoveDemoSeason(Connection &connection, std::optional<QDate> lastDay)
{
    if (!lastDay)
        lastDay = GetServerTime(connection).date().addDays(-1);
    QStringList heads;
    for (const BillKind &k : billKinds())
        heads << u"select max(BillDate) as d from %1"_qs.arg(sqlIdentifier(k.masterTable));
    // The latest BillDate over every kind's master table, in one union query.
    const Result latest = connection.exec(u"select max(d)::date from (%1) x"_qs.arg(heads.join(u" union all "_qs)));
    // Null when every master table is empty: nothing to move.
    if (latest.isNull(0, 0))
        return;
    // Negative when lastDay is before the latest bill; the move then goes backwards. A latest bill
    // 30 days before lastDay adds 30 days everywhere.
    const qint64 days = std::get<QDate>(latest.value(0, 0)).daysTo(*lastDay);
    if (days == 0)
        return;

    // Every date, time and bill-number column of the set's tables.
    const Result columns = connection.exec(
        u"select c.relname::text, a.attname::text, a.atttypid = 'tbillno'::regtype "
        "from pg_attribute a join pg_class c on c.oid = a.attrelid "
        "where c.relnamespace = to_regnamespace(current_schema()) and c.relkind = 'r' and a.attnum > 0 "
        "and not a.attisdropped "
        "and a.atttypid in ('date'::regtype, 'timestamp'::regtype, 'timestamptz'::regtype, 'tbillno'::regtype) "
        "order by 1, a.attnum"_qs);
    std::map<QString, std::pair<QStringList, QStringList>> tables; // dates, numbers
    for (int i = 0; i < columns.rowCount(); ++i) {
        // Grouped per table into date columns and number columns.
        auto &[dates, numbers] = tables[columns.text(i, 0)];
        (toInt(columns.value(i, 2)) ? numbers : dates) << sqlIdentifier(columns.text(i, 1));
    }

    // One statement updates every table, so a bill and the rows naming it change together before the references
    // are checked. A number ends in its day and a four-digit counter (formatBillNo); it is moved to its new day
    // marked with "~" first and unmarked after, so no number ever meets one not yet moved.
    const auto everyTable = [&](const Params &params,
                                const std::function<QStringList(const QStringList &, const QStringList &)> &sets) {
        // Each table with something to set becomes one data-modifying CTE named t0, t1, …. The
        // dummy select makes a single statement run them all.
        QStringList ctes;
        for (const auto &[table, cols] : tables)
            if (const QStringList s = sets(cols.first, cols.second); !s.isEmpty())
                ctes << u"t%1 as (update %2 set %3)"_qs.arg(ctes.size()).arg(sqlIdentifier(table), s.join(u", "_qs));
        connection.exec(u"with %1 select 1"_qs.arg(ctes.join(u", "_qs)), params);
    };
    Transaction tx(connection);
    // A number whose last 12 characters are digits has its 8-digit day shifted by `days`, keeps
    // its 4-digit counter and gets "~" appended. Any other number is left as it is.
    everyTable({days}, [](const QStringList &dates, const QStringList &numbers) {
        QStringList s;
        for (const QString &d : dates)
            s << u"%1 = %1 + $1::integer * interval '1 day'"_qs.arg(d);
        for (const QString &n : numbers)
            s << u"%1 = case when %1 ~ '[0-9]{12}$' then left(%1, -12) || "
                 "to_char(to_date(left(right(%1, 12), 8), 'YYYYMMDD') + $1::integer, 'YYYYMMDD') || right(%1, 4) "
                 "|| '~' else %1 end"_qs.arg(n);
        return s;
    });
    // The second pass strips the mark from every marked number.
    everyTable({}, [](const QStringList &, const QStringList &numbers) {
        QStringList s;
        for (const QString &n : numbers)
            s << u"%1 = case when %1 like '%~' then left(%1, -1) else %1 end"_qs.arg(n);
        return s;
    });
    // Nothing is kept unless both passes succeed.
    tx.commit();
}

} // namespace tamsa::bills
