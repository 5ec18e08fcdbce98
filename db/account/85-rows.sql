-- Rows every account database holds: the fixed rows (no colour, no size, the administrator, cash and bank accounts,
-- income/expense roots, borrowing in/out types), the price levels, one numbering row per bill kind, starting pay
-- types, the schema version and the parameters row of the first registered set.

insert into B_Color (ColorId, Code, Name) values (-1, '00', '无颜色');
insert into B_CGroup (CGroupId, Name, Memo) values (-1, '无颜色组', '无颜色组');
insert into B_CGroupDetail (CGroupId, ColorId) values (-1, -1);
insert into B_Size (SizeId, Code, Name) values (-1, '00', '无尺码');
insert into B_SGroup (SGroupId, Name, Memo) values (-1, '无尺码组', '无尺码组');
insert into B_SGroupDetail (SGroupId, SizeId) values (-1, -1);
-- The administrator's empty password: an empty stored value means the empty password.
insert into B_Operator (OperatorId, Code, Name, Password, SysManager) values (1, '01', '系统管理员', '', 1);
insert into B_Bank (BankId, Code, Name) values (1, '01', '现金'), (2, '02', '工商银行');
insert into B_IEType (Code, Name, Flag) values ('001', '收入类', 1), ('002', '支出类', 0);
insert into B_SIOType (TypeId, Code, Name, IsIn) values
    (1, '001', '借进', 1), (2, '002', '借进还回', 0), (3, '003', '借出', 0), (4, '004', '借出还回', 1);
GO

insert into B_PriceLevel (LID, Name) values
    (1, '最近售价'), (2, '零售价'), (3, '销售价2'), (4, '销售价3'), (5, '销售价4');

insert into B_PayType (PayTypeId, Code, Name) values (1, '01', '现金'), (2, '02', '支票'), (3, '03', '银行卡'), (4, '04', '转账');

-- Prefix (2 letters) + machine id (3 characters) keeps numbers at 17 characters.
insert into B_BillNo (BillID, Prefix, MachineID) values
    ('BOrder', 'JD', '001'), ('Buy', 'JH', '001'), ('BReturn', 'JT', '001'), ('Pay', 'FK', '001'),
    ('SOrder', 'XD', '001'), ('Sale1', 'XS', '001'), ('Sale2', 'XK', '001'), ('SReturn', 'XT', '001'),
    ('Charge', 'SK', '001'), ('AdjSalePrice', 'TJ', '001'), ('Move', 'DB', '001'), ('MoveShop', 'PH', '001'),
    ('Check', 'PD', '001'), ('StockInOut', 'QT', '001'), ('InitStock', 'QC', '001'), ('Combine', 'ZZ', '001'),
    ('MMaterial', 'PL', '001'), ('PPlan', 'SC', '001'), ('DrawItem', 'LL', '001'), ('Expense', 'FY', '001'),
    ('Income', 'SR', '001'), ('BankInOut', 'CQ', '001'), ('PosBill', 'PS', '001'), ('VIPSaving', 'CZ', '001');

insert into S_Version (VID, Version) values (1, 1.0);

insert into S_AccountInfo (AccountId, Status) values (1, 1);
