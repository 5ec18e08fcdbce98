/*
 * Reads what a new bill can take over from earlier documents: the candidate source bills of a
 * partner, the still-open lines of one source with their colour-size rows, and the open lines of
 * shop distributions, plus an order proposal and a check for an amount still to be paid. The
 * source tables come from the bill kind, either three names listed on it or the tables of the
 * named source kind. Every routine here only reads. An open quantity is the stored quantity less
 * the kind's taken column. Lines are returned as BillLine rows whose link columns are named by the
 * kind's prefix.
 */
#include "takeover.h"

#include "sqltext.h"

#include <map>

namespace tamsa::bills {

namespace {

// Head, lines and colour-size rows of the source (empty when the kind takes over nothing).
struct SourceTables
{
    QString master, detail, cs;
};

// Three listed table names win over the source kind; an unknown source kind gives empty names,
// which every caller here treats as nothing to take over.
SourceTables sourceTables(const BillKind &kind)
{
    if (kind.source.tables.size() == 3)
        return {kind.source.tables.at(0), kind.source.tables.at(1), kind.source.tables.at(2)};
    const BillKind *source = findBillKind(kind.source.kind);
    if (!source)
        return {};
    return {source->masterTable, source->detailTable, source->csTable};
}

} // namespace

Result SourceBills(Connection &connection, const BillKind &kind, qint64 partnerId, const QDate &from, const QDate &to)
{
    const SourceTables tables = sourceTables(kind);
    if (tables.master.isEmpty())
        return {};
    const QString table = sqlIdentifier(tables.master);
    const QString partnerColumn = kind.source.partnerColumn;
    // With an open-head condition the sources are orders: the condition text is spliced into the
    // SQL as written, and the date bounds are not used.
    if (!kind.source.openHead.isEmpty())
        return connection.exec(u"select BillNo, BillDate, Amount, DeliveryDate from %1 where %2 = $1 and %3 "
                               "order by BillNo"_qs.arg(table, sqlIdentifier(partnerColumn), kind.source.openHead),
            {partnerId});
    // Otherwise purchases or sales in the range. The upper bound compares against `to` + 1 so the
    // whole last day counts: with `to` the 5th, bills before the 6th are kept. A null date makes
    // its test true.
    return connection.exec(u"select a.BillDate, a.BillNo, a.Operator, b.Name as StoreName, a.Amount from %1 a "
                           "left join B_Store b on a.StoreId = b.StoreId where a.%2 = $1 "
                           "and ($2::date is null or a.BillDate >= $2::date) "
                           "and ($3::date is null or a.BillDate < $3::date + 1) order by a.BillDate, a.BillNo"_qs.arg(
                               table, sqlIdentifier(partnerColumn)),
        {partnerId, from.isValid() ? SqlValue(from) : SqlValue(), to.isValid() ? SqlValue(to) : SqlValue()});
}

TakenLines OpenSourceLines(Connection &connection, const BillKind &kind, const QString &sourceNo)
{
    TakenLines out;
    const SourceTables tables = sourceTables(kind);
    // The head query applies the open-head condition too, so a stopped or finished order yields no
    // head row and therefore no lines.
    if (tables.master.isEmpty() || sourceNo.trimmed().isEmpty())
        return out;
    const QString no = sourceNo.trimmed();
    const QString taken = sqlIdentifier(kind.source.takenColumn);
    QStringList headColumns;
    for (const QString &c : kind.source.headColumns)
        headColumns << sqlIdentifier(c);
    const Result head = connection.exec(
        u"select BillNo%1 from %2 where BillNo = $1%3"_qs.arg(
            headColumns.isEmpty() ? QString() : u", "_qs + headColumns.join(u", "_qs), sqlIdentifier(tables.master),
            kind.source.openHead.isEmpty() ? QString() : u" and "_qs + kind.source.openHead),
        {no});
    if (head.rowCount() != 1)
        return out;
    // Head columns are read back by lowercased name, the form the result reports them in.
    for (const QString &c : kind.source.headColumns)
        out.head.set(c, head.value(0, c.toLower()));

    // Only lines with Quantity above the taken column come back, Open being the difference; a null
    // Unit becomes 1 further down.
    const Result lines = connection.exec(
        u"select d.ItemNo, d.GoodsId, d.Unit, d.Quantity - coalesce(d.%1, 0) as Open, d.Price, d.Discount, "
        "d.TaxRate, coalesce(g.CSOptions, 0) as CSOptions, coalesce(g.CPrice, 0) as CPrice from %2 d "
        "left join B_Goods g on g.GoodsId = d.GoodsId where d.BillNo = $1 and d.Quantity > coalesce(d.%1, 0) "
        "order by d.ItemNo"_qs.arg(taken, sqlIdentifier(tables.detail)),
        {no});
    // Open colour-size rows grouped by ItemNo, each with its remaining quantity; without a cs
    // table the map stays empty.
    std::map<qint64, std::vector<Row>> open;
    if (!tables.cs.isEmpty()) {
        const Result cs = connection.exec(
            u"select ItemNo, ColorId, SizeId, coalesce(Quantity, 0) - coalesce(%1, 0) from %2 where BillNo = $1 "
            "and coalesce(Quantity, 0) > coalesce(%1, 0) order by ItemNo, ColorId, SizeId"_qs.arg(
                taken, sqlIdentifier(tables.cs)),
            {no});
        for (int i = 0; i < cs.rowCount(); ++i) {
            Row r;
            r.set(u"ColorId"_qs, cs.value(i, 1));
            r.set(u"SizeId"_qs, cs.value(i, 2));
            r.set(u"Quantity"_qs, toDecimal(cs.value(i, 3)));
            open[toInt(cs.value(i, 0))].push_back(std::move(r));
        }
    }
    const QString billColumn = kind.source.prefix + u"BillNo"_qs;
    const QString itemColumn = kind.source.prefix + u"ItemNo"_qs;
    for (int i = 0; i < lines.rowCount(); ++i) {
        BillLine line;
        const qint64 item = toInt(lines.value(i, 0));
        line.row.set(u"GoodsId"_qs, lines.value(i, 1));
        line.row.set(u"Unit"_qs, lines.isNull(i, 2) ? qint64(1) : toInt(lines.value(i, 2)));
        for (const QString &c : {u"Price"_qs, u"Discount"_qs, u"TaxRate"_qs})
            line.row.set(c, lines.value(i, c.toLower()));
        if (kind.source.costPrices)
            line.row.set(u"CPrice"_qs, lines.value(i, 8));
        // Goods with colours or sizes: what is open in each of them; others: what is open of the line.
        Decimal quantity = toDecimal(lines.value(i, 3));
        // For goods with options the line quantity is rebuilt as the sum of its open colour-size
        // rows (rows open 2 and 3 give 5), not taken from Open; a line with no open rows gets 0.
        if (toInt(lines.value(i, 7)) > 0) {
            line.cs = open[item];
            quantity = Decimal();
            for (const Row &r : line.cs)
                quantity = quantity + r.decimal(u"Quantity"_qs);
        } else {
            Row r;
            r.set(u"ColorId"_qs, qint64(-1));
            r.set(u"SizeId"_qs, qint64(-1));
            r.set(u"Quantity"_qs, quantity);
            line.cs.push_back(std::move(r));
        }
        line.row.set(u"Quantity"_qs, quantity);
        // The links hold the source's BillNo as stored and the source line's ItemNo.
        line.row.set(billColumn, head.value(0, 0));
        line.row.set(itemColumn, item);
        out.lines.push_back(std::move(line));
    }
    return out;
}

// Compared trimmed and case-insensitively, so " po1" and "PO1" name the same source.
bool SourceTaken(const BillKind &kind, const std::vector<BillLine> &lines, const QString &sourceNo)
{
    const QString column = kind.source.prefix + u"BillNo"_qs;
    for (const BillLine &line : lines)
        if (line.row.text(column).trimmed().compare(sourceNo.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

Result OrderProposal(Connection &connection, qint64 storeId, const QDate &from, const QDate &to)
{
    // Each stock row of the store, with its sales and purchases summed over the same goods, colour
    // and size, whole days from `from` to `to`.
    return connection.exec(
        u"select k.GoodsId, g.Code as GoodsCode, g.Name as GoodsName, g.CSOptions, g.Unit1, g.Unit2, g.UnitRate, "
        "k.ColorId, co.Name as ColorName, k.SizeId, si.Name as SizeName, k.Quantity as StockQty, "
        "coalesce((select sum(x.Quantity) from vSaleCS x where x.StoreId = k.StoreId and x.GoodsId = k.GoodsId "
        "and x.ColorId = k.ColorId and x.SizeId = k.SizeId and x.BillDate >= $2::date "
        "and x.BillDate < $3::date + 1), 0) as SaleQty, "
        "coalesce((select sum(x.Quantity) from vBuyCS x where x.StoreId = k.StoreId and x.GoodsId = k.GoodsId "
        "and x.ColorId = k.ColorId and x.SizeId = k.SizeId and x.BillDate >= $2::date "
        "and x.BillDate < $3::date + 1), 0) as BuyQty, "
        "0::numeric as OrderQty "
        "from D_StockDetail k join B_Goods g on g.GoodsId = k.GoodsId "
        "left join B_Color co on co.ColorId = k.ColorId left join B_Size si on si.SizeId = k.SizeId "
        "where k.StoreId = $1 order by k.GoodsId, k.ColorId, k.SizeId"_qs,
        {storeId, from, to});
}

bool OpenToPay(Connection &connection, const BillKind &kind, const QString &billNo)
{
    // A null TakeAmount counts as 0, so an unpaid bill with a nonzero Amount is open.
    return connection
               .exec(u"select 1 from %1 where BillNo = $1 and Amount <> coalesce(TakeAmount, 0)"_qs.arg(
                         sqlIdentifier(kind.masterTable)),
                   {billNo.trimmed()})
               .rowCount()
        > 0;
}

namespace {

// Shared FROM and WHERE text using $1 and $2; callers append their own ordering or a condition on
// $3.
const QString OpenDistribution = u"from D_MoveShopCSDetail a join D_MoveShopCS b on b.BillNo = a.BillNo and b.ItemNo = "
                                 "a.ItemNo join D_MoveShop c on c.BillNo = a.BillNo join B_Goods g on g.GoodsId = "
                                 "b.GoodsId where coalesce(c.IsFinish, 0) = 0 and coalesce(c.StopFlag, 0) = 0 and "
                                 "b.OutStoreId = $1 and a.StoreId = $2 and a.MoveQuantity > coalesce(a.TakeQty, 0)"_qs;

} // namespace

Result OpenDistributionLines(Connection &connection, qint64 outStoreId, qint64 inStoreId)
{
    return connection.exec(u"select a.BillNo, a.ItemNo, c.BillDate, g.Code, g.Name, a.MoveQuantity "_qs
            + OpenDistribution + u" order by a.BillNo, a.ItemNo"_qs,
        {outStoreId, inStoreId});
}

std::vector<BillLine> DistributionLines(
    Connection &connection, const QString &billNo, qint64 outStoreId, qint64 inStoreId)
{
    const Result r = connection.exec(u"select a.ItemNo, b.GoodsId, b.ColorId, b.SizeId, a.MoveQuantity - "
                                     "coalesce(a.TakeQty, 0), g.CPrice, g.SPrice1 "_qs
            + OpenDistribution + u" and a.BillNo = $3 order by a.ItemNo"_qs,
        {outStoreId, inStoreId, billNo.trimmed()});
    std::vector<BillLine> lines;
    // One BillLine per open distribution line; its single colour-size row carries the same open
    // quantity as the line.
    for (int i = 0; i < r.rowCount(); ++i) {
        BillLine line;
        line.row.set(u"GoodsId"_qs, r.value(i, 1));
        line.row.set(u"Unit"_qs, qint64(1));
        line.row.set(u"Quantity"_qs, r.value(i, 4));
        line.row.set(u"CPrice"_qs, r.value(i, 5));
        line.row.set(u"SPrice1"_qs, r.value(i, 6));
        line.row.set(u"PhBillNo"_qs, billNo.trimmed());
        line.row.set(u"PhItemNo"_qs, r.value(i, 0));
        Row cs;
        cs.set(u"ColorId"_qs, r.value(i, 2));
        cs.set(u"SizeId"_qs, r.value(i, 3));
        cs.set(u"Quantity"_qs, r.value(i, 4));
        line.cs.push_back(cs);
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace tamsa::bills
