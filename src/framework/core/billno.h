// Document numbers: prefix, machine identifier, date and a daily counter per numbering key.
#pragma once

#include "connection.h"

#include <QDate>
#include <QString>

namespace tamsa {

// prefix + machine + yyyyMMdd + counter; a counter of up to 4 digits is padded to 4, a longer one of n
// digits replaces the tail so the text before it keeps its first 17 - n characters.
QString formatBillNo(const QString &prefix, const QString &machineId, const QDate &date, qint64 counter);

// The next number of `key`, drawn atomically (never empty or duplicated under load); the counter restarts
// at 1 on a new server day, a date in the future is kept. Empty for an unknown key or any failure.
QString GetBillNo(Connection &connection, const QString &key);

} // namespace tamsa
