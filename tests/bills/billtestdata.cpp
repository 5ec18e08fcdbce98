#include "billtestdata.h"

#include <QDateTime>

namespace tamsa::test {

using namespace tamsa::bills;

void seedBillMasters(Connection &c)
{
    c.execScript(u"insert into B_Store (StoreId, Code, Name) values (1, '01', '总仓'), (2, '02', '门店');"
                 "insert into B_Color (ColorId, Code, Name) values (1, '01', '黑色'), (2, '02', '白色');"
                 "insert into B_Size (SizeId, Code, Name) values (1, '01', 'M'), (2, '02', 'L');"
                 "insert into B_Goods (GoodsId, Code, Name, CSOptions, IsStock) values "
                 "  (1, '00001', '袜子', 0, 1), (2, '00002', 'T恤', 3, 1), (3, '00003', '运费', 0, 0),"
                 "  (4, '00004', '夹克', 3, 1);"
                 "insert into B_Supplier (SupplierId, Code, Name) values (1, '01', '甲供应商'), (2, '02', '乙供应商');"
                 "insert into B_Bank (BankId, Code, Name) values (1, '01', '现金') on conflict do nothing;"
                 "update B_Bank set Amount = 0;"
                 "update S_AccountInfo set NegStock = 0;"_qs);
}

BillLine billLine(qint64 goods, const char *quantity, const char *price, const std::vector<CsQty> &cs)
{
    BillLine line;
    line.row.set(u"GoodsId"_qs, goods);
    line.row.set(u"Quantity"_qs, *Decimal::parse(QString::fromLatin1(quantity)));
    line.row.set(u"Price"_qs, *Decimal::parse(QString::fromLatin1(price)));
    for (const CsQty &q : cs) {
        Row r;
        r.set(u"ColorId"_qs, q.color);
        r.set(u"SizeId"_qs, q.size);
        r.set(u"Quantity"_qs, *Decimal::parse(QString::fromLatin1(q.quantity)));
        line.cs.push_back(r);
    }
    return line;
}

Bill billHead(qint64 supplier, qint64 store)
{
    Bill bill;
    bill.head.set(u"BillDate"_qs, QDate::currentDate());
    bill.head.set(u"SupplierId"_qs, supplier);
    if (store)
        bill.head.set(u"StoreId"_qs, store);
    return bill;
}

QStringList replayMismatches(Connection &c)
{
    // Each query lists what differs; a name and the figures make a failure readable.
    const std::pair<const char *, const char16_t *> checks[] = {
        {"stock per colour and size", uR"(
            with mv as (
                select d.GoodsId, b.StoreId, s.ColorId, s.SizeId, s.Quantity as q
                from I_Buy b join I_BuyDetail d on d.BillNo = b.BillNo
                join I_BuyDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                union all
                select d.GoodsId, b.StoreId, s.ColorId, s.SizeId, -s.Quantity
                from I_BReturn b join I_BReturnDetail d on d.BillNo = b.BillNo
                join I_BReturnDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo),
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
            from I_BOrderDetail o
            left join (select OrderBillNo, OrderItemNo, sum(Quantity) as q from I_BuyDetail group by 1, 2) x
                   on x.OrderBillNo = o.BillNo and x.OrderItemNo = o.ItemNo
            where coalesce(o.TakeQty, 0) <> coalesce(x.q, 0))"},
        {"order colour-size rows taken", uR"(
            select concat_ws(' ', o.BillNo, o.ItemNo, o.ColorId, o.SizeId, o.TakeQty, x.q)
            from I_BOrderDetailCS o
            left join (select d.OrderBillNo, d.OrderItemNo, s.ColorId, s.SizeId, sum(s.Quantity) as q
                       from I_BuyDetail d join I_BuyDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                       group by 1, 2, 3, 4) x
                   on x.OrderBillNo = o.BillNo and x.OrderItemNo = o.ItemNo and x.ColorId = o.ColorId
                  and x.SizeId = o.SizeId
            where coalesce(o.TakeQty, 0) <> coalesce(x.q, 0))"},
        {"purchase lines returned", uR"(
            select concat_ws(' ', b.BillNo, b.ItemNo, b.ReturnQty, x.q)
            from I_BuyDetail b
            left join (select BuyBillNo, BuyItemNo, sum(Quantity) as q from I_BReturnDetail group by 1, 2) x
                   on x.BuyBillNo = b.BillNo and x.BuyItemNo = b.ItemNo
            where coalesce(b.ReturnQty, 0) <> coalesce(x.q, 0))"},
        {"purchase colour-size rows returned", uR"(
            select concat_ws(' ', b.BillNo, b.ItemNo, b.ColorId, b.SizeId, b.ReturnQty, x.q)
            from I_BuyDetailCS b
            left join (select d.BuyBillNo, d.BuyItemNo, s.ColorId, s.SizeId, sum(s.Quantity) as q
                       from I_BReturnDetail d join I_BReturnDetailCS s on s.BillNo = d.BillNo and s.ItemNo = d.ItemNo
                       group by 1, 2, 3, 4) x
                   on x.BuyBillNo = b.BillNo and x.BuyItemNo = b.ItemNo and x.ColorId = b.ColorId
                  and x.SizeId = b.SizeId
            where coalesce(b.ReturnQty, 0) <> coalesce(x.q, 0))"},
        {"purchase amounts returned", uR"(
            select concat_ws(' ', b.BillNo, b.ReturnAmount, x.a)
            from I_Buy b
            left join (select d.BuyBillNo, sum(d.Amount) as a from I_BReturnDetail d
                       join I_BReturn r on r.BillNo = d.BillNo and r.IsRCash = 0 group by 1) x
                   on x.BuyBillNo = b.BillNo
            where coalesce(b.ReturnAmount, 0) <> coalesce(x.a, 0))"},
        {"supplier payables", uR"(
            select concat_ws(' ', s.SupplierId, s.Payable, x.a)
            from B_Supplier s
            left join (select SupplierId, sum(a) as a from (
                           select SupplierId, Amount as a from I_Buy
                           union all select SupplierId, -Amount from I_BReturn where IsRCash = 0) m
                       group by 1) x on x.SupplierId = s.SupplierId
            where coalesce(s.Payable, 0) <> coalesce(x.a, 0))"},
        {"bank accounts", uR"(
            select concat_ws(' ', k.BankId, k.Amount, x.a)
            from B_Bank k
            left join (select BankId, sum(Amount) as a from I_BReturn where IsRCash = 1 group by 1) x
                   on x.BankId = k.BankId
            where coalesce(k.Amount, 0) <> coalesce(x.a, 0))"},
        {"line totals", uR"(
            select concat_ws(' ', 'buy', d.BillNo, d.ItemNo) from I_BuyDetail d
            where d.Quantity <> (select sum(s.Quantity) from I_BuyDetailCS s
                                 where s.BillNo = d.BillNo and s.ItemNo = d.ItemNo)
            union all
            select concat_ws(' ', 'return', d.BillNo, d.ItemNo) from I_BReturnDetail d
            where d.Quantity <> (select sum(s.Quantity) from I_BReturnDetailCS s
                                 where s.BillNo = d.BillNo and s.ItemNo = d.ItemNo))"},
    };
    QStringList out;
    for (const auto &[what, sql] : checks) {
        const Result r = c.exec(QString::fromUtf16(sql));
        for (int i = 0; i < r.rowCount(); ++i)
            out << QString::fromLatin1(what) + u": "_qs + r.text(i, 0);
    }
    return out;
}

} // namespace tamsa::test
