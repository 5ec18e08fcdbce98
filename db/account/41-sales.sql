-- Sales documents: orders, sales on account, cash sales and sales returns (master / lines / colour-size rows).
-- Sale lines keep their cost price (CPrice) so margins survive later cost changes.

create table O_SOrder (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    ClientId integer references B_Client (ClientId),
    ExeManId integer references B_Employ (EmployId),
    DeliveryDate timestamp(0),
    DPlace citext,
    IsEnd tflag not null default 0,
    IsFinish tflag not null default 0,
    IsSent tflag not null default 0,
    IsChecked tflag not null default 0,
    Amount tmoney default 0,
    Operator citext,
    Memo citext
);
create table O_SOrderDetail (
    BillNo tbillno not null references O_SOrder (BillNo) on delete cascade,
    ItemNo integer not null,
    GoodsId integer not null references B_Goods (GoodsId),
    Unit smallint default 1,
    Quantity tqty not null default 0,
    Price tprice,
    Discount trate,
    TaxRate trate,
    Amount tmoney,
    TakeQty tqty default 0,
    Memo citext,
    primary key (BillNo, ItemNo)
);
create table O_SOrderDetailCS (
    BillNo tbillno not null,
    ItemNo integer not null,
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    TakeQty tqty default 0,
    primary key (BillNo, ItemNo, ColorId, SizeId),
    foreign key (BillNo, ItemNo) references O_SOrderDetail (BillNo, ItemNo) on delete cascade
);

create table O_Sale1 (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    ClientId integer references B_Client (ClientId),
    StoreId integer references B_Store (StoreId),
    ExeManId integer references B_Employ (EmployId),
    TermDays integer,
    Amount tmoney default 0,
    TakeAmount tmoney default 0,
    ReturnAmount tmoney default 0,
    RedBillNo tbillno unique,
    Operator citext,
    Memo citext
);
create table O_Sale1Detail (
    BillNo tbillno not null references O_Sale1 (BillNo) on delete cascade,
    ItemNo integer not null,
    GoodsId integer not null references B_Goods (GoodsId),
    Unit smallint default 1,
    Quantity tqty not null default 0,
    Price tprice,
    Discount trate,
    TaxRate trate,
    Amount tmoney,
    OrderBillNo tbillno,
    OrderItemNo integer,
    ReturnQty tqty default 0,
    CPrice tprice,
    Memo citext,
    primary key (BillNo, ItemNo)
);
create table O_Sale1DetailCS (
    BillNo tbillno not null,
    ItemNo integer not null,
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    ReturnQty tqty default 0,
    primary key (BillNo, ItemNo, ColorId, SizeId),
    foreign key (BillNo, ItemNo) references O_Sale1Detail (BillNo, ItemNo) on delete cascade
);

create table O_Sale2 (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    ClientId integer references B_Client (ClientId),
    StoreId integer references B_Store (StoreId),
    ExeManId integer references B_Employ (EmployId),
    PayTypeId integer references B_PayType (PayTypeId),
    BankId integer references B_Bank (BankId),
    CheckNo citext,
    Checker citext,
    Amount tmoney default 0,
    RedBillNo tbillno unique,
    Operator citext,
    Memo citext
);
create table O_Sale2Detail (
    BillNo tbillno not null references O_Sale2 (BillNo) on delete cascade,
    ItemNo integer not null,
    GoodsId integer not null references B_Goods (GoodsId),
    Unit smallint default 1,
    Quantity tqty not null default 0,
    Price tprice,
    Discount trate,
    TaxRate trate,
    Amount tmoney,
    ReturnQty tqty default 0,
    CPrice tprice,
    Memo citext,
    primary key (BillNo, ItemNo)
);
create table O_Sale2DetailCS (
    BillNo tbillno not null,
    ItemNo integer not null,
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    ReturnQty tqty default 0,
    primary key (BillNo, ItemNo, ColorId, SizeId),
    foreign key (BillNo, ItemNo) references O_Sale2Detail (BillNo, ItemNo) on delete cascade
);

create table O_SReturn (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    ClientId integer references B_Client (ClientId),
    StoreId integer references B_Store (StoreId),
    ExeManId integer references B_Employ (EmployId),
    IsRCash tflag,
    PayTypeId integer references B_PayType (PayTypeId),
    BankId integer references B_Bank (BankId),
    CheckNo citext,
    Amount tmoney default 0,
    TakeAmount tmoney default 0,
    RedBillNo tbillno unique,
    Operator citext,
    Memo citext
);
create table O_SReturnDetail (
    BillNo tbillno not null references O_SReturn (BillNo) on delete cascade,
    ItemNo integer not null,
    GoodsId integer not null references B_Goods (GoodsId),
    Unit smallint default 1,
    Quantity tqty not null default 0,
    Price tprice,
    Discount trate,
    TaxRate trate,
    Amount tmoney,
    SaleBillNo tbillno,
    SaleItemNo integer,
    CPrice tprice,
    Memo citext,
    primary key (BillNo, ItemNo)
);
create table O_SReturnDetailCS (
    BillNo tbillno not null,
    ItemNo integer not null,
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    primary key (BillNo, ItemNo, ColorId, SizeId),
    foreign key (BillNo, ItemNo) references O_SReturnDetail (BillNo, ItemNo) on delete cascade
);

-- Sale price adjustments: old and new prices per goods line; a new price of 0 keeps the old one.
create table O_AdjustPrice (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    ExeManId integer references B_Employ (EmployId),
    Amount tmoney default 0,
    Operator citext,
    Memo citext
);
create table O_AdjustPriceDetail (
    BillNo tbillno not null references O_AdjustPrice (BillNo) on delete cascade,
    ItemNo integer not null,
    GoodsId integer not null references B_Goods (GoodsId),
    SPrice1 tprice,
    SPrice2 tprice,
    SPrice3 tprice,
    SPrice4 tprice,
    Discount trate,
    InsiderPrice tprice,
    LowPrice tprice,
    NewSPrice1 tprice default 0,
    NewSPrice2 tprice default 0,
    NewSPrice3 tprice default 0,
    NewSPrice4 tprice default 0,
    NewDiscount trate default 0,
    NewInsiderPrice tprice default 0,
    NewLowPrice tprice default 0,
    Memo citext,
    primary key (BillNo, ItemNo)
);
