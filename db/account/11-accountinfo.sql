-- Account parameters, one row per account set id. Also shipped alone as Upgrade/S_AccountInfo.dat, so built-in types
-- only. The defaults make the row that choosing a set creates (AccountId and Status only) a usable one.

create extension if not exists citext;
GO

create table if not exists S_AccountInfo (
    AccountId integer primary key,
    Status integer not null default 1,
    CorpName citext,
    Address citext,
    LawPerson citext,
    Bank citext,
    BankID citext,
    Tel citext,
    TaxNo citext,
    Fax citext,
    Email citext,
    Url citext,
    PreView smallint not null default 1 check (PreView in (0, 1)),
    GetPrice integer not null default 1 check (GetPrice in (1, 2, 3)),
    CPriceRate numeric(9, 4) not null default 1,
    NegStock smallint not null default 0 check (NegStock in (0, 1)),
    SeleStore smallint not null default 0 check (SeleStore in (0, 1)),
    BuyDispCPrice smallint not null default 1 check (BuyDispCPrice in (0, 1))
);
