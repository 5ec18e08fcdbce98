/*
 * Reads recent prices of one goods from purchase or sale bills with two queries. The newest row of
 * this partner's bills becomes own. The rows of all other partners yield up to three entries, and
 * consecutive rows with the same partner code collapse into the first of them.
 */
#include "pricehistory.h"

namespace tamsa::bills {

namespace {

// Accepts a date, a timestamp, or text whose first ten characters form an ISO date; anything else
// gives an invalid QDate.
QDate dateOf(const SqlValue &v)
{
    if (const auto *d = std::get_if<QDate>(&v))
        return *d;
    if (const auto *t = std::get_if<QDateTime>(&v))
        return t->date();
    return QDate::fromString(toText(v).left(10), Qt::ISODate);
}

} // namespace

PriceHistory LatestPrices(Connection &connection, PriceSide side, qint64 goodsId, qint64 partnerId)
{
    // The hundred latest bills of the goods, for this partner ("=") or the others ("<>").
    const auto latest = [&](const char *compare) {
        // %1 is filled only with "=" or "<>" by the two calls below. Within one date, rows are
        // ordered by partner id and then by the newest bill number.
        const QString sql = side == PriceSide::Purchase
            ? u"select c.Code, c.Name, b.BillDate, a.Price from I_BuyDetail a join I_Buy b on a.BillNo = b.BillNo "
              "left join B_Supplier c on c.SupplierId = b.SupplierId where a.GoodsId = $1 and b.SupplierId %1 $2 "
              "order by b.BillDate desc, b.SupplierId, a.BillNo desc limit 100"_qs
            : u"select c.Code, c.Name, b.BillDate, a.Price from O_SaleDetail a join O_Sale b "
              "on a.BillNo = b.BillNo and a.SaleType = b.SaleType left join B_Client c on c.ClientId = b.ClientId "
              "where a.GoodsId = $1 and b.ClientId %1 $2 "
              "order by b.BillDate desc, b.ClientId, a.BillNo desc limit 100"_qs;
        return connection.exec(sql.arg(QString::fromLatin1(compare)), {goodsId, partnerId});
    };
    const auto priceAt = [](const Result &r, int i) {
        return PartnerPrice {r.text(i, 1), dateOf(r.value(i, 2)), toDecimal(r.value(i, 3))};
    };
    PriceHistory out;
    if (const Result own = latest("="); own.rowCount() > 0)
        out.own = priceAt(own, 0);
    const Result others = latest("<>");
    QString shown;
    for (int i = 0; i < others.rowCount() && out.others.size() < 3; ++i) {
        // The comparison uses the partner code in column 0, but the name is what gets stored.
        // Codes A, A, B, A, C give A, B, A.
        if (!out.others.empty() && others.text(i, 0) == shown)
            continue;
        shown = others.text(i, 0);
        out.others.push_back(priceAt(others, i));
    }
    return out;
}

} // namespace tamsa::bills
