/*
 * Fills an assembly bill from a finished goods and one of its stored models, all through the
 * BillDocument's head, lines and colour-size rows. CombineModels lists the goods' models from
 * D_MMaterial so the window can offer them. TakeFinishedGoods sets the head from B_Goods and,
 * given a model, rebuilds every line from the model's parts. ScaleParts rescales the parts when
 * the finished quantity changes. ScaleParts always ends in RecalcFinishedCost, and
 * TakeFinishedGoods ends in it when a model was taken or the head already had an amount.
 * RecalcFinishedCost sums the lines' amounts, so it must run after each line's recalcAmount.
 */
#include "assembly.h"

#include "messages.h"
#include "sqltext.h"

namespace tamsa::bills {

namespace {

// Returns the cell as stored, without normalizing.
Decimal dec(const RowSet &rows, int row, const QString &column)
{
    return toDecimal(rows.value(row, column));
}

// The goods' colour (size) group member `current` when it is one, else the group's first; -1 without a group.
qint64 groupMember(Connection &c, const QString &detail, const QString &key, const QString &groupColumn, qint64 goodsId,
    qint64 current)
{
    // Identifiers are spliced into the text through sqlIdentifier; values are bound. Ordering by
    // the boolean `d.key = current` descending puts the current member first, and ctid then picks
    // the first stored member.
    const Result r = c.exec(u"select d.%2 from B_Goods g join %1 d on d.%3 = g.%3 where g.GoodsId = $1 "
                            "order by d.%2 = $2 desc, d.ctid limit 1"_qs.arg(
                                sqlIdentifier(detail), sqlIdentifier(key), sqlIdentifier(groupColumn)),
        {goodsId, current});
    // No row means the goods has no group, or its group has no members.
    return r.rowCount() ? toInt(r.value(0, 0)) : -1;
}

} // namespace

RowSet CombineModels(Connection &connection, qint64 goodsId)
{
    // Left joins keep a model whose goods or employee row is missing; its names come back null.
    return RowSet::fromResult(connection.exec(
        u"select a.BillNo, a.BillDate, a.GoodsId, b.Name as GoodsName, a.Unit, b.Unit1, a.Quantity, a.ColorId, "
        "a.SizeId, c.Name as EmployName, a.Memo from D_MMaterial a left join B_Goods b on a.GoodsId = b.GoodsId "
        "left join B_Employ c on a.EmployId = c.EmployId where a.GoodsId = $1 order by a.BillDate, a.BillNo"_qs,
        {goodsId}));
}

void TakeFinishedGoods(BillDocument &doc, const QString &model)
{
    Connection &c = doc.connection();
    Row &head = doc.head();
    const qint64 goods = head.integer(u"GoodsId"_qs);
    // A goods without a cost price gets 0.
    const Result g = c.exec(u"select Name, coalesce(CPrice, 0) from B_Goods where GoodsId = $1"_qs, {goods});
    // An unknown goods leaves the head as it was, and no cost is recalculated.
    if (!g.rowCount())
        return;
    head.set(u"GoodsName"_qs, g.value(0, 0));
    head.set(u"Unit"_qs, qint64(1));
    head.set(u"Price"_qs, toDecimal(g.value(0, 1)));
    // An empty model skips the query. The default Result has no rows, so it takes the same branch
    // as a model number that is not found.
    const Result m = model.isEmpty() ? Result()
                                     : c.exec(u"select Quantity, ColorId, SizeId from D_MMaterial "
                                              "where BillNo = $1"_qs,
                                         {model});
    if (!m.rowCount()) {
        head.set(u"Quantity"_qs, Decimal(1));
    } else {
        const Decimal quantity = toDecimal(m.value(0, 0));
        // A stored quantity of 0 becomes 1, so RecalcFinishedCost, which does nothing at 0, still
        // prices the goods.
        head.set(u"Quantity"_qs, quantity.isZero() ? Decimal(1) : quantity);
        head.set(u"ColorId"_qs, m.value(0, 1));
        head.set(u"SizeId"_qs, m.value(0, 2));
        // The parts replace every line.
        RowSet &lines = doc.lines();
        // Deleting from the end keeps the remaining row indexes valid.
        while (lines.rowCount())
            doc.deleteLine(lines.rowCount() - 1);
        // The column order is relied on below. Column 0 (ItemNo) matches the colour-size rows,
        // columns 1 to 9 map in turn to the names at the copy loop, and column 10 is the cost
        // price.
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
            // The new line gets its own ItemNo from appendLine. This, not the model's ItemNo, is
            // what the copied colour-size rows are linked by.
            const int row = doc.appendLine();
            const SqlValue item = lines.value(row, u"ItemNo"_qs);
            int column = 1;
            for (const QString &name : {u"GoodsId"_qs, u"Code"_qs, u"Name"_qs, u"Model"_qs, u"CSOptions"_qs,
                     u"Unit1"_qs, u"Unit2"_qs, u"UnitRate"_qs, u"Quantity"_qs})
                lines.setValue(row, name, parts.value(i, column++));
            // BaseUnit takes the goods' Unit1 (column 6), and the line starts in unit 1.
            lines.setValue(row, u"BaseUnit"_qs, parts.value(i, 6));
            lines.setValue(row, u"Unit"_qs, qint64(1));
            // The cost goes into the kind's price column, rounded to 5 places.
            lines.setValue(row, price, toDecimal(parts.value(i, 10)).rounded(5));
            // For goods whose CSOptions is above 0, the line's quantity becomes the sum of its
            // colour-size rows. For example, rows of 3 and 2 give 5, whatever the detail's own
            // Quantity says; with no matching rows it is 0.
            if (toInt(parts.value(i, 5)) > 0) {
                Decimal sum;
                for (int k = 0; k < cs.rowCount(); ++k) {
                    // Every colour-size row of the model is scanned for each part, matched by the
                    // model's ItemNo.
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
            // The amount is recalculated before syncPlainCS runs on the line.
            doc.recalcAmount(row);
            doc.syncPlainCS(row);
        }
        doc.pad();
    }
    // This runs with or without a model. Without one, the head's existing ColorId and SizeId are
    // the members preferred.
    head.set(u"ColorId"_qs,
        groupMember(c, u"B_CGroupDetail"_qs, u"ColorId"_qs, u"CGroupId"_qs, goods, head.integer(u"ColorId"_qs)));
    head.set(u"SizeId"_qs,
        groupMember(c, u"B_SGroupDetail"_qs, u"SizeId"_qs, u"SGroupId"_qs, goods, head.integer(u"SizeId"_qs)));
    // Two scalar subqueries always give one row; an id that matches nothing, such as -1, gives a
    // null name.
    const Result names = c.exec(u"select (select Name from B_Color where ColorId = $1), "
                                "(select Name from B_Size where SizeId = $2)"_qs,
        {head.get(u"ColorId"_qs), head.get(u"SizeId"_qs)});
    head.set(u"ColorName"_qs, names.value(0, 0));
    head.set(u"SizeName"_qs, names.value(0, 1));
    // A new head without a model keeps its Amount of 0 and its Price from B_Goods.
    if (!head.decimal(u"Amount"_qs).isZero() || !model.isEmpty())
        RecalcFinishedCost(doc);
}

QString ScaleParts(BillDocument &doc, const Decimal &before)
{
    const Decimal now = doc.head().decimal(u"Quantity"_qs);
    // A quantity of 0 is refused, and the head goes back to `before`.
    if (now.isZero()) {
        doc.head().set(u"Quantity"_qs, before);
        return msg::CombineQtyZero;
    }
    // With `before` at 0 there is no ratio, so the parts keep their quantities.
    if (before.isZero())
        return {};
    RowSet &lines = doc.lines();
    RowSet &cs = doc.cs();
    // The new quantity is q × now ÷ before, to 6 places. For example, a part of 3 with the
    // finished quantity going from 2 to 5 becomes 7.5.
    const auto scaled = [&](const Decimal &q) { return divideRounded(q * now, before, 6).normalized(); };
    for (int row = 0; row < lines.rowCount(); ++row)
        if (doc.lineTakesPart(row))
            lines.setValue(row, u"Quantity"_qs, scaled(dec(lines, row, u"Quantity"_qs)));
    // Every colour-size row is scaled, not only those of lines taking part.
    for (int r = 0; r < cs.rowCount(); ++r)
        cs.setValue(r, u"Quantity"_qs, scaled(dec(cs, r, u"Quantity"_qs)));
    // Amounts are recalculated only after both the line and colour-size quantities are scaled.
    for (int row = 0; row < lines.rowCount(); ++row)
        if (doc.lineTakesPart(row))
            doc.recalcAmount(row);
    RecalcFinishedCost(doc);
    return {};
}

void RecalcFinishedCost(BillDocument &doc)
{
    const Decimal quantity = doc.head().decimal(u"Quantity"_qs);
    // While the quantity is 0, Amount and Price keep their previous values.
    if (quantity.isZero())
        return;
    Decimal amount;
    for (int row = 0; row < doc.lines().rowCount(); ++row)
        if (doc.lineTakesPart(row))
            amount = amount + dec(doc.lines(), row, u"Amount"_qs);
    // For example, parts summing to 10 with a quantity of 3 give Amount 10.00 and Price 3.333333.
    amount = amount.rounded(2);
    doc.head().set(u"Amount"_qs, amount);
    doc.head().set(u"Price"_qs, divideRounded(amount, quantity, 6).normalized());
}

} // namespace tamsa::bills
