-- Stock balances. One row per goods and store (and per colour and size); unique keys let postings upsert
-- relatively, so saves from several workstations add up. The snapshot tables have exactly the same columns in the
-- same order, because stock taking copies rows with "insert ... select a.*".
-- Every bill rewrites the quantities of its rows, and only the quantities: pages kept a third free let those
-- updates stay on the page without touching the indexes.

create table D_Stock (
    GoodsId integer not null references B_Goods (GoodsId),
    StoreId integer not null references B_Store (StoreId),
    Quantity tqty not null default 0,
    primary key (GoodsId, StoreId)
) with (fillfactor = 70);
create index D_Stock_StoreId on D_Stock (StoreId);

create table D_StockDetail (
    GoodsId integer not null references B_Goods (GoodsId),
    StoreId integer not null references B_Store (StoreId),
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    primary key (GoodsId, StoreId, ColorId, SizeId)
) with (fillfactor = 70);
create index D_StockDetail_StoreId on D_StockDetail (StoreId);

create table D_TmpStock (
    GoodsId integer not null,
    StoreId integer not null,
    Quantity tqty not null default 0,
    primary key (GoodsId, StoreId)
);

create table D_TmpStockDetail (
    GoodsId integer not null,
    StoreId integer not null,
    ColorId integer not null,
    SizeId integer not null,
    Quantity tqty not null default 0,
    primary key (GoodsId, StoreId, ColorId, SizeId)
);
