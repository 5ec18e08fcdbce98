#include "billdemo.h"

#include "billengine.h"

#include <QDate>
#include <algorithm>

namespace tamsa::bills {

namespace {

struct Goods
{
    qint64 id = 0;
    Decimal cost, price;
    std::vector<std::pair<qint64, qint64>> cs; // the first two colour-size pairs it is sold in
};

std::vector<qint64> ids(Connection &c, const QString &sql)
{
    const Result r = c.exec(sql);
    std::vector<qint64> out;
    out.reserve(static_cast<size_t>(r.rowCount()));
    for (int i = 0; i < r.rowCount(); ++i)
        out.push_back(toInt(r.value(i, 0)));
    return out;
}

BillLine line(const Goods &g, int perRow, const Decimal &price)
{
    BillLine l;
    l.row.set(u"GoodsId"_qs, g.id);
    l.row.set(u"Price"_qs, price);
    for (const auto &[color, size] : g.cs) {
        Row r;
        r.set(u"ColorId"_qs, color);
        r.set(u"SizeId"_qs, size);
        r.set(u"Quantity"_qs, Decimal(perRow));
        l.cs.push_back(r);
    }
    l.row.set(u"Quantity"_qs, Decimal(qint64(perRow) * qint64(g.cs.size())));
    return l;
}

// The lines of a stored source bill, `perRow` of each colour-size row, linked by `prefix`BillNo/ItemNo.
std::vector<BillLine> takeOver(const Bill &source, const QString &prefix, int perRow, size_t maxLines)
{
    std::vector<BillLine> out;
    for (const BillLine &s : source.lines) {
        if (out.size() == maxLines)
            break;
        BillLine l;
        l.row.set(u"GoodsId"_qs, s.row.get(u"GoodsId"_qs));
        l.row.set(u"Price"_qs, s.row.get(u"Price"_qs));
        l.row.set(prefix + u"BillNo"_qs, source.billNo());
        l.row.set(prefix + u"ItemNo"_qs, s.row.get(u"ItemNo"_qs));
        for (const Row &cs : s.cs) {
            Row r;
            r.set(u"ColorId"_qs, cs.get(u"ColorId"_qs));
            r.set(u"SizeId"_qs, cs.get(u"SizeId"_qs));
            r.set(u"Quantity"_qs, Decimal(perRow));
            l.cs.push_back(r);
        }
        l.row.set(u"Quantity"_qs, Decimal(qint64(perRow) * qint64(s.cs.size())));
        out.push_back(l);
    }
    return out;
}

class Season
{
public:
    explicit Season(Connection &c)
        : m_c(c)
    {
        const Result g = c.exec(u"select g.GoodsId, coalesce(g.CPrice, 0), coalesce(g.SPrice1, 0), b.ColorId, b.SizeId "
                                "from B_Goods g join B_CSBarCode b on b.GoodsId = g.GoodsId "
                                "where g.IsStock = 1 order by g.GoodsId, b.ColorId, b.SizeId"_qs);
        for (int i = 0; i < g.rowCount(); ++i) {
            const qint64 id = toInt(g.value(i, 0));
            if (m_goods.empty() || m_goods.back().id != id) {
                Goods x;
                x.id = id;
                x.cost = toDecimal(g.value(i, 1));
                const Decimal sprice = toDecimal(g.value(i, 2));
                x.price = sprice > x.cost ? sprice : (x.cost * Decimal(2)).rounded(0);
                m_goods.push_back(x);
            }
            if (m_goods.back().cs.size() < 2)
                m_goods.back().cs.emplace_back(toInt(g.value(i, 3)), toInt(g.value(i, 4)));
        }
        m_suppliers = ids(c, u"select SupplierId from B_Supplier order by 1"_qs);
        m_clients = ids(c, u"select ClientId from B_Client order by 1"_qs);
        m_banks = ids(c, u"select BankId from B_Bank order by 1"_qs);
        if (m_goods.size() < 8 || m_suppliers.empty() || m_clients.empty() || m_banks.empty())
            throw std::runtime_error("demo masters missing");
    }

    void week(int w)
    {
        const QDate day = QDate(2024, 3, 4).addDays(7 * qint64(w));
        const qint64 supplier = m_suppliers[size_t(w) % m_suppliers.size()];
        const qint64 client = m_clients[size_t(w) % m_clients.size()];
        const qint64 bank = m_banks[size_t(w) % std::min<size_t>(m_banks.size(), 2)];
        auto goods = [&](int k) -> const Goods & { return m_goods[size_t(w * 5 + k) % m_goods.size()]; };

        // Buying: an order, a purchase taking most of it, and now and then a return of part of the purchase.
        Bill order = head(day, u"SupplierId"_qs, supplier, 0);
        for (int k = 0; k < 3; ++k)
            order.lines.push_back(line(goods(k), 6, goods(k).cost));
        const QString orderNo = save("BOrder", order);
        Bill buy = head(day.addDays(2), u"SupplierId"_qs, supplier, 1);
        buy.lines = takeOver(stored("BOrder", orderNo), u"Order"_qs, 4, 3);
        const QString buyNo = save("Buy", buy);
        if (w % 3 == 2) {
            Bill ret = head(day.addDays(4), u"SupplierId"_qs, supplier, 1);
            ret.head.set(u"IsRCash"_qs, qint64(w % 2));
            if (w % 2)
                ret.head.set(u"BankId"_qs, bank);
            ret.lines = takeOver(stored("Buy", buyNo), u"Buy"_qs, 1, 1);
            save("BReturn", ret);
        }

        // Selling: an order taken over by a sale from the warehouse, cash sales at the first shop, a return.
        Bill sorder = head(day, u"ClientId"_qs, client, 0);
        for (int k = 3; k < 5; ++k)
            sorder.lines.push_back(line(goods(k), 3, goods(k).price));
        const QString sorderNo = save("SOrder", sorder);
        Bill sale = head(day.addDays(1), u"ClientId"_qs, client, 1);
        sale.lines = takeOver(stored("SOrder", sorderNo), u"Order"_qs, 2, 2);
        const QString saleNo = save("Sale1", sale);
        for (int k = 0; k < 2; ++k) {
            const Goods *shopGoods = nullptr; // the first shop holds the even goods
            for (int j = k; !shopGoods; ++j)
                if (goods(j).id % 2 == 0)
                    shopGoods = &goods(j);
            Bill cash = head(day.addDays(3 + k), u"ClientId"_qs, client, 2);
            cash.head.set(u"BankId"_qs, bank);
            cash.lines.push_back(line(*shopGoods, 1, shopGoods->price));
            save("Sale2", cash);
        }
        if (w % 3 == 1) {
            Bill ret = head(day.addDays(5), u"ClientId"_qs, client, 1);
            ret.head.set(u"IsRCash"_qs, qint64(w % 2 == 0 ? 1 : 0));
            if (w % 2 == 0)
                ret.head.set(u"BankId"_qs, bank);
            ret.lines = takeOver(stored("Sale1", saleNo), u"Sale"_qs, 1, 1);
            save("SReturn", ret);
        }

        // Money: every other week the partners' open bills are settled, now and then something is paid ahead.
        if (w % 2 == 1) {
            settle(1, supplier, day.addDays(6), bank);
            settle(2, client, day.addDays(6), bank);
        }
        if (w % 4 == 3) {
            save("Pay", settlement(1, supplier, day.addDays(6), bank, u"预付款"_qs, Decimal(500)));
            save("Charge", settlement(2, client, day.addDays(6), bank, u"预收款"_qs, Decimal(300)));
        }
    }

    // In the catalogue's order.
    DemoSeasonCounts counts() const
    {
        DemoSeasonCounts out;
        for (const BillKind &k : billKinds())
            for (const auto &p : m_counts.saved)
                if (p.first == k.numberingKey)
                    out.saved.push_back(p);
        return out;
    }

private:
    static Bill head(const QDate &day, const QString &partnerColumn, qint64 partner, qint64 store)
    {
        Bill b;
        b.head.set(u"BillDate"_qs, day);
        b.head.set(partnerColumn, partner);
        if (store)
            b.head.set(u"StoreId"_qs, store);
        b.head.set(u"Memo"_qs, u"演示"_qs);
        return b;
    }

    static Bill settlement(
        int side, qint64 partner, const QDate &day, qint64 bank, const QString &style, const Decimal &amount)
    {
        Bill b = head(day, side == 1 ? u"SupplierId"_qs : u"ClientId"_qs, partner, 0);
        b.head.set(side == 1 ? u"PayStyle"_qs : u"ChargeStyle"_qs, style);
        b.head.set(u"BankId"_qs, bank);
        b.head.set(u"Amount"_qs, amount);
        return b;
    }

    // A payment (receipt) of style 应付款 (应收款) of everything the partner has open.
    void settle(int side, qint64 partner, const QDate &day, qint64 bank)
    {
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
        if (total > Decimal(0)) {
            b.head.set(u"Amount"_qs, total);
            save(side == 1 ? "Pay" : "Charge", b);
        }
    }

    Bill stored(const char *kind, const QString &billNo)
    {
        auto b = LoadBill(m_c, *findBillKind(QString::fromLatin1(kind)), billNo);
        if (!b)
            throw std::runtime_error("demo bill vanished");
        return *b;
    }

    QString save(const char *kind, const Bill &bill)
    {
        const BillKind &k = *findBillKind(QString::fromLatin1(kind));
        const BillOutcome o = SaveBill(m_c, k, bill, m_context);
        if (!o.ok)
            throw std::runtime_error((k.moduleName + u": "_qs + o.message).toStdString());
        auto it = std::find_if(
            m_counts.saved.begin(), m_counts.saved.end(), [&](const auto &p) { return p.first == k.numberingKey; });
        if (it == m_counts.saved.end())
            m_counts.saved.emplace_back(k.numberingKey, 1);
        else
            ++it->second;
        return o.billNo;
    }

    Connection &m_c;
    BillContext m_context {QStringLiteral("系统管理员"), false};
    std::vector<Goods> m_goods;
    std::vector<qint64> m_suppliers, m_clients, m_banks;
    DemoSeasonCounts m_counts;
};

} // namespace

DemoSeasonCounts EnterDemoSeason(Connection &connection, int scale)
{
    Season season(connection);
    for (int w = 0; w < 12 * scale; ++w)
        season.week(w);
    return season.counts();
}

} // namespace tamsa::bills
