-- Every foreign key gets an index on its referencing columns (unless an index already starts with them): deleting
-- a master record then checks its users by index, and so does GoodsIsUsed. Derived from the catalogue so that a new
-- table cannot forget it; the indexes are ordinary ones and travel in every dump.

do $$
declare
    r record;
begin
    for r in
        select c.conrelid::regclass as tbl, c.conrelid as relid, c.conkey,
               (select string_agg(quote_ident(a.attname), ', ' order by k.n)
                from unnest(c.conkey) with ordinality as k(attnum, n)
                join pg_attribute a on a.attrelid = c.conrelid and a.attnum = k.attnum) as cols,
               (select string_agg(a.attname, '_' order by k.n)
                from unnest(c.conkey) with ordinality as k(attnum, n)
                join pg_attribute a on a.attrelid = c.conrelid and a.attnum = k.attnum) as colnames
        from pg_constraint c
        join pg_class t on t.oid = c.conrelid
        join pg_namespace ns on ns.oid = t.relnamespace and ns.nspname = 'public'
        where c.contype = 'f'
        order by 1, 4
    loop
        if not exists (
            select 1 from pg_index i
            where i.indrelid = r.relid
              and (i.indkey::smallint[])[0:array_length(r.conkey, 1) - 1] = r.conkey
        ) then
            execute format('create index %I on %s (%s)', left(r.tbl::text || '_' || r.colnames, 63), r.tbl, r.cols);
        end if;
    end loop;
end
$$;

-- Reports and lists narrow bills by their date.
create index if not exists I_BOrder_BillDate on I_BOrder (BillDate);
create index if not exists I_Buy_BillDate on I_Buy (BillDate);
create index if not exists I_BReturn_BillDate on I_BReturn (BillDate);
create index if not exists O_SOrder_BillDate on O_SOrder (BillDate);
create index if not exists O_Sale1_BillDate on O_Sale1 (BillDate);
create index if not exists O_Sale2_BillDate on O_Sale2 (BillDate);
create index if not exists O_SReturn_BillDate on O_SReturn (BillDate);
