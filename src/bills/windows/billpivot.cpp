/*
 * Turns a bill's lines and colour-size rows into a read-only grid for the colour/size display
 * modes. The first pass fixes n, the most distinct across-ids (colours or sizes) of any line, and
 * with it the columns F1…Fn. The second pass copies each goods line and places every colour-size
 * row of that line. Its across label goes into an F column on the line's own row, and its quantity
 * goes into a row per down name, which is created when first met. Each line's block ends with a
 * separator row that carries only ItemNo and GoodsId.
 */
#include "billpivot.h"

#include <set>

namespace tamsa::bills {

LinePivot pivotLines(BillDocument &doc, bool colorsAcross)
{
    const RowSet &lines = doc.lines();
    RowSet &cs = doc.cs();
    const QString acrossName = colorsAcross ? u"ColorName"_qs : u"SizeName"_qs;
    const QString acrossId = colorsAcross ? u"ColorId"_qs : u"SizeId"_qs;
    const QString downName = colorsAcross ? u"SizeName"_qs : u"ColorName"_qs;
    // n: the most distinct colours (sizes) any line has.
    int n = 0;
    for (int row = 0; row < lines.rowCount(); ++row) {
        const qint64 item = toInt(lines.value(row, u"ItemNo"_qs));
        std::set<qint64> ids;
        for (int r = 0; r < cs.rowCount(); ++r)
            if (toInt(cs.value(r, u"ItemNo"_qs)) == item)
                ids.insert(toInt(cs.value(r, acrossId)));
        n = std::max(n, int(ids.size()));
    }
    // The output keeps every line column, then adds CSName and F1…Fn.
    QStringList columns = lines.columnNames();
    columns << u"CSName"_qs;
    for (int i = 1; i <= n; ++i)
        columns << u"F%1"_qs.arg(i);
    LinePivot pivot {RowSet(columns), n};
    RowSet &out = pivot.rows;
    for (int row = 0; row < lines.rowCount(); ++row) {
        // A line without goods adds no rows at all, not even a separator.
        if (!doc.lineHasGoods(row))
            continue;
        const int first = out.appendRow();
        for (const QString &c : lines.columnNames())
            out.setValue(first, c, lines.value(row, c));
        const qint64 item = toInt(lines.value(row, u"ItemNo"_qs));
        for (int r = 0; r < cs.rowCount(); ++r) {
            if (toInt(cs.value(r, u"ItemNo"_qs)) != item)
                continue;
            // Columns are assigned by label while n counts ids, so two ids with the same name
            // share one column.
            const QString label = cs.text(r, acrossName);
            int column = 0;
            // The first F column that is empty or already holds this label is taken. For example,
            // labels red, blue, red go to F1, F2, F1.
            for (int i = 1; i <= n && column == 0; ++i) {
                const QString held = out.text(first, u"F%1"_qs.arg(i));
                if (held.isEmpty() || held == label)
                    column = i;
            }
            // A row whose label finds no free column among the n columns is not shown.
            if (column == 0)
                continue;
            out.setValue(first, u"F%1"_qs.arg(column), label);
            const QString other = cs.text(r, downName);
            int target = -1;
            // The search starts after the line's first row, so only down rows of this block are
            // found.
            for (int o = first + 1; o < out.rowCount() && target < 0; ++o)
                if (out.text(o, u"CSName"_qs) == other)
                    target = o;
            if (target < 0) {
                target = out.appendRow();
                out.setValue(target, u"ItemNo"_qs, item);
                out.setValue(target, u"CSName"_qs, other);
            }
            // A second row with the same down name and label overwrites the quantity.
            out.setValue(target, u"F%1"_qs.arg(column), cs.value(r, u"Quantity"_qs));
        }
        const int separator = out.appendRow();
        out.setValue(separator, u"ItemNo"_qs, item);
        out.setValue(separator, u"GoodsId"_qs, lines.value(row, u"GoodsId"_qs));
    }
    return pivot;
}

} // namespace tamsa::bills
