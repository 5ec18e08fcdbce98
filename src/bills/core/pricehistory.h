// The latest prices of one goods in bills: what this supplier (client) was last charged, and the latest prices
// other partners had, for the bill windows' "最近进货价"/"最近销售价". Read only.
#pragma once

#include "connection.h"
#include "decimal.h"

#include <QDate>
#include <optional>
#include <vector>

namespace tamsa::bills {

enum class PriceSide { Purchase = 1, Sale = 2 };

struct PartnerPrice
{
    QString partner; // the supplier's or client's name
    QDate date;
    Decimal price; // as stored: per first unit
};

struct PriceHistory
{
    std::optional<PartnerPrice> own; // this partner's latest purchase (sale) of the goods
    // Up to three other partners' latest prices, newest first; a partner comes again only after another one, so
    // a run of one partner's bills shows once.
    std::vector<PartnerPrice> others;
};

PriceHistory LatestPrices(Connection &connection, PriceSide side, qint64 goodsId, qint64 partnerId);

} // namespace tamsa::bills
