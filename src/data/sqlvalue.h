// A value that travels to or from the server as a bound parameter or a result field.
#pragma once

#include "decimal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <variant>

namespace tamsa {

using SqlValue = std::variant<std::monostate, bool, qint64, Decimal, QString, QByteArray, QDate, QDateTime>;

inline bool isNull(const SqlValue &v)
{
    return std::holds_alternative<std::monostate>(v);
}

// Conversions that the system relies on; a null gives the empty/zero value.
QString toText(const SqlValue &v);
qint64 toInt(const SqlValue &v);
Decimal toDecimal(const SqlValue &v);

} // namespace tamsa
