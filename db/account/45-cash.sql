-- Cash and bank documents. Expense and income lines name their category by code only: the income/expense tree
-- allows deleting a category in use, so the code is not a foreign key.

create table C_Expense (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    PayTypeId integer references B_PayType (PayTypeId),
    BankId integer references B_Bank (BankId),
    CheckNo citext,
    EmployId integer references B_Employ (EmployId),
    Amount tmoney default 0,
    Operator citext,
    Memo citext
);
create table C_ExpenseDetail (
    BillNo tbillno not null references C_Expense (BillNo) on delete cascade,
    ItemNo integer not null,
    IETypeCode citext,
    Amount tmoney,
    Memo citext,
    primary key (BillNo, ItemNo)
);

create table C_Income (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    PayTypeId integer references B_PayType (PayTypeId),
    BankId integer references B_Bank (BankId),
    CheckNo citext,
    EmployId integer references B_Employ (EmployId),
    Amount tmoney default 0,
    Operator citext,
    Memo citext
);
create table C_IncomeDetail (
    BillNo tbillno not null references C_Income (BillNo) on delete cascade,
    ItemNo integer not null,
    IETypeCode citext,
    Amount tmoney,
    Memo citext,
    primary key (BillNo, ItemNo)
);

create table C_BankInOut (
    BillNo tbillno primary key,
    BillDate timestamp(0) not null,
    InBankId integer references B_Bank (BankId),
    OutBankId integer references B_Bank (BankId),
    CheckNo citext,
    EmployId integer references B_Employ (EmployId),
    Amount tmoney default 0,
    Operator citext,
    Memo citext
);
