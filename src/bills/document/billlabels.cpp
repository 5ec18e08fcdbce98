/*
 * Builds a bill's bar-code labels and writes them to a spreadsheet. BillLabels turns each
 * colour-size row of a line that takes part into goods, colour, size and whole pieces. It stores
 * them under the backend pid in M_PrintBarCode and reads them back joined with the masters. Each
 * result row is then repeated once per piece. ExportLabels titles those rows with LabelColumns.
 */
#include "billlabels.h"

#include "gridexport.h"
#include "messages.h"
#include "rowsetmodel.h"

namespace tamsa::bills {

// The order here must match the first eleven columns BillLabels selects, because labels copy
// result columns by index.
const QList<QPair<QString, QString>> &LabelColumns()
{
    static const QList<QPair<QString, QString>> columns
        = {{u"BarCode"_qs, u"条形码"_qs}, {u"GoodsCode"_qs, u"货品代码"_qs}, {u"GoodsName"_qs, u"货品名称"_qs},
            {u"ColorCode"_qs, u"颜色代码"_qs}, {u"ColorName"_qs, u"颜色名称"_qs}, {u"SizeCode"_qs, u"尺码代码"_qs},
            {u"SizeName"_qs, u"尺码名称"_qs}, {u"SPrice1"_qs, u"销售价1"_qs}, {u"SPrice2"_qs, u"销售价2"_qs},
            {u"SPrice3"_qs, u"销售价3"_qs}, {u"SPrice4"_qs, u"销售价4"_qs}};
    return columns;
}

RowSet BillLabels(const BillDocument &doc, QString *refusal)
{
    // The colour-size rows of the lines with goods, in the order they were entered, in pieces.
    QStringList goods, colors, sizes, pieces;
    const RowSet &cs = doc.cs();
    const RowSet &lines = doc.lines();
    for (int r = 0; r < cs.rowCount(); ++r) {
        const int line = doc.rowOfItem(toInt(cs.value(r, u"ItemNo"_qs)));
        // Colour-size rows of lines that do not take part give no labels.
        if (!doc.lineTakesPart(line))
            continue;
        Decimal quantity = toDecimal(cs.value(r, u"Quantity"_qs));
        // Second-unit lines count first-unit pieces: 2.5 at UnitRate 12 is 30 pieces, so 30
        // labels.
        if (toInt(lines.value(line, u"Unit"_qs)) == 2)
            quantity = quantity * toDecimal(lines.value(line, u"UnitRate"_qs));
        goods << QString::number(toInt(lines.value(line, u"GoodsId"_qs)));
        colors << QString::number(toInt(cs.value(r, u"ColorId"_qs)));
        sizes << QString::number(toInt(cs.value(r, u"SizeId"_qs)));
        pieces << quantity.rounded(4).toString();
    }
    // Each list becomes a PostgreSQL array literal such as {12,15}; an empty list gives {} and the
    // insert adds no rows.
    const auto array = [](const QStringList &items) { return SqlValue(u"{"_qs + items.join(u',') + u'}'); };

    Connection &c = doc.connection();
    Transaction tx(c);
    // Only this session's earlier rows are cleared; other sessions' rows stay.
    c.exec(u"delete from M_PrintBarCode where SessionId = pg_backend_pid()"_qs);
    // With ordinality numbers the rows in the order they were appended, and RowId keeps that order
    // in the select.
    c.exec(u"insert into M_PrintBarCode (SessionId, RowId, GoodsId, ColorId, SizeId, Quantity) "
           "select pg_backend_pid(), t.o, t.g, t.c, t.s, t.q from unnest($1::integer[], $2::integer[], "
           "$3::integer[], $4::numeric[]) with ordinality as t(g, c, s, q, o)"_qs,
        {array(goods), array(colors), array(sizes), array(pieces)});
    // Column 11 is a row's label count, its quantity rounded down and at least 0 (0.7 or -3 give
    // none). Column 12 repeats the total of all rows, so the first row alone tells whether
    // MaxLabels is passed.
    const Result r = c.exec(u"select e.BarCode::text, b.Code::text, b.Name::text, c.Code::text, c.Name::text, "
                            "d.Code::text, d.Name::text, b.SPrice1, b.SPrice2, b.SPrice3, b.SPrice4, "
                            "greatest(floor(a.Quantity), 0)::bigint, sum(greatest(floor(a.Quantity), 0)) over () "
                            "from M_PrintBarCode a "
                            "left join B_Goods b on a.GoodsId = b.GoodsId "
                            "left join B_Color c on a.ColorId = c.ColorId "
                            "left join B_Size d on a.SizeId = d.SizeId "
                            "left join B_CSBarCode e on a.GoodsId = e.GoodsId and a.ColorId = e.ColorId "
                            "and a.SizeId = e.SizeId "
                            "where a.SessionId = pg_backend_pid() order by a.RowId"_qs);
    QStringList fields;
    for (const auto &[field, title] : LabelColumns())
        fields << field;
    RowSet labels(fields);
    // Past the limit it returns, before the commit, with no labels.
    if (r.rowCount() > 0 && toDecimal(r.value(0, 12)) > Decimal(MaxLabels)) {
        *refusal = msg::LabelsTooMany.arg(MaxLabels);
        return labels;
    }
    tx.commit();
    // Only the eleven label columns are copied into each copy; the count and the total stay out.
    for (int i = 0; i < r.rowCount(); ++i)
        for (qint64 copy = toInt(r.value(i, 11)); copy > 0; --copy) {
            const int row = labels.appendRow();
            for (int f = 0; f < fields.size(); ++f)
                labels.setValue(row, f, r.value(i, f));
        }
    return labels;
}

bool ExportLabels(const RowSet &labels, const QString &path, QString *error)
{
    QList<ColumnSpec> columns;
    for (const auto &[field, title] : LabelColumns()) {
        ColumnSpec spec;
        spec.field = field;
        spec.title = title;
        // The sale prices take two decimals; the other columns carry no format.
        if (field.startsWith(u"SPrice"_qs))
            spec.format = u"0.00"_qs;
        columns << spec;
    }
    RowSetModel model;
    model.setRowSet(labels);
    model.setColumns(columns);
    return exportToXlsx(model, path, error);
}

} // namespace tamsa::bills
