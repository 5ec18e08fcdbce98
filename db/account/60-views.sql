-- Views read by bills and reports. Dropped and re-created (column lists may change between versions), so this
-- file is also the upgrade's View.dat. Sales views cover both sales kinds; BillType carries the kind's Chinese name.

set client_min_messages = warning;
drop view if exists vBuyReport, vSaleReport, vStockCS, vstock, vPayBuyBill, vChargeSaleBill, vBuyCS, vSaleCS, vSale, vSaleDetailCS,
    vSaleDetail, O_SaleDetail, O_Sale cascade;
GO

create view O_Sale as
select BillNo, BillDate, ClientId, StoreId, ExeManId, Amount, TakeAmount, ReturnAmount,
       null::integer as PayTypeId, null::integer as BankId, null::citext as CheckNo, null::citext as Checker,
       TermDays, Operator, Memo, 1 as SaleType, '销售开单'::citext as BillType
from O_Sale1
union all
select BillNo, BillDate, ClientId, StoreId, ExeManId, Amount, Amount as TakeAmount, 0::tmoney as ReturnAmount,
       PayTypeId, BankId, CheckNo, Checker,
       null::integer as TermDays, Operator, Memo, 2 as SaleType, '现款销售'::citext as BillType
from O_Sale2;

create view O_SaleDetail as
select BillNo, ItemNo, GoodsId, Unit, Quantity, Price, Discount, TaxRate, Amount, ReturnQty, CPrice,
       OrderBillNo, OrderItemNo, Memo, 1 as SaleType
from O_Sale1Detail
union all
select BillNo, ItemNo, GoodsId, Unit, Quantity, Price, Discount, TaxRate, Amount, ReturnQty, CPrice,
       null::citext, null::integer, Memo, 2 as SaleType
from O_Sale2Detail;

-- Sale lines with their goods, for taking a sale over into a return.
create view vSaleDetail as
select d.*, g.Code, g.Name, g.Unit1, g.Unit2, g.UnitRate, coalesce(g.CSOptions, 0) as CSOptions, g.Model,
       g.BarCode, g.SPrice1
from O_SaleDetail d
left join B_Goods g on g.GoodsId = d.GoodsId;

create view vSaleDetailCS as
select BillNo, ItemNo, ColorId, SizeId, Quantity, ReturnQty, 1 as SaleType from O_Sale1DetailCS
union all
select BillNo, ItemNo, ColorId, SizeId, Quantity, ReturnQty, 2 as SaleType from O_Sale2DetailCS;

-- Sales lines (goods level) with partner, goods and store names.
create view vSale as
select m.BillNo, m.BillDate, m.BillType, m.SaleType, m.ClientId, c.Code as ClientCode, c.Name as ClientName,
       m.StoreId, s.Code as StoreCode, s.Name as StoreName, m.ExeManId, e.Code as ExeManCode, e.Name as ExeManName,
       d.ItemNo, d.GoodsId, g.Code as GoodsCode, g.Name as GoodsName, g.BarCode, g.Unit1, g.TypeCode,
       d.Quantity, d.Price, d.Discount, d.TaxRate, d.Amount, d.CPrice, d.ReturnQty, m.Operator
from O_Sale m
join O_SaleDetail d on d.BillNo = m.BillNo and d.SaleType = m.SaleType
left join B_Client c on c.ClientId = m.ClientId
left join B_Store s on s.StoreId = m.StoreId
left join B_Employ e on e.EmployId = m.ExeManId
left join B_Goods g on g.GoodsId = d.GoodsId;

-- Sales by colour and size (also the sell-through source of distribution).
create view vSaleCS as
select m.BillNo, m.BillDate, m.BillType, m.SaleType, m.ClientId, c.Code as ClientCode, c.Name as ClientName,
       m.StoreId, s.Name as StoreName, m.ExeManId,
       d.ItemNo, d.GoodsId, g.Code as GoodsCode, coalesce(b.BarCode, g.BarCode) as BarCode, g.Name as GoodsName,
       g.Unit1, g.TypeCode, x.ColorId, co.Name as ColorName, x.SizeId, si.Name as SizeName,
       x.Quantity, x.ReturnQty, d.Price, d.Discount, d.TaxRate, d.CPrice
from O_Sale m
join O_SaleDetail d on d.BillNo = m.BillNo and d.SaleType = m.SaleType
join vSaleDetailCS x on x.BillNo = d.BillNo and x.ItemNo = d.ItemNo and x.SaleType = d.SaleType
left join B_Client c on c.ClientId = m.ClientId
left join B_Store s on s.StoreId = m.StoreId
left join B_Goods g on g.GoodsId = d.GoodsId
left join B_Color co on co.ColorId = x.ColorId
left join B_Size si on si.SizeId = x.SizeId
left join B_CSBarCode b on b.GoodsId = d.GoodsId and b.ColorId = x.ColorId and b.SizeId = x.SizeId;

-- Purchases by colour and size.
create view vBuyCS as
select m.BillNo, m.BillDate, '进货开单'::citext as BillType, m.SupplierId, p.Code as SupplierCode,
       p.Name as SupplierName, m.StoreId, s.Name as StoreName, m.ExeManId,
       d.ItemNo, d.GoodsId, g.Code as GoodsCode, coalesce(b.BarCode, g.BarCode) as BarCode, g.Name as GoodsName,
       g.Unit1, g.TypeCode, x.ColorId, co.Name as ColorName, x.SizeId, si.Name as SizeName,
       x.Quantity, x.ReturnQty, d.Price, d.Discount, d.TaxRate
from I_Buy m
join I_BuyDetail d on d.BillNo = m.BillNo
join I_BuyDetailCS x on x.BillNo = d.BillNo and x.ItemNo = d.ItemNo
left join B_Supplier p on p.SupplierId = m.SupplierId
left join B_Store s on s.StoreId = m.StoreId
left join B_Goods g on g.GoodsId = d.GoodsId
left join B_Color co on co.ColorId = x.ColorId
left join B_Size si on si.SizeId = x.SizeId
left join B_CSBarCode b on b.GoodsId = d.GoodsId and b.ColorId = x.ColorId and b.SizeId = x.SizeId;

-- Purchase-side bills a payment can settle: purchases (BillType 1) and returns offset against the payable
-- (BillType 2, negative amounts).
create view vPayBuyBill as
select m.SupplierId, 1 as BillType, m.BillNo, m.BillDate, m.Amount as TotalAmount,
       coalesce(m.TakeAmount, 0)::tmoney as TakeAmount, coalesce(m.ReturnAmount, 0)::tmoney as ReturnAmount,
       (m.Amount - coalesce(m.TakeAmount, 0) - coalesce(m.ReturnAmount, 0))::tmoney as NotPayAmount,
       0::smallint as IsSelected
from I_Buy m
union all
select m.SupplierId, 2, m.BillNo, m.BillDate, (-m.Amount)::tmoney, (-coalesce(m.TakeAmount, 0))::tmoney, 0::tmoney,
       (-m.Amount + coalesce(m.TakeAmount, 0))::tmoney, 0::smallint
from I_BReturn m
where coalesce(m.IsRCash, 0) = 0;

create view vChargeSaleBill as
select m.ClientId, 1 as BillType, m.BillNo, m.BillDate, m.Amount as TotalAmount,
       coalesce(m.TakeAmount, 0)::tmoney as TakeAmount, coalesce(m.ReturnAmount, 0)::tmoney as ReturnAmount,
       (m.Amount - coalesce(m.TakeAmount, 0) - coalesce(m.ReturnAmount, 0))::tmoney as NotChargeAmount,
       0::smallint as IsSelected
from O_Sale1 m
union all
select m.ClientId, 2, m.BillNo, m.BillDate, (-m.Amount)::tmoney, (-coalesce(m.TakeAmount, 0))::tmoney, 0::tmoney,
       (-m.Amount + coalesce(m.TakeAmount, 0))::tmoney, 0::smallint
from O_SReturn m
where coalesce(m.IsRCash, 0) = 0;

-- Stock per goods and store with values at cost and at retail price.
create view vstock as
select k.GoodsId, g.Code as GoodsCode, g.Name as GoodsName, g.BarCode, g.Model, g.Unit1, g.TypeCode,
       k.StoreId, s.Code as StoreCode, s.Name as StoreName, k.Quantity, g.CPrice, g.SPrice1,
       round(k.Quantity * coalesce(g.CPrice, 0), 2) as Amount,
       round(k.Quantity * coalesce(g.SPrice1, 0), 2) as SAmount,
       g.TopQty, g.DownQty
from D_Stock k
join B_Goods g on g.GoodsId = k.GoodsId
join B_Store s on s.StoreId = k.StoreId;

create view vStockCS as
select k.GoodsId, coalesce(b.BarCode, g.BarCode) as BarCode, g.Code as GoodsCode, g.Name as GoodsName, g.Unit1,
       g.TypeCode, k.StoreId, s.Code as StoreCode, s.Name as StoreName, k.ColorId, co.Name as ColorName,
       k.SizeId, si.Name as SizeName, g.CPrice, g.SPrice1, k.Quantity
from D_StockDetail k
join B_Goods g on g.GoodsId = k.GoodsId
join B_Store s on s.StoreId = k.StoreId
left join B_Color co on co.ColorId = k.ColorId
left join B_Size si on si.SizeId = k.SizeId
left join B_CSBarCode b on b.GoodsId = k.GoodsId and b.ColorId = k.ColorId and b.SizeId = k.SizeId;

-- The report views join a bill's lines by lower(BillNo), citext's own equality, so a narrowed period reads only its
-- bills' lines. Kept here so an upgrade, which re-runs this file, gets them too.
create index if not exists O_Sale1Detail_BillKey on O_Sale1Detail (lower(BillNo::text));
create index if not exists O_Sale2Detail_BillKey on O_Sale2Detail (lower(BillNo::text));
create index if not exists O_SReturnDetail_BillKey on O_SReturnDetail (lower(BillNo::text));
create index if not exists I_BuyDetail_BillKey on I_BuyDetail (lower(BillNo::text));
create index if not exists I_BReturnDetail_BillKey on I_BReturnDetail (lower(BillNo::text));

-- Sales lines of both sales kinds and of the sales returns (quantities and amounts negative) as the sales reports
-- read them, each kind joined to its own lines so the date narrows every branch by index: Amount before tax, TaxAmount, Amount_T as entered (tax included), the cost and gross profit at the
-- line's cost price. Lines are found through their index on lower(BillNo): the same match as citext's "=", without
-- hashing every line's number of the whole table.
create view vSaleReport as
select l.BillNo, l.BillDate, l.BillType, l.ClientId, c.Code as ClientCode, c.Name as ClientName,
       l.StoreId, s.Code as StoreCode, s.Name as StoreName, l.ExeManId, e.Code as ExeManCode, e.Name as ExeManName,
       l.ItemNo, l.GoodsId, g.Code as GoodsCode, g.Name as GoodsName, g.Unit1, g.TypeCode,
       l.Sign * l.Quantity as Quantity, l.Price, l.Discount, l.TaxRate, l.Net as Amount,
       l.Gross - l.Net as TaxAmount, l.Gross as Amount_T, l.CPrice, l.Cost as CostAmount,
       l.Net - l.Cost as ProfitAmount, l.Operator
from (select x.*, x.Sign * x.Amount0 as Gross,
             round(x.Sign * x.Amount0 / (1 + coalesce(x.TaxRate, 0) / 100.0), 2) as Net,
             round(x.Sign * x.Quantity * coalesce(x.CPrice, 0), 2) as Cost
      from (select m.BillNo, m.BillDate, '销售开单'::citext as BillType, m.ClientId, m.StoreId, m.ExeManId, m.Operator, d.ItemNo,
                   d.GoodsId, d.Quantity, d.Price, d.Discount, d.TaxRate, coalesce(d.Amount, 0) as Amount0,
                   d.CPrice, 1 as Sign
            from O_Sale1 m join O_Sale1Detail d on lower(d.BillNo::text) = lower(m.BillNo::text)
            union all
            select m.BillNo, m.BillDate, '现款销售'::citext, m.ClientId, m.StoreId, m.ExeManId, m.Operator, d.ItemNo,
                   d.GoodsId, d.Quantity, d.Price, d.Discount, d.TaxRate, coalesce(d.Amount, 0), d.CPrice, 1
            from O_Sale2 m join O_Sale2Detail d on lower(d.BillNo::text) = lower(m.BillNo::text)
            union all
            select m.BillNo, m.BillDate, '销售退货'::citext, m.ClientId, m.StoreId, m.ExeManId, m.Operator, d.ItemNo,
                   d.GoodsId, d.Quantity, d.Price, d.Discount, d.TaxRate, coalesce(d.Amount, 0), d.CPrice, -1
            from O_SReturn m join O_SReturnDetail d on lower(d.BillNo::text) = lower(m.BillNo::text)) x) l
left join B_Client c on c.ClientId = l.ClientId
left join B_Store s on s.StoreId = l.StoreId
left join B_Employ e on e.EmployId = l.ExeManId
left join B_Goods g on g.GoodsId = l.GoodsId;

-- Purchase lines and purchase returns (negative) as the purchase reports read them, amounts as in vSaleReport.
create view vBuyReport as
select l.BillNo, l.BillDate, l.BillType, l.SupplierId, p.Code as SupplierCode, p.Name as SupplierName,
       l.StoreId, s.Code as StoreCode, s.Name as StoreName, l.ExeManId, e.Code as ExeManCode, e.Name as ExeManName,
       l.ItemNo, l.GoodsId, g.Code as GoodsCode, g.Name as GoodsName, g.Unit1, g.TypeCode,
       l.Sign * l.Quantity as Quantity, l.Price, l.Discount, l.TaxRate, l.Net as Amount,
       l.Gross - l.Net as TaxAmount, l.Gross as Amount_T, l.Operator
from (select x.*, x.Sign * x.Amount0 as Gross,
             round(x.Sign * x.Amount0 / (1 + coalesce(x.TaxRate, 0) / 100.0), 2) as Net
      from (select m.BillNo, m.BillDate, '进货开单'::citext as BillType, m.SupplierId, m.StoreId, m.ExeManId,
                   m.Operator, d.ItemNo, d.GoodsId, d.Quantity, d.Price, d.Discount, d.TaxRate,
                   coalesce(d.Amount, 0) as Amount0, 1 as Sign
            from I_Buy m join I_BuyDetail d on lower(d.BillNo::text) = lower(m.BillNo::text)
            union all
            select m.BillNo, m.BillDate, '进货退货'::citext, m.SupplierId, m.StoreId, m.ExeManId, m.Operator,
                   d.ItemNo, d.GoodsId, d.Quantity, d.Price, d.Discount, d.TaxRate, coalesce(d.Amount, 0), -1
            from I_BReturn m join I_BReturnDetail d on lower(d.BillNo::text) = lower(m.BillNo::text)) x) l
left join B_Supplier p on p.SupplierId = l.SupplierId
left join B_Store s on s.StoreId = l.StoreId
left join B_Employ e on e.EmployId = l.ExeManId
left join B_Goods g on g.GoodsId = l.GoodsId;
