-- Query definitions of the condition dialog: which fields a list offers, how a value is entered (RType) and how
-- it becomes SQL (DType). The bill lists filter the columns their list shows, so no field names a table alias.
insert into Q_QueryField (QueryCode, EName, FieldNo, CName, TableName, DType, RType, IsBase) values
    ('BillSupplier', 'BillNo', 1, '单据编号', null, 1, 1, 0),
    ('BillSupplier', 'BillDate', 2, '开单日期', null, 3, 2, 0),
    ('BillSupplier', 'SupplierId', 3, '供应商', null, 6, 12, 0),
    ('BillSupplier', 'Amount', 4, '总金额', null, 2, 1, 0),
    ('BillSupplier', 'Operator', 5, '操作员', null, 1, 1, 0),
    ('BillSupplier', 'Memo', 6, '备注', null, 1, 1, 0),
    ('BillClient', 'BillNo', 1, '单据编号', null, 1, 1, 0),
    ('BillClient', 'BillDate', 2, '开单日期', null, 3, 2, 0),
    ('BillClient', 'ClientId', 3, '客户', null, 6, 11, 0),
    ('BillClient', 'Amount', 4, '总金额', null, 2, 1, 0),
    ('BillClient', 'Operator', 5, '操作员', null, 1, 1, 0),
    ('BillClient', 'Memo', 6, '备注', null, 1, 1, 0),
    ('BillPlain', 'BillNo', 1, '单据编号', null, 1, 1, 0),
    ('BillPlain', 'BillDate', 2, '开单日期', null, 3, 2, 0),
    ('BillPlain', 'Amount', 3, '总金额', null, 2, 1, 0),
    ('BillPlain', 'Operator', 4, '操作员', null, 1, 1, 0),
    ('BillPlain', 'Memo', 5, '备注', null, 1, 1, 0),
    ('BillHistory', 'BillType', 1, '单据类型', null, 5, 33, 0),
    ('BillHistory', 'BillNo', 2, '单据编号', null, 1, 1, 0),
    ('BillHistory', 'BillDate', 3, '开单日期', null, 3, 2, 0),
    ('BillHistory', 'Amount', 4, '总金额', null, 2, 1, 0),
    ('BillHistory', 'Operator', 5, '操作员', null, 1, 1, 0),
    ('BillHistory', 'Memo', 6, '备注', null, 1, 1, 0);
GO

insert into Q_ModuleQuery (ModuleCode, QueryCode) values
    ('frmBOrderBillList', 'BillSupplier'),
    ('frmBuyBillList', 'BillSupplier'),
    ('frmBReturnBillList', 'BillSupplier'),
    ('frmPayBillList', 'BillSupplier'),
    ('frmSOrderBillList', 'BillClient'),
    ('frmSale1BillList', 'BillClient'),
    ('frmSale2BillList', 'BillClient'),
    ('frmSReturnBillList', 'BillClient'),
    ('frmChargeBillList', 'BillClient'),
    ('frmAdjSalePriceList', 'BillPlain'),
    ('frmHistoryBill', 'BillHistory');
GO
