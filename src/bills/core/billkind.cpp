#include "billkind.h"

#include "billengine.h"
#include "messages.h"
#include "sqltext.h"

namespace tamsa::bills {

Result PostingRun::exec(const QString &sql, const Params &params) const
{
    if (statements)
        ++*statements;
    return connection.exec(sql, params);
}

namespace {

const Decimal Hundredth = *Decimal::parse(u"0.01"_qs);

// Array parameters travel as PostgreSQL array literals.
class ArrayText
{
public:
    void add(const QString &text)
    {
        m_text += m_text.isEmpty() ? u"{"_qs : u","_qs;
        QString t = text;
        t.replace(u'\\', u"\\\\"_qs).replace(u'"', u"\\\""_qs);
        m_text += u'"' + t + u'"';
    }
    void add(qint64 v) { add(QString::number(v)); }
    void add(const Decimal &v) { add(v.toString()); }
    SqlValue value() const { return m_text.isEmpty() ? u"{}"_qs : m_text + u'}'; }
    bool isEmpty() const { return m_text.isEmpty(); }

private:
    QString m_text;
};

// Price net of discount: Price·Discount/100 when Discount > 0.
Decimal netPrice(const Row &line)
{
    const Decimal discount = line.decimal(u"Discount"_qs);
    const Decimal price = line.decimal(u"Price"_qs);
    return discount > Decimal(0) ? price * discount * Hundredth : price;
}

qint64 flag(bool b)
{
    return b ? 1 : 0;
}

} // namespace

BillCheck requireHead(const QString &column, const QString &message)
{
    return
        [column, message](const Bill &bill, const Bill *) { return bill.head.isEmpty(column) ? message : QString(); };
}

BillCheck requireLines(const QString &message)
{
    return [message](const Bill &bill, const Bill *) { return bill.lines.empty() ? message : QString(); };
}

PostingStep postStock(const QString &storeColumn, Direction direction)
{
    return [storeColumn, direction](const PostingRun &run) {
        ArrayText lineNos, goods, colors, sizes, quantities;
        for (size_t i = 0; i < run.bill.lines.size(); ++i) {
            const BillLine &line = run.bill.lines[i];
            for (const Row &cs : line.cs) {
                lineNos.add(qint64(i));
                goods.add(line.row.integer(u"GoodsId"_qs));
                colors.add(cs.integer(u"ColorId"_qs));
                sizes.add(cs.integer(u"SizeId"_qs));
                quantities.add(cs.decimal(u"Quantity"_qs));
            }
        }
        const bool in = (direction == Direction::In) != run.reverse;
        const Result r = run.exec(u"select PostStockRows($1, $2, $3, $4::integer[], $5::integer[], $6::integer[], "
                                  "$7::integer[], $8::numeric[])"_qs,
            {flag(run.negStock), flag(in), run.bill.head.integer(storeColumn), lineNos.value(), goods.value(),
                colors.value(), sizes.value(), quantities.value()});
        if (r.isNull(0, 0))
            return;
        const Result name = run.exec(u"select Name from B_Goods where GoodsId = $1"_qs, {toInt(r.value(0, 0))});
        throw PostingRefusal(msg::BillNegativeStock.arg(name.rowCount() ? name.text(0, 0) : r.text(0, 0)));
    };
}

PostingStep postCostPrices(Direction direction)
{
    return [direction](const PostingRun &run) {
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

PostingStep postOrderTaken(int orderType)
{
    return [orderType](const PostingRun &run) {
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
        run.exec(u"select UpdateOrderRows($1, $2, $3::text[], $4::integer[], $5::integer[], $6::integer[], "
                 "$7::numeric[])"_qs,
            {flag(!run.reverse), qint64(orderType), bills.value(), items.value(), colors.value(), sizes.value(),
                quantities.value()});
    };
}

PostingStep postBuyReturned()
{
    return [](const PostingRun &run) {
        ArrayText csBills, csItems, colors, sizes, csQuantities, bills, items, quantities, amounts;
        for (const BillLine &line : run.bill.lines) {
            if (line.row.isEmpty(u"BuyBillNo"_qs))
                continue;
            const QString buy = line.row.text(u"BuyBillNo"_qs);
            const qint64 item = line.row.integer(u"BuyItemNo"_qs);
            for (const Row &cs : line.cs) {
                csBills.add(buy);
                csItems.add(item);
                colors.add(cs.integer(u"ColorId"_qs));
                sizes.add(cs.integer(u"SizeId"_qs));
                csQuantities.add(cs.decimal(u"Quantity"_qs));
            }
            bills.add(buy);
            items.add(item);
            quantities.add(line.row.decimal(u"Quantity"_qs));
            amounts.add(line.row.decimal(u"Amount"_qs));
        }
        if (bills.isEmpty())
            return;
        const Result r = run.exec(u"select AddBuyReturnRows($1, $2, $3::text[], $4::integer[], $5::integer[], "
                                  "$6::integer[], $7::numeric[], $8::text[], $9::integer[], $10::numeric[], "
                                  "$11::numeric[])"_qs,
            {flag(!run.reverse), run.bill.head.integer(u"IsRCash"_qs), csBills.value(), csItems.value(), colors.value(),
                sizes.value(), csQuantities.value(), bills.value(), items.value(), quantities.value(),
                amounts.value()});
        if (!r.isNull(0, 0))
            throw PostingRefusal(msg::BillOverReturn);
    };
}

PostingStep postBalance(
    const QString &table, const QString &column, const QString &keyColumn, const QString &headKey, int sign)
{
    const QString sql = u"update %1 set %2 = coalesce(%2, 0) + $1 where %3 = $2"_qs.arg(
        sqlIdentifier(table), sqlIdentifier(column), sqlIdentifier(keyColumn));
    return [sql, headKey, sign](const PostingRun &run) {
        const Decimal amount = run.bill.head.decimal(u"Amount"_qs);
        const Decimal delta = (sign > 0) != run.reverse ? amount : -amount;
        run.exec(sql, {delta, run.bill.head.get(headKey)});
    };
}

PostingStep postLastBuyPrice()
{
    return [](const PostingRun &run) {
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
    const QString sql
        = u"select 1 from %1 where BillNo = any($1::text[]::citext[]) order by BillNo for no key update"_qs.arg(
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
        if (!run.bill.head.isEmpty(column) && run.bill.head.integer(column) == value)
            step(run);
    };
}

namespace {

// A stored line that later documents have executed must stay: same goods, and (when `bound`) a quantity not
// below what was executed; `what` is TakeQty or ReturnQty.
BillCheck keepsExecutedLines(const QString &what, bool bound, const QString &message)
{
    return [what, bound, message](const Bill &bill, const Bill *stored) {
        if (!stored)
            return QString();
        for (const BillLine &old : stored->lines) {
            if (old.row.decimal(what).isZero())
                continue;
            const BillLine *now = nullptr;
            for (const BillLine &l : bill.lines)
                if (l.row.integer(u"ItemNo"_qs) == old.row.integer(u"ItemNo"_qs))
                    now = &l;
            if (!now || now->row.integer(u"GoodsId"_qs) != old.row.integer(u"GoodsId"_qs))
                return message;
            if (bound && now->row.decimal(u"Quantity"_qs).abs() < old.row.decimal(what).abs())
                return message;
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
    for (const BillLine &l : bill.lines)
        if (!l.row.decimal(column).isZero())
            return true;
    return false;
}

std::vector<BillKind> makeKinds()
{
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
        bool finished = true;
        for (const BillLine &l : bill.lines)
            finished = finished && !(l.row.decimal(u"Quantity"_qs) > l.row.decimal(u"TakeQty"_qs));
        bill.head.set(u"IsFinish"_qs, qint64(finished ? 1 : 0));
        for (const QString &f : {u"IsEnd"_qs, u"IsSent"_qs, u"IsChecked"_qs})
            if (bill.head.isEmpty(f))
                bill.head.set(f, qint64(0));
    };
    order.checks
        = {requireHead(u"BillDate"_qs, msg::BillDateEmpty), requireHead(u"SupplierId"_qs, msg::BillOrderSupplierEmpty),
            requireLines(msg::BillOrderDetailEmpty), keepsExecutedLines(u"TakeQty"_qs, false, msg::BillOrderLineTaken)};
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
    buy.masterExecution = {u"TakeAmount"_qs, u"ReturnAmount"_qs};
    buy.lineExecution = {u"ReturnQty"_qs};
    buy.csExecution = {u"ReturnQty"_qs};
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
    buy.refuseRed = [](const Bill &stored) {
        if (stored.head.decimal(u"TakeAmount"_qs) > Decimal(0))
            return msg::BillBuyPaidNoRed;
        return anyLine(stored, u"ReturnQty"_qs) ? msg::BillBuyReturnedNoRed : QString();
    };
    buy.postings = {lockSources(u"OrderBillNo"_qs, u"I_BOrder"_qs), postCostPrices(Direction::In),
        postStock(u"StoreId"_qs, Direction::In),
        postBalance(u"B_Supplier"_qs, u"Payable"_qs, u"SupplierId"_qs, u"SupplierId"_qs, +1), postOrderTaken(1),
        postLastBuyPrice()};
    kinds.push_back(buy);

    BillKind ret;
    ret.numberingKey = u"BReturn"_qs;
    ret.moduleCode = u"frmBReturn"_qs;
    ret.moduleName = u"进货退货"_qs;
    ret.masterTable = u"I_BReturn"_qs;
    ret.detailTable = u"I_BReturnDetail"_qs;
    ret.csTable = u"I_BReturnDetailCS"_qs;
    ret.masterExecution = {u"TakeAmount"_qs};
    ret.redAllowed = true;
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
    ret.postings = {lockSources(u"BuyBillNo"_qs, u"I_Buy"_qs), postCostPrices(Direction::Out),
        postStock(u"StoreId"_qs, Direction::Out),
        when(u"IsRCash"_qs, 0, postBalance(u"B_Supplier"_qs, u"Payable"_qs, u"SupplierId"_qs, u"SupplierId"_qs, -1)),
        when(u"IsRCash"_qs, 1, postBalance(u"B_Bank"_qs, u"Amount"_qs, u"BankId"_qs, u"BankId"_qs, +1)),
        postBuyReturned()};
    kinds.push_back(ret);
    return kinds;
}

} // namespace

const std::vector<BillKind> &billKinds()
{
    static const std::vector<BillKind> kinds = makeKinds();
    return kinds;
}

const BillKind *findBillKind(const QString &key)
{
    for (const BillKind &k : billKinds())
        if (k.numberingKey.compare(key, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

} // namespace tamsa::bills
