-- The account database's schema version (one row, VID 1). Also shipped alone as Upgrade/S_Version.dat for databases
-- that lack the table, so it uses only built-in types and may run more than once.

create extension if not exists citext;
GO

create table if not exists S_Version (
    VID integer primary key,
    Version numeric(10, 4) not null default 0
);
