// A bill in memory: the head row, its goods lines and each line's colour-size rows, as the kind's tables hold
// them (quantities in the first unit). The window's datasets and tamsa-cli's JSON both become this shape.
#pragma once

#include "sqlvalue.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace tamsa::bills {

// Column values by name, ignoring case (names are kept lower-case, as the server reports them).
class Row
{
public:
    bool has(const QString &column) const { return m_values.count(key(column)) != 0; }
    SqlValue get(const QString &column) const;
    void set(const QString &column, SqlValue value) { m_values[key(column)] = std::move(value); }
    void remove(const QString &column) { m_values.erase(key(column)); }
    // Null and empty text both count as empty.
    bool isEmpty(const QString &column) const;
    QString text(const QString &column) const { return toText(get(column)); }
    qint64 integer(const QString &column) const { return toInt(get(column)); }
    Decimal decimal(const QString &column) const { return toDecimal(get(column)); }
    const std::map<QString, SqlValue> &values() const { return m_values; }

private:
    // The lower-case form of a column name.
    static QString key(const QString &column);

    std::map<QString, SqlValue> m_values;
};

struct BillLine
{
    Row row;
    std::vector<Row> cs; // ColorId, SizeId, Quantity and the kind's own colour-size columns
};

struct Bill
{
    Row head;
    std::vector<BillLine> lines;

    QString billNo() const { return head.text(u"BillNo"_qs).trimmed(); }
};

// How a half is rounded: away from zero (money, quantities), or to the even neighbour (a price a total sets).
enum class Half { AwayFromZero, ToEven };

// a / b rounded to `places` decimals, a half as `half` says; zero when b is zero.
Decimal divideRounded(const Decimal &a, const Decimal &b, int places, Half half = Half::AwayFromZero);

// The column's spelling in the schema ("supplierid" -> "SupplierId"); unknown names stay as given.
QString columnSpelling(const QString &column);

// {"head": {...}, "lines": [{..., "cs": [{...}]}]}. Numbers are read from the text exactly (never through binary
// floating point); JSON strings stay text. nullopt with `error` set when the text is not that shape.
std::optional<Bill> billFromJson(const QByteArray &json, QString *error);
// The same shape; numbers written exactly, dates as "yyyy-MM-dd HH:mm:ss".
QByteArray billToJson(const Bill &bill);

} // namespace tamsa::bills
