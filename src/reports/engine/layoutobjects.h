// How one object of a band becomes items on a page once the layout has placed it and evaluated what it shows:
// values as text, bar codes with their caption, cross tables. The layout pass (layout.cpp) walks bands and rows;
// nothing here reads the template's data sets except the cross table's own rows.
#pragma once

#include "layout.h"
#include "reportvalue.h"

#include <QHash>

namespace tamsa::reports {

// A value as an object shows it: "******" when masked, else in the object's number or date format.
QString formatValue(const Value &v, const QString &format);

// The fill and frame of a text or rectangle object.
void setFrame(PreparedItem &item, const ReportObject &o);

// A bar code object showing `value`: the bars, and below them the encoded text unless the object hides it or the
// code is two-dimensional. A value that cannot be encoded gives empty bars and `warning`.
QList<PreparedItem> barcodeItems(
    PreparedItem item, const ReportObject &o, const Value &value, double lineHeight, QString *warning);

// A cross table's cells: value totals by row key and column key, in the order the keys first appear.
struct CrossTable
{
    QStringList rows, columns;
    QHash<QString, Value> cells; // row + '\x1f' + column
    QHash<QString, Value> rowTotals, columnTotals;
    Value total;
};

// The rows `order` of `set` whose field `linkField` reads `link` (every row when linkField < 0), summed from
// `valueField` by `rowField` and `columnField`; `masked` masks every value.
CrossTable buildCrossTable(const ReportDataSet &set, const QVector<int> &order, int rowField, int columnField,
    int valueField, int linkField, const QString &link, bool masked);
double crossTableHeight(const ReportObject &o, const CrossTable &table);
// The table as framed text cells from the object's top left: a heading row, a row per key, totals.
void appendCrossTable(QList<PreparedItem> &items, const PreparedItem &base, const ReportObject &o,
    const CrossTable &table, double lineHeight);

} // namespace tamsa::reports
