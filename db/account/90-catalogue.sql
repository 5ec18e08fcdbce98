-- The table catalogue that drives clearing (level 8 down to 0) and copying (0 up to 8). The kind of each table is
-- listed by hand (0 business data, 1 base data, 2 system); the level is derived from the foreign keys (one above
-- the highest table referred to), so it can never contradict them.

insert into S_Tables (TableName, TableType, RLevel) values
    -- business data
    ('I_BOrder', 0, 0), ('I_BOrderDetail', 0, 0), ('I_BOrderDetailCS', 0, 0),
    ('I_Buy', 0, 0), ('I_BuyDetail', 0, 0), ('I_BuyDetailCS', 0, 0),
    ('I_BReturn', 0, 0), ('I_BReturnDetail', 0, 0), ('I_BReturnDetailCS', 0, 0),
    ('I_Pay', 0, 0), ('I_PayDetail', 0, 0),
    ('O_SOrder', 0, 0), ('O_SOrderDetail', 0, 0), ('O_SOrderDetailCS', 0, 0),
    ('O_Sale1', 0, 0), ('O_Sale1Detail', 0, 0), ('O_Sale1DetailCS', 0, 0),
    ('O_Sale2', 0, 0), ('O_Sale2Detail', 0, 0), ('O_Sale2DetailCS', 0, 0),
    ('O_SReturn', 0, 0), ('O_SReturnDetail', 0, 0), ('O_SReturnDetailCS', 0, 0),
    ('O_Charge', 0, 0), ('O_ChargeDetail', 0, 0),
    ('O_AdjustPrice', 0, 0), ('O_AdjustPriceDetail', 0, 0),
    ('D_Stock', 0, 0), ('D_StockDetail', 0, 0), ('D_TmpStock', 0, 0), ('D_TmpStockDetail', 0, 0),
    ('D_Move', 0, 0), ('D_MoveDetail', 0, 0), ('D_MoveDetailCS', 0, 0),
    ('D_MoveShop', 0, 0), ('D_MoveShopCS', 0, 0), ('D_MoveShopCSDetail', 0, 0),
    ('D_Check', 0, 0), ('D_CheckDetail', 0, 0), ('D_CheckDetailCS', 0, 0),
    ('D_InOut', 0, 0), ('D_InOutDetail', 0, 0), ('D_InOutDetailCS', 0, 0),
    ('D_InitStock', 0, 0), ('D_InitStockDetail', 0, 0), ('D_InitStockDetailCS', 0, 0),
    ('D_Combine', 0, 0), ('D_CombineDetail', 0, 0), ('D_CombineDetailCS', 0, 0),
    ('D_MMaterial', 0, 0), ('D_MMaterialDetail', 0, 0), ('D_MMaterialDetailCS', 0, 0),
    ('D_PPlan', 0, 0), ('D_PPlanDetail', 0, 0), ('D_PPlanDetailCS', 0, 0),
    ('D_DrawItem', 0, 0), ('D_DrawDetail', 0, 0), ('D_DrawDetailCS', 0, 0),
    ('C_Expense', 0, 0), ('C_ExpenseDetail', 0, 0), ('C_Income', 0, 0), ('C_IncomeDetail', 0, 0),
    ('C_BankInOut', 0, 0),
    ('PosBill', 0, 0), ('PosDetail', 0, 0), ('PosVIPSaving', 0, 0),
    ('B_GoodsEdit', 0, 0), ('M_Message', 0, 0), ('M_PrintBarCode', 0, 0),
    -- base data
    ('B_GoodsType', 1, 0), ('B_ClientType', 1, 0), ('B_Area', 1, 0), ('B_StoreType', 1, 0), ('B_IEType', 1, 0),
    ('B_Color', 1, 0), ('B_Size', 1, 0), ('B_CGroup', 1, 0), ('B_SGroup', 1, 0),
    ('B_CGroupDetail', 1, 0), ('B_SGroupDetail', 1, 0),
    ('B_Goods', 1, 0), ('B_CSBarCode', 1, 0), ('B_StoreAlarm', 1, 0),
    ('B_Client', 1, 0), ('B_Supplier', 1, 0), ('B_Store', 1, 0), ('B_Department', 1, 0), ('B_Employ', 1, 0),
    ('B_Bank', 1, 0), ('B_PayType', 1, 0), ('B_SIOType', 1, 0),
    ('B_Operator', 1, 0), ('S_UserRight', 1, 0),
    ('B_VIPCards', 1, 0), ('PosOperator', 1, 0), ('PosOperatorRight', 1, 0), ('PosMachine', 1, 0),
    ('PosClassNo', 1, 0), ('PosAutoDiscount', 1, 0), ('PosGoodsTicket', 1, 0), ('PosOptions', 1, 0),
    -- system tables: never cleared, never copied as data
    ('S_Version', 2, 0), ('S_AccountInfo', 2, 0), ('S_VTable', 2, 0), ('S_ViewDlt', 2, 0),
    ('S_ModuleGroup', 2, 0), ('S_Module', 2, 0), ('S_Right', 2, 0), ('S_ModuleGroupRight', 2, 0),
    ('S_Tables', 2, 0), ('B_BillNo', 2, 0), ('B_PriceLevel', 2, 0), ('M_SystemLog', 2, 0), ('M_Report', 2, 0),
    ('Q_ModuleQuery', 2, 0), ('Q_QueryField', 2, 0), ('Q_QueryCondition', 2, 0);
GO

do $$
declare
    changed integer;
    rounds integer := 0;
begin
    loop
        update S_Tables t
        set RLevel = p.level
        from (
            select lower(c.conrelid::regclass::text) as child, max(pt.RLevel) + 1 as level
            from pg_constraint c
            join S_Tables pt on lower(pt.TableName) = lower(c.confrelid::regclass::text)
            where c.contype = 'f' and c.conrelid <> c.confrelid
            group by 1
        ) p
        where lower(t.TableName) = p.child and t.RLevel < p.level;
        get diagnostics changed = row_count;
        exit when changed = 0;
        rounds := rounds + 1;
        if rounds > 9 then
            raise exception 'table references are nested deeper than the catalogue''s 9 levels';
        end if;
    end loop;
end
$$;
