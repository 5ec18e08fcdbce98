// The account database holds every table, view and function the program names, with the columns it names; the
// table catalogue agrees with the real foreign keys; the fixed rows are there, also in the shipped DB.dat.
#include "accounttemplate.h"
#include "billtestdata.h"
#include "sqlhelpers.h"
#include "sqltext.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// A table or view the program relies on. Its column names are compared without regard to case.
struct Named
{
    const char *name;
    const char *columns; // space-separated
};

// Tables and views with the columns the program's SQL, dialogs and reports name.
const Named kRelations[] = {
    {"S_AccountInfo",
        "AccountId Status CorpName Address LawPerson Bank BankID Tel TaxNo Fax Email Url PreView GetPrice "
        "CPriceRate NegStock SeleStore BuyDispCPrice"},
    {"S_Version", "VID Version"},
    {"S_VTable", "VTableID Name Type VTSql Fields"},
    {"S_ViewDlt", "ViewID ItemNo FieldName EFieldName CFieldName FWidth IsReadOnly IsVisible IsFix IsKey"},
    {"S_Module", "MID ModuleCode ModuleName MGroupCode"},
    {"S_ModuleGroup", "MGroupCode MGroupName"},
    {"S_ModuleGroupRight", "MGroupCode RightCode"},
    {"S_Right", "RightCode RightName IsBase Active"},
    {"S_UserRight", "UserCode ModuleCode RightCode"},
    {"B_Operator", "OperatorId Code Name Password SysManager"},
    {"B_BillNo", "BillID Prefix MachineID BillDate Num"},
    {"M_SystemLog", "OccurTime ComputerName UserName ExPlain"},
    {"S_Tables", "TableName TableType RLevel"},
    {"B_Goods",
        "GoodsId Code Name FullName BarCode MemCode Model Brand Material TypeCode Unit1 Unit2 UnitRate CPrice "
        "SPrice1 SPrice2 SPrice3 SPrice4 GoodsDiscount LastBuyPrice TopQty DownQty SpaceQty PArea Memo IsUsed "
        "IsStock IsCombine CSOptions CGroupId SGroupId BarFormat SPBeginDate SPEndDate SPQuantity SPMakeQty "
        "SPPrice SPBillQty InsiderPrice LowPrice IsLowPrice"},
    {"B_GoodsEdit", "GoodsId"},
    {"B_PriceLevel", "LID Name"},
    {"B_CSBarCode", "GoodsId BarCode ColorId SizeId"},
    {"B_GoodsType", "Code Name"},
    {"B_Color", "ColorId Code Name"},
    {"B_CGroup", "CGroupId Name Memo"},
    {"B_CGroupDetail", "CGroupId ColorId"},
    {"B_Size", "SizeId Code Name"},
    {"B_SGroup", "SGroupId Name Memo"},
    {"B_SGroupDetail", "SGroupId SizeId"},
    {"B_Client",
        "ClientId Code Name FullName TypeCode AreaCode Contactor Phone MobilePhone Fax PostCode EMail Address "
        "Url Bank BankId TaxId Credit PriceLevel IsUsed Memo FirstReceive Receive PreReceive"},
    {"B_ClientType", "Code Name"},
    {"B_Supplier",
        "SupplierId Code Name FullName AreaCode Contactor Phone MobilePhone Fax PostCode EMail Address Url "
        "Bank BankId TaxId IsUsed Memo FirstPay Payable PrePay"},
    {"B_Area", "Code Name"},
    {"B_Store", "StoreId Code Name TypeCode Location Memo IsUsed IsPos PriceLevel"},
    {"B_StoreType", "Code Name"},
    {"B_Department", "DptId Code Name"},
    {"B_Employ",
        "EmployID Code Name DptId Phone MobilePhone EMail PostCode Address Sex Birthday Culture IDCard Duty "
        "EnterDate Forefather Pay Memo IsExeMan"},
    {"B_Bank", "BankId Code Name BankCode FirstAmount Amount"},
    {"B_PayType", "PayTypeID Code Name"},
    {"B_SIOType", "TypeId Code Name IsIn"},
    {"B_IEType", "Code Name Flag"},
    {"B_StoreAlarm", "StoreId GoodsId ColorId SizeId UpperLimit LowerLimit"},
    {"I_BOrder",
        "BillNo BillDate Operator Amount Memo SupplierId ExeManId DeliveryDate DPlace IsEnd IsFinish IsSent "
        "IsChecked"},
    {"I_BOrderDetail", "BillNo ItemNo GoodsId Unit Quantity Price Discount TaxRate Amount TakeQty"},
    {"I_BOrderDetailCS", "BillNo ItemNo ColorId SizeId Quantity TakeQty"},
    {"I_Buy", "BillNo BillDate Operator Amount Memo SupplierId StoreId ExeManId TakeAmount ReturnAmount RedBillNo"},
    {"I_BuyDetail",
        "BillNo ItemNo GoodsId Unit Quantity Price Discount TaxRate Amount OrderBillNo OrderItemNo ReturnQty"},
    {"I_BuyDetailCS", "BillNo ItemNo ColorId SizeId Quantity ReturnQty"},
    {"I_BReturn",
        "BillNo BillDate Operator Amount Memo SupplierId StoreId ExeManId IsRCash PayTypeId BankId CheckNo "
        "TakeAmount RedBillNo"},
    {"I_BReturnDetail", "BillNo ItemNo GoodsId Unit Quantity Price Discount TaxRate Amount BuyBillNo BuyItemNo"},
    {"I_BReturnDetailCS", "BillNo ItemNo ColorId SizeId Quantity"},
    {"O_SOrder",
        "BillNo BillDate Operator Amount Memo ClientId ExeManId DeliveryDate DPlace IsEnd IsFinish IsSent "
        "IsChecked"},
    {"O_SOrderDetail", "BillNo ItemNo GoodsId Unit Quantity Price Discount TaxRate Amount TakeQty"},
    {"O_SOrderDetailCS", "BillNo ItemNo ColorId SizeId Quantity TakeQty"},
    {"O_Sale1",
        "BillNo BillDate Operator Amount Memo ClientId StoreId ExeManId TermDays TakeAmount ReturnAmount RedBillNo"},
    {"O_Sale1Detail",
        "BillNo ItemNo GoodsId Unit Quantity Price Discount TaxRate Amount OrderBillNo OrderItemNo "
        "ReturnQty CPrice"},
    {"O_Sale1DetailCS", "BillNo ItemNo ColorId SizeId Quantity ReturnQty"},
    {"O_Sale2",
        "BillNo BillDate Operator Amount Memo ClientId StoreId ExeManId PayTypeId BankId CheckNo Checker RedBillNo"},
    {"O_Sale2Detail", "BillNo ItemNo GoodsId Unit Quantity Price Discount TaxRate Amount ReturnQty CPrice"},
    {"O_Sale2DetailCS", "BillNo ItemNo ColorId SizeId Quantity ReturnQty"},
    {"O_SReturn",
        "BillNo BillDate Operator Amount Memo ClientId StoreId ExeManId IsRCash PayTypeId BankId CheckNo "
        "TakeAmount RedBillNo"},
    {"O_SReturnDetail", "BillNo ItemNo GoodsId Unit Quantity Price Discount TaxRate Amount SaleBillNo SaleItemNo"},
    {"O_SReturnDetailCS", "BillNo ItemNo ColorId SizeId Quantity"},
    {"I_Pay", "BillNo BillDate SupplierId PayStyle PayTypeID BankId CheckNo Amount Memo Operator RedBillNo"},
    {"I_PayDetail",
        "BillNo ItemNo BillType RBillNo BillDate TotalAmount TakeAmount ReturnAmount NotPayAmount Amount "
        "Memo"},
    {"O_Charge", "BillNo BillDate ClientId ChargeStyle PayTypeID BankId CheckNo Amount Memo Operator RedBillNo"},
    {"O_ChargeDetail",
        "BillNo ItemNo BillType RBillNo BillDate TotalAmount TakeAmount ReturnAmount NotChargeAmount "
        "Amount Memo"},
    {"D_Stock", "GoodsId StoreId Quantity"},
    {"D_StockDetail", "GoodsId StoreId ColorId SizeId Quantity"},
    {"D_Move", "BillNo BillDate OutStoreId InStoreId Amount Memo Operator"},
    {"D_MoveDetail", "BillNo ItemNo GoodsId Unit Quantity CPrice Amount SPrice1 SAmount PhBillNo PhItemNo"},
    {"D_MoveDetailCS", "BillNo ItemNo ColorId SizeId Quantity"},
    {"D_MoveShop",
        "BillNo BillDate OutStoreId ToShopStoreCode ShopCodeArray SStarDate SEndDate SelectType IsFinish "
        "StopFlag Operator"},
    {"D_MoveShopCS", "BillNo ItemNo GoodsId ColorId SizeId OutStoreId"},
    {"D_MoveShopCSDetail", "BillNo ItemNo StoreId StoreQty SaleRate MoveQuantity TakeQty"},
    {"D_Check", "BillNo BillDate StoreId Memo Amount IsFinish Operator"},
    {"D_CheckDetail", "BillNo ItemNo GoodsId AccountQty RealQty Quantity CPrice Amount"},
    {"D_CheckDetailCS", "BillNo ItemNo ColorId SizeId AccountQty RealQty Quantity"},
    {"D_TmpStock", "GoodsId StoreId Quantity"},
    {"D_TmpStockDetail", "GoodsId StoreId ColorId SizeId Quantity"},
    {"D_InOut", "BillNo BillDate TypeID IsIn StoreId EmployID RSUnit Memo"},
    {"D_InOutDetail", "BillNo ItemNo GoodsId Quantity"},
    {"D_InOutDetailCS", "BillNo ItemNo ColorId SizeId Quantity"},
    {"D_InitStock", "BillNo BillDate StoreId Memo Amount"},
    {"D_InitStockDetail", "BillNo ItemNo GoodsId Quantity Price Amount"},
    {"D_InitStockDetailCS", "BillNo ItemNo ColorId SizeId Quantity"},
    {"D_Combine", "BillNo BillDate StoreId GoodsId Unit Quantity Price Amount IsCombine ColorId SizeId EmployId Memo"},
    {"D_CombineDetail", "BillNo ItemNo GoodsId Quantity"},
    {"D_CombineDetailCS", "BillNo ItemNo ColorId SizeId Quantity"},
    {"D_MMaterial", "BillNo BillDate SelfCode GoodsId Unit Quantity ColorId SizeId EmployId Memo"},
    {"D_MMaterialDetail", "BillNo ItemNo GoodsId Quantity"},
    {"D_MMaterialDetailCS", "BillNo ItemNo ColorId SizeId Quantity"},
    {"D_PPlan", "BillNo BillDate SelfCode EmployId Memo"},
    {"D_PPlanDetail", "BillNo ItemNo GoodsId Quantity CPrice Amount DptID"},
    {"D_PPlanDetailCS", "BillNo ItemNo ColorId SizeId Quantity"},
    {"D_DrawItem", "BillNo BillDate StoreId DptId EmployId Memo"},
    {"D_DrawDetail", "BillNo ItemNo GoodsId Quantity CPrice Amount"},
    {"D_DrawDetailCS", "BillNo ItemNo ColorId SizeId Quantity"},
    {"C_Expense", "BillNo BillDate PayTypeID BankId CheckNo Amount EmployId Memo"},
    {"C_ExpenseDetail", "BillNo ItemNo IETypeCode Amount"},
    {"C_Income", "BillNo BillDate PayTypeID BankId CheckNo Amount EmployId Memo"},
    {"C_IncomeDetail", "BillNo ItemNo IETypeCode Amount"},
    {"C_BankInOut", "BillNo BillDate Operator InBankId OutBankId CheckNo Amount EmployId Memo"},
    {"O_AdjustPrice", "BillNo BillDate ExeManID Memo"},
    {"O_AdjustPriceDetail",
        "BillNo ItemNo GoodsId SPrice1 SPrice2 SPrice3 SPrice4 Discount InsiderPrice LowPrice "
        "NewSPrice1 NewSPrice2 NewSPrice3 NewSPrice4 NewDiscount NewInsiderPrice NewLowPrice"},
    {"M_Report", "RptId ModuleId RptName RptData"},
    {"Q_ModuleQuery", "ModuleCode QueryCode"},
    {"Q_QueryField", "QueryCode EName CName TableName DType RType IsBase"},
    {"Q_QueryCondition", "EName CName TableName DType RType Operator CValue1 CValue2 CValue"},
    {"B_VIPCards",
        "CardId CardNo CardType DiscountType Discount PriceLevel HandOutDate ValidDate CardState HolderName "
        "HolderId HolderTel HolderAddr Birthday D1 D2 D3 Amount TotalAmount UsedCount Password"},
    {"PosVIPSaving", "BillNo BillDate CardId CardNo EmployName BAmount Amount Memo Operator"},
    {"PosBill",
        "BillNo BillDate StoreId ExeManId IsCloseOff RealAmount OAmount CashAmount CardAmount1 CardAmount2 "
        "CardAmount3 OperatorId MachineCode ClassCode InsiderCode Amount ChangeAmount SalePoints DecPoints"},
    {"PosDetail", "BillNo GoodsId ColorId SizeId Quantity Price Discount Amount"},
    {"PosOperator", "OperatorId Code Name Password SysManager"},
    {"PosOperatorRight", "OperatorId RightId"},
    {"PosOptions", "OptionName OptionValue"},
    {"PosMachine", "MachineCode MachineName Memo"},
    {"PosClassNo", "ClassCode ClassName"},
    {"PosAutoDiscount", "DownAmount UpAmount Discount"},
    {"PosGoodsTicket", "TicketNo Amount OutDate IsEnd"},
    {"M_Message", "RowId OperatorId STime Phone Message"},
    {"M_PrintBarCode", "SessionId RowId GoodsId ColorId SizeId Quantity"},
    // views
    {"O_Sale", "BillNo BillDate ClientId StoreId Operator Amount"},
    {"O_SaleDetail", "BillNo ItemNo GoodsId Price Discount Quantity Amount ReturnQty"},
    {"vSaleDetail", "BillNo ItemNo GoodsId Quantity ReturnQty Code Name Unit1 Unit2 UnitRate CSOptions"},
    {"vSaleDetailCS", "BillNo ItemNo ColorId SizeId Quantity ReturnQty"},
    {"vSale", "GoodsId GoodsCode GoodsName Unit1 ClientId ClientCode ClientName BillDate Quantity Amount CPrice"},
    {"vSaleCS",
        "StoreId GoodsId GoodsCode BarCode GoodsName Unit1 ColorId ColorName SizeId SizeName Quantity Price "
        "Discount TaxRate BillDate"},
    {"vBuyCS",
        "GoodsId GoodsCode BarCode GoodsName Unit1 ColorId ColorName SizeId SizeName Quantity Price Discount "
        "TaxRate BillDate"},
    {"vStockCS",
        "GoodsId BarCode GoodsCode GoodsName Unit1 StoreName ColorId ColorName SizeId SizeName CPrice SPrice1 "
        "Quantity"},
    {"vstock", "GoodsId StoreId StoreCode StoreName GoodsCode GoodsName Quantity Amount SAmount CPrice"},
    {"vSaleReport",
        "BillNo BillDate BillType ClientId ClientCode ClientName StoreId StoreCode StoreName ExeManId ExeManCode "
        "ExeManName GoodsId GoodsCode GoodsName Quantity Amount TaxAmount Amount_T CPrice CostAmount ProfitAmount"},
    {"vBuyReport",
        "BillNo BillDate BillType SupplierId SupplierCode SupplierName StoreId StoreCode StoreName ExeManId "
        "ExeManCode ExeManName GoodsId GoodsCode GoodsName Quantity Amount TaxAmount Amount_T"},
    {"vPayBuyBill", "SupplierId BillType BillNo BillDate TotalAmount TakeAmount NotPayAmount IsSelected"},
    {"vChargeSaleBill", "ClientId BillType BillNo BillDate TotalAmount TakeAmount NotChargeAmount IsSelected"},
};

// A function name and its count of input arguments; both must match.
struct Function
{
    const char *name;
    int inputs;
};

// Each of these must exist exactly once in the public schema with this many inputs.
const Function kFunctions[] = {
    {"GoodsIsUsed", 1},
    {"BarCodeHits", 1},
    {"GoodsTypeSale", 5},
    {"BarCodeKey", 1},
    {"UpdateStockQty", 5},
    {"UpdateStockDetailQty", 7},
    {"UpdateCostPrice", 4},
    {"UpdateCostPrices", 4},
    {"UpdateOrder", 5},
    {"UpdateOrderDetailCS", 7},
    {"GetStockQty", 2},
    {"GetStockQtyAndSaleRate", 6},
    {"UpdatePHOrder", 5},
    {"IsSysManager", 1},
    {"getdate", 0},
    {"isnull", 2},
    {"len", 1},
    {"isnumeric", 1},
    {"datediff", 3},
};

// A fresh database built from the account template for every test.
class AccountSchema : public ::testing::Test
{
protected:
    TestDatabase db {accountTemplate()};
    Connection &c = db.connection();
};

TEST_F(AccountSchema, EveryNamedTableAndViewHasItsColumns)
{
    for (const Named &rel : kRelations) {
        const QString name = QString::fromUtf8(rel.name);
        // Unquoted names are stored in lower case, hence lower($1). information_schema.columns
        // also lists the columns of views, so views are checked the same way.
        const Result cols = c.exec(u"select column_name from information_schema.columns "
                                   "where table_schema = 'public' and table_name = lower($1)"_qs,
            {name});
        QSet<QString> have;
        for (int r = 0; r < cols.rowCount(); ++r)
            have.insert(cols.text(r, 0).toLower());
        // An empty set means the relation does not exist at all. The column checks below then
        // report each column as missing too.
        EXPECT_FALSE(have.isEmpty()) << "missing: " << rel.name;
        for (const QString &col : QString::fromUtf8(rel.columns).split(u' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(have.contains(col.toLower())) << rel.name << "." << qPrintable(col);
    }
}

TEST_F(AccountSchema, EveryNamedFunctionExists)
{
    for (const Function &f : kFunctions) {
        // pronargs counts input arguments. The count must be exactly 1, so both a missing function
        // and two overloads with this count fail.
        const QString found = scalar(c,
            u"select count(*) from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
            "where n.nspname = 'public' and p.proname = lower($1) and p.pronargs = $2"_qs,
            {QString::fromUtf8(f.name), qint64(f.inputs)});
        EXPECT_EQ(found, u"1"_qs) << f.name;
    }
}

TEST_F(AccountSchema, CatalogueListsEveryTableAndRespectsForeignKeys)
{
    // Every ordinary table (relkind 'r') in public must appear in S_Tables, compared in lower
    // case. string_agg over no rows gives null, which reads as empty text.
    EXPECT_EQ(scalar(c,
                  u"select string_agg(relname, ' ') from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                  "where n.nspname = 'public' and c.relkind = 'r' "
                  "and not exists (select 1 from S_Tables where lower(TableName) = c.relname)"_qs),
        QString());
    // to_regclass returns null for an unknown name instead of raising, so stale catalogue entries
    // are listed rather than aborting the query.
    EXPECT_EQ(scalar(c, u"select string_agg(TableName, ' ') from S_Tables where to_regclass(TableName) is null"_qs),
        QString());
    // Each catalogue row has TableType 0, 1 or 2 and RLevel from 0 to 8.
    EXPECT_EQ(
        scalar(c, u"select count(*) from S_Tables where TableType not in (0, 1, 2) or RLevel not between 0 and 8"_qs),
        u"0"_qs);
    // A table that refers to another sits on a higher level, so clearing (8 down to 0) and copying (0 up to 8)
    // never meet a reference that is not there.
    EXPECT_EQ(scalar(c,
                  u"select string_agg(ch.TableName || '->' || pa.TableName, ' ') "
                  "from pg_constraint k "
                  "join S_Tables ch on lower(ch.TableName) = k.conrelid::regclass::text "
                  "join S_Tables pa on lower(pa.TableName) = k.confrelid::regclass::text "
                  "where k.contype = 'f' and k.conrelid <> k.confrelid and ch.RLevel <= pa.RLevel"_qs),
        QString());
    // Data that is copied or cleared never refers to system tables, which are neither.
    EXPECT_EQ(scalar(c,
                  u"select string_agg(ch.TableName || '->' || pa.TableName, ' ') "
                  "from pg_constraint k "
                  "join S_Tables ch on lower(ch.TableName) = k.conrelid::regclass::text "
                  "join S_Tables pa on lower(pa.TableName) = k.confrelid::regclass::text "
                  "where k.contype = 'f' and ch.TableType < 2 and pa.TableType >= 2"_qs),
        QString());
}

TEST_F(AccountSchema, NamesAndCodesIgnoreCase)
{
    // Table names in any case reach the same table. An upper-case parameter finds the lower-case
    // card number, and like with an upper-case prefix matches too.
    c.exec(u"insert into b_vipcards (CardId, CardNo) values (1, 'ab01')"_qs);
    EXPECT_EQ(scalar(c, u"select CardId from B_VIPCards where CardNo = $1"_qs, {u"AB01"_qs}), u"1"_qs);
    EXPECT_EQ(scalar(c, u"select count(*) from B_VIPCARDS where CardNo like 'A%'"_qs), u"1"_qs);
    c.exec(u"insert into B_Client (ClientId, Code, Name) values (1, 'SK9898', '散客')"_qs);
    // A client code that differs only in case counts as a duplicate.
    EXPECT_THROW(c.exec(u"insert into B_Client (ClientId, Code, Name) values (2, 'sk9898', '另一个')"_qs), DbError);
}

// Bill numbers have one type of their own and compare byte-wise, as key and as reference: they are drawn, never
// typed. A number typed to filter a list still finds its bill in any case, through ilike.
TEST_F(AccountSchema, BillNumbersCompareByteWise)
{
    // Every column ending in billno in a base table must use the tbillno domain. This includes
    // references such as OrderBillNo, RBillNo and RedBillNo; views are left out by the join on
    // base tables.
    EXPECT_EQ(scalar(c,
                  u"select string_agg(table_name || '.' || column_name, ' ') from information_schema.columns c "
                  "where table_schema = 'public' and column_name like '%billno' "
                  "and exists (select 1 from information_schema.tables t where t.table_schema = 'public' "
                  "            and t.table_name = c.table_name and t.table_type = 'BASE TABLE') "
                  "and coalesce(domain_name, '') <> 'tbillno'"_qs),
        QString());
    c.execScript(u"insert into B_Store (StoreId, Code, Name) values (1, '01', '总仓');"
                 "insert into B_Supplier (SupplierId, Code, Name) values (1, '01', '供应商');"
                 "insert into B_Goods (GoodsId, Code, Name) values (1, '00001', 'T恤');"
                 "insert into I_BOrder (BillNo, BillDate, SupplierId) values ('JD0012024', '2024-01-01', 1);"
                 "insert into I_Buy (BillNo, BillDate, SupplierId, StoreId) values ('JH0012024', '2024-01-01', 1, 1);"
                 "insert into I_BuyDetail (BillNo, ItemNo, GoodsId, Quantity, OrderBillNo, OrderItemNo) "
                 "values ('JH0012024', 1, 1, 5, 'JD0012024', 1);"
                 "insert into I_BuyDetailCS (BillNo, ItemNo, ColorId, SizeId, Quantity) "
                 "values ('JH0012024', 1, -1, -1, 5);"_qs);
    // Equality is exact: the same number with one letter lowered finds nothing.
    EXPECT_EQ(scalar(c, u"select count(*) from I_BuyDetailCS where BillNo = $1"_qs, {u"JH0012024"_qs}), u"1"_qs);
    EXPECT_EQ(scalar(c, u"select count(*) from I_BuyDetailCS where BillNo = $1"_qs, {u"jH0012024"_qs}), u"0"_qs);
    // ilike still finds the bill by a lower-case prefix.
    EXPECT_EQ(scalar(c, u"select count(*) from I_Buy where BillNo ilike 'jh001%'"_qs), u"1"_qs);
    // The detail line joins to both its order and its own bill through those columns.
    EXPECT_EQ(scalar(c,
                  u"select count(*) from I_BuyDetail d join I_BOrder o on o.BillNo = d.OrderBillNo "
                  "join I_Buy b on b.BillNo = d.BillNo"_qs),
        u"1"_qs);
    // A reference must name its bill exactly.
    EXPECT_THROW(
        c.exec(u"insert into I_BuyDetail (BillNo, ItemNo, GoodsId, Quantity) values ('jh0012024', 2, 1, 1)"_qs),
        DbError);
    // Deleting the bill also removes its colour-size rows, so detail rows follow the bill.
    c.exec(u"delete from I_Buy where BillNo = 'JH0012024'"_qs);
    EXPECT_EQ(scalar(c, u"select count(*) from I_BuyDetailCS"_qs), u"0"_qs);
}

// Bar codes are indexed by one key, BarCodeKey, which ignores ASCII case without the Chinese collation; a look-up
// through it finds a code stored in another case, and the base bar code stays unique in any case.
TEST_F(AccountSchema, BarCodesAreIndexedByOneCaseInsensitiveKey)
{
    // Lists public indexes whose definition after ' USING ' mentions barcode. %1 becomes 'not' to
    // list those not built on barcodekey(barcode::text), or nothing to list those that are. The
    // first list must be empty, and the second must be exactly the two bar-code indexes.
    const QString keyed = u"select string_agg(indexname, ' ' order by indexname) from pg_indexes "
                          "where schemaname = 'public' and substr(indexdef, strpos(indexdef, ' USING ')) "
                          "ilike '%barcode%' and indexdef %1 ilike '%barcodekey((barcode)::text)%'"_qs;
    EXPECT_EQ(scalar(c, keyed.arg(u"not"_qs)), QString());
    EXPECT_EQ(scalar(c, keyed.arg(QString())), u"b_csbarcode_barcode b_goods_barcode"_qs);
    // Stored in upper case, the code is found through the key from a lower-case value, and like
    // with a lower-case prefix matches it too.
    c.exec(u"insert into B_Goods (GoodsId, Code, Name, BarCode) values (1, '00001', 'T恤', '690AB')"_qs);
    EXPECT_EQ(scalar(c, u"select GoodsId from B_Goods where BarCodeKey(BarCode) = BarCodeKey($1)"_qs, {u"690ab"_qs}),
        u"1"_qs);
    EXPECT_EQ(scalar(c, u"select count(*) from B_Goods where BarCode like '690a%'"_qs), u"1"_qs);
    // The same code in another case breaks the unique bar-code index.
    EXPECT_THROW(
        c.exec(u"insert into B_Goods (GoodsId, Code, Name, BarCode) values (2, '00002', '衬衫', '690ab')"_qs), DbError);
}

TEST_F(AccountSchema, ReferencedMasterRecordsCannotBeDeleted)
{
    // Goods 1 sits on an opening-stock bill. Goods 2 has only a bar code. Colour and size -1, and
    // store 1, are referenced by the bill rows.
    c.execScript(
        u"insert into B_Store (StoreId, Code, Name) values (1, '01', '总仓');"
        "insert into B_Goods (GoodsId, Code, Name) values (1, '00001', 'T恤'), (2, '00002', '衬衫');"
        "insert into B_CSBarCode (GoodsId, ColorId, SizeId, BarCode) values (1, -1, -1, '1'), (2, -1, -1, '2');"
        "insert into D_InitStock (BillNo, BillDate, StoreId) values ('QC1', '2024-01-01', 1);"
        "insert into D_InitStockDetail (BillNo, ItemNo, GoodsId, Quantity) values ('QC1', 1, 1, 5);"
        "insert into D_InitStockDetailCS (BillNo, ItemNo, ColorId, SizeId, Quantity) values ('QC1', 1, -1, -1, 5);"_qs);
    try {
        c.exec(u"delete from B_Goods where GoodsId = 1"_qs);
        FAIL() << "goods on a bill was deleted";
    } catch (const DbError &e) {
        // 23503 is PostgreSQL's foreign-key violation state.
        EXPECT_EQ(e.sqlState(), u"23503"_qs);
    }
    EXPECT_THROW(c.exec(u"delete from B_Color where ColorId = -1"_qs), DbError);
    EXPECT_THROW(c.exec(u"delete from B_Store where StoreId = 1"_qs), DbError);
    // Bar codes follow their goods; they never block its deletion.
    EXPECT_EQ(c.exec(u"delete from B_Goods where GoodsId = 2"_qs).affectedRows(), 1);
    // GoodsIsUsed(1) gives 0 while goods 1 is on the bill, and 1 below once the bill is gone.
    EXPECT_EQ(scalar(c, u"select GoodsIsUsed(1)"_qs), u"0"_qs);
    // A whole bill goes with its master row, as clearing data deletes it.
    c.exec(u"delete from D_InitStock where BillNo = 'QC1'"_qs);
    EXPECT_EQ(scalar(c, u"select count(*) from D_InitStockDetailCS"_qs), u"0"_qs);
    EXPECT_EQ(scalar(c, u"select GoodsIsUsed(1)"_qs), u"1"_qs);
}

// The fixed rows of a cleared account set, checked in the shipped empty account set.
TEST(ReleaseData, EmptyAccountSetHoldsTheFixedRows)
{
    // The data directory comes from the environment. The file must exist before anything is
    // restored.
    const QString dbDat = qEnvironmentVariable("TAMSA_DATA_DIR") + u"/DB.dat"_qs;
    ASSERT_TRUE(QFile::exists(dbDat)) << qPrintable(dbDat);
    Connection admin;
    admin.open(testServer(), u"master"_qs);
    const QString name = uniqueName(u"dbdat"_qs);
    QString reason;
    // The restore goes into a fresh database through an administrative connection opened on the
    // database named master.
    ASSERT_TRUE(RestoreDatabase(admin, dbDat, name, QString(), &reason)) << qPrintable(reason);
    {
        Connection c;
        c.open(testServer(), name);
        // Each query concatenates a fixed row's fields into one text, so one comparison checks
        // them all. coalesce keeps a null password from making the administrator's whole text
        // null.
        const struct
        {
            const char *sql, *expected;
        } rows[] = {
            {"select Code || Name from B_Color where ColorId = -1", "00无颜色"},
            {"select Name || Memo from B_CGroup where CGroupId = -1", "无颜色组无颜色组"},
            {"select count(*) from B_CGroupDetail where CGroupId = -1 and ColorId = -1", "1"},
            {"select Code || Name from B_Size where SizeId = -1", "00无尺码"},
            {"select Name || Memo from B_SGroup where SGroupId = -1", "无尺码组无尺码组"},
            {"select count(*) from B_SGroupDetail where SGroupId = -1 and SizeId = -1", "1"},
            {"select Code || Name || SysManager || coalesce(Password, '') from B_Operator where OperatorId = 1",
                "01系统管理员1"},
            {"select string_agg(BankId || Code || Name, ',' order by BankId) from B_Bank", "101现金,202工商银行"},
            {"select string_agg(Code || Name || Flag, ',' order by Code) from B_IEType", "001收入类1,002支出类0"},
            {"select string_agg(TypeId || Code || Name || IsIn, ',' order by TypeId) from B_SIOType",
                "1001借进1,2002借进还回0,3003借出0,4004借出还回1"},
            {"select count(*) from B_BillNo", "24"},
            {"select Version from S_Version where VID = 1", "1.0000"},
            {"select count(*) from B_Goods", "0"},
        };
        // Each mismatch is reported together with its query.
        for (const auto &row : rows)
            EXPECT_EQ(scalar(c, QString::fromUtf8(row.sql)), QString::fromUtf8(row.expected)) << row.sql;
    }
    // Reached only when no ASSERT stopped the test; the result of the drop is not checked.
    DropDatabase(admin, name);
}

TEST(ReleaseData, DemoSetHoldsAClothingShop)
{
    const QString demo = qEnvironmentVariable("TAMSA_DATA_DIR") + u"/USample.dat"_qs;
    Connection admin;
    admin.open(testServer(), u"master"_qs);
    const QString name = uniqueName(u"demo"_qs);
    QString reason;
    // The demo file is restored the same way into its own fresh database.
    ASSERT_TRUE(RestoreDatabase(admin, demo, name, QString(), &reason)) << qPrintable(reason);
    {
        Connection c;
        c.open(testServer(), name);
        // At least 100 goods have CSOptions 3, and client SK9898 carries its expected name.
        EXPECT_GE(scalar(c, u"select count(*) from B_Goods where CSOptions = 3"_qs).toInt(), 100);
        EXPECT_EQ(scalar(c, u"select Name from B_Client where Code = 'SK9898'"_qs), u"散客"_qs);
        // A season of business after the opening stock: stock and balances equal a replay of all its bills.
        for (const char *table :
            {"I_BOrder", "I_Buy", "I_BReturn", "I_Pay", "O_SOrder", "O_Sale1", "O_Sale2", "O_SReturn", "O_Charge",
                "D_Move", "D_Check", "D_InOut", "D_InitStock", "D_MMaterial", "D_Combine", "C_Expense", "C_Income"})
            EXPECT_NE(scalar(c, u"select count(*) from "_qs + sqlIdentifier(QLatin1String(table))), u"0"_qs) << table;
        // Each mismatch is a line, and they are printed joined by newlines.
        const QStringList m = replayMismatches(c);
        EXPECT_TRUE(m.isEmpty()) << qPrintable(m.join(u'\n'));
        // Nothing in it tells when it was built: fixed dates (creating the demo set moves them), no log, and the
        // counters of the numbers untouched.
        EXPECT_EQ(scalar(c, u"select max(BillDate)::date from I_Pay"_qs), u"2024-05-26"_qs);
        EXPECT_EQ(scalar(c, u"select count(*) from M_SystemLog"_qs), u"0"_qs);
        // Every numbering counter still has its starting date and number 1.
        EXPECT_EQ(scalar(c, u"select count(*) from B_BillNo where BillDate <> '2000-01-01' or Num <> 1"_qs), u"0"_qs);
    }
    DropDatabase(admin, name);
}

} // namespace
