-- Assembly models, assembly and dismantling, production plans and material draws.

create table D_MMaterial (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    SelfCode citext,
    GoodsId integer references B_Goods (GoodsId),
    Unit smallint default 1,
    Quantity tqty,
    ColorId integer default -1 references B_Color (ColorId),
    SizeId integer default -1 references B_Size (SizeId),
    EmployId integer references B_Employ (EmployId),
    Amount tmoney default 0,
    Operator citext,
    Memo citext
);
create table D_MMaterialDetail (
    BillNo tbillno not null references D_MMaterial (BillNo) on delete cascade,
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
create table D_MMaterialDetailCS (
    BillNo tbillno not null,
    ItemNo integer not null,
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    primary key (BillNo, ItemNo, ColorId, SizeId),
    foreign key (BillNo, ItemNo) references D_MMaterialDetail (BillNo, ItemNo) on delete cascade
);

create table D_Combine (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    StoreId integer references B_Store (StoreId),
    GoodsId integer references B_Goods (GoodsId),
    Unit smallint default 1,
    Quantity tqty,
    Price tprice,
    IsCombine tflag not null default 1,
    ColorId integer default -1 references B_Color (ColorId),
    SizeId integer default -1 references B_Size (SizeId),
    EmployId integer references B_Employ (EmployId),
    Amount tmoney default 0,
    Operator citext,
    Memo citext
);
create table D_CombineDetail (
    BillNo tbillno not null references D_Combine (BillNo) on delete cascade,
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
create table D_CombineDetailCS (
    BillNo tbillno not null,
    ItemNo integer not null,
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    primary key (BillNo, ItemNo, ColorId, SizeId),
    foreign key (BillNo, ItemNo) references D_CombineDetail (BillNo, ItemNo) on delete cascade
);

create table D_PPlan (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    SelfCode citext,
    EmployId integer references B_Employ (EmployId),
    Amount tmoney default 0,
    Operator citext,
    Memo citext
);
create table D_PPlanDetail (
    BillNo tbillno not null references D_PPlan (BillNo) on delete cascade,
    ItemNo integer not null,
    GoodsId integer not null references B_Goods (GoodsId),
    Unit smallint default 1,
    Quantity tqty not null default 0,
    Price tprice,
    Discount trate,
    TaxRate trate,
    Amount tmoney,
    CPrice tprice,
    DptId integer references B_Department (DptId),
    Memo citext,
    primary key (BillNo, ItemNo)
);
create table D_PPlanDetailCS (
    BillNo tbillno not null,
    ItemNo integer not null,
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    primary key (BillNo, ItemNo, ColorId, SizeId),
    foreign key (BillNo, ItemNo) references D_PPlanDetail (BillNo, ItemNo) on delete cascade
);

create table D_DrawItem (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    StoreId integer references B_Store (StoreId),
    DptId integer references B_Department (DptId),
    EmployId integer references B_Employ (EmployId),
    Amount tmoney default 0,
    Operator citext,
    Memo citext
);
create table D_DrawDetail (
    BillNo tbillno not null references D_DrawItem (BillNo) on delete cascade,
    ItemNo integer not null,
    GoodsId integer not null references B_Goods (GoodsId),
    Unit smallint default 1,
    Quantity tqty not null default 0,
    Price tprice,
    Discount trate,
    TaxRate trate,
    Amount tmoney,
    CPrice tprice,
    Memo citext,
    primary key (BillNo, ItemNo)
);
create table D_DrawDetailCS (
    BillNo tbillno not null,
    ItemNo integer not null,
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    primary key (BillNo, ItemNo, ColorId, SizeId),
    foreign key (BillNo, ItemNo) references D_DrawDetail (BillNo, ItemNo) on delete cascade
);
