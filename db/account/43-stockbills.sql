-- Stock documents: transfers, distribution to shops, stock taking, other stock in/out and initial stock.

create table D_Move (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    OutStoreId integer references B_Store (StoreId),
    InStoreId integer references B_Store (StoreId),
    Amount tmoney default 0,
    Operator citext,
    Memo citext
);
create table D_MoveDetail (
    BillNo tbillno not null references D_Move (BillNo) on delete cascade,
    ItemNo integer not null,
    GoodsId integer not null references B_Goods (GoodsId),
    Unit smallint default 1,
    Quantity tqty not null default 0,
    Price tprice,
    Discount trate,
    TaxRate trate,
    Amount tmoney,
    CPrice tprice,
    SPrice1 tprice,
    SAmount tmoney,
    PhBillNo tbillno,
    PhItemNo integer,
    Memo citext,
    primary key (BillNo, ItemNo)
);
create table D_MoveDetailCS (
    BillNo tbillno not null,
    ItemNo integer not null,
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    primary key (BillNo, ItemNo, ColorId, SizeId),
    foreign key (BillNo, ItemNo) references D_MoveDetail (BillNo, ItemNo) on delete cascade
);

-- Distribution: one line per goods, colour and size; per shop the proposed and the already moved quantity.
create table D_MoveShop (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    OutStoreId integer references B_Store (StoreId),
    ToShopStoreCode citext,
    ShopCodeArray citext,
    SStarDate timestamp(0),
    SEndDate timestamp(0),
    SelectType integer default 0,
    IsFinish tflag not null default 0,
    StopFlag tflag not null default 0,
    Amount tmoney default 0,
    Operator citext,
    Memo citext
);
create table D_MoveShopCS (
    BillNo tbillno not null references D_MoveShop (BillNo) on delete cascade,
    ItemNo integer not null,
    GoodsId integer not null references B_Goods (GoodsId),
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    OutStoreId integer references B_Store (StoreId),
    Memo citext,
    primary key (BillNo, ItemNo)
);
create table D_MoveShopCSDetail (
    BillNo tbillno not null,
    ItemNo integer not null,
    StoreId integer not null references B_Store (StoreId),
    StoreQty tqty,
    SaleRate trate,
    MoveQuantity tqty default 0,
    TakeQty tqty default 0,
    primary key (BillNo, ItemNo, StoreId),
    foreign key (BillNo, ItemNo) references D_MoveShopCS (BillNo, ItemNo) on delete cascade
);

-- Stock taking. IsFinish is -1 while open and 1 once audited; at most one count is open at a time.
create table D_Check (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    StoreId integer references B_Store (StoreId),
    IsFinish smallint not null default -1 check (IsFinish in (-1, 1)),
    Amount tmoney default 0,
    Operator citext,
    Memo citext
);
create unique index D_Check_OneOpen on D_Check ((1)) where IsFinish = -1;
create table D_CheckDetail (
    BillNo tbillno not null references D_Check (BillNo) on delete cascade,
    ItemNo integer not null,
    GoodsId integer not null references B_Goods (GoodsId),
    Unit smallint default 1,
    Quantity tqty not null default 0,
    Price tprice,
    Discount trate,
    TaxRate trate,
    Amount tmoney,
    AccountQty tqty default 0,
    RealQty tqty default 0,
    CPrice tprice,
    Memo citext,
    primary key (BillNo, ItemNo)
);
create table D_CheckDetailCS (
    BillNo tbillno not null,
    ItemNo integer not null,
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    AccountQty tqty default 0,
    RealQty tqty default 0,
    primary key (BillNo, ItemNo, ColorId, SizeId),
    foreign key (BillNo, ItemNo) references D_CheckDetail (BillNo, ItemNo) on delete cascade
);

-- Other stock in/out; the direction is read afresh from the type, IsIn keeps what the look-up found.
create table D_InOut (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    TypeId integer references B_SIOType (TypeId),
    IsIn tflag,
    StoreId integer references B_Store (StoreId),
    EmployId integer references B_Employ (EmployId),
    RSUnit citext,
    Amount tmoney default 0,
    Operator citext,
    Memo citext
);
create table D_InOutDetail (
    BillNo tbillno not null references D_InOut (BillNo) on delete cascade,
    ItemNo integer not null,
    GoodsId integer not null references B_Goods (GoodsId),
    Unit smallint default 1,
    Quantity tqty not null default 0,
    Price tprice,
    Discount trate,
    TaxRate trate,
    Amount tmoney,
    Memo citext,
    primary key (BillNo, ItemNo)
);
create table D_InOutDetailCS (
    BillNo tbillno not null,
    ItemNo integer not null,
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    primary key (BillNo, ItemNo, ColorId, SizeId),
    foreign key (BillNo, ItemNo) references D_InOutDetail (BillNo, ItemNo) on delete cascade
);

create table D_InitStock (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    StoreId integer references B_Store (StoreId),
    Amount tmoney default 0,
    Operator citext,
    Memo citext
);
create table D_InitStockDetail (
    BillNo tbillno not null references D_InitStock (BillNo) on delete cascade,
    ItemNo integer not null,
    GoodsId integer not null references B_Goods (GoodsId),
    Unit smallint default 1,
    Quantity tqty not null default 0,
    Price tprice,
    Discount trate,
    TaxRate trate,
    Amount tmoney,
    Memo citext,
    primary key (BillNo, ItemNo)
);
create table D_InitStockDetailCS (
    BillNo tbillno not null,
    ItemNo integer not null,
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    primary key (BillNo, ItemNo, ColorId, SizeId),
    foreign key (BillNo, ItemNo) references D_InitStockDetail (BillNo, ItemNo) on delete cascade
);
