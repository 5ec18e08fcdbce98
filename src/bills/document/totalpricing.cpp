#include "totalpricing.h"

#include "messages.h"

namespace tamsa::bills {

namespace {

Decimal lineDecimal(const RowSet &lines, int row, const QString &column)
{
    return toDecimal(lines.value(row, column)).normalized();
}

// The line's cost price per the unit it is shown in.
Decimal unitCost(const RowSet &lines, int row)
{
    const Decimal cost = lineDecimal(lines, row, u"CPrice"_qs);
    return toInt(lines.value(row, u"Unit"_qs)) == 2 ? cost * lineDecimal(lines, row, u"UnitRate"_qs) : cost;
}

} // namespace

QString PriceToTotal(BillDocument &doc, const Decimal &total)
{
    const Decimal wanted = total.rounded(2);
    RowSet &lines = doc.lines();
    std::vector<int> rows;
    for (int row = 0; row < lines.rowCount(); ++row)
        if (doc.lineTakesPart(row))
            rows.push_back(row);
    if (wanted.isZero() || rows.empty())
        return {};
    Decimal cost;
    for (const int row : rows)
        cost = cost + unitCost(lines, row) * lineDecimal(lines, row, u"Quantity"_qs);
    cost = cost.normalized();
    if (cost.isZero() || cost.isNegative() != wanted.isNegative())
        return {};
    // Checked before any price changes, so a refused bill is left as it was.
    for (const int row : rows)
        if (lineDecimal(lines, row, u"Quantity"_qs).isZero())
            return msg::SaleTotalZeroQuantity;

    const QString &price = doc.kind().priceColumn;
    Decimal others;
    for (const int row : rows) {
        lines.setValue(row, price, divideRounded(unitCost(lines, row) * wanted, cost, 0, Half::ToEven));
        doc.recalcAmount(row);
        const Decimal amount = lineDecimal(lines, row, u"Amount"_qs).rounded(2);
        lines.setValue(row, u"Amount"_qs, amount);
        if (row != rows.front())
            others = others + amount;
    }
    // The first line's amount is what the total still needs; its price is that per unit, to the price's precision.
    const int first = rows.front();
    const Decimal rest = wanted - others;
    lines.setValue(first, price, divideRounded(rest, doc.amountPerPrice(first), 6).normalized());
    lines.setValue(first, u"Amount"_qs, rest);
    doc.head().set(u"Amount"_qs, wanted);
    return {};
}

} // namespace tamsa::bills
