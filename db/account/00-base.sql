-- Extensions, value domains and the small set of SQL Server-style helpers.
-- One case policy for the whole account database: every character column is citext (compares and LIKEs without
-- regard to case, as the original collation did); only secrets and program text (passwords, SQL, JSON) are text.
-- Bill numbers are the exception: plain text compared byte-wise (tbillno, below).
-- Bar codes are indexed and looked up through BarCodeKey (below), the same rule in a cheaper form.
-- Numbers are exact: quantities, prices, amounts and rates each get one domain, so precision is decided here once.

create extension if not exists citext;
GO

do $$
begin
    -- Domains are created once; re-running the script on an existing database keeps them.
    if to_regtype('tflag') is null then
        create domain tflag as smallint check (value in (0, 1));
    end if;
    if to_regtype('tqty') is null then
        create domain tqty as numeric(18, 4);
    end if;
    if to_regtype('tprice') is null then
        create domain tprice as numeric(18, 6);
    end if;
    if to_regtype('tmoney') is null then
        create domain tmoney as numeric(18, 2);
    end if;
    if to_regtype('trate') is null then
        create domain trate as numeric(9, 4);
    end if;
    -- Bill numbers: every column holding one is of this type. A bill's lines and colour-size rows compare their
    -- number in every key and reference, and citext folds both sides through the database's ICU collation on
    -- each comparison whatever the column's collation: nearly half the time of inserting a bill's rows. Numbers
    -- are drawn by GetBillNo and copied, never retyped, into references, so they compare byte-wise; where a
    -- user types one to filter a list it is matched with ilike.
    if to_regtype('tbillno') is null then
        create domain tbillno as text collate "C";
    end if;
end
$$;
GO

-- getdate(): the server's wall clock, not the transaction start (a log written late in a long transaction keeps its time).
create or replace function getdate() returns timestamp(0)
    language sql volatile as $$ select clock_timestamp()::timestamp(0) $$;

-- The one comparison bar codes are indexed and looked up by: ASCII letters lowered, bytes compared. Bar-code columns
-- are citext like every code, but citext lowers both sides through the database's Chinese (ICU) collation on each
-- comparison, and indexing hundreds of thousands of composed bar codes on an import spent most of its time there.
-- So every index on a bar-code column is on BarCodeKey(column), and a look-up compares BarCodeKey(column) with
-- BarCodeKey(value): "abc" finds "ABC". Bar codes are ASCII; letters outside it keep their case in the key.
-- Inlined by the planner, so the index and the look-ups see the same expression.
create or replace function BarCodeKey(text) returns text
    language sql immutable strict parallel safe as $$ select lower($1 collate "C") $$;

create or replace function isnull(anycompatible, anycompatible) returns anycompatible
    language sql immutable as $$ select coalesce($1, $2) $$;

-- len() ignores trailing blanks, like the original.
create or replace function len(text) returns integer
    language sql immutable strict as $$ select char_length(rtrim($1)) $$;

-- Plain decimal numbers only; the original also accepted "$", "," and exponents, which no caller needs.
create or replace function isnumeric(text) returns integer
    language sql immutable as $$ select case when $1 ~ '^\s*[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)\s*$' then 1 else 0 end $$;

create or replace function year(timestamp) returns integer
    language sql immutable strict as $$ select extract(year from $1)::integer $$;

create or replace function month(timestamp) returns integer
    language sql immutable strict as $$ select extract(month from $1)::integer $$;

create or replace function day(timestamp) returns integer
    language sql immutable strict as $$ select extract(day from $1)::integer $$;

-- datediff('day', a, b): boundaries crossed from a to b. The unit must be quoted: a bare day is a column name here.
create or replace function datediff(unit text, a timestamp, b timestamp) returns integer
    language sql immutable strict as $$
    select case lower(unit)
        when 'day' then (b::date - a::date)
        when 'dd' then (b::date - a::date)
        when 'month' then ((extract(year from b) - extract(year from a)) * 12 + extract(month from b) - extract(month from a))::integer
        when 'mm' then ((extract(year from b) - extract(year from a)) * 12 + extract(month from b) - extract(month from a))::integer
        when 'year' then (extract(year from b) - extract(year from a))::integer
        when 'yy' then (extract(year from b) - extract(year from a))::integer
    end
$$;
