// The values report expressions compute with, and how they become text.
#pragma once

#include "decimal.h"
#include "sqlvalue.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <variant>

namespace tamsa::reports {

// A value hidden from the operator (a cost price without the "CPrice" right). Anything
// computed from it stays hidden, so a template cannot uncover it by arithmetic or sums.
struct Masked
{
    friend bool operator==(Masked, Masked) { return true; }
};

inline const QString MaskText = u"******"_qs;

using Value = std::variant<std::monostate, bool, Decimal, QString, QDate, QDateTime, Masked>;

inline bool isNullValue(const Value &v)
{
    return std::holds_alternative<std::monostate>(v);
}
inline bool isMasked(const Value &v)
{
    return std::holds_alternative<Masked>(v);
}

Value fromSql(const SqlValue &v);
// Numbers from numbers, numeric text and booleans; null and other text give nullopt.
std::optional<Decimal> toNumber(const Value &v);
bool toBool(const Value &v);
// Plain text: numbers without trailing zeros, dates "yyyy-MM-dd", masked "******".
QString toText(const Value &v);

// Decimal division to 10 places; division by zero gives nullopt.
std::optional<Decimal> divide(const Decimal &a, const Decimal &b);
Decimal fromDouble(double d);

// Delphi-style number formats: "0.00", "#,##0.00", "0.#####", "#.00", literal text around
// the digits, an optional ";negative;zero" section.
QString formatNumber(const QString &format, const Decimal &value);
// "yyyy-mm-dd hh:nn:ss" style (Delphi letters; "mm" after "h" means minutes, "nn" too).
QString formatDateTime(const QString &format, const QDateTime &value);

// Three-way comparison for sorting and =/<>/<: nulls first, numbers numerically, else text.
int compareValues(const Value &a, const Value &b);

} // namespace tamsa::reports
