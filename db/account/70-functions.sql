-- Server functions the postings and look-ups call. Re-created with "create or replace", so this file is also the
-- upgrade's Procedure.dat. Flags are integers (0 false, anything else true) so that plain literals and untyped
-- parameters resolve; quantities and prices are numeric (bind them as text or numeric, never as float8).

-- Stock of one goods in one store changed by a relative amount. Outgoing changes that would leave the stock below
-- zero are refused (-1, nothing changed) unless negative stock is allowed; the test and the change are one
-- conditional statement, so concurrent postings cannot both pass on the same stock.
create or replace function UpdateStockQty(a_NegStock integer, a_IsIn integer, a_GoodsId integer, a_StoreId integer,
                                          a_Quantity numeric) returns integer
    language plpgsql as $$
declare
    delta numeric := case when coalesce(a_IsIn, 0) <> 0 then coalesce(a_Quantity, 0) else -coalesce(a_Quantity, 0) end;
begin
    if delta >= 0 or coalesce(a_NegStock, 0) <> 0 then
        insert into D_Stock as s (GoodsId, StoreId, Quantity) values (a_GoodsId, a_StoreId, delta)
        on conflict (GoodsId, StoreId) do update set Quantity = s.Quantity + excluded.Quantity;
        return 1;
    end if;
    update D_Stock s set Quantity = s.Quantity + delta
    where s.GoodsId = a_GoodsId and s.StoreId = a_StoreId and s.Quantity + delta >= 0;
    if found then
        return 1;
    end if;
    return -1;
end
$$;

create or replace function UpdateStockDetailQty(a_NegStock integer, a_IsIn integer, a_GoodsId integer,
                                                a_StoreId integer, a_ColorId integer, a_SizeId integer,
                                                a_Quantity numeric) returns integer
    language plpgsql as $$
declare
    delta numeric := case when coalesce(a_IsIn, 0) <> 0 then coalesce(a_Quantity, 0) else -coalesce(a_Quantity, 0) end;
begin
    if delta >= 0 or coalesce(a_NegStock, 0) <> 0 then
        insert into D_StockDetail as s (GoodsId, StoreId, ColorId, SizeId, Quantity)
        values (a_GoodsId, a_StoreId, a_ColorId, a_SizeId, delta)
        on conflict (GoodsId, StoreId, ColorId, SizeId) do update set Quantity = s.Quantity + excluded.Quantity;
        return 1;
    end if;
    update D_StockDetail s set Quantity = s.Quantity + delta
    where s.GoodsId = a_GoodsId and s.StoreId = a_StoreId and s.ColorId = a_ColorId and s.SizeId = a_SizeId
      and s.Quantity + delta >= 0;
    if found then
        return 1;
    end if;
    return -1;
end
$$;

-- Stock of a goods in a store; a store id of 0 or below (or null) means all stores together.
create or replace function GetStockQty(a_GoodsId integer, a_StoreId integer, out Quantity numeric)
    language sql stable as $$
    select coalesce(sum(s.Quantity), 0)
    from D_Stock s
    where s.GoodsId = a_GoodsId and (coalesce(a_StoreId, 0) <= 0 or s.StoreId = a_StoreId)
$$;

-- A shop's stock of one goods, colour and size, and its sell-through rate over the period (whole days):
-- sold / (sold + stock) in percent, 2 decimals; 0 when sold + stock is 0.
create or replace function GetStockQtyAndSaleRate(a_GoodsId integer, a_SizeId integer, a_ColorId integer,
                                                  a_StoreId integer, a_StartDate timestamp, a_EndDate timestamp,
                                                  out SaleRate numeric, out StockQty numeric)
    language plpgsql stable as $$
declare
    sold numeric;
begin
    select coalesce(sum(s.Quantity), 0) into StockQty
    from D_StockDetail s
    where s.GoodsId = a_GoodsId and s.StoreId = a_StoreId and s.ColorId = a_ColorId and s.SizeId = a_SizeId;

    select coalesce(sum(v.Quantity), 0) into sold
    from vSaleCS v
    where v.GoodsId = a_GoodsId and v.StoreId = a_StoreId and v.ColorId = a_ColorId and v.SizeId = a_SizeId
      and v.BillDate >= a_StartDate::date and v.BillDate < a_EndDate::date + 1;

    SaleRate := case when sold + StockQty = 0 then 0 else round(sold * 100 / (sold + StockQty), 2) end;
end
$$;

-- Moving weighted average over the goods' stock in all stores. Called before the stock posting, so the stock read
-- here is the stock before it. Incoming onto stock <= 0 takes the incoming price; an outgoing change that would
-- leave stock <= 0 keeps the old cost. The goods row is locked first, so the stock is read after any concurrent
-- posting of the same goods has committed; the lock leaves the key alone, so bills inserting lines that refer to
-- the goods are not blocked by it. Returns the cost price now in force.
create or replace function UpdateCostPrice(a_IsIn integer, a_GoodsId integer, a_Quantity numeric, a_Price numeric)
    returns numeric
    language plpgsql as $$
declare
    old_cost numeric;
    stock numeric;
    delta numeric := case when coalesce(a_IsIn, 0) <> 0 then coalesce(a_Quantity, 0) else -coalesce(a_Quantity, 0) end;
    new_cost numeric;
begin
    select coalesce(g.CPrice, 0) into old_cost from B_Goods g where g.GoodsId = a_GoodsId for no key update;
    if not found then
        return null;
    end if;
    select coalesce(sum(s.Quantity), 0) into stock from D_Stock s where s.GoodsId = a_GoodsId;

    if delta > 0 and stock <= 0 then
        new_cost := coalesce(a_Price, 0);
    elsif delta = 0 or stock + delta <= 0 then
        new_cost := old_cost;
    else
        new_cost := (stock * old_cost + delta * coalesce(a_Price, 0)) / (stock + delta);
    end if;
    new_cost := round(new_cost, 6);
    if new_cost is distinct from old_cost then
        update B_Goods set CPrice = new_cost where GoodsId = a_GoodsId;
    end if;
    return new_cost;
end
$$;

-- The cost postings of one bill, as UpdateCostPrice once per goods: lines of the same goods are summed first
-- (quantity-weighted price), so two lines of one goods average exactly like one line of their total. The goods
-- are locked in id order first; then one statement reads their stock and writes the new averages.
create or replace function UpdateCostPrices(a_IsIn integer, a_GoodsIds integer[], a_Quantities numeric[],
                                            a_Prices numeric[]) returns void
    language plpgsql as $$
declare
    sgn numeric := case when coalesce(a_IsIn, 0) <> 0 then 1 else -1 end;
begin
    perform 1 from B_Goods g
    where g.GoodsId in (select * from unnest(a_GoodsIds))
    order by g.GoodsId
    for no key update;

    update B_Goods g set CPrice = x.new_cost
    from (select a.GoodsId,
                 round(case when a.delta > 0 and a.stock <= 0 then a.price
                            when a.delta = 0 or a.stock + a.delta <= 0 then a.old_cost
                            else (a.stock * a.old_cost + a.delta * a.price) / (a.stock + a.delta) end, 6) as new_cost,
                 a.old_cost
          from (select l.GoodsId, sgn * sum(l.Quantity) as delta,
                       case when sum(l.Quantity) = 0 then 0
                            else sum(l.Quantity * coalesce(l.Price, 0)) / sum(l.Quantity) end as price,
                       coalesce(min(b.CPrice), 0) as old_cost,
                       coalesce((select sum(s.Quantity) from D_Stock s where s.GoodsId = l.GoodsId), 0) as stock
                from unnest(a_GoodsIds, a_Quantities, a_Prices) as l(GoodsId, Quantity, Price)
                join B_Goods b on b.GoodsId = l.GoodsId
                group by l.GoodsId
                -- Kept apart, so each goods' stock is summed once, not once for every use in the average.
                offset 0) a) x
    where g.GoodsId = x.GoodsId and x.new_cost is distinct from x.old_cost;
end
$$;

-- Executed quantity of an order line (type 1 purchase order, 2 sales order) and of one of its colour-size rows.
create or replace function UpdateOrder(a_IsAdd integer, a_OrderType integer, a_BillNo text, a_ItemNo integer,
                                       a_Quantity numeric) returns void
    language plpgsql as $$
declare
    delta numeric := case when coalesce(a_IsAdd, 0) <> 0 then coalesce(a_Quantity, 0) else -coalesce(a_Quantity, 0) end;
begin
    if a_OrderType = 1 then
        update I_BOrderDetail set TakeQty = coalesce(TakeQty, 0) + delta
        where BillNo = a_BillNo::citext and ItemNo = a_ItemNo;
    elsif a_OrderType = 2 then
        update O_SOrderDetail set TakeQty = coalesce(TakeQty, 0) + delta
        where BillNo = a_BillNo::citext and ItemNo = a_ItemNo;
    else
        raise exception 'unknown order type %', a_OrderType;
    end if;
end
$$;

create or replace function UpdateOrderDetailCS(a_IsAdd integer, a_OrderType integer, a_BillNo text, a_ItemNo integer,
                                               a_ColorId integer, a_SizeId integer, a_Quantity numeric) returns void
    language plpgsql as $$
declare
    delta numeric := case when coalesce(a_IsAdd, 0) <> 0 then coalesce(a_Quantity, 0) else -coalesce(a_Quantity, 0) end;
begin
    if a_OrderType = 1 then
        update I_BOrderDetailCS set TakeQty = coalesce(TakeQty, 0) + delta
        where BillNo = a_BillNo::citext and ItemNo = a_ItemNo and ColorId = a_ColorId and SizeId = a_SizeId;
    elsif a_OrderType = 2 then
        update O_SOrderDetailCS set TakeQty = coalesce(TakeQty, 0) + delta
        where BillNo = a_BillNo::citext and ItemNo = a_ItemNo and ColorId = a_ColorId and SizeId = a_SizeId;
    else
        raise exception 'unknown order type %', a_OrderType;
    end if;
end
$$;

-- Quantity a transfer has taken from a distribution line for one shop.
create or replace function UpdatePHOrder(a_IsAdd integer, a_BillNo text, a_ItemNo integer, a_Quantity numeric,
                                         a_StoreId integer) returns void
    language sql as $$
    update D_MoveShopCSDetail
    set TakeQty = coalesce(TakeQty, 0)
                  + case when coalesce(a_IsAdd, 0) <> 0 then coalesce(a_Quantity, 0) else -coalesce(a_Quantity, 0) end
    where BillNo = a_BillNo::citext and ItemNo = a_ItemNo and StoreId = a_StoreId
$$;

-- 1 while the goods' unit rate, colour/size options, groups and stock flag may still change: no row of any table
-- whose reference to the goods refuses its deletion (documents, stock, tills) names it. Found from the catalogue,
-- so a new table that refers to goods is covered without editing this function.
create or replace function GoodsIsUsed(a_GoodsId integer) returns integer
    language plpgsql stable as $$
declare
    r record;
    used boolean;
begin
    for r in
        select c.conrelid::regclass as tbl, a.attname as col
        from pg_constraint c
        join pg_attribute a on a.attrelid = c.conrelid and a.attnum = c.conkey[1]
        where c.contype = 'f' and c.confrelid = 'b_goods'::regclass and c.confdeltype <> 'c'
          and array_length(c.conkey, 1) = 1
    loop
        execute format('select exists (select 1 from %s where %I = $1)', r.tbl, r.col) into used using a_GoodsId;
        if used then
            return 0;
        end if;
    end loop;
    return 1;
end
$$;

-- 1 when the operator with this code is an administrator.
create or replace function IsSysManager(a_Code text) returns integer
    language sql stable as $$
    select case when exists (select 1 from B_Operator where Code = a_Code::citext and SysManager = 1) then 1 else 0 end
$$;

-- ---- Set-based postings of whole bills --------------------------------------------------------------------------
-- One call posts every line and colour-size row of a bill, with exactly the effect of calling the per-row functions
-- above in row order. Rows are locked in key order before they are read, so two bills never deadlock on stock
-- rows and the negative-stock test sees the stock no other session can still change. Locks leave keys alone
-- ("no key update"), so they never wait for a bill that merely refers to the row.

-- Stock of a bill's colour-size rows at one store: each row (line ordinal, goods, colour, size, quantity) as
-- UpdateStockDetailQty, and each line's total as UpdateStockQty (negative stock always allowed for incoming totals).
-- Goods that do not keep stock are skipped. Returns null when posted, else the goods id of the first refused row,
-- in which case nothing was changed.
create or replace function PostStockRows(a_NegStock integer, a_IsIn integer, a_StoreId integer, a_LineNos integer[],
                                         a_GoodsIds integer[], a_ColorIds integer[], a_SizeIds integer[],
                                         a_Quantities numeric[]) returns integer
    language plpgsql
    -- Planned for each call's arrays: a plan cached for arrays of unknown length would join thousands of rows as
    -- if they were ten.
    set plan_cache_mode = force_custom_plan
    as $$
declare
    sgn numeric := case when coalesce(a_IsIn, 0) <> 0 then 1 else -1 end;
    neg boolean := coalesce(a_NegStock, 0) <> 0;
    negTotal boolean := coalesce(a_NegStock, 0) <> 0 or coalesce(a_IsIn, 0) <> 0;
    leftGoods integer[];
    leftColors integer[];
    leftSizes integer[];
    leftQuantities numeric[];
    rowLine integer;
    rowOrd bigint;
    rowGoods integer;
    totLine integer;
    totOrd bigint;
    totGoods integer;
    below boolean;
    raises boolean;
    refused integer;
begin
    if neg or not exists (select 1 from unnest(a_Quantities) as t(q) where sgn * t.q < 0) then
        insert into D_StockDetail as s (GoodsId, StoreId, ColorId, SizeId, Quantity)
        select t.g, a_StoreId, t.c, t.s, sum(sgn * coalesce(t.q, 0))
        from unnest(a_GoodsIds, a_ColorIds, a_SizeIds, a_Quantities) as t(g, c, s, q)
        join B_Goods b on b.GoodsId = t.g and b.IsStock = 1
        group by t.g, t.c, t.s
        order by t.g, t.c, t.s
        on conflict (GoodsId, StoreId, ColorId, SizeId) do update set Quantity = s.Quantity + excluded.Quantity;

        insert into D_Stock as s (GoodsId, StoreId, Quantity)
        select t.g, a_StoreId, sum(sgn * coalesce(t.q, 0))
        from unnest(a_GoodsIds, a_Quantities) as t(g, q)
        join B_Goods b on b.GoodsId = t.g and b.IsStock = 1
        group by t.g
        order by t.g
        on conflict (GoodsId, StoreId) do update set Quantity = s.Quantity + excluded.Quantity;
        return null;
    end if;

    raises := exists (select 1 from unnest(a_Quantities) as t(q) where sgn * t.q > 0);
    -- Some rows lower the stock and must not take it below zero. The upserts lock every row they change, in key
    -- order, and add to its last committed quantity; what each row's stock was before is then what the upsert
    -- left minus the bill's whole change of it, so the test needs no second read and no separate lock pass. What
    -- the upserts left comes back as arrays, so that the test joins two sets of known size. A refusal undoes the
    -- upserts with this block.
    begin
        with up as (
            insert into D_StockDetail as sd (GoodsId, StoreId, ColorId, SizeId, Quantity)
            select t.g, a_StoreId, t.c, t.s, sum(sgn * coalesce(t.q, 0))
            from unnest(a_GoodsIds, a_ColorIds, a_SizeIds, a_Quantities) as t(g, c, s, q)
            join B_Goods b on b.GoodsId = t.g and b.IsStock = 1
            group by t.g, t.c, t.s
            order by t.g, t.c, t.s
            on conflict (GoodsId, StoreId, ColorId, SizeId) do update set Quantity = sd.Quantity + excluded.Quantity
            returning sd.GoodsId, sd.ColorId, sd.SizeId, sd.Quantity
        )
        select array_agg(up.GoodsId), array_agg(up.ColorId), array_agg(up.SizeId), array_agg(up.Quantity),
               coalesce(bool_or(up.Quantity < 0), false)
        into leftGoods, leftColors, leftSizes, leftQuantities, below
        from up;

        -- When no row raises the stock, a row's stock after it is never below what the bill leaves, so only a
        -- stock left below zero needs the row-by-row test.
        if below or raises then
            select x.line, x.o, x.g into rowLine, rowOrd, rowGoods
            from (select t.line, t.o, t.g, sgn * coalesce(t.q, 0) as d,
                         u.q - sum(sgn * coalesce(t.q, 0)) over k + sum(sgn * coalesce(t.q, 0)) over (k order by t.o)
                             as after
                  from unnest(a_LineNos, a_GoodsIds, a_ColorIds, a_SizeIds, a_Quantities)
                       with ordinality as t(line, g, c, s, q, o)
                  join unnest(leftGoods, leftColors, leftSizes, leftQuantities) as u(g, c, s, q)
                    on u.g = t.g and u.c = t.c and u.s = t.s
                  window k as (partition by t.g, t.c, t.s)) x
            where x.d < 0 and x.after < 0
            order by x.line, x.o
            limit 1;
        end if;

        if negTotal then
            insert into D_Stock as s (GoodsId, StoreId, Quantity)
            select t.g, a_StoreId, sum(sgn * coalesce(t.q, 0))
            from unnest(a_GoodsIds, a_Quantities) as t(g, q)
            join B_Goods b on b.GoodsId = t.g and b.IsStock = 1
            group by t.g
            order by t.g
            on conflict (GoodsId, StoreId) do update set Quantity = s.Quantity + excluded.Quantity;
        else
            with up as (
                insert into D_Stock as st (GoodsId, StoreId, Quantity)
                select t.g, a_StoreId, sum(sgn * coalesce(t.q, 0))
                from unnest(a_GoodsIds, a_Quantities) as t(g, q)
                join B_Goods b on b.GoodsId = t.g and b.IsStock = 1
                group by t.g
                order by t.g
                on conflict (GoodsId, StoreId) do update set Quantity = st.Quantity + excluded.Quantity
                returning st.GoodsId, st.Quantity
            )
            select array_agg(up.GoodsId), array_agg(up.Quantity), coalesce(bool_or(up.Quantity < 0), false)
            into leftGoods, leftQuantities, below
            from up;

            if below or raises then
                select x.line, x.o, x.g into totLine, totOrd, totGoods
                from (select l.line, l.o, l.g, l.d,
                             u.q - sum(l.d) over (partition by l.g)
                                 + sum(l.d) over (partition by l.g order by l.line, l.o) as after
                      from (select t.line, t.g, min(t.o) as o, sum(sgn * coalesce(t.q, 0)) as d
                            from unnest(a_LineNos, a_GoodsIds, a_Quantities) with ordinality as t(line, g, q, o)
                            group by t.line, t.g) l
                      join unnest(leftGoods, leftQuantities) as u(g, q) on u.g = l.g) x
                where x.d < 0 and x.after < 0
                order by x.line, x.o
                limit 1;
            end if;
        end if;

        -- In line order; a line's own colour-size rows before its total.
        if rowGoods is not null and (totGoods is null or rowLine <= totLine) then
            refused := rowGoods;
        else
            refused := totGoods;
        end if;
        if refused is not null then
            raise exception using errcode = 'TS001';
        end if;
    exception when sqlstate 'TS001' then
        return refused;
    end;
    return null;
end
$$;

-- Executed quantities of the order lines and colour-size rows that a bill's rows were taken from; the order kind's
-- line and colour-size tables come from the catalogue of bill kinds. Each colour-size row as UpdateOrderDetailCS,
-- each line by the sum of its rows as UpdateOrder. Rows without an order number are skipped.
drop function if exists UpdateOrderRows(integer, integer, text[], integer[], integer[], integer[], numeric[]);
create or replace function UpdateOrderRows(a_IsAdd integer, a_DetailTable regclass, a_CsTable regclass,
                                           a_BillNos text[], a_ItemNos integer[], a_ColorIds integer[],
                                           a_SizeIds integer[], a_Quantities numeric[])
    returns void
    language plpgsql as $$
declare
    sgn numeric := case when coalesce(a_IsAdd, 0) <> 0 then 1 else -1 end;
begin
    execute format('select 1 from %s d where (d.BillNo, d.ItemNo) in (select b::citext, i from unnest($1, $2) as t(b, i)) '
                   'order by d.BillNo, d.ItemNo for no key update', a_DetailTable)
        using a_BillNos, a_ItemNos;
    execute format('update %s d set TakeQty = coalesce(d.TakeQty, 0) + x.q '
                   'from (select t.b::citext as b, t.i, t.c, t.s, $6 * sum(coalesce(t.q, 0)) as q '
                   '      from unnest($1, $2, $3, $4, $5) as t(b, i, c, s, q) '
                   '      where coalesce(t.b, '''') <> '''' group by 1, 2, 3, 4) x '
                   'where d.BillNo = x.b and d.ItemNo = x.i and d.ColorId = x.c and d.SizeId = x.s', a_CsTable)
        using a_BillNos, a_ItemNos, a_ColorIds, a_SizeIds, a_Quantities, sgn;
    execute format('update %s d set TakeQty = coalesce(d.TakeQty, 0) + x.q '
                   'from (select t.b::citext as b, t.i, $4 * sum(coalesce(t.q, 0)) as q '
                   '      from unnest($1, $2, $3) as t(b, i, q) '
                   '      where coalesce(t.b, '''') <> '''' group by 1, 2) x '
                   'where d.BillNo = x.b and d.ItemNo = x.i', a_DetailTable)
        using a_BillNos, a_ItemNos, a_Quantities, sgn;
end
$$;

-- Returned quantities of the purchase lines and colour-size rows a purchase return's rows came from, and, when the
-- return offsets the payable (a_IsRCash 0), the purchases' returned amounts by the lines' amounts. Colour-size rows
-- come as (purchase, item, colour, size, quantity), lines as (purchase, item, quantity, amount). When adding, a
-- purchase line or colour-size row returned beyond what was bought (or that does not exist) makes the result the
-- 1-based position of the first such return line, and the caller rolls back; null when posted. The purchases are
-- locked first, so the test sees every return committed before it.
create or replace function AddBuyReturnRows(a_IsAdd integer, a_IsRCash integer, a_CsBillNos text[],
                                            a_CsItemNos integer[], a_ColorIds integer[], a_SizeIds integer[],
                                            a_CsQuantities numeric[], a_BillNos text[], a_ItemNos integer[],
                                            a_Quantities numeric[], a_Amounts numeric[]) returns integer
    language plpgsql as $$
declare
    sgn numeric := case when coalesce(a_IsAdd, 0) <> 0 then 1 else -1 end;
    refused integer;
begin
    perform 1 from I_Buy b
    where b.BillNo in (select t.b::citext from unnest(a_BillNos) as t(b) where coalesce(t.b, '') <> '')
    order by b.BillNo for no key update;

    update I_BuyDetailCS d set ReturnQty = coalesce(d.ReturnQty, 0) + x.q
    from (select t.b::citext as b, t.i, t.c, t.s, sgn * sum(coalesce(t.q, 0)) as q
          from unnest(a_CsBillNos, a_CsItemNos, a_ColorIds, a_SizeIds, a_CsQuantities) as t(b, i, c, s, q)
          where coalesce(t.b, '') <> '' group by 1, 2, 3, 4) x
    where d.BillNo = x.b and d.ItemNo = x.i and d.ColorId = x.c and d.SizeId = x.s;
    update I_BuyDetail d set ReturnQty = coalesce(d.ReturnQty, 0) + x.q
    from (select t.b::citext as b, t.i, sgn * sum(coalesce(t.q, 0)) as q
          from unnest(a_BillNos, a_ItemNos, a_Quantities) as t(b, i, q)
          where coalesce(t.b, '') <> '' group by 1, 2) x
    where d.BillNo = x.b and d.ItemNo = x.i;
    if coalesce(a_IsRCash, 0) = 0 then
        update I_Buy b set ReturnAmount = coalesce(b.ReturnAmount, 0) + x.a
        from (select t.b::citext as b, sgn * sum(coalesce(t.a, 0)) as a
              from unnest(a_BillNos, a_Amounts) as t(b, a)
              where coalesce(t.b, '') <> '' group by 1) x
        where b.BillNo = x.b;
    end if;

    if sgn > 0 then
        select min(x.o) into refused
        from (select l.o
              from unnest(a_BillNos, a_ItemNos, a_Quantities) with ordinality as l(b, i, q, o)
              left join I_BuyDetail d on d.BillNo = l.b::citext and d.ItemNo = l.i
              where coalesce(l.b, '') <> '' and l.q > 0
                and (d.BillNo is null or coalesce(d.ReturnQty, 0) > d.Quantity)
              union all
              select l.o
              from unnest(a_CsBillNos, a_CsItemNos, a_ColorIds, a_SizeIds, a_CsQuantities) as c(b, i, cc, ss, q)
              join unnest(a_BillNos, a_ItemNos) with ordinality as l(b, i, o) on l.b = c.b and l.i = c.i
              left join I_BuyDetailCS d
                     on d.BillNo = c.b::citext and d.ItemNo = c.i and d.ColorId = c.cc and d.SizeId = c.ss
              where coalesce(c.b, '') <> '' and c.q > 0
                and (d.BillNo is null or coalesce(d.ReturnQty, 0) > d.Quantity)) x;
    end if;
    return refused;
end
$$;

-- The last purchase price of each goods: the price of the goods' last row. Goods already at that price are not
-- written again.
create or replace function SetLastBuyPrices(a_GoodsIds integer[], a_Prices numeric[]) returns void
    language sql as $$
    update B_Goods g set LastBuyPrice = x.p
    from (select distinct on (t.g) t.g, t.p
          from unnest(a_GoodsIds, a_Prices) with ordinality as t(g, p, o)
          order by t.g, t.o desc) x
    where g.GoodsId = x.g and g.LastBuyPrice is distinct from x.p
$$;

-- Returned quantities of the sale lines and colour-size rows a sales return's rows came from. A number found among
-- the sales on account is one of them, any other a cash sale; a sale on account also gets its returned amount by
-- the lines' amounts when the return offsets the receivable (a_IsRCash 0), a cash sale never. Arguments and result
-- as AddBuyReturnRows: when adding, the 1-based position of the first return line that returns more than was sold
-- (or names no sale line), else null. The sales are locked first.
create or replace function AddSaleReturnRows(a_IsAdd integer, a_IsRCash integer, a_CsBillNos text[],
                                             a_CsItemNos integer[], a_ColorIds integer[], a_SizeIds integer[],
                                             a_CsQuantities numeric[], a_BillNos text[], a_ItemNos integer[],
                                             a_Quantities numeric[], a_Amounts numeric[]) returns integer
    language plpgsql as $$
declare
    sgn numeric := case when coalesce(a_IsAdd, 0) <> 0 then 1 else -1 end;
    refused integer;
begin
    perform 1 from O_Sale1 b
    where b.BillNo in (select t.b::citext from unnest(a_BillNos) as t(b) where coalesce(t.b, '') <> '')
    order by b.BillNo for no key update;
    perform 1 from O_Sale2 b
    where b.BillNo in (select t.b::citext from unnest(a_BillNos) as t(b) where coalesce(t.b, '') <> '')
    order by b.BillNo for no key update;

    update O_Sale1DetailCS d set ReturnQty = coalesce(d.ReturnQty, 0) + x.q
    from (select t.b::citext as b, t.i, t.c, t.s, sgn * sum(coalesce(t.q, 0)) as q
          from unnest(a_CsBillNos, a_CsItemNos, a_ColorIds, a_SizeIds, a_CsQuantities) as t(b, i, c, s, q)
          where coalesce(t.b, '') <> '' group by 1, 2, 3, 4) x
    where d.BillNo = x.b and d.ItemNo = x.i and d.ColorId = x.c and d.SizeId = x.s;
    update O_Sale1Detail d set ReturnQty = coalesce(d.ReturnQty, 0) + x.q
    from (select t.b::citext as b, t.i, sgn * sum(coalesce(t.q, 0)) as q
          from unnest(a_BillNos, a_ItemNos, a_Quantities) as t(b, i, q)
          where coalesce(t.b, '') <> '' group by 1, 2) x
    where d.BillNo = x.b and d.ItemNo = x.i;
    if coalesce(a_IsRCash, 0) = 0 then
        update O_Sale1 b set ReturnAmount = coalesce(b.ReturnAmount, 0) + x.a
        from (select t.b::citext as b, sgn * sum(coalesce(t.a, 0)) as a
              from unnest(a_BillNos, a_Amounts) as t(b, a)
              where coalesce(t.b, '') <> '' group by 1) x
        where b.BillNo = x.b;
    end if;
    update O_Sale2DetailCS d set ReturnQty = coalesce(d.ReturnQty, 0) + x.q
    from (select t.b::citext as b, t.i, t.c, t.s, sgn * sum(coalesce(t.q, 0)) as q
          from unnest(a_CsBillNos, a_CsItemNos, a_ColorIds, a_SizeIds, a_CsQuantities) as t(b, i, c, s, q)
          where coalesce(t.b, '') <> '' group by 1, 2, 3, 4) x
    where d.BillNo = x.b and d.ItemNo = x.i and d.ColorId = x.c and d.SizeId = x.s
      and not exists (select 1 from O_Sale1 s where s.BillNo = x.b);
    update O_Sale2Detail d set ReturnQty = coalesce(d.ReturnQty, 0) + x.q
    from (select t.b::citext as b, t.i, sgn * sum(coalesce(t.q, 0)) as q
          from unnest(a_BillNos, a_ItemNos, a_Quantities) as t(b, i, q)
          where coalesce(t.b, '') <> '' group by 1, 2) x
    where d.BillNo = x.b and d.ItemNo = x.i
      and not exists (select 1 from O_Sale1 s where s.BillNo = x.b);

    if sgn > 0 then
        select min(x.o) into refused
        from (select l.o
              from unnest(a_BillNos, a_ItemNos, a_Quantities) with ordinality as l(b, i, q, o)
              left join O_SaleDetail d on d.BillNo = l.b::citext and d.ItemNo = l.i
              where coalesce(l.b, '') <> '' and l.q > 0
                and (d.BillNo is null or coalesce(d.ReturnQty, 0) > d.Quantity)
              union all
              select l.o
              from unnest(a_CsBillNos, a_CsItemNos, a_ColorIds, a_SizeIds, a_CsQuantities) as c(b, i, cc, ss, q)
              join unnest(a_BillNos, a_ItemNos) with ordinality as l(b, i, o) on l.b = c.b and l.i = c.i
              left join vSaleDetailCS d
                     on d.BillNo = c.b::citext and d.ItemNo = c.i and d.ColorId = c.cc and d.SizeId = c.ss
              where coalesce(c.b, '') <> '' and c.q > 0
                and (d.BillNo is null or coalesce(d.ReturnQty, 0) > d.Quantity)) x;
    end if;
    return refused;
end
$$;

-- The amounts a payment (a_Side 1) or receipt (2) sets against its partner's bills: rows (bill type, bill, amount),
-- type 1 a purchase or sale on account, whose paid amount TakeAmount rises by the amount, type 2 a purchase or sales
-- return offset against the balance, whose TakeAmount falls by it (its rows carry negative amounts). A bill may hold
-- between nothing and its total net of returned amounts; a change that takes a bill further outside that range,
-- or a row naming no such bill of the partner, makes the result the 1-based position of its first row and changes
-- nothing; null when posted. Returns are locked before the bills they came from, as a return locks its sources.
create or replace function SettleBills(a_IsAdd integer, a_Side integer, a_PartnerId integer, a_BillTypes integer[],
                                       a_BillNos text[], a_Amounts numeric[]) returns integer
    language plpgsql as $$
declare
    sgn numeric := case when coalesce(a_IsAdd, 0) <> 0 then 1 else -1 end;
    bills text;
    rets text;
    partner text;
    refused integer;
begin
    if a_Side = 1 then
        bills := 'i_buy'; rets := 'i_breturn'; partner := 'supplierid';
    elsif a_Side = 2 then
        bills := 'o_sale1'; rets := 'o_sreturn'; partner := 'clientid';
    else
        raise exception 'unknown settlement side %', a_Side;
    end if;
    execute format('select 1 from %I b where b.BillNo in (select t.b::citext from unnest($1, $2) as t(ty, b) '
                   'where t.ty = 2) order by b.BillNo for no key update', rets)
        using a_BillTypes, a_BillNos;
    execute format('select 1 from %I b where b.BillNo in (select t.b::citext from unnest($1, $2) as t(ty, b) '
                   'where t.ty = 1) order by b.BillNo for no key update', bills)
        using a_BillTypes, a_BillNos;

    execute format(
        'select min(v.o) from ('
        '  select x.o, coalesce(m1.BillNo, m2.BillNo) as found, coalesce(m1.TakeAmount, m2.TakeAmount, 0) as take,'
        '         case when x.ty = 1 then m1.Amount - coalesce(m1.ReturnAmount, 0) else m2.Amount end as base, x.d'
        '  from (select t.ty, t.b::citext as b, min(t.o) as o,'
        '               $4 * sum(coalesce(t.a, 0)) * case when t.ty = 2 then -1 else 1 end as d'
        '        from unnest($1, $2, $3) with ordinality as t(ty, b, a, o) group by 1, 2) x'
        '  left join %I m1 on x.ty = 1 and m1.BillNo = x.b and m1.%I = $5'
        '  left join %I m2 on x.ty = 2 and m2.BillNo = x.b and m2.%I = $5 and coalesce(m2.IsRCash, 0) = 0) v '
        'where v.found is null'
        '   or greatest(v.take + v.d - greatest(v.base, 0), least(v.base, 0) - v.take - v.d, 0)'
        '    > greatest(v.take - greatest(v.base, 0), least(v.base, 0) - v.take, 0)',
        bills, partner, rets, partner)
        into refused
        using a_BillTypes, a_BillNos, a_Amounts, sgn, a_PartnerId;
    if refused is not null then
        return refused;
    end if;

    execute format('update %I m set TakeAmount = coalesce(m.TakeAmount, 0) + x.d '
                   'from (select t.b::citext as b, $4 * sum(coalesce(t.a, 0)) as d '
                   '      from unnest($1, $2, $3) as t(ty, b, a) where t.ty = 1 group by 1) x '
                   'where m.BillNo = x.b', bills)
        using a_BillTypes, a_BillNos, a_Amounts, sgn;
    execute format('update %I m set TakeAmount = coalesce(m.TakeAmount, 0) - x.d '
                   'from (select t.b::citext as b, $4 * sum(coalesce(t.a, 0)) as d '
                   '      from unnest($1, $2, $3) as t(ty, b, a) where t.ty = 2 group by 1) x '
                   'where m.BillNo = x.b', rets)
        using a_BillTypes, a_BillNos, a_Amounts, sgn;
    return null;
end
$$;

-- Quantities a transfer has taken from distribution lines for one shop, as UpdatePHOrder once per line: lines of
-- one distribution line summed first, lines without a distribution number skipped.
create or replace function UpdatePHOrderRows(a_IsAdd integer, a_BillNos text[], a_ItemNos integer[],
                                             a_Quantities numeric[], a_StoreId integer) returns void
    language sql as $$
    update D_MoveShopCSDetail d
    set TakeQty = coalesce(d.TakeQty, 0) + case when coalesce(a_IsAdd, 0) <> 0 then x.q else -x.q end
    from (select t.b::citext as b, t.i, sum(coalesce(t.q, 0)) as q
          from unnest(a_BillNos, a_ItemNos, a_Quantities) as t(b, i, q)
          where coalesce(t.b, '') <> ''
          group by 1, 2) x
    where d.BillNo = x.b and d.ItemNo = x.i and d.StoreId = a_StoreId
$$;

-- Candidate lines of a distribution: every goods, colour and size the distributing store holds. Display code bit 1
-- hides those no shop of the list has in stock, bit 2 keeps only goods one of the shops has sold.
create or replace function AddMoveShopDetail(a_OutStoreId integer, a_ShopCodes text[], a_Select integer)
    returns table (GoodsId integer, GoodsCode citext, GoodsName citext, Unit1 citext, ColorId integer,
                   ColorName citext, SizeId integer, SizeName citext)
    language sql stable as $$
    with shops as (select s.StoreId from B_Store s where s.Code = any(a_ShopCodes::citext[]))
    select g.GoodsId, g.Code, g.Name, g.Unit1, sd.ColorId, c.Name, sd.SizeId, z.Name
    from D_StockDetail sd
    join B_Goods g on g.GoodsId = sd.GoodsId
    left join B_Color c on c.ColorId = sd.ColorId
    left join B_Size z on z.SizeId = sd.SizeId
    where sd.StoreId = a_OutStoreId and sd.Quantity > 0
      and (coalesce(a_Select, 0) & 1 = 0
           or exists (select 1 from D_StockDetail x join shops on shops.StoreId = x.StoreId
                      where x.GoodsId = sd.GoodsId and x.ColorId = sd.ColorId and x.SizeId = sd.SizeId
                        and x.Quantity <> 0))
      and (coalesce(a_Select, 0) & 2 = 0
           or exists (select 1 from vSaleCS v join shops on shops.StoreId = v.StoreId
                      where v.GoodsId = sd.GoodsId))
    order by g.Code, sd.ColorId, sd.SizeId
$$;

-- What a scanned bar code names, bar codes compared by BarCodeKey: every colour-size row holding it (Kind 0), and
-- every goods whose own bar code it is (Kind 1, colour and size -1) when no colour-size row of that goods holds it.
-- IsUsed is the goods'. A function so that a session plans the look-up once, not on every scan.
create or replace function BarCodeHits(a_BarCode text)
    returns table (GoodsId integer, ColorId integer, SizeId integer, Kind integer, IsUsed integer)
    language plpgsql stable as $$
begin
    return query
    select b.GoodsId, b.ColorId, b.SizeId, 0, g.IsUsed::integer
    from B_CSBarCode b
    join B_Goods g on g.GoodsId = b.GoodsId
    where BarCodeKey(b.BarCode) = BarCodeKey(a_BarCode)
    union all
    select g.GoodsId, -1, -1, 1, g.IsUsed::integer
    from B_Goods g
    where BarCodeKey(g.BarCode) = BarCodeKey(a_BarCode) and g.BarCode <> ''
      and not exists (select 1 from B_CSBarCode b
                      where b.GoodsId = g.GoodsId and BarCodeKey(b.BarCode) = BarCodeKey(a_BarCode));
end
$$;

-- Sales by goods category over the whole days from a_Start to a_End, returns taken off as in vSaleReport: a document
-- kind ('' all), a store and a client (0 all) narrow it. Goods without a category make one row of their own.
create or replace function GoodsTypeSale(a_Start date, a_End date, a_BillType text, a_StoreId integer,
                                         a_ClientId integer)
    returns table (TypeCode citext, TypeName citext, Quantity numeric, Amount numeric)
    language sql stable as $$
    select v.TypeCode, t.Name, sum(v.Quantity)::numeric, sum(v.Amount)::numeric
    from vSaleReport v
    left join B_GoodsType t on t.Code = v.TypeCode
    where v.BillDate >= a_Start and v.BillDate < a_End + 1
      and (coalesce(a_BillType, '') = '' or v.BillType = a_BillType::citext)
      and (coalesce(a_StoreId, 0) = 0 or v.StoreId = a_StoreId)
      and (coalesce(a_ClientId, 0) = 0 or v.ClientId = a_ClientId)
    group by v.TypeCode, t.Name
    order by v.TypeCode
$$;
