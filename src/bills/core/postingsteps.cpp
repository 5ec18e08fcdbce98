/*
 * Builds the checks, posting steps, completions and questions from which bill kinds are put
 * together. Each factory captures its column names and SQL and returns a callable. A BillCheck
 * tests the bill alone. A PostingStep runs against a PostingRun, which carries the connection, the
 * bill, the reverse and negStock flags and a statement counter. A BillCompletion fills missing
 * line values from the database, and a BillQuestion returns a warning or an empty string. Most
 * steps gather line values into parallel ArrayText arrays for one server function call. The
 * reverse flag flips the direction so that the same step undoes a posting, and a server refusal is
 * thrown as PostingRefusal.
 */
#include "billkind.h"

#include "arraytext.h"
#include "billengine.h"
#include "messages.h"
#include "sqltext.h"

#include <algorithm>
#include <map>

namespace tamsa::bills {

// Steps run their statements through here so that the counter, when one is given, counts each of
// them.
Result PostingRun::exec(const QString &sql, const Params &params) const
{
    if (statements)
        ++*statements;
    return connection.exec(sql, params);
}

namespace {

const Decimal Hundredth = *Decimal::parse(u"0.01"_qs);

// Price net of discount: Price·Discount/100 when Discount > 0.
Decimal netPrice(const Row &line)
{
    const Decimal discount = line.decimal(u"Discount"_qs);
    const Decimal price = line.decimal(u"Price"_qs);
    return discount > Decimal(0) ? price * discount * Hundredth : price;
}

// Server functions take their flags as 0 or 1.
qint64 flag(bool b)
{
    return b ? 1 : 0;
}

} // namespace

// These checks ignore their second argument and look only at the bill being saved.
BillCheck requireHead(const QString &column, const QString &message)
{
    return
        [column, message](const Bill &bill, const Bill *) { return bill.head.isEmpty(column) ? message : QString(); };
}

BillCheck requireLines(const QString &message)
{
    return [message](const Bill &bill, const Bill *) { return bill.lines.empty() ? message : QString(); };
}

// The check refuses only when both columns are filled and their texts are equal; if either one is
// empty, it passes.
BillCheck requireDifferent(const QString &a, const QString &b, const QString &message)
{
    return [a, b, message](const Bill &bill, const Bill *) {
        return !bill.head.isEmpty(a) && !bill.head.isEmpty(b) && bill.head.text(a) == bill.head.text(b) ? message
                                                                                                        : QString();
    };
}

// An empty column is refused, just like zero.
BillCheck requireNonZero(const QString &column, const QString &message)
{
    return [column, message](const Bill &bill, const Bill *) {
        return bill.head.isEmpty(column) || bill.head.decimal(column).isZero() ? message : QString();
    };
}

// A line's quantity must be above zero. Its colour-size quantities may be zero but not negative.
// The refusal names the line by its ItemNo value, not by its place in the bill.
BillCheck requirePositiveQuantities()
{
    return [](const Bill &bill, const Bill *) {
        for (const BillLine &line : bill.lines) {
            const bool negativeCell = std::any_of(
                line.cs.begin(), line.cs.end(), [](const Row &cs) { return cs.decimal(u"Quantity"_qs).isNegative(); });
            if (!(line.row.decimal(u"Quantity"_qs) > Decimal(0)) || negativeCell)
                return msg::BillQuantityNotPositive.arg(msg::BillAtLine.arg(line.row.integer(u"ItemNo"_qs)));
        }
        return QString();
    };
}

namespace {

// The lines' colour-size rows of `bill` into or out of `store`, through PostStockRows.
void postStockRows(const PostingRun &run, const Bill &bill, qint64 store, bool in)
{
    // Each colour-size row adds one entry to every array, and lineNos holds the 0-based place of
    // the row's line. A line without colour-size rows adds nothing, so a bill where no line has
    // any posts no stock.
    ArrayText lineNos, goods, colors, sizes, quantities;
    for (size_t i = 0; i < bill.lines.size(); ++i) {
        const BillLine &line = bill.lines[i];
        for (const Row &cs : line.cs) {
            lineNos.add(qint64(i));
            goods.add(line.row.integer(u"GoodsId"_qs));
            colors.add(cs.integer(u"ColorId"_qs));
            sizes.add(cs.integer(u"SizeId"_qs));
            quantities.add(cs.decimal(u"Quantity"_qs));
        }
    }
    if (goods.isEmpty())
        return;
    const Result r = run.exec(u"select PostStockRows($1, $2, $3, $4::integer[], $5::integer[], $6::integer[], "
                              "$7::integer[], $8::numeric[])"_qs,
        {flag(run.negStock), flag(in), store, lineNos.value(), goods.value(), colors.value(), sizes.value(),
            quantities.value()});
    // A null result means the rows were posted. Otherwise the returned value is used as a goods id
    // to look up a name, and the returned text is shown when no goods matches.
    if (r.isNull(0, 0))
        return;
    const Result name = run.exec(u"select Name from B_Goods where GoodsId = $1"_qs, {toInt(r.value(0, 0))});
    throw PostingRefusal(msg::BillNegativeStock.arg(name.rowCount() ? name.text(0, 0) : r.text(0, 0)));
}

// The head's own goods as a bill of one line (colour and size -1 when not given).
Bill headGoods(const Bill &bill)
{
    // With no GoodsId in the head, the result has no lines. postStockRows then posts nothing and
    // postHeadCost returns early.
    Bill one;
    one.head = bill.head;
    if (bill.head.isEmpty(u"GoodsId"_qs))
        return one;
    BillLine line;
    line.row.set(u"GoodsId"_qs, bill.head.get(u"GoodsId"_qs));
    line.row.set(u"Quantity"_qs, bill.head.decimal(u"Quantity"_qs));
    line.row.set(u"Price"_qs, bill.head.decimal(u"Price"_qs));
    Row cs;
    // A missing colour or size is passed as −1.
    cs.set(u"ColorId"_qs, bill.head.isEmpty(u"ColorId"_qs) ? qint64(-1) : bill.head.integer(u"ColorId"_qs));
    cs.set(u"SizeId"_qs, bill.head.isEmpty(u"SizeId"_qs) ? qint64(-1) : bill.head.integer(u"SizeId"_qs));
    cs.set(u"Quantity"_qs, bill.head.decimal(u"Quantity"_qs));
    line.cs.push_back(cs);
    one.lines.push_back(line);
    return one;
}

} // namespace

PostingStep postStock(const QString &storeColumn, Direction direction)
{
    return [storeColumn, direction](const PostingRun &run) {
        // The direction is In exclusive-or reverse. In posts stock into the store, and the same
        // step on a reversed run takes it out.
        postStockRows(run, run.bill, run.bill.head.integer(storeColumn), (direction == Direction::In) != run.reverse);
    };
}

PostingStep postHeadStock(const QString &storeColumn, Direction direction)
{
    return [storeColumn, direction](const PostingRun &run) {
        postStockRows(
            run, headGoods(run.bill), run.bill.head.integer(storeColumn), (direction == Direction::In) != run.reverse);
    };
}

PostingStep postHeadCost(Direction direction)
{
    return [direction](const PostingRun &run) {
        const Bill one = headGoods(run.bill);
        if (one.lines.empty())
            return;
        // The inner run shares the connection, the flags and the counter, so the cost update is
        // reversed and counted like the outer run.
        const PostingRun inner {run.connection, one, run.reverse, run.negStock, run.statements};
        postCostPrices(direction)(inner);
    };
}

PostingStep postStockByType(const QString &typeColumn, const QString &storeColumn)
{
    return [typeColumn, storeColumn](const PostingRun &run) {
        // An unknown type, or one whose IsIn is null, posts nothing. An IsIn of 1 means incoming,
        // and any other value means outgoing.
        const Result r = run.exec(u"select IsIn from B_SIOType where TypeId = $1"_qs, {run.bill.head.get(typeColumn)});
        if (r.rowCount() != 1 || r.isNull(0, 0))
            return;
        const bool incoming = toInt(r.value(0, 0)) == 1;
        postStockRows(run, run.bill, run.bill.head.integer(storeColumn), incoming != run.reverse);
    };
}

PostingStep postDistributionTaken(const QString &storeColumn)
{
    return [storeColumn](const PostingRun &run) {
        ArrayText bills, items, quantities;
        for (const BillLine &line : run.bill.lines) {
            if (line.row.isEmpty(u"PhBillNo"_qs))
                continue;
            bills.add(line.row.text(u"PhBillNo"_qs));
            items.add(line.row.integer(u"PhItemNo"_qs));
            quantities.add(line.row.decimal(u"Quantity"_qs));
        }
        if (bills.isEmpty())
            return;
        // Only lines with a PhBillNo take part, with one entry per line and no colour-size detail.
        // The first argument is 1 when posting and 0 when reversing.
        run.exec(u"select UpdatePHOrderRows($1, $2::text[], $3::integer[], $4::numeric[], $5)"_qs,
            {flag(!run.reverse), bills.value(), items.value(), quantities.value(), run.bill.head.integer(storeColumn)});
    };
}

PostingStep postCostPrices(Direction direction)
{
    return [direction](const PostingRun &run) {
        ArrayText goods, quantities, prices;
        for (const BillLine &line : run.bill.lines) {
            // Every line takes part here, and its price is given net of discount.
            goods.add(line.row.integer(u"GoodsId"_qs));
            quantities.add(line.row.decimal(u"Quantity"_qs));
            prices.add(netPrice(line.row));
        }
        const bool in = (direction == Direction::In) != run.reverse;
        run.exec(u"select UpdateCostPrices($1, $2::integer[], $3::numeric[], $4::numeric[])"_qs,
            {flag(in), goods.value(), quantities.value(), prices.value()});
    };
}

PostingStep postOrderTaken(const QString &orderKind)
{
    return [orderKind](const PostingRun &run) {
        ArrayText bills, items, colors, sizes, quantities;
        for (const BillLine &line : run.bill.lines) {
            if (line.row.isEmpty(u"OrderBillNo"_qs))
                continue;
            for (const Row &cs : line.cs) {
                bills.add(line.row.text(u"OrderBillNo"_qs));
                items.add(line.row.integer(u"OrderItemNo"_qs));
                colors.add(cs.integer(u"ColorId"_qs));
                sizes.add(cs.integer(u"SizeId"_qs));
                quantities.add(cs.decimal(u"Quantity"_qs));
            }
        }
        if (bills.isEmpty())
            return;
        // Looked up when posting: the catalogue is still being built when the step is made.
        const BillKind *order = findBillKind(orderKind);
        run.exec(u"select UpdateOrderRows($1, $2::regclass, $3::regclass, $4::text[], $5::integer[], $6::integer[], "
                 "$7::integer[], $8::numeric[])"_qs,
            {flag(!run.reverse), order->detailTable.toLower(), order->csTable.toLower(), bills.value(), items.value(),
                colors.value(), sizes.value(), quantities.value()});
    };
}

namespace {

// Returned quantities of source lines named by `<prefix>BillNo`/`<prefix>ItemNo`, through `function` (arguments as
// AddBuyReturnRows); a refusal throws `message`.
PostingStep postReturned(const QString &prefix, const QString &function, const QString &message)
{
    // The first group of arrays has one entry per colour-size row ($3–$7), and the second has one
    // entry per line ($8–$11). The head's IsRCash value is passed as $2. A non-null first result
    // means the return exceeded the source and is refused.
    const QString sql = u"select %1($1, $2, $3::text[], $4::integer[], $5::integer[], $6::integer[], $7::numeric[], "
                        "$8::text[], $9::integer[], $10::numeric[], $11::numeric[])"_qs.arg(function);
    const QString billColumn = prefix + u"BillNo"_qs;
    const QString itemColumn = prefix + u"ItemNo"_qs;
    return [sql, billColumn, itemColumn, message](const PostingRun &run) {
        ArrayText csBills, csItems, colors, sizes, csQuantities, bills, items, quantities, amounts;
        for (const BillLine &line : run.bill.lines) {
            if (line.row.isEmpty(billColumn))
                continue;
            const QString source = line.row.text(billColumn);
            const qint64 item = line.row.integer(itemColumn);
            for (const Row &cs : line.cs) {
                csBills.add(source);
                csItems.add(item);
                colors.add(cs.integer(u"ColorId"_qs));
                sizes.add(cs.integer(u"SizeId"_qs));
                csQuantities.add(cs.decimal(u"Quantity"_qs));
            }
            bills.add(source);
            items.add(item);
            quantities.add(line.row.decimal(u"Quantity"_qs));
            amounts.add(line.row.decimal(u"Amount"_qs));
        }
        if (bills.isEmpty())
            return;
        const Result r = run.exec(sql,
            {flag(!run.reverse), run.bill.head.integer(u"IsRCash"_qs), csBills.value(), csItems.value(), colors.value(),
                sizes.value(), csQuantities.value(), bills.value(), items.value(), quantities.value(),
                amounts.value()});
        if (!r.isNull(0, 0))
            throw PostingRefusal(message);
    };
}

} // namespace

PostingStep postBuyReturned()
{
    // The buy and sale variants differ only in the link prefix, the server function and the
    // refusal message.
    return postReturned(u"Buy"_qs, u"AddBuyReturnRows"_qs, msg::BillOverReturn);
}

PostingStep postSaleReturned()
{
    return postReturned(u"Sale"_qs, u"AddSaleReturnRows"_qs, msg::BillSaleOverReturn);
}

PostingStep postSettlement(int side, const QString &partnerColumn)
{
    return [side, partnerColumn](const PostingRun &run) {
        ArrayText types, bills, amounts;
        for (const BillLine &line : run.bill.lines) {
            if (line.row.isEmpty(u"RBillNo"_qs))
                continue;
            types.add(line.row.integer(u"BillType"_qs));
            bills.add(line.row.text(u"RBillNo"_qs));
            amounts.add(line.row.decimal(u"Amount"_qs));
        }
        if (bills.isEmpty())
            return;
        // Only lines with an RBillNo take part. Side 1 selects the payment refusal message and any
        // other side selects the charge message.
        const Result r = run.exec(u"select SettleBills($1, $2, $3, $4::integer[], $5::text[], $6::numeric[])"_qs,
            {flag(!run.reverse), qint64(side), run.bill.head.get(partnerColumn), types.value(), bills.value(),
                amounts.value()});
        if (!r.isNull(0, 0))
            throw PostingRefusal(side == 1 ? msg::PayOverSettled : msg::ChargeOverSettled);
    };
}

BillCompletion fillCostPrices()
{
    // Only lines with an empty CPrice are completed. Goods missing from B_Goods leave the line
    // empty, and a null cost becomes 0. Repeated goods ids share one map entry.
    return [](Connection &connection, Bill &bill) {
        ArrayText goods;
        for (const BillLine &line : bill.lines)
            if (line.row.isEmpty(u"CPrice"_qs))
                goods.add(line.row.integer(u"GoodsId"_qs));
        if (goods.isEmpty())
            return 0;
        const Result r = connection.exec(
            u"select GoodsId, coalesce(CPrice, 0) from B_Goods where GoodsId = any($1::integer[])"_qs, {goods.value()});
        std::map<qint64, SqlValue> cost;
        for (int i = 0; i < r.rowCount(); ++i)
            cost[toInt(r.value(i, 0))] = r.value(i, 1);
        for (BillLine &line : bill.lines)
            if (line.row.isEmpty(u"CPrice"_qs))
                if (const auto it = cost.find(line.row.integer(u"GoodsId"_qs)); it != cost.end())
                    line.row.set(u"CPrice"_qs, it->second);
        return 1;
    };
}

BillCompletion fillSettledBills(int side)
{
    const QString open = side == 1 ? u"NotPayAmount"_qs : u"NotChargeAmount"_qs;
    // Side 1 reads the buy bills still to be paid, and any other side reads the sale bills still
    // to be charged.
    const QString sql = side == 1
        ? u"select BillType, BillNo, BillDate, TotalAmount, TakeAmount, NotPayAmount from vPayBuyBill "
          "where BillNo = any($1::text[])"_qs
        : u"select BillType, BillNo, BillDate, TotalAmount, TakeAmount, NotChargeAmount "
          "from vChargeSaleBill where BillNo = any($1::text[])"_qs;
    return [open, sql](Connection &connection, Bill &bill) {
        ArrayText bills;
        for (const BillLine &line : bill.lines)
            if (line.row.isEmpty(u"TotalAmount"_qs))
                bills.add(line.row.text(u"RBillNo"_qs));
        if (bills.isEmpty())
            return 0;
        const Result r = connection.exec(sql, {bills.value()});
        // Bill numbers compare without regard to case, as the server compares them.
        std::map<std::pair<qint64, QString>, int> found;
        for (int i = 0; i < r.rowCount(); ++i)
            found[{toInt(r.value(i, 0)), r.text(i, 1).toCaseFolded()}] = i;
        for (BillLine &line : bill.lines) {
            if (!line.row.isEmpty(u"TotalAmount"_qs))
                continue;
            const auto it
                = found.find({line.row.integer(u"BillType"_qs), line.row.text(u"RBillNo"_qs).trimmed().toCaseFolded()});
            if (it == found.end())
                continue;
            const int i = it->second;
            line.row.set(u"BillDate"_qs, r.value(i, 2));
            line.row.set(u"TotalAmount"_qs, r.value(i, 3));
            line.row.set(u"TakeAmount"_qs, r.value(i, 4));
            line.row.set(u"ReturnAmount"_qs, qint64(0)); // as the picker lists it: the open amount is net of it
            line.row.set(open, r.value(i, 5));
        }
        return 1;
    };
}

PostingStep postGoodsPrices()
{
    // Old prices a line lacks are recorded from the goods, so that a reversal has them to write back.
    static const QString record = u"update O_AdjustPriceDetail d set SPrice1 = coalesce(d.SPrice1, g.SPrice1), "
                                  "SPrice2 = coalesce(d.SPrice2, g.SPrice2), SPrice3 = coalesce(d.SPrice3, g.SPrice3), "
                                  "SPrice4 = coalesce(d.SPrice4, g.SPrice4), "
                                  "Discount = coalesce(d.Discount, g.GoodsDiscount), "
                                  "InsiderPrice = coalesce(d.InsiderPrice, g.InsiderPrice), "
                                  "LowPrice = coalesce(d.LowPrice, g.LowPrice) "
                                  "from B_Goods g where d.BillNo = $1 and g.GoodsId = d.GoodsId"_qs;
    // Several lines of one goods: the last one's prices are written, a reversal writes the first one's old ones.
    static const QString write
        = u"update B_Goods g set "
          "SPrice1 = case when $1 <> 0 and coalesce(x.NewSPrice1, 0) <> 0 then x.NewSPrice1 else x.SPrice1 end, "
          "SPrice2 = case when $1 <> 0 and coalesce(x.NewSPrice2, 0) <> 0 then x.NewSPrice2 else x.SPrice2 end, "
          "SPrice3 = case when $1 <> 0 and coalesce(x.NewSPrice3, 0) <> 0 then x.NewSPrice3 else x.SPrice3 end, "
          "SPrice4 = case when $1 <> 0 and coalesce(x.NewSPrice4, 0) <> 0 then x.NewSPrice4 else x.SPrice4 end, "
          "GoodsDiscount = case when $1 <> 0 and coalesce(x.NewDiscount, 0) <> 0 then x.NewDiscount "
          "else x.Discount end, "
          "InsiderPrice = case when $1 <> 0 and coalesce(x.NewInsiderPrice, 0) <> 0 then x.NewInsiderPrice "
          "else x.InsiderPrice end, "
          "LowPrice = case when $1 <> 0 and coalesce(x.NewLowPrice, 0) <> 0 then x.NewLowPrice else x.LowPrice end "
          "from (select distinct on (d.GoodsId) d.* from O_AdjustPriceDetail d where d.BillNo = $2 "
          "      order by d.GoodsId, case when $1 <> 0 then -d.ItemNo else d.ItemNo end) x "
          "where g.GoodsId = x.GoodsId"_qs;
    return [](const PostingRun &run) {
        // The old prices are recorded before the write so that they are read while B_Goods still
        // holds them; doing it afterwards would record the new prices as the old ones. A zero or
        // null new price keeps the old one.
        if (!run.reverse)
            run.exec(record, {run.bill.billNo()});
        run.exec(write, {flag(!run.reverse), run.bill.billNo()});
    };
}

PostingStep postBalance(
    const QString &table, const QString &column, const QString &keyColumn, const QString &headKey, int sign)
{
    // Table and column names are quoted through sqlIdentifier, and a null balance counts as 0.
    const QString sql = u"update %1 set %2 = coalesce(%2, 0) + $1 where %3 = $2"_qs.arg(
        sqlIdentifier(table), sqlIdentifier(column), sqlIdentifier(keyColumn));
    return [sql, headKey, sign](const PostingRun &run) {
        const Decimal amount = run.bill.head.decimal(u"Amount"_qs);
        // With sign −1 and an Amount of 100, posting adds −100 and reversing adds 100.
        const Decimal delta = (sign > 0) != run.reverse ? amount : -amount;
        run.exec(sql, {delta, run.bill.head.get(headKey)});
    };
}

PostingStep postLastBuyPrice()
{
    return [](const PostingRun &run) {
        // Reversals and bills with a RedBillNo leave the last buy prices as they are, and a
        // reversal does not restore earlier ones.
        if (run.reverse || !run.bill.head.isEmpty(u"RedBillNo"_qs))
            return;
        ArrayText goods, prices;
        for (const BillLine &line : run.bill.lines) {
            goods.add(line.row.integer(u"GoodsId"_qs));
            prices.add(netPrice(line.row));
        }
        run.exec(u"select SetLastBuyPrices($1::integer[], $2::numeric[])"_qs, {goods.value(), prices.value()});
    };
}

PostingStep lockSources(const QString &linkColumn, const QString &table)
{
    // Rows are locked in BillNo order, so runs that lock overlapping sources take their locks in
    // the same order. The locks hold until the transaction ends.
    const QString sql = u"select 1 from %1 where BillNo = any($1::text[]) order by BillNo for no key update"_qs.arg(
        sqlIdentifier(table));
    return [linkColumn, sql](const PostingRun &run) {
        ArrayText sources;
        for (const BillLine &line : run.bill.lines)
            if (!line.row.isEmpty(linkColumn))
                sources.add(line.row.text(linkColumn));
        if (!sources.isEmpty())
            run.exec(sql, {sources.value()});
    };
}

PostingStep when(const QString &column, qint64 value, const PostingStep &step)
{
    return [column, value, step](const PostingRun &run) {
        // The wrapped step runs only when the column is filled and equals the value.
        if (!run.bill.head.isEmpty(column) && run.bill.head.integer(column) == value)
            step(run);
    };
}

PostingStep whenText(const QString &column, const QStringList &values, const PostingStep &step)
{
    return [column, values, step](const PostingRun &run) {
        // The text is trimmed before it is compared, so an empty column matches only when values
        // contains the empty string.
        if (values.contains(run.bill.head.text(column).trimmed()))
            step(run);
    };
}

bool CreditExceeded(Connection &connection, qint64 clientId, const Decimal &amount)
{
    // The balance is Receive minus PreReceive, with nulls read as 0.
    const Result r = connection.exec(u"select coalesce(Credit, 0), coalesce(Receive, 0) - coalesce(PreReceive, 0) "
                                     "from B_Client where ClientId = $1"_qs,
        {clientId});
    if (r.rowCount() != 1)
        return false;
    const Decimal credit = toDecimal(r.value(0, 0));
    // A credit of zero means no limit, and an unknown client is never over it. With a credit of
    // 1000, a balance of 800 and an amount of 300, 1100 > 1000 exceeds the limit.
    return !credit.isZero() && toDecimal(r.value(0, 1)) + amount > credit;
}

QString FindBelowCost(Connection &connection, const Bill &bill)
{
    ArrayText goods, prices;
    for (const BillLine &line : bill.lines) {
        if (line.row.isEmpty(u"GoodsId"_qs))
            continue;
        goods.add(line.row.integer(u"GoodsId"_qs));
        prices.add(line.row.decimal(u"Price"_qs));
    }
    if (goods.isEmpty())
        return {};
    // The unnested arrays keep the lines' order, so the first line priced below cost is named. The
    // price is compared without discount, and a null cost counts as 0.
    const Result r = connection.exec(u"select g.Name from unnest($1::integer[], $2::numeric[]) with ordinality "
                                     "as t(g, p, o) join B_Goods g on g.GoodsId = t.g "
                                     "where t.p < coalesce(g.CPrice, 0) order by t.o limit 1"_qs,
        {goods.value(), prices.value()});
    return r.rowCount() ? r.text(0, 0) : QString();
}

BillQuestion askCreditLimit()
{
    return [](Connection &connection, const Bill &bill) {
        // This asks only when the head names a client.
        return !bill.head.isEmpty(u"ClientId"_qs)
                && CreditExceeded(connection, bill.head.integer(u"ClientId"_qs), bill.head.decimal(u"Amount"_qs))
            ? msg::BillCreditExceeded
            : QString();
    };
}

BillQuestion askBelowCost()
{
    return [](Connection &connection, const Bill &bill) {
        const QString name = FindBelowCost(connection, bill);
        return name.isEmpty() ? QString() : msg::BillBelowCost.arg(name);
    };
}

} // namespace tamsa::bills
