// A season of documents for the demo account set, entered through the document engine as an operator would:
// purchase orders and the purchases taking them over, purchase returns, sales orders and the sales taking them
// over, cash sales at the shops, sales returns, payments and receipts, transfers to the shop, goods lent out and
// back, a stock count, the assembly of gift sets, expenses and other income. Deterministic for a given scale: the
// dates are fixed and each bill is numbered from its own date, never from the clock. Run once on a fresh demo
// database (its masters and opening stock in place). Stock, balances and executed quantities then equal a replay
// of the stored bills.
//
// The shipped demo set keeps those fixed dates; creating the demo account set moves the whole set so that its
// business ends the day before (MoveDemoSeason), where the reports' default periods look.
#pragma once

#include "connection.h"

#include <QDate>
#include <optional>
#include <stdexcept>

namespace tamsa::bills {

// The goods the season assembles (demo masters): its code.
inline const QString DemoGiftSetCode = QStringLiteral("LH001");

// Bills saved per kind key, in the catalogue's order.
struct DemoSeasonCounts
{
    std::vector<std::pair<QString, int>> saved;
};

// Enters 12 weeks of documents per scale unit, from Monday 2024-03-04 on. Throws std::runtime_error with the
// engine's message when a bill is refused (the demo data no longer fits the rules). Leaves no entry in the system
// log: its times would be those of the clock, not of the season.
DemoSeasonCounts EnterDemoSeason(Connection &connection, int scale);

// Moves every date and time of every table by the days from the latest bill date to `lastDay`, and the day inside
// every bill number with it (numbers keep telling the day they were drawn), in one transaction. `lastDay` is by
// default the day before the server's today: the reports' default periods end today, and today's numbers are left
// to the operator. Nothing changes when the set holds no bill. Raises DbError on failure.
void MoveDemoSeason(Connection &connection, std::optional<QDate> lastDay = std::nullopt);

} // namespace tamsa::bills
