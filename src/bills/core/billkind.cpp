/*
 * Builds the catalogue of bill kinds and the pieces they are assembled from: checks that refuse a
 * bill with a message, completions that fill columns from the database before a save, questions
 * for the operator, and posting steps that move stock, costs, balances and executed quantities.
 * Each posting step is a closure over column names; when run with a PostingRun it gathers the
 * bill's lines into PostgreSQL array literals and sends one set-based statement, usually to a
 * server function. The run's reverse flag flips every step's direction, so one step list serves
 * both saving and undoing. The catalogue is built on the first call to billKinds, and findBillKind
 * searches it by numbering key.
 */
#include "billkind.h"

#include "billengine.h"
#include "messages.h"
#include "sqltext.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

namespace tamsa::bills {

// Every statement a posting step sends goes through here, so the optional counter behind
// BillOutcome::statements sees each one; a null counter means nothing is counted.
Result PostingRun::exec(const QString &sql, const Params &params) const
{
    if (statements)
        ++*statements;
    return connection.exec(sql, params);
}

namespace {

// Parsed once; it turns a percentage Discount into a factor in netPrice.
const Decimal OnePercent = *Decimal::parse(u"0.01"_qs);

// Array parameters travel as PostgreSQL array literals.
class ArrayText
{
public:
    // The first element opens the literal with "{" and later ones add ","; each element is
    // double-quoted with backslashes and quotes escaped, so text holding commas or braces stays
    // one element. Example: adding 5 and then a"b builds {"5","a\"b" and value() closes it to
    // {"5","a\"b"}.
    void add(const QString &text)
    {
        m_text += m_text.isEmpty() ? u"{"_qs : u","_qs;
        QString t = text;
        // Backslashes are escaped before quotes; the other order would double the backslashes that
        // escape the quotes.
        t.replace(u'\\', u"\\\\"_qs).replace(u'"', u"\\\""_qs);
        m_text += u'"' + t + u'"';
    }
    // Numbers take the same quoted path; the ::integer[] or ::numeric[] cast in each statement
    // turns the quoted elements back into numbers.
    void add(qint64 v) { add(QString::number(v)); }
    void add(const Decimal &v) { add(v.toString()); }
    // An empty builder gives "{}", a valid empty array, rather than an empty string, so a
    // statement sent without rows still parses.
    SqlValue value() const { return m_text.isEmpty() ? u"{}"_qs : m_text + u'}'; }
    // Steps test this to skip their statement entirely when no line qualifies.
    bool isEmpty() const { return m_text.isEmpty(); }

private:
    QString m_text;
};

// Price net of discount: Price·Discount/100 when Discount > 0.
Decimal netPrice(const Row &line)
{
    // Example: Price 200 and Discount 85 give 200 × 85 × 0.01 = 170; a Discount of 0, empty or
    // negative leaves 200.
    const Decimal discount = line.decimal(u"Discount"_qs);
    const Decimal price = line.decimal(u"Price"_qs);
    return discount > Decimal(0) ? price * discount * OnePercent : price;
}

// The server functions take their flags as integers, 1 for true and 0 for false.
qint64 flag(bool b)
{
    return b ? 1 : 0;
}

} // namespace

// Every check returns an empty string when the bill passes and the message when it fails; this one
// ignores the stored bill.
BillCheck requireHead(const QString &column, const QString &message)
{
    return
        [column, message](const Bill &bill, const Bill *) { return bill.head.isEmpty(column) ? message : QString(); };
}

BillCheck requireLines(const QString &message)
{
    return [message](const Bill &bill, const Bill *) { return bill.lines.empty() ? message : QString(); };
}

// Refuses only when both columns are filled and their text is equal; an empty side passes here and
// is left to requireHead.
BillCheck requireDifferent(const QString &a, const QString &b, const QString &message)
{
    return [a, b, message](const Bill &bill, const Bill *) {
        return !bill.head.isEmpty(a) && !bill.head.isEmpty(b) && bill.head.text(a) == bill.head.text(b) ? message
                                                                                                        : QString();
    };
}

// An empty value and a value of zero are both refused.
BillCheck requireNonZero(const QString &column, const QString &message)
{
    return [column, message](const Bill &bill, const Bill *) {
        return bill.head.isEmpty(column) || bill.head.decimal(column).isZero() ? message : QString();
    };
}

namespace {

// The lines' colour-size rows of `bill` into or out of `store`, through PostStockRows.
void postStockRows(const PostingRun &run, const Bill &bill, qint64 store, bool in)
{
    // One array element per colour-size row, not per line; each carries the position of its line
    // in the bill, so a line without colour-size rows posts no stock.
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
    // A bill with no colour-size rows sends no statement at all.
    if (goods.isEmpty())
        return;
    const Result r = run.exec(u"select PostStockRows($1, $2, $3, $4::integer[], $5::integer[], $6::integer[], "
                              "$7::integer[], $8::numeric[])"_qs,
        {flag(run.negStock), flag(in), store, lineNos.value(), goods.value(), colors.value(), sizes.value(),
            quantities.value()});
    // A null first column means the server accepted every row; otherwise it holds the refused
    // goods' id.
    if (r.isNull(0, 0))
        return;
    // The refusal names the goods from B_Goods; when no goods row matches, the raw value the
    // server returned is shown instead. Throwing stops the run before any later step sends its
    // statement.
    const Result name = run.exec(u"select Name from B_Goods where GoodsId = $1"_qs, {toInt(r.value(0, 0))});
    throw PostingRefusal(msg::BillNegativeStock.arg(name.rowCount() ? name.text(0, 0) : r.text(0, 0)));
}

// The head's own goods as a bill of one line (colour and size -1 when not given).
Bill headGoods(const Bill &bill)
{
    // The head is copied so steps that read head columns (the store, the flags) still find them in
    // the one-line bill.
    Bill one;
    one.head = bill.head;
    // Without head goods the bill has no lines, and postHeadCost treats that as nothing to post.
    if (bill.head.isEmpty(u"GoodsId"_qs))
        return one;
    BillLine line;
    line.row.set(u"GoodsId"_qs, bill.head.get(u"GoodsId"_qs));
    line.row.set(u"Quantity"_qs, bill.head.decimal(u"Quantity"_qs));
    line.row.set(u"Price"_qs, bill.head.decimal(u"Price"_qs));
    Row cs;
    // A missing colour or size becomes -1, the same marker counts use for goods without options.
    cs.set(u"ColorId"_qs, bill.head.isEmpty(u"ColorId"_qs) ? qint64(-1) : bill.head.integer(u"ColorId"_qs));
    cs.set(u"SizeId"_qs, bill.head.isEmpty(u"SizeId"_qs) ? qint64(-1) : bill.head.integer(u"SizeId"_qs));
    // Quantity goes both on the line and on its single colour-size row, because cost postings read
    // lines and stock postings read colour-size rows.
    cs.set(u"Quantity"_qs, bill.head.decimal(u"Quantity"_qs));
    line.cs.push_back(cs);
    one.lines.push_back(line);
    return one;
}

} // namespace

PostingStep postStock(const QString &storeColumn, Direction direction)
{
    return [storeColumn, direction](const PostingRun &run) {
        // In is true when the step's direction is In and the run is not a reversal, or the
        // direction is Out and it is. Example: an Out step in a reversal gives (false) != true =
        // true, so the stock comes back in.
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
        // The inner run shares the connection, flags and statement counter, so its statement is
        // counted with the rest.
        const PostingRun inner {run.connection, one, run.reverse, run.negStock, run.statements};
        postCostPrices(direction)(inner);
    };
}

PostingStep postStockByType(const QString &typeColumn, const QString &storeColumn)
{
    return [typeColumn, storeColumn](const PostingRun &run) {
        // IsIn is read when posting, one extra statement; an unknown type or a null IsIn posts
        // nothing, IsIn 1 posts in, any other value posts out.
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
            // Only lines that name a distribution bill take part; quantities are the lines' own,
            // not their colour-size rows'.
            if (line.row.isEmpty(u"PhBillNo"_qs))
                continue;
            bills.add(line.row.text(u"PhBillNo"_qs));
            items.add(line.row.integer(u"PhItemNo"_qs));
            quantities.add(line.row.decimal(u"Quantity"_qs));
        }
        if (bills.isEmpty())
            return;
        // The first flag is 1 when saving and 0 when reversing; the receiving store goes along as
        // the last argument.
        run.exec(u"select UpdatePHOrderRows($1, $2::text[], $3::integer[], $4::numeric[], $5)"_qs,
            {flag(!run.reverse), bills.value(), items.value(), quantities.value(), run.bill.head.integer(storeColumn)});
    };
}

PostingStep postCostPrices(Direction direction)
{
    return [direction](const PostingRun &run) {
        // Every line is sent, with its net price; there is no empty check, so a bill without lines
        // still sends the statement with empty arrays.
        ArrayText goods, quantities, prices;
        for (const BillLine &line : run.bill.lines) {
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
        // One element per colour-size row of each line that names an order; the order's number and
        // item are repeated for each of its rows.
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
        // The order kind's detail and colour-size table names travel as text cast to regclass, so
        // the same server function serves purchase and sales orders.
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
    // The SQL is built once when the step is made; the function name comes only from the two fixed
    // callers below.
    const QString sql = u"select %1($1, $2, $3::text[], $4::integer[], $5::integer[], $6::integer[], $7::numeric[], "
                        "$8::text[], $9::integer[], $10::numeric[], $11::numeric[])"_qs.arg(function);
    // Example: prefix "Buy" reads BuyBillNo and BuyItemNo from each line.
    const QString billColumn = prefix + u"BillNo"_qs;
    const QString itemColumn = prefix + u"ItemNo"_qs;
    return [sql, billColumn, itemColumn, message](const PostingRun &run) {
        // Two groups of arrays: the first five have one element per colour-size row, the last four
        // one element per linked line with its Quantity and Amount.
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
        // The head's IsRCash travels as an integer next to the forward/reverse flag.
        const Result r = run.exec(sql,
            {flag(!run.reverse), run.bill.head.integer(u"IsRCash"_qs), csBills.value(), csItems.value(), colors.value(),
                sizes.value(), csQuantities.value(), bills.value(), items.value(), quantities.value(),
                amounts.value()});
        // A non-null first column means the server refused, and the kind's message is thrown as it
        // is.
        if (!r.isNull(0, 0))
            throw PostingRefusal(message);
    };
}

} // namespace

PostingStep postBuyReturned()
{
    return postReturned(u"Buy"_qs, u"AddBuyReturnRows"_qs, msg::BillOverReturn);
}

PostingStep postSaleReturned()
{
    return postReturned(u"Sale"_qs, u"AddSaleReturnRows"_qs, msg::BillSaleOverReturn);
}

// Side 1 settles supplier bills and side 2 client bills; the side also picks the refusal message.
PostingStep postSettlement(int side, const QString &partnerColumn)
{
    return [side, partnerColumn](const PostingRun &run) {
        ArrayText types, bills, amounts;
        for (const BillLine &line : run.bill.lines) {
            // Only lines naming a settled bill take part; each sends its BillType, number and
            // settled Amount.
            if (line.row.isEmpty(u"RBillNo"_qs))
                continue;
            types.add(line.row.integer(u"BillType"_qs));
            bills.add(line.row.text(u"RBillNo"_qs));
            amounts.add(line.row.decimal(u"Amount"_qs));
        }
        if (bills.isEmpty())
            return;
        const Result r = run.exec(u"select SettleBills($1, $2, $3, $4::integer[], $5::text[], $6::numeric[])"_qs,
            {flag(!run.reverse), qint64(side), run.bill.head.get(partnerColumn), types.value(), bills.value(),
                amounts.value()});
        if (!r.isNull(0, 0))
            throw PostingRefusal(side == 1 ? msg::PayOverSettled : msg::ChargeOverSettled);
    };
}

BillCompletion fillCostPrices()
{
    // Returns the number of statements it sent: 0 when every line already has CPrice, otherwise 1.
    return [](Connection &connection, Bill &bill) {
        ArrayText goods;
        for (const BillLine &line : bill.lines)
            if (line.row.isEmpty(u"CPrice"_qs))
                goods.add(line.row.integer(u"GoodsId"_qs));
        if (goods.isEmpty())
            return 0;
        // One query for all goods; a goods id repeated across lines is harmless inside any(), and
        // a null stored cost reads as 0.
        const Result r = connection.exec(
            u"select GoodsId, coalesce(CPrice, 0) from B_Goods where GoodsId = any($1::integer[])"_qs, {goods.value()});
        std::map<qint64, SqlValue> cost;
        for (int i = 0; i < r.rowCount(); ++i)
            cost[toInt(r.value(i, 0))] = r.value(i, 1);
        // Only lines still lacking CPrice are filled, and a goods missing from B_Goods leaves its
        // line's CPrice empty.
        for (BillLine &line : bill.lines)
            if (line.row.isEmpty(u"CPrice"_qs))
                if (const auto it = cost.find(line.row.integer(u"GoodsId"_qs)); it != cost.end())
                    line.row.set(u"CPrice"_qs, it->second);
        return 1;
    };
}

BillCompletion fillSettledBills(int side)
{
    // Side 1 reads open amounts from vPayBuyBill's NotPayAmount, side 2 from vChargeSaleBill's
    // NotChargeAmount.
    const QString open = side == 1 ? u"NotPayAmount"_qs : u"NotChargeAmount"_qs;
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
            // Lines match on BillType and the trimmed, case-folded number. Example: a line with
            // type 3 and "ab01 " finds the row of type 3 numbered "AB01"; a line with no match is
            // left unfilled.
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

// Returns one posting that records old prices and writes new ones; on a reversal it writes back
// the recorded old prices.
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
        // Recording happens only when saving, and before the write: done after it, the old columns
        // would capture the new prices, and a reversal relies on what the save recorded.
        if (!run.reverse)
            run.exec(record, {run.bill.billNo()});
        // With the flag at 1 a column takes its new price only when that is non-zero, otherwise
        // its recorded old one; with the flag at 0 every column takes the recorded old value.
        run.exec(write, {flag(!run.reverse), run.bill.billNo()});
    };
}

PostingStep postBalance(
    const QString &table, const QString &column, const QString &keyColumn, const QString &headKey, int sign)
{
    // Table and column names are quoted through sqlIdentifier; coalesce makes a null balance count
    // as 0.
    const QString sql = u"update %1 set %2 = coalesce(%2, 0) + $1 where %3 = $2"_qs.arg(
        sqlIdentifier(table), sqlIdentifier(column), sqlIdentifier(keyColumn));
    return [sql, headKey, sign](const PostingRun &run) {
        const Decimal amount = run.bill.head.decimal(u"Amount"_qs);
        // Example: sign -1 and Amount 100 add -100 when saving and +100 when reversing.
        const Decimal delta = (sign > 0) != run.reverse ? amount : -amount;
        // headKey names the head column that holds the key value, which may differ from keyColumn,
        // as a bank transfer keys BankId by InBankId and by OutBankId.
        run.exec(sql, {delta, run.bill.head.get(headKey)});
    };
}

PostingStep postLastBuyPrice()
{
    return [](const PostingRun &run) {
        // Neither a reversal nor a red bill (RedBillNo set) sets last buy prices.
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
    // Locks the source bills' head rows in BillNo order, so saves that share sources take their
    // locks in one order; the kinds list this step first, ahead of the steps that change the
    // sources' figures.
    const QString sql = u"select 1 from %1 where BillNo = any($1::text[]) order by BillNo for no key update"_qs.arg(
        sqlIdentifier(table));
    return [linkColumn, sql](const PostingRun &run) {
        ArrayText sources;
        for (const BillLine &line : run.bill.lines)
            if (!line.row.isEmpty(linkColumn))
                sources.add(line.row.text(linkColumn));
        // Numbers absent from the table lock nothing, so one link column can be locked against
        // several tables.
        if (!sources.isEmpty())
            run.exec(sql, {sources.value()});
    };
}

PostingStep when(const QString &column, qint64 value, const PostingStep &step)
{
    return [column, value, step](const PostingRun &run) {
        // An empty column never matches, so a step guarded by value 0 does not run on an empty
        // flag either.
        if (!run.bill.head.isEmpty(column) && run.bill.head.integer(column) == value)
            step(run);
    };
}

PostingStep whenText(const QString &column, const QStringList &values, const PostingStep &step)
{
    return [column, values, step](const PostingRun &run) {
        // The head text is trimmed and must equal one of the values exactly.
        if (values.contains(run.bill.head.text(column).trimmed()))
            step(run);
    };
}

bool CreditExceeded(Connection &connection, qint64 clientId, const Decimal &amount)
{
    // The balance owed is Receive less PreReceive, each null read as 0.
    const Result r = connection.exec(u"select coalesce(Credit, 0), coalesce(Receive, 0) - coalesce(PreReceive, 0) "
                                     "from B_Client where ClientId = $1"_qs,
        {clientId});
    if (r.rowCount() != 1)
        return false;
    const Decimal credit = toDecimal(r.value(0, 0));
    // A credit of 0 means no limit, and a missing client is never over. Example: credit 1000,
    // Receive 700, PreReceive 100 and amount 500 give 600 + 500 = 1100 > 1000, so exceeded.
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
    // With ordinality keeps the lines' order, so the first line priced below cost names the goods;
    // the gross Price is compared, and a null CPrice counts as 0.
    const Result r = connection.exec(u"select g.Name from unnest($1::integer[], $2::numeric[]) with ordinality "
                                     "as t(g, p, o) join B_Goods g on g.GoodsId = t.g "
                                     "where t.p < coalesce(g.CPrice, 0) order by t.o limit 1"_qs,
        {goods.value(), prices.value()});
    return r.rowCount() ? r.text(0, 0) : QString();
}

BillQuestion askCreditLimit()
{
    return [](Connection &connection, const Bill &bill) {
        // A bill without a client raises no credit question.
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

namespace {

// A stored line that later documents have executed must stay: same goods, and (when `bound`) a quantity not
// below what was executed; `what` is TakeQty or ReturnQty.
BillCheck keepsExecutedLines(const QString &what, bool bound, const QString &message)
{
    // A new bill (no stored bill) passes; only stored lines with a non-zero executed figure are
    // checked.
    return [what, bound, message](const Bill &bill, const Bill *stored) {
        if (!stored)
            return QString();
        for (const BillLine &old : stored->lines) {
            if (old.row.decimal(what).isZero())
                continue;
            const BillLine *now = nullptr;
            // Lines match by ItemNo; when several new lines share one, the last one is compared.
            for (const BillLine &l : bill.lines)
                if (l.row.integer(u"ItemNo"_qs) == old.row.integer(u"ItemNo"_qs))
                    now = &l;
            if (!now || now->row.integer(u"GoodsId"_qs) != old.row.integer(u"GoodsId"_qs))
                return message;
            // Absolute values are compared, so negative red lines are held to the same bound.
            // Example: stored ReturnQty 3 refuses a new Quantity of 2 and accepts 3.
            if (bound && now->row.decimal(u"Quantity"_qs).abs() < old.row.decimal(what).abs())
                return message;
            // Each colour-size row of the new line is held to the executed figure it carries
            // itself.
            if (bound)
                for (const Row &cs : now->cs)
                    if (cs.decimal(u"Quantity"_qs).abs() < cs.decimal(what).abs())
                        return message;
        }
        return QString();
    };
}

bool anyLine(const Bill &bill, const QString &column)
{
    // Any non-zero value counts, negative ones included.
    for (const BillLine &l : bill.lines)
        if (!l.row.decimal(column).isZero())
            return true;
    return false;
}

// Payments (side 1, to suppliers) and receipts (side 2, from clients): the style decides what moves. Only the
// styles that settle listed bills keep their lines; the transfer styles touch no account.
BillKind settlementKind(int side)
{
    // Side 1 pays suppliers and side 2 takes receipts from clients; t picks the style text for the
    // side.
    const bool pay = side == 1;
    const auto t = [pay](const char16_t *payText, const char16_t *chargeText) {
        return QString::fromUtf16(pay ? payText : chargeText);
    };
    const QString settle = t(u"应付款", u"应收款");
    const QString advance = t(u"预付款", u"预收款");
    const QString offset = t(u"预付冲应付", u"预收冲应收");
    const QString transfer = t(u"应付转预付", u"应收转预收");
    const QString direct = t(u"直接付款", u"直接收款");
    // Five styles: the listing styles settle the bills on the lines, the withAccount styles move
    // money through a bank account.
    const QStringList styles = {settle, advance, offset, transfer, direct};
    const QStringList listing = {settle, offset};
    const QStringList withAccount = {settle, advance, direct};
    const QString styleColumn = pay ? u"PayStyle"_qs : u"ChargeStyle"_qs;
    const QString partner = pay ? u"SupplierId"_qs : u"ClientId"_qs;
    const QString partnerTable = pay ? u"B_Supplier"_qs : u"B_Client"_qs;
    const QString balance = pay ? u"Payable"_qs : u"Receive"_qs;
    const QString prepaid = pay ? u"PrePay"_qs : u"PreReceive"_qs;
    // Paying takes money out of the bank, receiving puts it in.
    const int bankSign = pay ? -1 : +1;

    BillKind k;
    k.numberingKey = pay ? u"Pay"_qs : u"Charge"_qs;
    k.moduleCode = pay ? u"frmPay"_qs : u"frmCharge"_qs;
    k.moduleName = pay ? u"进货付款"_qs : u"销售收款"_qs;
    k.masterTable = pay ? u"I_Pay"_qs : u"O_Charge"_qs;
    k.detailTable = pay ? u"I_PayDetail"_qs : u"O_ChargeDetail"_qs;
    k.lineKey = u"RBillNo"_qs;
    k.goodsLines = false;
    k.redAllowed = true;
    // Lines are dropped for styles that list no bills, and the bank and pay type are cleared for
    // styles without an account, so leftovers from another style are not stored.
    k.prepare = [styleColumn, listing, withAccount](Bill &bill) {
        const QString style = bill.head.text(styleColumn).trimmed();
        if (!listing.contains(style))
            bill.lines.clear();
        if (!withAccount.contains(style)) {
            bill.head.set(u"BankId"_qs, SqlValue());
            bill.head.set(u"PayTypeId"_qs, SqlValue());
        }
    };
    const QString styleEmpty = pay ? msg::PayStyleEmpty : msg::ChargeStyleEmpty;
    const QString bankEmpty = pay ? msg::PayBankEmpty : msg::ChargeBankEmpty;
    const QString amountEmpty = pay ? msg::PayAmountEmpty : msg::ChargeAmountEmpty;
    const QString mismatch = pay ? msg::PayAmountMismatch : msg::ChargeAmountMismatch;
    // Checks run in order: date, partner, a known style, a bank for account styles, a non-zero
    // Amount, and for listing styles lines summing exactly to the head. Example: lines of 60 and
    // 40 pass with a head of 100 and are refused with 99.
    k.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty),
        requireHead(partner, pay ? msg::BillSupplierEmpty : msg::BillClientEmpty), [=](const Bill &bill, const Bill *) {
            const QString style = bill.head.text(styleColumn).trimmed();
            if (!styles.contains(style))
                return QString(styleEmpty);
            if (withAccount.contains(style) && bill.head.isEmpty(u"BankId"_qs))
                return QString(bankEmpty);
            if (bill.head.isEmpty(u"Amount"_qs) || bill.head.decimal(u"Amount"_qs).isZero())
                return QString(amountEmpty);
            if (listing.contains(style)) {
                Decimal sum;
                for (const BillLine &l : bill.lines)
                    sum = sum + l.row.decimal(u"Amount"_qs);
                if (sum != bill.head.decimal(u"Amount"_qs))
                    return QString(mismatch);
            }
            return QString();
        }};
    // Lines that name a bill without its figures get them from the view before the save.
    k.complete = fillSettledBills(side);
    // Example with Amount 100: settle lowers the partner balance by 100 and moves the bank; offset
    // lowers both balance and prepaid by 100 with no bank; transfer raises both; advance raises
    // prepaid and moves the bank; direct lowers the balance and moves the bank.
    k.postings = {whenText(styleColumn, listing, postSettlement(side, partner)),
        whenText(styleColumn, {settle, offset, direct}, postBalance(partnerTable, balance, partner, partner, -1)),
        whenText(styleColumn, {transfer}, postBalance(partnerTable, balance, partner, partner, +1)),
        whenText(styleColumn, {advance, transfer}, postBalance(partnerTable, prepaid, partner, partner, +1)),
        whenText(styleColumn, {offset}, postBalance(partnerTable, prepaid, partner, partner, -1)),
        whenText(
            styleColumn, withAccount, postBalance(u"B_Bank"_qs, u"Amount"_qs, u"BankId"_qs, u"BankId"_qs, bankSign))};
    return k;
}

// A count's colour-size rows (a -1/-1 row for goods without options) carry the book and counted quantities;
// each row's difference is counted minus book, a line's figures are the sums of its rows, its Amount the
// difference at cost.
void sumCount(BillLine &line)
{
    // Example: rows counted 5 against book 3 and 0 against book 2 give differences 2 and -2, so
    // the line reads 5, 5 and Quantity 0; a line counted 5 against 3 at CPrice 12.5 gets Amount
    // 25.00.
    Decimal real, book, diff;
    for (Row &cs : line.cs) {
        const Decimal d = cs.decimal(u"RealQty"_qs) - cs.decimal(u"AccountQty"_qs);
        cs.set(u"Quantity"_qs, d);
        real = real + cs.decimal(u"RealQty"_qs);
        book = book + cs.decimal(u"AccountQty"_qs);
        diff = diff + d;
    }
    line.row.set(u"RealQty"_qs, real);
    line.row.set(u"AccountQty"_qs, book);
    line.row.set(u"Quantity"_qs, diff);
    // Amount is the difference at cost, rounded to two places.
    line.row.set(u"Amount"_qs, (diff * line.row.decimal(u"CPrice"_qs)).rounded(2));
}

void arrangeCount(Bill &bill)
{
    for (BillLine &line : bill.lines) {
        // Lines without goods are left untouched.
        if (line.row.isEmpty(u"GoodsId"_qs))
            continue;
        // Goods without options get one -1/-1 row built from the line's figures, so every counted
        // line has a row to sum and to match against the snapshot.
        if (line.cs.empty()) {
            Row cs;
            cs.set(u"ColorId"_qs, qint64(-1));
            cs.set(u"SizeId"_qs, qint64(-1));
            cs.set(u"RealQty"_qs, line.row.decimal(u"RealQty"_qs));
            cs.set(u"AccountQty"_qs, line.row.decimal(u"AccountQty"_qs));
            line.cs.push_back(cs);
        }
        sumCount(line);
    }
}

// Book quantities come from the open count's snapshot, never from the caller: each row's, and a row at 0 counted
// for every colour and size of a counted goods the snapshot holds and the line lacks.
BillCompletion fillBookQuantities()
{
    // Returns 1 after its one query, 0 when no line was sent.
    return [](Connection &connection, Bill &bill) {
        ArrayText goods;
        for (const BillLine &line : bill.lines)
            goods.add(line.row.integer(u"GoodsId"_qs));
        if (goods.isEmpty())
            return 0;
        // The snapshot is read for the head's store only.
        const Result r = connection.exec(u"select GoodsId, ColorId, SizeId, Quantity from D_TmpStockDetail "
                                         "where StoreId = $1 and GoodsId = any($2::integer[])"_qs,
            {bill.head.get(u"StoreId"_qs), goods.value()});
        std::map<std::tuple<qint64, qint64, qint64>, Decimal> book;
        // Keys are goods, colour and size, ordered by goods first.
        for (int i = 0; i < r.rowCount(); ++i)
            book[{toInt(r.value(i, 0)), toInt(r.value(i, 1)), toInt(r.value(i, 2))}] = toDecimal(r.value(i, 3));
        Decimal total;
        for (BillLine &line : bill.lines) {
            const qint64 g = line.row.integer(u"GoodsId"_qs);
            for (Row &cs : line.cs) {
                const auto it = book.find({g, cs.integer(u"ColorId"_qs), cs.integer(u"SizeId"_qs)});
                // Every row's book quantity is overwritten; a row absent from the snapshot gets 0.
                cs.set(u"AccountQty"_qs, it == book.end() ? Decimal() : it->second);
            }
            // Only this goods' snapshot rows: the map is ordered by goods first.
            for (auto it
                 = book.lower_bound({g, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min()});
                 it != book.end() && std::get<0>(it->first) == g; ++it) {
                const auto &[key, quantity] = *it;
                const qint64 color = std::get<1>(key);
                const qint64 size = std::get<2>(key);
                // Example: the snapshot holds goods 7 at (1,1)=4 and (1,2)=3, and the line has
                // only (1,1) counted 5; the row gets book 4, difference 1, a row (1,2) is added
                // counted 0, book 3, difference -3, and the line's Quantity is -2.
                const bool present = std::any_of(line.cs.begin(), line.cs.end(), [&](const Row &cs) {
                    return cs.integer(u"ColorId"_qs) == color && cs.integer(u"SizeId"_qs) == size;
                });
                if (present)
                    continue;
                Row cs;
                // The added row carries its line's BillNo and ItemNo so it is stored under the
                // same line.
                cs.set(u"BillNo"_qs, line.row.get(u"BillNo"_qs));
                cs.set(u"ItemNo"_qs, line.row.get(u"ItemNo"_qs));
                cs.set(u"ColorId"_qs, color);
                cs.set(u"SizeId"_qs, size);
                cs.set(u"RealQty"_qs, Decimal());
                cs.set(u"AccountQty"_qs, quantity);
                line.cs.push_back(cs);
            }
            sumCount(line);
            total = total + line.row.decimal(u"Amount"_qs);
        }
        // The head Amount is replaced by the sum of the lines' cost differences, whatever the
        // caller sent.
        bill.head.set(u"Amount"_qs, total);
        return 1;
    };
}

// An order is offered while it is neither stopped nor fully delivered.
const QString OrderOpen = u"coalesce(IsFinish, 0) = 0 and coalesce(IsEnd, 0) = 0"_qs;

std::vector<BillKind> makeKinds()
{
    // Each kind is filled in and pushed as a value; findBillKind returns the first one whose key
    // matches.
    std::vector<BillKind> kinds;

    BillKind order;
    order.numberingKey = u"BOrder"_qs;
    order.moduleCode = u"frmBOrder"_qs;
    order.moduleName = u"进货订单"_qs;
    order.masterTable = u"I_BOrder"_qs;
    order.detailTable = u"I_BOrderDetail"_qs;
    order.csTable = u"I_BOrderDetailCS"_qs;
    order.lineExecution = {u"TakeQty"_qs};
    order.csExecution = {u"TakeQty"_qs};
    order.prepare = [](Bill &bill) {
        // An order is finished when no line's Quantity exceeds its TakeQty. Example: 10 ordered,
        // 10 taken is finished, 10 ordered and 8 taken is open; an order without lines counts as
        // finished.
        bool finished = true;
        for (const BillLine &l : bill.lines)
            finished = finished && !(l.row.decimal(u"Quantity"_qs) > l.row.decimal(u"TakeQty"_qs));
        bill.head.set(u"IsFinish"_qs, qint64(finished ? 1 : 0));
        // Empty status flags default to 0 so they are never stored null.
        for (const QString &f : {u"IsEnd"_qs, u"IsSent"_qs, u"IsChecked"_qs})
            if (bill.head.isEmpty(f))
                bill.head.set(f, qint64(0));
    };
    // Taken lines must keep their goods, but with bound false their quantity may fall below what
    // was taken.
    order.checks
        = {requireHead(u"BillDate"_qs, msg::BillDateEmpty), requireHead(u"SupplierId"_qs, msg::BillOrderSupplierEmpty),
            requireLines(msg::BillOrderDetailEmpty), keepsExecutedLines(u"TakeQty"_qs, false, msg::BillOrderLineTaken)};
    // An order with any line taken cannot be deleted.
    order.refuseDelete
        = [](const Bill &stored) { return anyLine(stored, u"TakeQty"_qs) ? msg::BillOrderTakenNoDelete : QString(); };
    kinds.push_back(order);

    BillKind buy;
    buy.numberingKey = u"Buy"_qs;
    buy.moduleCode = u"frmBuy"_qs;
    buy.moduleName = u"进货开单"_qs;
    buy.masterTable = u"I_Buy"_qs;
    buy.detailTable = u"I_BuyDetail"_qs;
    buy.csTable = u"I_BuyDetailCS"_qs;
    // Listed as execution columns: the engine takes these from the locked stored rows, not from
    // the caller.
    buy.masterExecution = {u"TakeAmount"_qs, u"ReturnAmount"_qs};
    buy.lineExecution = {u"ReturnQty"_qs};
    buy.csExecution = {u"ReturnQty"_qs};
    buy.source = {u"BOrder"_qs, u"Order"_qs, u"TakeQty"_qs, u"SupplierId"_qs, OrderOpen, {u"ExeManId"_qs}};
    buy.redAllowed = true;
    buy.reversalForcesNegStock = true;
    buy.checks
        = {requireHead(u"BillDate"_qs, msg::BillDateEmpty), requireHead(u"SupplierId"_qs, msg::BillSupplierEmpty),
            requireHead(u"StoreId"_qs, msg::BillStoreEmpty), requireLines(msg::BillDetailEmpty),
            [](const Bill &bill, const Bill *) {
                const Decimal paid = bill.head.decimal(u"TakeAmount"_qs);
                return !paid.isZero() && paid > bill.head.decimal(u"Amount"_qs) ? msg::BillTotalBelowPaid : QString();
            },
            keepsExecutedLines(u"ReturnQty"_qs, true, msg::BillBuyBelowReturned)};
    buy.refuseDelete = [](const Bill &stored) {
        if (!stored.head.decimal(u"TakeAmount"_qs).isZero())
            return msg::BillBuyPaidNoDelete;
        return anyLine(stored, u"ReturnQty"_qs) ? msg::BillBuyReturnedNoDelete : QString();
    };
    // A red bill is refused only for a positive paid amount, whereas delete refuses any non-zero
    // one.
    buy.refuseRed = [](const Bill &stored) {
        if (stored.head.decimal(u"TakeAmount"_qs) > Decimal(0))
            return msg::BillBuyPaidNoRed;
        return anyLine(stored, u"ReturnQty"_qs) ? msg::BillBuyReturnedNoRed : QString();
    };
    // Source orders are locked first, then cost and stock come in, the supplier's payable rises,
    // the orders' taken quantities move and last buy prices are set.
    buy.postings = {lockSources(u"OrderBillNo"_qs, u"I_BOrder"_qs), postCostPrices(Direction::In),
        postStock(u"StoreId"_qs, Direction::In),
        postBalance(u"B_Supplier"_qs, u"Payable"_qs, u"SupplierId"_qs, u"SupplierId"_qs, +1),
        postOrderTaken(u"BOrder"_qs), postLastBuyPrice()};
    kinds.push_back(buy);

    BillKind ret;
    ret.numberingKey = u"BReturn"_qs;
    ret.moduleCode = u"frmBReturn"_qs;
    ret.moduleName = u"进货退货"_qs;
    ret.masterTable = u"I_BReturn"_qs;
    ret.detailTable = u"I_BReturnDetail"_qs;
    ret.csTable = u"I_BReturnDetailCS"_qs;
    ret.masterExecution = {u"TakeAmount"_qs};
    ret.source = {u"Buy"_qs, u"Buy"_qs, u"ReturnQty"_qs, u"SupplierId"_qs};
    ret.redAllowed = true;
    // IsRCash must be given: 1 needs a bank, because the money comes back into it.
    ret.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty),
        requireHead(u"SupplierId"_qs, msg::BillSupplierEmpty), requireHead(u"StoreId"_qs, msg::BillStoreEmpty),
        requireHead(u"IsRCash"_qs, msg::BillRCashEmpty),
        [](const Bill &bill, const Bill *) {
            return bill.head.integer(u"IsRCash"_qs) == 1 && bill.head.isEmpty(u"BankId"_qs) ? msg::BillRCashBankEmpty
                                                                                            : QString();
        },
        requireLines(msg::BillDetailEmpty)};
    ret.refuseDelete = [](const Bill &stored) {
        return stored.head.decimal(u"TakeAmount"_qs).isZero() ? QString() : msg::BillBuyPaidNoDelete;
    };
    ret.refuseRed = [](const Bill &stored) {
        return stored.head.decimal(u"TakeAmount"_qs) > Decimal(0) ? msg::BillBuyPaidNoRed : QString();
    };
    // With IsRCash 0 the return lowers the payable; with 1 it puts the money into the bank; the
    // returned quantities on the source buys are posted last and may refuse.
    ret.postings = {lockSources(u"BuyBillNo"_qs, u"I_Buy"_qs), postCostPrices(Direction::Out),
        postStock(u"StoreId"_qs, Direction::Out),
        when(u"IsRCash"_qs, 0, postBalance(u"B_Supplier"_qs, u"Payable"_qs, u"SupplierId"_qs, u"SupplierId"_qs, -1)),
        when(u"IsRCash"_qs, 1, postBalance(u"B_Bank"_qs, u"Amount"_qs, u"BankId"_qs, u"BankId"_qs, +1)),
        postBuyReturned()};
    kinds.push_back(ret);

    // Copied from the purchase order, so it inherits its prepare and execution columns; checks and
    // refuseDelete are replaced below.
    BillKind sorder = order;
    sorder.numberingKey = u"SOrder"_qs;
    sorder.moduleCode = u"frmSOrder"_qs;
    sorder.moduleName = u"销售订单"_qs;
    sorder.masterTable = u"O_SOrder"_qs;
    sorder.detailTable = u"O_SOrderDetail"_qs;
    sorder.csTable = u"O_SOrderDetailCS"_qs;
    sorder.questions = {askBelowCost()};
    sorder.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty), requireHead(u"ClientId"_qs, msg::BillClientEmpty),
        requireLines(msg::BillDetailEmpty), keepsExecutedLines(u"TakeQty"_qs, false, msg::BillOrderLineTaken)};
    sorder.refuseDelete
        = [](const Bill &stored) { return anyLine(stored, u"TakeQty"_qs) ? msg::BillSOrderTakenNoDelete : QString(); };
    kinds.push_back(sorder);

    // A sale with receipts or returns set against it stays as it is: neither deleted nor reversed.
    const auto saleSettledOrReturned = [](const QString &received, const QString &returned) {
        return [received, returned](const Bill &stored) {
            if (!stored.head.decimal(u"TakeAmount"_qs).isZero())
                return received;
            return anyLine(stored, u"ReturnQty"_qs) ? returned : QString();
        };
    };

    BillKind sale1;
    sale1.numberingKey = u"Sale1"_qs;
    sale1.moduleCode = u"frmSale1"_qs;
    sale1.moduleName = u"销售开单"_qs;
    sale1.masterTable = u"O_Sale1"_qs;
    sale1.detailTable = u"O_Sale1Detail"_qs;
    sale1.csTable = u"O_Sale1DetailCS"_qs;
    sale1.masterExecution = {u"TakeAmount"_qs, u"ReturnAmount"_qs};
    sale1.lineExecution = {u"ReturnQty"_qs};
    sale1.csExecution = {u"ReturnQty"_qs};
    sale1.source = {u"SOrder"_qs, u"Order"_qs, u"TakeQty"_qs, u"ClientId"_qs, OrderOpen, {u"ExeManId"_qs}};
    sale1.source.costPrices = true;
    sale1.redAllowed = true;
    // Asked in this order: the credit limit first, then prices below cost.
    sale1.questions = {askCreditLimit(), askBelowCost()};
    sale1.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty), requireHead(u"ClientId"_qs, msg::BillClientEmpty),
        requireHead(u"StoreId"_qs, msg::BillSaleStoreEmpty), requireLines(msg::BillOrderDetailEmpty),
        [](const Bill &bill, const Bill *) {
            const Decimal received = bill.head.decimal(u"TakeAmount"_qs);
            return !received.isZero() && received > bill.head.decimal(u"Amount"_qs) ? msg::BillTotalBelowReceived
                                                                                    : QString();
        },
        keepsExecutedLines(u"ReturnQty"_qs, true, msg::BillSaleBelowReturned)};
    sale1.refuseDelete = saleSettledOrReturned(msg::BillSaleReceivedNoDelete, msg::BillBuyReturnedNoDelete);
    sale1.refuseRed = saleSettledOrReturned(msg::BillSaleReceivedNoRed, msg::BillBuyReturnedNoRed);
    sale1.postings = {lockSources(u"OrderBillNo"_qs, u"O_SOrder"_qs), postStock(u"StoreId"_qs, Direction::Out),
        postBalance(u"B_Client"_qs, u"Receive"_qs, u"ClientId"_qs, u"ClientId"_qs, +1), postOrderTaken(u"SOrder"_qs)};
    // Lines without a cost price get the goods' cost before the save.
    sale1.complete = fillCostPrices();
    kinds.push_back(sale1);

    // Cash sales the till's day close wrote (Checker "POS") are reversed, never edited or deleted.
    const auto isPos = [](const Bill &stored) { return stored.head.text(u"Checker"_qs).trimmed() == u"POS"_qs; };
    BillKind sale2;
    sale2.numberingKey = u"Sale2"_qs;
    sale2.moduleCode = u"frmSale2"_qs;
    sale2.moduleName = u"现款销售"_qs;
    sale2.masterTable = u"O_Sale2"_qs;
    sale2.detailTable = u"O_Sale2Detail"_qs;
    sale2.csTable = u"O_Sale2DetailCS"_qs;
    sale2.lineExecution = {u"ReturnQty"_qs};
    sale2.csExecution = {u"ReturnQty"_qs};
    sale2.redAllowed = true;
    sale2.questions = {askBelowCost()};
    sale2.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty), requireHead(u"ClientId"_qs, msg::BillClientEmpty),
        requireHead(u"StoreId"_qs, msg::BillSaleStoreEmpty), requireHead(u"BankId"_qs, msg::BillSaleBankEmpty),
        requireLines(msg::BillOrderDetailEmpty), keepsExecutedLines(u"ReturnQty"_qs, true, msg::BillSaleBelowReturned)};
    sale2.refuseEdit = [isPos](const Bill &stored) { return isPos(stored) ? msg::BillPosNoEdit : QString(); };
    sale2.refuseDelete = [isPos](const Bill &stored) {
        if (isPos(stored))
            return msg::BillPosNoDelete;
        return anyLine(stored, u"ReturnQty"_qs) ? msg::BillBuyReturnedNoDelete : QString();
    };
    sale2.refuseRed = saleSettledOrReturned(msg::BillSaleReceivedNoRed, msg::BillBuyReturnedNoRed);
    // A cash sale has no client balance: stock goes out and the money into the bank.
    sale2.postings = {postStock(u"StoreId"_qs, Direction::Out),
        postBalance(u"B_Bank"_qs, u"Amount"_qs, u"BankId"_qs, u"BankId"_qs, +1)};
    sale2.complete = fillCostPrices();
    kinds.push_back(sale2);

    BillKind sret;
    sret.numberingKey = u"SReturn"_qs;
    sret.moduleCode = u"frmSReturn"_qs;
    sret.moduleName = u"销售退货"_qs;
    sret.masterTable = u"O_SReturn"_qs;
    sret.detailTable = u"O_SReturnDetail"_qs;
    sret.csTable = u"O_SReturnDetailCS"_qs;
    sret.masterExecution = {u"TakeAmount"_qs};
    sret.source = {u"Sale1"_qs, u"Sale"_qs, u"ReturnQty"_qs, u"ClientId"_qs, {}, {},
        {u"O_Sale"_qs, u"O_SaleDetail"_qs, u"vSaleDetailCS"_qs}};
    sret.redAllowed = true;
    sret.reversalForcesNegStock = true;
    sret.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty),
        requireHead(u"ClientId"_qs, msg::BillReturnClientEmpty), requireHead(u"StoreId"_qs, msg::BillReturnStoreEmpty),
        requireHead(u"IsRCash"_qs, msg::BillSReturnRCashEmpty),
        [](const Bill &bill, const Bill *) {
            return bill.head.integer(u"IsRCash"_qs) == 1 && bill.head.isEmpty(u"BankId"_qs) ? msg::BillSReturnBankEmpty
                                                                                            : QString();
        },
        requireLines(msg::BillDetailEmpty)};
    sret.refuseDelete = [](const Bill &stored) {
        return stored.head.decimal(u"TakeAmount"_qs).isZero() ? QString() : msg::BillSaleReceivedNoDelete;
    };
    sret.refuseRed = [](const Bill &stored) {
        return stored.head.decimal(u"TakeAmount"_qs).isZero() ? QString() : msg::BillSaleReceivedNoRed;
    };
    // A return's SaleBillNo may name either sale kind; each lock statement locks only the numbers
    // in its own table.
    sret.postings = {lockSources(u"SaleBillNo"_qs, u"O_Sale1"_qs), lockSources(u"SaleBillNo"_qs, u"O_Sale2"_qs),
        postStock(u"StoreId"_qs, Direction::In),
        when(u"IsRCash"_qs, 0, postBalance(u"B_Client"_qs, u"Receive"_qs, u"ClientId"_qs, u"ClientId"_qs, -1)),
        when(u"IsRCash"_qs, 1, postBalance(u"B_Bank"_qs, u"Amount"_qs, u"BankId"_qs, u"BankId"_qs, -1)),
        postSaleReturned()};
    sret.complete = fillCostPrices();
    kinds.push_back(sret);

    kinds.push_back(settlementKind(1));
    kinds.push_back(settlementKind(2));

    BillKind adjust;
    adjust.numberingKey = u"AdjSalePrice"_qs;
    adjust.moduleCode = u"frmAdjSalePrice"_qs;
    adjust.moduleName = u"销售调价"_qs;
    adjust.masterTable = u"O_AdjustPrice"_qs;
    adjust.detailTable = u"O_AdjustPriceDetail"_qs;
    // Only the date is required; a price adjustment posts nothing but goods prices.
    adjust.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty)};
    adjust.postings = {postGoodsPrices()};
    kinds.push_back(adjust);

    // ---- Stock documents ----
    BillKind move;
    move.numberingKey = u"Move"_qs;
    move.moduleCode = u"frmMove"_qs;
    move.moduleName = u"仓库调拨单"_qs;
    move.masterTable = u"D_Move"_qs;
    move.detailTable = u"D_MoveDetail"_qs;
    move.csTable = u"D_MoveDetailCS"_qs;
    move.priceColumn = u"CPrice"_qs;
    move.costFromGoods = true;
    move.reversalForcesNegStock = true;
    move.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty),
        requireHead(u"OutStoreId"_qs, msg::MoveOutStoreEmpty), requireHead(u"InStoreId"_qs, msg::MoveInStoreEmpty),
        requireDifferent(u"OutStoreId"_qs, u"InStoreId"_qs, msg::MoveSameStore), requireLines(msg::BillDetailEmpty)};
    // A line with SPrice1 gets its sale value; example: 3 × 19.99 = 59.97, rounded to two places.
    move.prepare = [](Bill &bill) {
        for (BillLine &l : bill.lines)
            if (!l.row.isEmpty(u"SPrice1"_qs))
                l.row.set(u"SAmount"_qs, (l.row.decimal(u"Quantity"_qs) * l.row.decimal(u"SPrice1"_qs)).rounded(2));
    };
    // Stock leaves the out store before it enters the in store; distribution rows the lines name
    // are marked taken for the receiving store.
    move.postings = {lockSources(u"PhBillNo"_qs, u"D_MoveShop"_qs), postStock(u"OutStoreId"_qs, Direction::Out),
        postStock(u"InStoreId"_qs, Direction::In), postDistributionTaken(u"InStoreId"_qs)};
    kinds.push_back(move);

    BillKind shop;
    shop.numberingKey = u"MoveShop"_qs;
    shop.moduleCode = u"frmMoveShop"_qs;
    shop.moduleName = u"配货单"_qs;
    shop.masterTable = u"D_MoveShop"_qs;
    shop.detailTable = u"D_MoveShopCS"_qs;
    shop.csTable = u"D_MoveShopCSDetail"_qs;
    // Rows under each line are keyed by store, one row per receiving store.
    shop.csKey = {u"StoreId"_qs};
    shop.goodsLines = false;
    shop.csExecution = {u"TakeQty"_qs};
    // SelectType defaults to 0, and each line without its own out store takes the head's.
    shop.prepare = [](Bill &bill) {
        if (bill.head.isEmpty(u"SelectType"_qs))
            bill.head.set(u"SelectType"_qs, qint64(0));
        for (BillLine &l : bill.lines)
            if (l.row.isEmpty(u"OutStoreId"_qs))
                l.row.set(u"OutStoreId"_qs, bill.head.get(u"OutStoreId"_qs));
    };
    // A shop row that transfers have taken from stays, with at least what was taken.
    const auto takenKept = [](const Bill &bill, const Bill *stored) {
        if (!stored)
            return QString();
        // A stored row with a taken quantity must find a new row with the same ItemNo, GoodsId and
        // StoreId.
        for (const BillLine &old : stored->lines)
            for (const Row &row : old.cs) {
                if (row.decimal(u"TakeQty"_qs).isZero())
                    continue;
                const Row *now = nullptr;
                for (const BillLine &l : bill.lines)
                    if (l.row.integer(u"ItemNo"_qs) == old.row.integer(u"ItemNo"_qs)
                        && l.row.integer(u"GoodsId"_qs) == old.row.integer(u"GoodsId"_qs))
                        for (const Row &r : l.cs)
                            if (r.integer(u"StoreId"_qs) == row.integer(u"StoreId"_qs))
                                now = &r;
                if (!now)
                    return msg::MoveShopLineTaken;
            }
        return QString();
    };
    shop.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty), requireLines(msg::BillOrderDetailEmpty), takenKept};
    // Any taken row, on any line, refuses deletion.
    shop.refuseDelete = [](const Bill &stored) {
        for (const BillLine &l : stored.lines)
            for (const Row &r : l.cs)
                if (!r.decimal(u"TakeQty"_qs).isZero())
                    return msg::MoveShopTakenNoDelete;
        return QString();
    };
    kinds.push_back(shop);

    BillKind check;
    check.numberingKey = u"Check"_qs;
    check.moduleCode = u"frmCheck"_qs;
    check.moduleName = u"库存盘点"_qs;
    check.masterTable = u"D_Check"_qs;
    check.detailTable = u"D_CheckDetail"_qs;
    check.csTable = u"D_CheckDetailCS"_qs;
    check.priceColumn = u"CPrice"_qs;
    check.costFromGoods = true;
    check.reversalForcesNegStock = true;
    check.arrange = arrangeCount;
    check.complete = fillBookQuantities();
    // Saving keeps a count open; only the audit (AuditCheck) marks it audited and posts.
    check.prepare = [](Bill &bill) { bill.head.set(u"IsFinish"_qs, qint64(-1)); };
    check.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty), requireHead(u"StoreId"_qs, msg::CheckStoreEmpty)};
    // An audited count (IsFinish 1) can no longer be edited.
    check.refuseEdit = [](const Bill &stored) {
        return stored.head.integer(u"IsFinish"_qs) == 1 ? msg::CheckAuditedNoEdit : QString();
    };
    // Only an audited count can be deleted; an open one is refused.
    check.refuseDelete = [](const Bill &stored) {
        return stored.head.integer(u"IsFinish"_qs) == 1 ? QString() : msg::CheckNotAuditedNoDelete;
    };
    // Stock moves only for an audited count, by each row's difference: a negative difference posts
    // in as a negative quantity.
    check.postings = {when(u"IsFinish"_qs, 1, postStock(u"StoreId"_qs, Direction::In))};
    kinds.push_back(check);

    BillKind inout;
    inout.numberingKey = u"StockInOut"_qs;
    inout.moduleCode = u"frmStockInOut"_qs;
    inout.moduleName = u"其他出入库"_qs;
    inout.masterTable = u"D_InOut"_qs;
    inout.detailTable = u"D_InOutDetail"_qs;
    inout.csTable = u"D_InOutDetailCS"_qs;
    inout.redAllowed = true;
    inout.reversalForcesNegStock = true;
    inout.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty), requireHead(u"TypeId"_qs, msg::InOutTypeEmpty),
        requireHead(u"StoreId"_qs, msg::BillStoreEmpty), requireHead(u"RSUnit"_qs, msg::InOutRSUnitEmpty),
        requireLines(msg::BillDetailEmpty)};
    // Copies the type's IsIn onto the head, null when the type is unknown; returns 1 for its one
    // statement.
    inout.complete = [](Connection &connection, Bill &bill) {
        const Result r
            = connection.exec(u"select IsIn from B_SIOType where TypeId = $1"_qs, {bill.head.get(u"TypeId"_qs)});
        bill.head.set(u"IsIn"_qs, r.rowCount() == 1 ? r.value(0, 0) : SqlValue());
        return 1;
    };
    // The step reads IsIn again when posting, rather than trusting the head.
    inout.postings = {postStockByType(u"TypeId"_qs, u"StoreId"_qs)};
    kinds.push_back(inout);

    BillKind init;
    init.numberingKey = u"InitStock"_qs;
    init.moduleCode = u"frmInitStock"_qs;
    init.moduleName = u"初始库存录入"_qs;
    init.masterTable = u"D_InitStock"_qs;
    init.detailTable = u"D_InitStockDetail"_qs;
    init.csTable = u"D_InitStockDetailCS"_qs;
    init.redAllowed = true;
    init.reversalForcesNegStock = true;
    init.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty), requireHead(u"StoreId"_qs, msg::BillStoreEmpty),
        requireLines(msg::BillDetailEmpty)};
    // Opening stock comes in at cost, cost prices first.
    init.postings = {postCostPrices(Direction::In), postStock(u"StoreId"_qs, Direction::In)};
    kinds.push_back(init);

    // ---- Production ----
    BillKind model;
    model.numberingKey = u"MMaterial"_qs;
    model.moduleCode = u"frmMMaterial"_qs;
    model.moduleName = u"组装模型(配料单)"_qs;
    model.masterTable = u"D_MMaterial"_qs;
    model.detailTable = u"D_MMaterialDetail"_qs;
    model.csTable = u"D_MMaterialDetailCS"_qs;
    // No postings: a model is stored and moves nothing.
    model.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty), requireHead(u"GoodsId"_qs, msg::ModelGoodsEmpty),
        requireHead(u"ColorId"_qs, msg::ModelColorEmpty), requireHead(u"SizeId"_qs, msg::ModelSizeEmpty),
        requireLines(msg::BillDetailEmpty)};
    kinds.push_back(model);

    BillKind combine;
    combine.numberingKey = u"Combine"_qs;
    combine.moduleCode = u"frmCombine"_qs;
    combine.moduleName = u"组装与拆卸"_qs;
    combine.masterTable = u"D_Combine"_qs;
    combine.detailTable = u"D_CombineDetail"_qs;
    combine.csTable = u"D_CombineDetailCS"_qs;
    combine.reversalForcesNegStock = true;
    combine.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty),
        requireHead(u"StoreId"_qs, msg::BillSaleStoreEmpty), requireHead(u"GoodsId"_qs, msg::CombineGoodsEmpty),
        requireNonZero(u"Quantity"_qs, msg::CombineQtyEmpty), requireHead(u"ColorId"_qs, msg::CombineColorEmpty),
        requireHead(u"SizeId"_qs, msg::CombineSizeEmpty), requireLines(msg::BillDetailEmpty)};
    // The finished goods cost what their parts cost.
    combine.prepare = [](Bill &bill) {
        // An empty IsCombine means assembling.
        if (bill.head.isEmpty(u"IsCombine"_qs))
            bill.head.set(u"IsCombine"_qs, qint64(1));
        // Example: Amount 100 over Quantity 3 gives Price 33.333333, six places; a zero quantity
        // leaves Price as it was.
        const Decimal quantity = bill.head.decimal(u"Quantity"_qs);
        if (!quantity.isZero())
            bill.head.set(u"Price"_qs, divideRounded(bill.head.decimal(u"Amount"_qs), quantity, 6));
    };
    // IsCombine 1 assembles: the head goods' cost comes in, the parts go out and the head goods
    // come in; IsCombine 0 takes apart: the parts' costs and stock come in and the head goods go
    // out; any other value posts nothing.
    combine.postings = {when(u"IsCombine"_qs, 1, postHeadCost(Direction::In)),
        when(u"IsCombine"_qs, 1, postStock(u"StoreId"_qs, Direction::Out)),
        when(u"IsCombine"_qs, 1, postHeadStock(u"StoreId"_qs, Direction::In)),
        when(u"IsCombine"_qs, 0, postCostPrices(Direction::In)),
        when(u"IsCombine"_qs, 0, postStock(u"StoreId"_qs, Direction::In)),
        when(u"IsCombine"_qs, 0, postHeadStock(u"StoreId"_qs, Direction::Out))};
    kinds.push_back(combine);

    BillKind plan;
    plan.numberingKey = u"PPlan"_qs;
    plan.moduleCode = u"frmPPlan"_qs;
    plan.moduleName = u"生产计划单"_qs;
    plan.masterTable = u"D_PPlan"_qs;
    plan.detailTable = u"D_PPlanDetail"_qs;
    plan.csTable = u"D_PPlanDetailCS"_qs;
    plan.priceColumn = u"CPrice"_qs;
    // A plan needs only its date and posts nothing.
    plan.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty)};
    kinds.push_back(plan);

    BillKind draw;
    draw.numberingKey = u"DrawItem"_qs;
    draw.moduleCode = u"frmDrawItem"_qs;
    draw.moduleName = u"领料单"_qs;
    draw.masterTable = u"D_DrawItem"_qs;
    draw.detailTable = u"D_DrawDetail"_qs;
    draw.csTable = u"D_DrawDetailCS"_qs;
    draw.priceColumn = u"CPrice"_qs;
    draw.costFromGoods = true;
    draw.redAllowed = true;
    draw.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty), requireHead(u"StoreId"_qs, msg::DrawStoreEmpty)};
    // Drawn items only leave stock.
    draw.postings = {postStock(u"StoreId"_qs, Direction::Out)};
    kinds.push_back(draw);

    // ---- Cash and bank ----
    const auto moneyKind = [](bool expense) {
        BillKind k;
        k.numberingKey = expense ? u"Expense"_qs : u"Income"_qs;
        k.moduleCode = expense ? u"frmExpense"_qs : u"frmIncome"_qs;
        k.moduleName = expense ? u"费用单"_qs : u"其它收入"_qs;
        k.masterTable = expense ? u"C_Expense"_qs : u"C_Income"_qs;
        k.detailTable = expense ? u"C_ExpenseDetail"_qs : u"C_IncomeDetail"_qs;
        k.lineKey = u"IETypeCode"_qs;
        k.goodsLines = false;
        // The head Amount is always the sum of the lines; a bill without lines gets 0.
        k.prepare = [](Bill &bill) {
            Decimal sum;
            for (const BillLine &l : bill.lines)
                sum = sum + l.row.decimal(u"Amount"_qs);
            bill.head.set(u"Amount"_qs, sum);
        };
        k.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty),
            requireHead(u"BankId"_qs, expense ? msg::ExpenseBankEmpty : msg::IncomeBankEmpty)};
        // Example: lines of 30 and 20 take 50 out of the bank for an expense and put 50 in for
        // income.
        k.postings = {postBalance(u"B_Bank"_qs, u"Amount"_qs, u"BankId"_qs, u"BankId"_qs, expense ? -1 : +1)};
        return k;
    };
    kinds.push_back(moneyKind(true));
    kinds.push_back(moneyKind(false));

    BillKind bank;
    bank.numberingKey = u"BankInOut"_qs;
    bank.moduleCode = u"frmBankInOut"_qs;
    bank.moduleName = u"银行存取款"_qs;
    bank.masterTable = u"C_BankInOut"_qs;
    // Only a head row; no detail table is set.
    bank.goodsLines = false;
    bank.checks = {requireHead(u"BillDate"_qs, msg::BillDateEmpty), requireHead(u"InBankId"_qs, msg::BankInEmpty),
        requireHead(u"OutBankId"_qs, msg::BankOutEmpty),
        requireDifferent(u"InBankId"_qs, u"OutBankId"_qs, msg::BankSameAccount),
        requireNonZero(u"Amount"_qs, msg::BankAmountZero)};
    // Example: Amount 500 adds 500 to the InBankId account and takes 500 from the OutBankId
    // account; a reversal does the opposite.
    bank.postings = {postBalance(u"B_Bank"_qs, u"Amount"_qs, u"BankId"_qs, u"InBankId"_qs, +1),
        postBalance(u"B_Bank"_qs, u"Amount"_qs, u"BankId"_qs, u"OutBankId"_qs, -1)};
    kinds.push_back(bank);
    return kinds;
}

} // namespace

const std::vector<BillKind> &billKinds()
{
    // A function-local static, built once on the first call; the vector and every pointer into it
    // stay valid for the rest of the program.
    static const std::vector<BillKind> kinds = makeKinds();
    return kinds;
}

const BillKind *findBillKind(const QString &key)
{
    // The numbering key is compared without regard to case; nullptr when no kind matches.
    for (const BillKind &k : billKinds())
        if (k.numberingKey.compare(key, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

} // namespace tamsa::bills
