/*
 * Turns one placed object's evaluated value into page items: formatted text, bar code bars with an
 * optional caption, and cross tables summed from a data set. buildCrossTable collects the keys and
 * totals first, crossTableHeight sizes the object from that result, and appendCrossTable then
 * emits one framed text item per cell at offsets from the base item's rectangle. A masked input
 * shows the mask text rather than a number.
 */
#include "layoutobjects.h"

#include "barcode.h"
#include "messages.h"

namespace tamsa::reports {

QString formatValue(const Value &v, const QString &format)
{
    if (isMasked(v))
        return MaskText;
    if (!format.isEmpty()) {
        if (const auto *d = std::get_if<Decimal>(&v))
            return formatNumber(format, *d);
        // A plain date becomes midnight of that day so one date-time formatter serves both kinds;
        // any other type, or an empty format, falls through to toText.
        if (const auto *d = std::get_if<QDate>(&v))
            return formatDateTime(format, QDateTime(*d, QTime(0, 0)));
        if (const auto *d = std::get_if<QDateTime>(&v))
            return formatDateTime(format, *d);
    }
    return toText(v);
}

void setFrame(PreparedItem &item, const ReportObject &o)
{
    item.fill = o.fill;
    item.frameSides = o.frameSides;
    item.frameWidth = o.frameWidth;
    item.frameColor = o.frameColor;
}

QList<PreparedItem> barcodeItems(
    PreparedItem item, const ReportObject &o, const Value &value, double lineHeight, QString *warning)
{
    const QString data = toText(value);
    const bool masked = isMasked(value);
    const double textHeight = o.showText ? lineHeight : 0;
    item.kind = PreparedItem::Bars;
    BarcodeSymbol symbol;
    if (!masked)
        symbol = encodeBarcode(o.symbology, data);
    item.barcodeText = symbol.ok ? symbol.text : QString();
    // An empty or masked value leaves the bars empty without a warning; only real data that fails
    // to encode reports one.
    if (!symbol.ok && !data.isEmpty() && !masked)
        *warning = msg::BarcodeFailed.arg(data, symbol.error);
    if (symbol.ok && symbol.width > 0 && symbol.height > 0) {
        // Symbol units are scaled to the object's box, and the bar area keeps at least 1 mm.
        // Example: an object 40 mm wide and 15 mm high, with a 4 mm caption line and a symbol 80
        // wide and 1 high, gives sx 0.5 and sy 11.
        const double barsHeight = std::max(1.0, o.height - textHeight);
        double sx = o.width / symbol.width, sy = barsHeight / symbol.height;
        // A two-dimensional code uses the smaller factor on both axes so its modules stay square:
        // sx 0.8 and sy 1.2 become 0.8 each.
        if (symbol.twoDimensional)
            sx = sy = std::min(sx, sy);
        for (const QRectF &r : symbol.bars)
            item.bars.append(QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy));
    }
    QList<PreparedItem> out {item};
    if (o.showText && !symbol.twoDimensional) {
        PreparedItem text;
        text.kind = PreparedItem::Text;
        text.bandName = item.bandName;
        text.objectName = item.objectName;
        text.rect = QRectF(item.rect.left(), item.rect.top() + o.height - textHeight, o.width, textHeight);
        text.lines = QStringList {masked ? MaskText : (symbol.ok ? symbol.text : data)};
        text.font = o.font;
        text.align = HAlign::Center;
        text.lineHeight = lineHeight;
        out.append(text);
    }
    return out;
}

namespace {

void add(Value &target, const Value &v)
{
    // Once either side is masked the sum stays masked, so a total never reveals part of masked
    // data.
    if (isMasked(target) || isMasked(v)) {
        target = Masked {};
        return;
    }
    if (isNullValue(v))
        return;
    target = toNumber(target).value_or(Decimal()) + toNumber(v).value_or(Decimal());
}

} // namespace

CrossTable buildCrossTable(const ReportDataSet &set, const QVector<int> &order, int rowField, int columnField,
    int valueField, int linkField, const QString &link, bool masked)
{
    CrossTable c;
    for (const int r : order) {
        // The link field is compared as text, so values of any type that read the same match.
        if (linkField >= 0 && toText(fromSql(set.value(r, linkField))) != link)
            continue;
        const QString rk = toText(fromSql(set.value(r, rowField)));
        const QString ck = toText(fromSql(set.value(r, columnField)));
        const Value v = masked ? Value(Masked {}) : fromSql(set.value(r, valueField));
        if (!c.rows.contains(rk))
            c.rows << rk;
        if (!c.columns.contains(ck))
            c.columns << ck;
        // Row and column keys are joined with the 0x1F control character, so the keys a+bc and
        // ab+c stay apart.
        add(c.cells[rk + u'\x1f' + ck], v);
        add(c.rowTotals[rk], v);
        add(c.columnTotals[ck], v);
        add(c.total, v);
    }
    return c;
}

double crossTableHeight(const ReportObject &o, const CrossTable &table)
{
    // One heading row, one row per key and an optional totals row: 3 keys with column totals and 6
    // mm cells give 5 × 6 = 30 mm.
    return (1 + table.rows.size() + (o.columnTotals ? 1 : 0)) * o.cellHeight;
}

void appendCrossTable(
    QList<PreparedItem> &items, const PreparedItem &base, const ReportObject &o, const CrossTable &c, double lineHeight)
{
    const auto cell = [&](double x, double y, double w, const QString &text, HAlign align, bool bold) {
        PreparedItem i = base;
        i.kind = PreparedItem::Text;
        i.rect = QRectF(base.rect.left() + x, base.rect.top() + y, w, o.cellHeight);
        i.lines = QStringList {text};
        i.font = o.font;
        i.font.bold = bold;
        i.align = align;
        i.lineHeight = lineHeight;
        i.frameSides = FrameAll;
        i.frameWidth = o.frameWidth;
        i.frameColor = o.frameColor;
        i.fill = bold ? o.fill : QColor();
        items.append(i);
    };
    const auto number = [&](const Value &v) { return isNullValue(v) ? QString() : formatValue(v, o.format); };
    const QString totalText = u"合计"_qs;
    // Columns start after the key column. With headerWidth 30 and cellWidth 20, two columns sit at
    // x 30 and 50, and the row total at 70.
    double x = o.headerWidth;
    cell(0, 0, o.headerWidth, o.columnTitle, HAlign::Center, true);
    for (const QString &col : c.columns) {
        cell(x, 0, o.cellWidth, col, HAlign::Center, true);
        x += o.cellWidth;
    }
    if (o.rowTotals)
        cell(x, 0, o.cellWidth, totalText, HAlign::Center, true);
    double y = o.cellHeight;
    for (const QString &row : c.rows) {
        cell(0, y, o.headerWidth, row, HAlign::Left, false);
        x = o.headerWidth;
        for (const QString &col : c.columns) {
            cell(x, y, o.cellWidth, number(c.cells.value(row + u'\x1f' + col)), HAlign::Right, false);
            x += o.cellWidth;
        }
        if (o.rowTotals)
            cell(x, y, o.cellWidth, number(c.rowTotals.value(row)), HAlign::Right, false);
        y += o.cellHeight;
    }
    if (o.columnTotals) {
        cell(0, y, o.headerWidth, totalText, HAlign::Center, true);
        x = o.headerWidth;
        for (const QString &col : c.columns) {
            cell(x, y, o.cellWidth, number(c.columnTotals.value(col)), HAlign::Right, false);
            x += o.cellWidth;
        }
        if (o.rowTotals)
            cell(x, y, o.cellWidth, number(c.total), HAlign::Right, false);
    }
}

} // namespace tamsa::reports
