/*
 * Fills a bill whose head names one finished goods and whose lines are its parts. Choosing the
 * goods sets its name and units and fits the head's colour and size to the goods' groups. Choosing
 * a model from D_MMaterial also copies its quantity, colour and size and replaces all lines with
 * the model's parts and their colour-size rows. Changing the head quantity scales the parts
 * proportionally, and the head's Amount and Price are always derived from the lines that take
 * part. Everything works on the document's head, lines and cs sets, using its connection for
 * lookups.
 */
#include "assembly.h"

#include "messages.h"

#include <algorithm>

namespace tamsa::bills {

namespace {

Decimal decimalAt(const RowSet &rows, int row, const QString &column)
{
    return toDecimal(rows.value(row, column));
}

// The head's colour and size kept when members of the goods' groups, else the first members; -1 without goods.
void fitColourSize(BillDocument &doc)
{
    Row &head = doc.head();
    // Without goods the lookups use id 0, which matches no goods, so both columns fall to -1.
    const qint64 goods = head.isEmpty(u"GoodsId"_qs) ? 0 : head.integer(u"GoodsId"_qs);
    for (const auto &[which, column] :
        {std::pair {LookupKind::Color, u"ColorId"_qs}, std::pair {LookupKind::Size, u"SizeId"_qs}}) {
        const QList<QPair<qint64, QString>> members = GroupMembers(doc.connection(), which, goods);
        const qint64 current = head.isEmpty(column) ? -1 : head.integer(column);
        const auto kept
            = std::find_if(members.cbegin(), members.cend(), [current](const auto &m) { return m.first == current; });
        // A colour 7 outside the members {3, 5} becomes 3; an empty group gives -1.
        head.set(column, kept != members.cend() ? current : members.isEmpty() ? -1 : members.first().first);
    }
    // Both names in one round trip; a -1 id matches nothing and leaves the name null.
    const Result names = doc.connection().exec(u"select (select Name from B_Color where ColorId = $1), "
                                               "(select Name from B_Size where SizeId = $2)"_qs,
        {head.get(u"ColorId"_qs), head.get(u"SizeId"_qs)});
    head.set(u"ColorName"_qs, names.value(0, 0));
    head.set(u"SizeName"_qs, names.value(0, 1));
}

} // namespace

QList<QPair<qint64, QString>> GroupMembers(Connection &connection, LookupKind which, qint64 goodsId)
{
    // Ordered by ctid, the stored order of the group's detail rows, which is what "first member"
    // means to fitColourSize.
    const Result r = connection.exec(which == LookupKind::Color
            ? u"select d.ColorId, m.Name from B_Goods g join B_CGroupDetail d on d.CGroupId = g.CGroupId "
              "join B_Color m on m.ColorId = d.ColorId where g.GoodsId = $1 order by d.ctid"_qs
            : u"select d.SizeId, m.Name from B_Goods g join B_SGroupDetail d on d.SGroupId = g.SGroupId "
              "join B_Size m on m.SizeId = d.SizeId where g.GoodsId = $1 order by d.ctid"_qs,
        {goodsId});
    QList<QPair<qint64, QString>> members;
    for (int i = 0; i < r.rowCount(); ++i)
        members.append({toInt(r.value(i, 0)), r.text(i, 1)});
    return members;
}

void TakeGoods(BillDocument &doc)
{
    Row &head = doc.head();
    // An unknown GoodsId is handled like none and clears the goods and its unit; a found goods
    // resets Unit to the first unit and Quantity to 1.
    const Result g = head.isEmpty(u"GoodsId"_qs)
        ? Result()
        : doc.connection().exec(
            u"select Name, Unit1, Unit2, UnitRate from B_Goods where GoodsId = $1"_qs, {head.get(u"GoodsId"_qs)});
    if (!g.rowCount()) {
        head.set(u"GoodsId"_qs, SqlValue());
        head.set(u"GoodsName"_qs, QString());
        head.set(u"Unit1"_qs, QString());
    } else {
        head.set(u"GoodsName"_qs, g.value(0, 0));
        head.set(u"Unit"_qs, qint64(1));
        head.set(u"Unit1"_qs, g.value(0, 1));
        head.set(u"Unit2"_qs, g.value(0, 2));
        head.set(u"UnitRate"_qs, g.value(0, 3));
        head.set(u"Quantity"_qs, Decimal(1));
    }
    fitColourSize(doc);
}

RowSet CombineModels(Connection &connection, qint64 goodsId)
{
    return RowSet::fromResult(connection.exec(
        u"select a.BillNo, a.BillDate, a.GoodsId, b.Name as GoodsName, a.Unit, b.Unit1, a.Quantity, a.ColorId, "
        "a.SizeId, c.Name as EmployName, a.Memo from D_MMaterial a left join B_Goods b on a.GoodsId = b.GoodsId "
        "left join B_Employ c on a.EmployId = c.EmployId where a.GoodsId = $1 order by a.BillDate, a.BillNo"_qs,
        {goodsId}));
}

void TakeFinishedGoods(BillDocument &doc, const QString &model)
{
    TakeGoods(doc);
    Connection &c = doc.connection();
    Row &head = doc.head();
    if (head.isEmpty(u"GoodsId"_qs))
        return;
    // The finished goods' price starts as its cost, 0 when unset.
    const Result g
        = c.exec(u"select coalesce(CPrice, 0) from B_Goods where GoodsId = $1"_qs, {head.get(u"GoodsId"_qs)});
    head.set(u"Price"_qs, toDecimal(g.value(0, 0)));
    const Result m = model.isEmpty() ? Result()
                                     : c.exec(u"select Quantity, ColorId, SizeId from D_MMaterial "
                                              "where BillNo = $1"_qs,
                                         {model});
    if (m.rowCount()) {
        const Decimal quantity = toDecimal(m.value(0, 0));
        // A model quantity of 0 is taken as 1.
        head.set(u"Quantity"_qs, quantity.isZero() ? Decimal(1) : quantity);
        head.set(u"ColorId"_qs, m.value(0, 1));
        head.set(u"SizeId"_qs, m.value(0, 2));
        // The parts replace every line.
        RowSet &lines = doc.lines();
        // Deleting from the end keeps the remaining row indices valid.
        while (lines.rowCount())
            doc.deleteLine(lines.rowCount() - 1);
        const Result parts = c.exec(u"select a.ItemNo, a.GoodsId, b.Code, b.Name, b.Model, b.CSOptions, b.Unit1, "
                                    "b.Unit2, b.UnitRate, a.Quantity, coalesce(b.CPrice, 0) from D_MMaterialDetail a "
                                    "join B_Goods b on a.GoodsId = b.GoodsId where a.BillNo = $1 order by a.ItemNo"_qs,
            {model});
        const Result cs = c.exec(u"select a.ItemNo, a.ColorId, a.SizeId, a.Quantity, co.Name, si.Name "
                                 "from D_MMaterialDetailCS a left join B_Color co on co.ColorId = a.ColorId "
                                 "left join B_Size si on si.SizeId = a.SizeId where a.BillNo = $1 "
                                 "order by a.ItemNo, a.ColorId, a.SizeId"_qs,
            {model});
        RowSet &rows = doc.cs();
        const QString price = doc.kind().priceColumn;
        for (int i = 0; i < parts.rowCount(); ++i) {
            const int row = doc.appendLine();
            const SqlValue item = lines.value(row, u"ItemNo"_qs);
            int column = 1;
            // Columns 1 to 9 of the parts query map in order to these names; column 0, the model's
            // ItemNo, only matches colour-size rows.
            for (const QString &name : {u"GoodsId"_qs, u"Code"_qs, u"Name"_qs, u"Model"_qs, u"CSOptions"_qs,
                     u"Unit1"_qs, u"Unit2"_qs, u"UnitRate"_qs, u"Quantity"_qs})
                lines.setValue(row, name, parts.value(i, column++));
            // BaseUnit is the part's Unit1.
            lines.setValue(row, u"BaseUnit"_qs, parts.value(i, 6));
            lines.setValue(row, u"Unit"_qs, qint64(1));
            // The kind names the price column; the part's cost is rounded to 5 decimals.
            lines.setValue(row, price, toDecimal(parts.value(i, 10)).rounded(5));
            // For goods with options the line quantity becomes the sum of the model's colour-size
            // rows for that part (2 + 3 gives 5); with none matching it is 0.
            if (toInt(parts.value(i, 5)) > 0) {
                Decimal sum;
                for (int k = 0; k < cs.rowCount(); ++k) {
                    if (toInt(cs.value(k, 0)) != toInt(parts.value(i, 0)))
                        continue;
                    const int r = rows.appendRow();
                    rows.setValue(r, u"ItemNo"_qs, item);
                    rows.setValue(r, u"GoodsId"_qs, parts.value(i, 1));
                    rows.setValue(r, u"ColorId"_qs, cs.value(k, 1));
                    rows.setValue(r, u"SizeId"_qs, cs.value(k, 2));
                    rows.setValue(r, u"Quantity"_qs, toDecimal(cs.value(k, 3)));
                    rows.setValue(r, u"ColorName"_qs, cs.value(k, 4));
                    rows.setValue(r, u"SizeName"_qs, cs.value(k, 5));
                    sum = sum + toDecimal(cs.value(k, 3));
                }
                lines.setValue(row, u"Quantity"_qs, sum);
            }
            doc.recalcAmount(row);
            doc.syncPlainCS(row);
        }
        doc.pad();
        fitColourSize(doc);
    }
    // The cost is recomputed when a model was given or the head already carried an amount.
    if (!head.decimal(u"Amount"_qs).isZero() || !model.isEmpty())
        RecalcFinishedCost(doc);
}

// A head quantity of 0 is refused and the previous one restored; a previous 0 leaves the parts
// unchanged. Otherwise each quantity is multiplied by now / before, to 6 places: before 2, now 3
// turns a part of 4 into 6.
QString ScaleParts(BillDocument &doc, const Decimal &before)
{
    const Decimal now = doc.head().decimal(u"Quantity"_qs);
    if (now.isZero()) {
        doc.head().set(u"Quantity"_qs, before);
        return msg::CombineQtyZero;
    }
    if (before.isZero())
        return {};
    RowSet &lines = doc.lines();
    RowSet &cs = doc.cs();
    const auto scaled = [&](const Decimal &q) { return divideRounded(q * now, before, 6).normalized(); };
    for (int row = 0; row < lines.rowCount(); ++row)
        if (doc.lineTakesPart(row))
            lines.setValue(row, u"Quantity"_qs, scaled(decimalAt(lines, row, u"Quantity"_qs)));
    for (int r = 0; r < cs.rowCount(); ++r)
        cs.setValue(r, u"Quantity"_qs, scaled(decimalAt(cs, r, u"Quantity"_qs)));
    for (int row = 0; row < lines.rowCount(); ++row)
        if (doc.lineTakesPart(row))
            doc.recalcAmount(row);
    RecalcFinishedCost(doc);
    return {};
}

// Amount is the sum of the participating lines' Amount, rounded to 2; Price is Amount / Quantity
// to 6 places, so 10.00 over 3 gives 3.333333. A zero head quantity leaves both unchanged.
void RecalcFinishedCost(BillDocument &doc)
{
    const Decimal quantity = doc.head().decimal(u"Quantity"_qs);
    if (quantity.isZero())
        return;
    Decimal amount;
    for (int row = 0; row < doc.lines().rowCount(); ++row)
        if (doc.lineTakesPart(row))
            amount = amount + decimalAt(doc.lines(), row, u"Amount"_qs);
    amount = amount.rounded(2);
    doc.head().set(u"Amount"_qs, amount);
    doc.head().set(u"Price"_qs, divideRounded(amount, quantity, 6).normalized());
}

} // namespace tamsa::bills
