-- Payments to suppliers and receipts from clients, each with the list of bills they settle.

create table I_Pay (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    SupplierId integer references B_Supplier (SupplierId),
    PayStyle citext,
    PayTypeId integer references B_PayType (PayTypeId),
    BankId integer references B_Bank (BankId),
    CheckNo citext,
    Amount tmoney default 0,
    RedBillNo tbillno unique,
    Operator citext,
    Memo citext
);
create table I_PayDetail (
    BillNo tbillno not null references I_Pay (BillNo) on delete cascade,
    ItemNo integer not null,
    BillType smallint,
    RBillNo tbillno,
    BillDate timestamp(0),
    TotalAmount tmoney,
    TakeAmount tmoney,
    ReturnAmount tmoney default 0,
    NotPayAmount tmoney,
    Amount tmoney,
    Memo citext,
    primary key (BillNo, ItemNo)
);

create table O_Charge (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    ClientId integer references B_Client (ClientId),
    ChargeStyle citext,
    PayTypeId integer references B_PayType (PayTypeId),
    BankId integer references B_Bank (BankId),
    CheckNo citext,
    Amount tmoney default 0,
    RedBillNo tbillno unique,
    Operator citext,
    Memo citext
);
create table O_ChargeDetail (
    BillNo tbillno not null references O_Charge (BillNo) on delete cascade,
    ItemNo integer not null,
    BillType smallint,
    RBillNo tbillno,
    BillDate timestamp(0),
    TotalAmount tmoney,
    TakeAmount tmoney,
    ReturnAmount tmoney default 0,
    NotChargeAmount tmoney,
    Amount tmoney,
    Memo citext,
    primary key (BillNo, ItemNo)
);
