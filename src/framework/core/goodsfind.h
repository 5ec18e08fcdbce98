// Finding goods from what an operator typed: code, bar code, memory code or name containing it.
#pragma once

#include "connection.h"

#include <QList>
#include <QString>

namespace tamsa {

// Goods in use whose code, bar code, memory code or name contain `text`; at most `limit` of them,
// lowest id first. Empty for an empty (trimmed) text.
QList<qint64> FindGoodsByText(Connection &connection, const QString &text, int limit = 2);

} // namespace tamsa
