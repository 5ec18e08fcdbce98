-- Purchase documents: orders, purchases and purchase returns, each as master / lines / colour-size rows.
-- Lines and colour-size rows belong to their bill (cascade); references to master files refuse deleting a record
-- that a bill uses. Links to source documents (order, purchase) are plain columns: bills are cleared kind by kind.

create table I_BOrder (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    SupplierId integer references B_Supplier (SupplierId),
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
create table I_BOrderDetail (
    BillNo tbillno not null references I_BOrder (BillNo) on delete cascade,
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
create table I_BOrderDetailCS (
    BillNo tbillno not null,
    ItemNo integer not null,
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    TakeQty tqty default 0,
    primary key (BillNo, ItemNo, ColorId, SizeId),
    foreign key (BillNo, ItemNo) references I_BOrderDetail (BillNo, ItemNo) on delete cascade
);

create table I_Buy (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    SupplierId integer references B_Supplier (SupplierId),
    StoreId integer references B_Store (StoreId),
    ExeManId integer references B_Employ (EmployId),
    Amount tmoney default 0,
    TakeAmount tmoney default 0,
    ReturnAmount tmoney default 0,
    RedBillNo tbillno unique,
    Operator citext,
    Memo citext
);
create table I_BuyDetail (
    BillNo tbillno not null references I_Buy (BillNo) on delete cascade,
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
    Memo citext,
    primary key (BillNo, ItemNo)
);
create table I_BuyDetailCS (
    BillNo tbillno not null,
    ItemNo integer not null,
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    ReturnQty tqty default 0,
    primary key (BillNo, ItemNo, ColorId, SizeId),
    foreign key (BillNo, ItemNo) references I_BuyDetail (BillNo, ItemNo) on delete cascade
);

create table I_BReturn (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    SupplierId integer references B_Supplier (SupplierId),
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
create table I_BReturnDetail (
    BillNo tbillno not null references I_BReturn (BillNo) on delete cascade,
    ItemNo integer not null,
    GoodsId integer not null references B_Goods (GoodsId),
    Unit smallint default 1,
    Quantity tqty not null default 0,
    Price tprice,
    Discount trate,
    TaxRate trate,
    Amount tmoney,
    BuyBillNo tbillno,
    BuyItemNo integer,
    Memo citext,
    primary key (BillNo, ItemNo)
);
create table I_BReturnDetailCS (
    BillNo tbillno not null,
    ItemNo integer not null,
    ColorId integer not null references B_Color (ColorId),
    SizeId integer not null references B_Size (SizeId),
    Quantity tqty not null default 0,
    primary key (BillNo, ItemNo, ColorId, SizeId),
    foreign key (BillNo, ItemNo) references I_BReturnDetail (BillNo, ItemNo) on delete cascade
);
