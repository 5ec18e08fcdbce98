/*
 * Provides the data the bill tests share and two ways to read results back. seedBillMasters loads
 * fixed master records with explicit ids, while billHead and billLine assemble in-memory bills
 * that refer to those ids, and the tests post them with SaveBill. replayMismatches then recomputes
 * stock, taken and returned quantities, settled amounts, and partner and bank balances straight
 * from the stored documents, and lists each place the posted figures disagree. describeTaken turns
 * taken-over lines into one comparable string. The seed runs first, since the ids in built bills
 * only resolve against its rows.
 */
#include "billtestdata.h"

#include <QDateTime>

namespace tamsa::test {

using namespace tamsa::bills;

// Ids are written explicitly so tests can name store 1, goods 2 or client 2 directly, and codes
// are zero-padded texts that the windows tests type as entered codes such as "00001".
void seedBillMasters(Connection &c)
{
    // The banks alone use on conflict do nothing, so the script also runs where those bank rows
    // already exist. The update then sets every bank's Amount to 0, which the bank accounts replay
    // check needs because it sums movements from nothing. Goods 3 is inserted with IsStock 0, so
    // the stock replay leaves it out. The NegStock setting of 0 is what makes SaveMessages expect
    // a refused return of goods 1 while nothing is in stock.
    c.execScript(u"insert into B_Store (StoreId, Code, Name) values (1, '01', '总仓'), (2, '02', '门店');"
                 "insert into B_Color (ColorId, Code, Name) values (1, '01', '黑色'), (2, '02', '白色');"
                 "insert into B_Size (SizeId, Code, Name) values (1, '01', 'M'), (2, '02', 'L');"
                 "insert into B_Goods (GoodsId, Code, Name, CSOptions, IsStock) values "
                 "  (1, '00001', '袜子', 0, 1), (2, '00002', 'T恤', 3, 1), (3, '00003', '运费', 0, 0),"
                 "  (4, '00004', '夹克', 3, 1);"
                 "insert into B_Supplier (SupplierId, Code, Name) values (1, '01', '甲供应商'), (2, '02', '乙供应商');"
                 "insert into B_Client (ClientId, Code, Name) values (1, '01', '甲客户'), (2, '02', '乙客户');"
                 "insert into B_Bank (BankId, Code, Name) values (1, '01', '现金') on conflict do nothing;"
                 "insert into B_Bank (BankId, Code, Name) values (2, '02', '银行') on conflict do nothing;"
                 "update B_Bank set Amount = 0;"
                 "update S_AccountInfo set NegStock = 0;"_qs);
}

// Builds a line from text literals: quantity and price go through Decimal::parse and the parsed
// value is taken directly, so callers pass decimal texts such as "1.5" or "0".
BillLine billLine(qint64 goods, const char *quantity, const char *price, const std::vector<CsQty> &cs)
{
    // The line's Quantity is stored as given and not derived from the colour-size rows; the matrix
    // test passes "0" for a line whose rows hold 7 and 4.
    BillLine line;
    line.row.set(u"GoodsId"_qs, goods);
    // The literals hold ASCII digits, so fromLatin1 converts them unchanged.
    line.row.set(u"Quantity"_qs, *Decimal::parse(QString::fromLatin1(quantity)));
    line.row.set(u"Price"_qs, *Decimal::parse(QString::fromLatin1(price)));
    // One Row per CsQty, kept in the order given; an empty cs leaves line.cs empty, which is how
    // goods without colours and sizes are passed.
    for (const CsQty &q : cs) {
        Row r;
        // Each row carries only colour, size and quantity; no bill or item number is set here.
        r.set(u"ColorId"_qs, q.color);
        r.set(u"SizeId"_qs, q.size);
        r.set(u"Quantity"_qs, *Decimal::parse(QString::fromLatin1(q.quantity)));
        line.cs.push_back(r);
    }
    return line;
}

// Dates the head with the current date, so bills built in one test share a date unless a test
// overrides BillDate, as LatestPrices does. SupplierId is set whatever the kind, so the sales
// tests build their heads by hand instead.
Bill billHead(qint64 supplier, qint64 store)
{
    Bill bill;
    bill.head.set(u"BillDate"_qs, QDate::currentDate());
    bill.head.set(u"SupplierId"_qs, supplier);
    // A zero store leaves StoreId absent rather than stored as 0; the purchase order in
    // TakingOverOrdersAndPurchases is built this way with billHead(1, 0).
    if (store)
        bill.head.set(u"StoreId"_qs, store);
    return bill;
}

// Returns an empty list when each check agrees. Every query emits one text row per disagreement,
// its keys and both figures joined by concat_ws, which skips nulls; coalesce treats a missing
// figure as 0, so a stored zero with no documents behind it is not reported. The two stock checks
// use full joins and so also catch stored stock no document explains. The line totals check
// compares with a subquery sum that is null for a line without colour-size rows, and a comparison
// with null is not true, so such lines are never reported.
QStringList replayMismatches(Connection &c)
{
    // Each query lists what differs; a name and the figures make a failure readable.
    const std::pair<const char *, const char16_t *> checks[] = {
        {"stock per colour and size", uR"(
            with mv as (
                select d.GoodsId, b.StoreId, s.ColorId, s.SizeId, s.Quantity as q
                from D_InitStock b join D_InitStockDetail d on d.BillNo = b.BillNo
                join D_InitStockDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                union all
                select d.GoodsId, b.StoreId, s.ColorId, s.SizeId, s.Quantity
                from I_Buy b join I_BuyDetail d on d.BillNo = b.BillNo
                join I_BuyDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                union all
                select d.GoodsId, b.StoreId, s.ColorId, s.SizeId, -s.Quantity
                from I_BReturn b join I_BReturnDetail d on d.BillNo = b.BillNo
                join I_BReturnDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                union all
                select d.GoodsId, b.StoreId, s.ColorId, s.SizeId, -s.Quantity
                from O_Sale1 b join O_Sale1Detail d on d.BillNo = b.BillNo
                join O_Sale1DetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                union all
                select d.GoodsId, b.StoreId, s.ColorId, s.SizeId, -s.Quantity
                from O_Sale2 b join O_Sale2Detail d on d.BillNo = b.BillNo
                join O_Sale2DetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                union all
                select d.GoodsId, b.StoreId, s.ColorId, s.SizeId, s.Quantity
                from O_SReturn b join O_SReturnDetail d on d.BillNo = b.BillNo
                join O_SReturnDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                union all
                select d.GoodsId, st.StoreId, s.ColorId, s.SizeId,
                       case when st.StoreId = b.InStoreId then s.Quantity else -s.Quantity end
                from D_Move b join D_MoveDetail d on d.BillNo = b.BillNo
                join D_MoveDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                join B_Store st on st.StoreId in (b.OutStoreId, b.InStoreId)
                union all
                select d.GoodsId, b.StoreId, s.ColorId, s.SizeId, s.Quantity
                from D_Check b join D_CheckDetail d on d.BillNo = b.BillNo
                join D_CheckDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                where b.IsFinish = 1
                union all
                select d.GoodsId, b.StoreId, s.ColorId, s.SizeId, case when t.IsIn = 1 then s.Quantity else -s.Quantity end
                from D_InOut b join B_SIOType t on t.TypeId = b.TypeId
                join D_InOutDetail d on d.BillNo = b.BillNo
                join D_InOutDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                union all
                select d.GoodsId, b.StoreId, s.ColorId, s.SizeId, case when b.IsCombine = 1 then -s.Quantity else s.Quantity end
                from D_Combine b join D_CombineDetail d on d.BillNo = b.BillNo
                join D_CombineDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                union all
                select b.GoodsId, b.StoreId, b.ColorId, b.SizeId, case when b.IsCombine = 1 then b.Quantity else -b.Quantity end
                from D_Combine b
                union all
                select d.GoodsId, b.StoreId, s.ColorId, s.SizeId, -s.Quantity
                from D_DrawItem b join D_DrawDetail d on d.BillNo = b.BillNo
                join D_DrawDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo),
            e as (select mv.GoodsId, StoreId, ColorId, SizeId, sum(q) as q from mv
                  join B_Goods g on g.GoodsId = mv.GoodsId and g.IsStock = 1 group by 1, 2, 3, 4)
            select concat_ws(' ', GoodsId, StoreId, ColorId, SizeId, e.q, s.Quantity)
            from e full join D_StockDetail s using (GoodsId, StoreId, ColorId, SizeId)
            where coalesce(e.q, 0) <> coalesce(s.Quantity, 0))"},
        {"stock per goods", uR"(
            with e as (select GoodsId, StoreId, sum(Quantity) as q from D_StockDetail group by 1, 2)
            select concat_ws(' ', GoodsId, StoreId, e.q, s.Quantity)
            from e full join D_Stock s using (GoodsId, StoreId)
            where coalesce(e.q, 0) <> coalesce(s.Quantity, 0))"},
        {"order lines taken", uR"(
            select concat_ws(' ', o.BillNo, o.ItemNo, o.TakeQty, x.q)
            from (select BillNo, ItemNo, TakeQty from I_BOrderDetail
                  union all select BillNo, ItemNo, TakeQty from O_SOrderDetail) o
            left join (select OrderBillNo, OrderItemNo, sum(Quantity) as q from (
                           select OrderBillNo, OrderItemNo, Quantity from I_BuyDetail
                           union all select OrderBillNo, OrderItemNo, Quantity from O_Sale1Detail) l
                       group by 1, 2) x
                   on x.OrderBillNo = o.BillNo and x.OrderItemNo = o.ItemNo
            where coalesce(o.TakeQty, 0) <> coalesce(x.q, 0))"},
        {"order colour-size rows taken", uR"(
            select concat_ws(' ', o.BillNo, o.ItemNo, o.ColorId, o.SizeId, o.TakeQty, x.q)
            from (select BillNo, ItemNo, ColorId, SizeId, TakeQty from I_BOrderDetailCS
                  union all select BillNo, ItemNo, ColorId, SizeId, TakeQty from O_SOrderDetailCS) o
            left join (select d.OrderBillNo, d.OrderItemNo, s.ColorId, s.SizeId, sum(s.Quantity) as q
                       from I_BuyDetail d join I_BuyDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                       group by 1, 2, 3, 4
                       union all
                       select d.OrderBillNo, d.OrderItemNo, s.ColorId, s.SizeId, sum(s.Quantity) as q
                       from O_Sale1Detail d join O_Sale1DetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                       group by 1, 2, 3, 4) x
                   on x.OrderBillNo = o.BillNo and x.OrderItemNo = o.ItemNo and x.ColorId = o.ColorId
                  and x.SizeId = o.SizeId
            where coalesce(o.TakeQty, 0) <> coalesce(x.q, 0))"},
        {"purchase and sale lines returned", uR"(
            select concat_ws(' ', b.BillNo, b.ItemNo, b.ReturnQty, x.q)
            from (select BillNo, ItemNo, ReturnQty from I_BuyDetail
                  union all select BillNo, ItemNo, ReturnQty from O_Sale1Detail
                  union all select BillNo, ItemNo, ReturnQty from O_Sale2Detail) b
            left join (select BuyBillNo as src, BuyItemNo as item, sum(Quantity) as q from I_BReturnDetail group by 1, 2
                       union all
                       select SaleBillNo, SaleItemNo, sum(Quantity) from O_SReturnDetail group by 1, 2) x
                   on x.src = b.BillNo and x.item = b.ItemNo
            where coalesce(b.ReturnQty, 0) <> coalesce(x.q, 0))"},
        {"purchase and sale colour-size rows returned", uR"(
            select concat_ws(' ', b.BillNo, b.ItemNo, b.ColorId, b.SizeId, b.ReturnQty, x.q)
            from (select BillNo, ItemNo, ColorId, SizeId, ReturnQty from I_BuyDetailCS
                  union all select BillNo, ItemNo, ColorId, SizeId, ReturnQty from O_Sale1DetailCS
                  union all select BillNo, ItemNo, ColorId, SizeId, ReturnQty from O_Sale2DetailCS) b
            left join (select d.BuyBillNo as src, d.BuyItemNo as item, s.ColorId, s.SizeId, sum(s.Quantity) as q
                       from I_BReturnDetail d join I_BReturnDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                       group by 1, 2, 3, 4
                       union all
                       select d.SaleBillNo, d.SaleItemNo, s.ColorId, s.SizeId, sum(s.Quantity)
                       from O_SReturnDetail d join O_SReturnDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                       group by 1, 2, 3, 4) x
                   on x.src = b.BillNo and x.item = b.ItemNo and x.ColorId = b.ColorId and x.SizeId = b.SizeId
            where coalesce(b.ReturnQty, 0) <> coalesce(x.q, 0))"},
        {"amounts returned", uR"(
            select concat_ws(' ', b.BillNo, b.ReturnAmount, x.a)
            from (select BillNo, ReturnAmount from I_Buy union all select BillNo, ReturnAmount from O_Sale1) b
            left join (select d.BuyBillNo as src, sum(d.Amount) as a from I_BReturnDetail d
                       join I_BReturn r on r.BillNo = d.BillNo and r.IsRCash = 0 group by 1
                       union all
                       select d.SaleBillNo, sum(d.Amount) from O_SReturnDetail d
                       join O_SReturn r on r.BillNo = d.BillNo and r.IsRCash = 0 group by 1) x
                   on x.src = b.BillNo
            where coalesce(b.ReturnAmount, 0) <> coalesce(x.a, 0))"},
        {"amounts paid and received", uR"(
            select concat_ws(' ', b.BillNo, b.TakeAmount, x.a)
            from (select 1 as t, BillNo, TakeAmount from I_Buy union all select 2, BillNo, TakeAmount from I_BReturn
                  union all select 1, BillNo, TakeAmount from O_Sale1
                  union all select 2, BillNo, TakeAmount from O_SReturn) b
            left join (select BillType, RBillNo, sum(Amount) as a from (
                           select BillType, RBillNo, Amount from I_PayDetail
                           union all select BillType, RBillNo, Amount from O_ChargeDetail) d group by 1, 2) x
                   on x.RBillNo = b.BillNo and x.BillType = b.t
            where coalesce(b.TakeAmount, 0) <> case when b.t = 1 then 1 else -1 end * coalesce(x.a, 0))"},
        {"supplier balances", uR"(
            select concat_ws(' ', s.SupplierId, s.Payable, x.a, s.PrePay, x.p)
            from B_Supplier s
            left join (select SupplierId, sum(a) as a, sum(p) as p from (
                           select SupplierId, Amount as a, 0 as p from I_Buy
                           union all select SupplierId, -Amount, 0 from I_BReturn where IsRCash = 0
                           union all
                           select SupplierId,
                                  case when PayStyle in ('应付款', '预付冲应付', '直接付款') then -Amount
                                       when PayStyle = '应付转预付' then Amount else 0 end,
                                  case when PayStyle in ('预付款', '应付转预付') then Amount
                                       when PayStyle = '预付冲应付' then -Amount else 0 end
                           from I_Pay) m
                       group by 1) x on x.SupplierId = s.SupplierId
            where coalesce(s.Payable, 0) <> coalesce(x.a, 0) or coalesce(s.PrePay, 0) <> coalesce(x.p, 0))"},
        {"client balances", uR"(
            select concat_ws(' ', s.ClientId, s.Receive, x.a, s.PreReceive, x.p)
            from B_Client s
            left join (select ClientId, sum(a) as a, sum(p) as p from (
                           select ClientId, Amount as a, 0 as p from O_Sale1
                           union all select ClientId, -Amount, 0 from O_SReturn where IsRCash = 0
                           union all
                           select ClientId,
                                  case when ChargeStyle in ('应收款', '预收冲应收', '直接收款') then -Amount
                                       when ChargeStyle = '应收转预收' then Amount else 0 end,
                                  case when ChargeStyle in ('预收款', '应收转预收') then Amount
                                       when ChargeStyle = '预收冲应收' then -Amount else 0 end
                           from O_Charge) m
                       group by 1) x on x.ClientId = s.ClientId
            where coalesce(s.Receive, 0) <> coalesce(x.a, 0) or coalesce(s.PreReceive, 0) <> coalesce(x.p, 0))"},
        {"bank accounts", uR"(
            select concat_ws(' ', k.BankId, k.Amount, x.a)
            from B_Bank k
            left join (select BankId, sum(a) as a from (
                           select BankId, Amount as a from I_BReturn where IsRCash = 1
                           union all select BankId, Amount from O_Sale2
                           union all select BankId, -Amount from O_SReturn where IsRCash = 1
                           union all select BankId, -Amount from I_Pay where PayStyle in ('应付款', '预付款', '直接付款')
                           union all
                           select BankId, Amount from O_Charge where ChargeStyle in ('应收款', '预收款', '直接收款')
                           union all select BankId, -Amount from C_Expense
                           union all select BankId, Amount from C_Income
                           union all select InBankId, Amount from C_BankInOut
                           union all select OutBankId, -Amount from C_BankInOut) m
                       group by 1) x
                   on x.BankId = k.BankId
            where coalesce(k.Amount, 0) <> coalesce(x.a, 0))"},
        {"distribution taken", uR"(
            select concat_ws(' ', p.BillNo, p.ItemNo, p.StoreId, p.TakeQty, x.q)
            from D_MoveShopCSDetail p
            left join (select d.PhBillNo, d.PhItemNo, b.InStoreId, sum(d.Quantity) as q
                       from D_MoveDetail d join D_Move b on b.BillNo = d.BillNo group by 1, 2, 3) x
                   on x.PhBillNo = p.BillNo and x.PhItemNo = p.ItemNo and x.InStoreId = p.StoreId
            where coalesce(p.TakeQty, 0) <> coalesce(x.q, 0))"},
        {"line totals", uR"(
            select concat_ws(' ', 'buy', d.BillNo, d.ItemNo) from I_BuyDetail d
            where d.Quantity <> (select sum(s.Quantity) from I_BuyDetailCS s
                                 where s.BillNo = d.BillNo and s.ItemNo = d.ItemNo)
            union all
            select concat_ws(' ', 'return', d.BillNo, d.ItemNo) from I_BReturnDetail d
            where d.Quantity <> (select sum(s.Quantity) from I_BReturnDetailCS s
                                 where s.BillNo = d.BillNo and s.ItemNo = d.ItemNo)
            union all
            select concat_ws(' ', 'sale', d.BillNo, d.ItemNo) from O_Sale1Detail d
            where d.Quantity <> (select sum(s.Quantity) from O_Sale1DetailCS s
                                 where s.BillNo = d.BillNo and s.ItemNo = d.ItemNo)
            union all
            select concat_ws(' ', 'cash sale', d.BillNo, d.ItemNo) from O_Sale2Detail d
            where d.Quantity <> (select sum(s.Quantity) from O_Sale2DetailCS s
                                 where s.BillNo = d.BillNo and s.ItemNo = d.ItemNo)
            union all
            select concat_ws(' ', 'sales return', d.BillNo, d.ItemNo) from O_SReturnDetail d
            where d.Quantity <> (select sum(s.Quantity) from O_SReturnDetailCS s
                                 where s.BillNo = d.BillNo and s.ItemNo = d.ItemNo))"},
    };
    // Stock replays with a sign per kind: initial stock, purchases and sales returns add; purchase
    // returns, both sale kinds and draws subtract; a move joins B_Store to give one row per store,
    // positive for InStoreId and negative for OutStoreId; stock checks count only when IsFinish =
    // 1; D_InOut takes its sign from the type's IsIn; a combining bill subtracts its detail and
    // adds the head's own goods, and the reverse otherwise. Only goods with IsStock = 1 are
    // expected to hold stock.
    QStringList out;
    // A supplier's Payable replays as purchases less returns not refunded in cash, less payments
    // of the styles 应付款, 预付冲应付 and 直接付款, plus 应付转预付. PrePay gains 预付款 and 应付转预付 and loses 预付冲应付.
    // Clients mirror this with sales, receipts and the matching styles. For example, a purchase of
    // 30 and a 预付冲应付 payment of 30 leave Payable 0 and PrePay −30. The checks run in array order,
    // so mismatches come out grouped by check.
    for (const auto &[what, sql] : checks) {
        // A purchase or sale must carry TakeAmount equal to its payment or receipt lines of
        // BillType 1, while a return carries minus the sum of its BillType 2 lines, so a receipt
        // line of −50 against a sales return shows there as 50. Only returns with IsRCash = 0 feed
        // ReturnAmount.
        const Result r = c.exec(QString::fromUtf16(sql));
        // Each bank replays from zero. Cash purchase returns, cash sales, incomes and receipts of
        // the three money-moving styles add; cash sales returns, expenses and payments of the
        // three such styles subtract; a transfer adds to InBankId and subtracts from OutBankId.
        // Each row of a check becomes one entry: the check's name, a colon and the row's text.
        for (int i = 0; i < r.rowCount(); ++i)
            out << QString::fromLatin1(what) + u": "_qs + r.text(i, 0);
    }
    // Empty when nothing differs, so tests compare the result with QStringList() and a failure
    // prints every disagreement.
    return out;
}

// One entry per line in the form "item:goodsxquantity[rows]", joined by ", ". The item number is
// read from prefix + "ItemNo", so prefix "Order" reads OrderItemNo and "Sale" reads SaleItemNo. An
// empty vector gives an empty string, and a line without colour-size rows ends in "[]", for
// example "2:1x24[]" for goods 1 taken from item 2 with 24.
QString describeTaken(const std::vector<bills::BillLine> &lines, const QString &prefix)
{
    QStringList out;
    for (const bills::BillLine &l : lines) {
        QStringList cs;
        // Rows inside a line keep their stored order and are joined by single spaces as
        // colour/size=quantity, for example "1/2=3".
        for (const bills::Row &r : l.cs)
            cs << u"%1/%2=%3"_qs.arg(
                r.text(u"ColorId"_qs), r.text(u"SizeId"_qs), r.decimal(u"Quantity"_qs).normalized().toString());
        out << u"%1:%2x%3[%4]"_qs.arg(l.row.text(prefix + u"ItemNo"_qs), l.row.text(u"GoodsId"_qs),
            l.row.decimal(u"Quantity"_qs).normalized().toString(), cs.join(u' '));
    }
    return out.join(u", "_qs);
}

} // namespace tamsa::test
