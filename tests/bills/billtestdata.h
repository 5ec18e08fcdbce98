// Master files the bill tests post against, bills built in code, and the replay check: stock, executed and
// returned quantities and balances recomputed from the stored documents alone.
#pragma once

#include "billengine.h"

#include <QStringList>

namespace tamsa::test {

// Stores 1 and 2; colours 1, 2 and sizes 1, 2; goods 1 (no colours or sizes), 2 and 4 (colours and sizes),
// 3 (keeps no stock); suppliers 1 and 2; clients 1 and 2; banks 1 and 2. Negative stock forbidden.
void seedBillMasters(Connection &connection);

struct CsQty
{
    qint64 color, size;
    const char *quantity;
};

// One goods line; `cs` empty for goods without colours and sizes.
bills::BillLine billLine(qint64 goods, const char *quantity, const char *price, const std::vector<CsQty> &cs = {});

// A bill head dated today with supplier and (when not 0) store.
bills::Bill billHead(qint64 supplier, qint64 store);

// "item:goods×quantity[colour/size=quantity …]" for each line taken over, `prefix` naming its link ("Order").
QString describeTaken(const std::vector<bills::BillLine> &lines, const QString &prefix);

// Every difference between the posted figures and a replay of the stored documents, one line each.
QStringList replayMismatches(Connection &connection);

} // namespace tamsa::test
