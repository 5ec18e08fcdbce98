// A season of documents for the demo account set, entered through the document engine as an operator would:
// purchase orders and the purchases taking them over, purchase returns, sales orders and the sales taking them
// over, cash sales at the shops, sales returns, payments and receipts. Deterministic for a given scale; run once on
// a fresh demo database (its masters and opening stock in place). Stock, balances and executed quantities then
// equal a replay of the stored bills.
#pragma once

#include "connection.h"

#include <stdexcept>

namespace tamsa::bills {

// Bills saved per kind key, in the catalogue's order.
struct DemoSeasonCounts
{
    std::vector<std::pair<QString, int>> saved;
};

// Enters 12 weeks of documents per scale unit. Throws std::runtime_error with the engine's message when a bill is
// refused (the demo data no longer fits the rules).
DemoSeasonCounts EnterDemoSeason(Connection &connection, int scale);

} // namespace tamsa::bills
