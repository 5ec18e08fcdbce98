/*
 * Builds the one shared table of menu rows that drives the main window's menus and navigation.
 * Rows are pushed in order under a current menu that in() sets and that the row helpers w() and
 * c() copy into each row. Window rows carry a factory that creates the dialog. After the table is
 * built, rows with no factory get a report window when a report declaration exists for their
 * module code. mainMenus and menuTable are built once as function-local statics and return
 * references to them. findMenuItem searches the table by module code.
 */
#include "menutable.h"

#include "frmaccountinfo.h"
#include "frmbackupdb.h"
#include "frmbill.h"
#include "frmbilllist.h"
#include "frmchangepass.h"
#include "frmmobilemessage.h"
#include "frmreportbase.h"
#include "masterwindows.h"

namespace {

// Factory for a dialog class that takes the context and owner, such as TfrmChangePass. The caller
// owns the dialog it returns.
template<class Window>
WindowFactory make()
{
    return [](tamsa::AppContext &context, QWidget *owner) -> QDialog * { return new Window(context, owner); };
}

// A document window, declared in the bill windows.
WindowFactory bill(const QString &moduleCode)
{
    // Captures the module code by value, so the factory still works after buildTable's temporaries
    // are gone.
    return [moduleCode](
               tamsa::AppContext &context, QWidget *owner) { return CreateBillWindow(context, moduleCode, owner); };
}

// The menu that the following rows belong to.
QString g_menu;

// A master list or category tree, declared in the master windows.
WindowFactory master(const QString &moduleCode)
{
    return [moduleCode](
               tamsa::AppContext &context, QWidget *owner) { return CreateMasterWindow(context, moduleCode, owner); };
}

// A window row. It leaves command at MenuItem's default and objectName empty unless named() sets
// it. An empty factory is filled later only if a report declaration matches moduleCode.
MenuItem w(const QString &caption, const QString &moduleCode, const QString &windowClass, WindowFactory factory = {})
{
    MenuItem item;
    item.menu = g_menu;
    item.caption = caption;
    item.moduleCode = moduleCode;
    item.windowClass = windowClass;
    item.factory = std::move(factory);
    return item;
}
// A command row with no module code or window class. findMenuItem never returns it, because it
// looks only at OpenWindow rows.
MenuItem c(const QString &caption, MenuCommand command, const QString &objectName = {})
{
    MenuItem item;
    item.menu = g_menu;
    item.caption = caption;
    item.command = command;
    item.objectName = objectName;
    return item;
}
// An empty-caption separator; buildMenus adds a separator to the current target for it.
MenuItem sep()
{
    return c(QString(), MenuCommand::Separator);
}
// Opens a submenu: the following rows go into it until endSub().
MenuItem sub(const QString &caption)
{
    return c(caption, MenuCommand::Submenu);
}
// Returns buildMenus to the top-level menu named in the row.
MenuItem endSub()
{
    return c(QString(), MenuCommand::EndSubmenu);
}
// Marks a row for the developer chord; buildMenus starts such actions hidden.
MenuItem dev(MenuItem item)
{
    item.developer = true;
    return item;
}
// Sets the QAction object name so the action can be found by name, as the help action acHelp is.
MenuItem named(MenuItem item, const QString &objectName)
{
    item.objectName = objectName;
    return item;
}
// Must run before each menu's rows, because every row made afterwards is placed in this menu.
void in(const QString &menu)
{
    g_menu = menu;
}

std::vector<MenuItem> buildTable()
{
    // Rows must stay grouped by menu: buildMenus switches its target only when the menu name
    // changes.
    std::vector<MenuItem> t;
    in(u"mnuSystem"_qs);
    t.push_back(w(u"操作员及权限"_qs, u"frmOperator"_qs, u"TfrmOperator"_qs));
    // Its module code is empty, so findMenuItem reaches it through the window class:
    // "TfrmChangePass" without its first letter matches "frmChangePass".
    t.push_back(named(w(u"口令设置"_qs, QString(), u"TfrmChangePass"_qs, make<TfrmChangePass>()), u"N39"_qs));
    // A command row; openMenuItem handles it itself, and the object name lets the action be found
    // by name.
    t.push_back(c(u"更换操作员"_qs, MenuCommand::ChangeOperator, u"N36"_qs));
    t.push_back(w(u"操作日志"_qs, u"frmSystemLog"_qs, u"TfrmSystemLog"_qs));
    t.push_back(w(u"短信收发"_qs, u"frmMobileMessage"_qs, u"TfrmMobileMessage"_qs, make<TfrmMobileMessage>()));
    t.push_back(sep());
    // Handled by TfrmMain::SwitchAccountSet, which refreshes the status bar only on success.
    t.push_back(c(u"切换帐套"_qs, MenuCommand::SwitchAccountSet, u"N107"_qs));
    // One of the rows with an explicit factory; rows such as frmOperator just above have none
    // unless a report declaration supplies one.
    t.push_back(w(u"帐套参数"_qs, u"frmAccountInfo"_qs, u"TfrmAccountInfo"_qs, make<TfrmAccountInfo>()));
    t.push_back(w(u"帐套清空"_qs, u"frmClearData"_qs, u"TfrmClearData"_qs));
    t.push_back(w(u"数据清理"_qs, u"frmDelBillData"_qs, u"TfrmDelBillData"_qs));
    t.push_back(sep());
    t.push_back(w(u"数据备份"_qs, u"frmBackupDB"_qs, u"TfrmBackupDB"_qs, make<TfrmBackupDB>()));
    t.push_back(w(u"数据恢复"_qs, u"frmRestoreDB"_qs, u"TfrmRestoreDB"_qs, make<TfrmRestoreDB>()));
    // Developer rows, hidden until the chord is pressed by an operator who passes IsSysManager.
    // With no module code, they too are found only by window class.
    t.push_back(named(dev(w(u"修改数据字典"_qs, QString(), u"TSysView"_qs)), u"mnuSysView"_qs));
    t.push_back(named(dev(w(u"导出系统数据"_qs, QString(), u"ExportSysData"_qs)), u"mnuExportSysData"_qs));
    t.push_back(sep());
    // Quit closes the main window, so closeEvent may still ask for confirmation.
    t.push_back(c(u"退出系统"_qs, MenuCommand::Quit));

    in(u"mnuBase"_qs);
    // Master lists and category trees share one factory function, selected by the captured module
    // code.
    t.push_back(w(u"供应商资料"_qs, u"frmSupplier"_qs, u"TfrmSupplier"_qs, master(u"frmSupplier"_qs)));
    t.push_back(w(u"客户资料"_qs, u"frmClient"_qs, u"TfrmClient"_qs, master(u"frmClient"_qs)));
    t.push_back(w(u"仓库资料"_qs, u"frmStore"_qs, u"TfrmStore"_qs, master(u"frmStore"_qs)));
    // The four colour and size rows below become a submenu of the base-data menu, named mnuBase_
    // plus this caption.
    t.push_back(sub(u"颜色尺寸资料"_qs));
    t.push_back(w(u"颜色资料"_qs, u"frmColor"_qs, u"TfrmColor"_qs, master(u"frmColor"_qs)));
    t.push_back(w(u"颜色组资料"_qs, u"frmCGroup"_qs, u"TfrmCGroup"_qs, master(u"frmCGroup"_qs)));
    t.push_back(w(u"尺码资料"_qs, u"frmSize"_qs, u"TfrmSize"_qs, master(u"frmSize"_qs)));
    t.push_back(w(u"尺码组资料"_qs, u"frmSGroup"_qs, u"TfrmSGroup"_qs, master(u"frmSGroup"_qs)));
    // Back to the top of mnuBase for the goods row that follows.
    t.push_back(endSub());
    t.push_back(w(u"货品资料"_qs, u"frmGoods"_qs, u"TfrmGoods"_qs, master(u"frmGoods"_qs)));
    t.push_back(w(u"其他出入库类型"_qs, u"frmSIOType"_qs, u"TfrmSIOType"_qs, master(u"frmSIOType"_qs)));
    t.push_back(sep());
    t.push_back(w(u"地区资料"_qs, u"frmArea"_qs, u"TfrmArea"_qs, master(u"frmArea"_qs)));
    t.push_back(w(u"客户类别"_qs, u"frmClientType"_qs, u"TfrmClientType"_qs, master(u"frmClientType"_qs)));
    t.push_back(w(u"仓库类别"_qs, u"frmStoreType"_qs, u"TfrmStoreType"_qs, master(u"frmStoreType"_qs)));
    t.push_back(w(u"货品类别"_qs, u"frmGoodsType"_qs, u"TfrmGoodsType"_qs, master(u"frmGoodsType"_qs)));
    t.push_back(sep());
    t.push_back(w(u"部门资料"_qs, u"frmDepartment"_qs, u"TfrmDepartment"_qs, master(u"frmDepartment"_qs)));
    t.push_back(w(u"员工资料"_qs, u"frmEmploy"_qs, u"TfrmEmploy"_qs, master(u"frmEmploy"_qs)));
    t.push_back(sep());
    t.push_back(w(u"收付款方式"_qs, u"frmPayType"_qs, u"TfrmPayType"_qs, master(u"frmPayType"_qs)));
    t.push_back(w(u"现金银行"_qs, u"frmBank"_qs, u"TfrmBank"_qs, master(u"frmBank"_qs)));
    t.push_back(w(u"收入支出类别"_qs, u"frmIEType"_qs, u"TfrmIEType"_qs, master(u"frmIEType"_qs)));
    t.push_back(w(u"库存报警设置"_qs, u"frmStoreAlarm"_qs, u"TfrmStoreAlarm"_qs, master(u"frmStoreAlarm"_qs)));
    t.push_back(sep());
    // Initial stock entry is a document window, so it uses the bill factory even though it sits in
    // the base-data menu.
    t.push_back(w(u"初始库存录入"_qs, u"frmInitStock"_qs, u"TfrmInitStock"_qs, bill(u"frmInitStock"_qs)));

    // This menu starts disabled and is enabled by refreshFromSession only when the session's
    // account set is enabled.
    in(u"mnuIN"_qs);
    t.push_back(w(u"进货订单"_qs, u"frmBOrder"_qs, u"TfrmBOrder"_qs, bill(u"frmBOrder"_qs)));
    t.push_back(w(u"进货开单"_qs, u"frmBuy"_qs, u"TfrmBuy"_qs, bill(u"frmBuy"_qs)));
    t.push_back(w(u"进货退货"_qs, u"frmBReturn"_qs, u"TfrmBReturn"_qs, bill(u"frmBReturn"_qs)));
    // frmPay also appears in mnuFinance. findMenuItem returns the first row in table order, which
    // is this one, and both rows build the same window.
    t.push_back(w(u"进货付款"_qs, u"frmPay"_qs, u"TfrmPay"_qs, bill(u"frmPay"_qs)));
    t.push_back(sep());
    // Report rows get no factory here; the final loop gives them one when a report declaration
    // exists for their code.
    t.push_back(w(u"供应商供货汇总表"_qs, u"frmRptSupplier_T"_qs, u"TfrmRptSupplier_T"_qs));
    t.push_back(w(u"供应商供货明细表"_qs, u"frmRptSupplier_D"_qs, u"TfrmRptSupplier_D"_qs));
    t.push_back(sep());
    t.push_back(w(u"商品采购汇总表"_qs, u"frmRptGoodsBuy_T"_qs, u"TfrmRptGoodsBuy_T"_qs));
    t.push_back(w(u"商品采购汇总表(分颜色尺码)"_qs, u"frmRptGoodsBuy_TCS"_qs, u"TfrmRptGoodsBuy_TCS"_qs));
    t.push_back(w(u"商品采购明细表"_qs, u"frmRptGoodsBuy_D"_qs, u"TfrmRptGoodsBuy_D"_qs));
    t.push_back(sep());
    t.push_back(w(u"业务员采购汇总表"_qs, u"frmRptExeManBuy_T"_qs, u"TfrmRptExeManBuy_T"_qs));
    t.push_back(w(u"业务员采购明细表"_qs, u"frmRptExeManBuy_D"_qs, u"TfrmRptExeManBuy_D"_qs));
    t.push_back(sep());
    t.push_back(w(u"进货未付单据"_qs, u"frmRptNotPay_Buy"_qs, u"TfrmRptNotPay_Buy"_qs));
    t.push_back(w(u"进货订单完成情况"_qs, u"frmRptBOrder_D"_qs, u"TfrmRptBOrder_D"_qs));
    t.push_back(sep());
    t.push_back(w(u"应付款帐簿"_qs, u"frmRptPay_T"_qs, u"TfrmRptPay_T"_qs));
    t.push_back(w(u"应付帐薄明细"_qs, u"frmRptPayDetail"_qs, u"TfrmRptPayDetail"_qs));

    // Also enabled only with an enabled account set, like mnuIN.
    in(u"mnuOut"_qs);
    t.push_back(w(u"销售订单"_qs, u"frmSOrder"_qs, u"TfrmSOrder"_qs, bill(u"frmSOrder"_qs)));
    t.push_back(w(u"销售开单"_qs, u"frmSale1"_qs, u"TfrmSale1"_qs, bill(u"frmSale1"_qs)));
    t.push_back(w(u"现款销售"_qs, u"frmSale2"_qs, u"TfrmSale2"_qs, bill(u"frmSale2"_qs)));
    t.push_back(w(u"销售退货"_qs, u"frmSReturn"_qs, u"TfrmSReturn"_qs, bill(u"frmSReturn"_qs)));
    // frmCharge appears again in mnuFinance; a lookup by code finds this row first.
    t.push_back(w(u"销售收款"_qs, u"frmCharge"_qs, u"TfrmCharge"_qs, bill(u"frmCharge"_qs)));
    t.push_back(w(u"销售调价"_qs, u"frmAdjSalePrice"_qs, u"TfrmAdjSalePrice"_qs, bill(u"frmAdjSalePrice"_qs)));
    t.push_back(sep());
    t.push_back(w(u"客户销售汇总表"_qs, u"frmRptClientSale_T"_qs, u"TfrmRptClientSale_T"_qs));
    t.push_back(w(u"客户销售明细表"_qs, u"frmRptClientSale_D"_qs, u"TfrmRptClientSale_D"_qs));
    t.push_back(sep());
    t.push_back(w(u"商品销售分类汇总表"_qs, u"frmRptGoodsType_T"_qs, u"TfrmRptGoodsType_T"_qs));
    t.push_back(w(u"商品销售汇总表"_qs, u"frmRptGoodsSale_T"_qs, u"TfrmRptGoodsSale_T"_qs));
    t.push_back(w(u"商品销售汇总表(分颜色尺码)"_qs, u"frmRptGoodsSale_TCS"_qs, u"TfrmRptGoodsSale_TCS"_qs));
    t.push_back(w(u"商品销售明细表"_qs, u"frmRptGoodsSale_D"_qs, u"TfrmRptGoodsSale_D"_qs));
    t.push_back(sep());
    t.push_back(w(u"业务员销售汇总表"_qs, u"frmRptExeManSale_T"_qs, u"TfrmRptExeManSale_T"_qs));
    t.push_back(w(u"业务员销售明细表"_qs, u"frmRptExeManSale_D"_qs, u"TfrmRptExeManSale_D"_qs));
    t.push_back(w(u"仓库销售汇总表"_qs, u"frmRptStoreSale_T"_qs, u"TfrmRptStoreSale_T"_qs));
    t.push_back(w(u"仓库销售明细表"_qs, u"frmRptStoreSale_D"_qs, u"TfrmRptStoreSale_D"_qs));
    t.push_back(sep());
    t.push_back(w(u"商品销售毛利汇总表"_qs, u"frmRptGoodsProfit_T"_qs, u"TfrmRptGoodsProfit_T"_qs));
    t.push_back(w(u"客户销售毛利汇总表"_qs, u"frmRptSaleProfit_T"_qs, u"TfrmRptSaleProfit_T"_qs));
    t.push_back(w(u"客户销售毛利明细表"_qs, u"frmRptSaleProfit_D"_qs, u"TfrmRptSaleProfit_D"_qs));
    t.push_back(w(u"销售按单毛利"_qs, u"frmRptSaleProfit_B"_qs, u"TfrmRptSaleProfit_B"_qs));
    t.push_back(sep());
    t.push_back(w(u"销售未收单据"_qs, u"frmRptNotPay_Sale"_qs, u"TfrmRptNotPay_Sale"_qs));
    t.push_back(w(u"销售订单完成情况"_qs, u"frmRptSOrder_D"_qs, u"TfrmRptSOrder_D"_qs));
    t.push_back(sep());
    t.push_back(w(u"应收款帐簿"_qs, u"frmRptCharge_T"_qs, u"TfrmRptCharge_T"_qs));
    t.push_back(w(u"应收帐簿明细(往来对帐--按单据)"_qs, u"frmRptChargeDetail_A"_qs, u"TfrmRptChargeDetail_A"_qs));
    t.push_back(w(u"应收帐簿明细(往来对帐--按货品)"_qs, u"frmRptChargeDetail"_qs, u"TfrmRptChargeDetail"_qs));

    // Hidden until StartUp succeeds. Its frmMMaterial and frmCombine rows come before the same
    // codes in mnuStock, so findMenuItem returns these.
    in(u"mnuProduction"_qs);
    t.push_back(w(u"组装模型(配料单)"_qs, u"frmMMaterial"_qs, u"TfrmMMaterial"_qs, bill(u"frmMMaterial"_qs)));
    t.push_back(w(u"生产计划单"_qs, u"frmPPlan"_qs, u"TfrmPPlan"_qs, bill(u"frmPPlan"_qs)));
    t.push_back(w(u"领料单"_qs, u"frmDrawItem"_qs, u"TfrmDrawItem"_qs, bill(u"frmDrawItem"_qs)));
    t.push_back(w(u"组装与拆卸"_qs, u"frmCombine"_qs, u"TfrmCombine"_qs, bill(u"frmCombine"_qs)));

    // The third menu whose enabled state follows the session's accountEnabled.
    in(u"mnuStock"_qs);
    t.push_back(w(u"仓库调拨单"_qs, u"frmMove"_qs, u"TfrmMove"_qs, bill(u"frmMove"_qs)));
    t.push_back(w(u"库存盘点"_qs, u"frmCheck"_qs, u"TfrmCheckStock"_qs, bill(u"frmCheck"_qs)));
    t.push_back(w(u"其他出入库"_qs, u"frmStockInOut"_qs, u"TfrmStockInOut"_qs, bill(u"frmStockInOut"_qs)));
    t.push_back(w(u"配货单"_qs, u"frmMoveShop"_qs, u"TfrmMoveShop"_qs, bill(u"frmMoveShop"_qs)));
    // Repeats two production rows, so the window can be opened from either menu.
    t.push_back(w(u"组装模型(配料单)"_qs, u"frmMMaterial"_qs, u"TfrmMMaterial"_qs, bill(u"frmMMaterial"_qs)));
    t.push_back(w(u"组装与拆卸"_qs, u"frmCombine"_qs, u"TfrmCombine"_qs, bill(u"frmCombine"_qs)));
    t.push_back(sep());
    t.push_back(w(u"当前库存明细表"_qs, u"frmRptStock_Curr"_qs, u"TfrmRptStock_Curr"_qs));
    t.push_back(w(u"当前库存明细表(分颜色尺码)"_qs, u"frmRptStockDetail_CS"_qs, u"TfrmRptStockDetail_CS"_qs));
    t.push_back(w(u"商品货位报表"_qs, u"frmRptGoodsStock"_qs, u"TfrmRptGoodsStock"_qs));
    t.push_back(w(u"商品货位报表(颜色/尺码)"_qs, u"frmRptStockCS"_qs, u"TfrmRptStockCS"_qs));
    t.push_back(sep());
    t.push_back(w(u"库存数量汇总表(分颜色尺码)"_qs, u"frmRptGoodsInOut_TCS"_qs, u"TfrmRptGoodsInOut_TCS"_qs));
    t.push_back(w(u"库存数量汇总表"_qs, u"frmRptGoodsInOut_T"_qs, u"TfrmRptGoodsInOut_T"_qs));
    t.push_back(w(u"库存数量明细表"_qs, u"frmRptGoodsInOut_D"_qs, u"TfrmRptGoodsInOut_D"_qs));
    t.push_back(sep());
    t.push_back(w(u"仓库调拨汇总表"_qs, u"frmRptMove_T"_qs, u"TfrmRptMove_T"_qs));
    t.push_back(w(u"仓库调拨明细表"_qs, u"frmRptMove_D"_qs, u"TfrmRptMove_D"_qs));
    t.push_back(w(u"其它出入库汇总表"_qs, u"frmRptStockInOut_T"_qs, u"TfrmRptStockInOut_T"_qs));
    t.push_back(w(u"其它出入库明细表"_qs, u"frmRptStockInOut_D"_qs, u"TfrmRptStockInOut_D"_qs));
    t.push_back(sep());
    t.push_back(w(u"库存不足报警"_qs, u"frmRptStockLack_T"_qs, u"TfrmRptStockLack_T"_qs));
    t.push_back(w(u"库存不足报警(分仓库)"_qs, u"frmRptStockLack_D"_qs, u"TfrmRptStockLack_D"_qs));
    t.push_back(w(u"库存积压报警"_qs, u"frmRptStockOver_T"_qs, u"TfrmRptStockOver_T"_qs));
    t.push_back(w(u"库存积压报警(分仓库)"_qs, u"frmRptStockOver_D"_qs, u"TfrmRptStockOver_D"_qs));

    // The cash-and-bank menu is not among those that refreshFromSession enables, so it stays
    // enabled from the start.
    in(u"mnuBank"_qs);
    t.push_back(w(u"费用开支"_qs, u"frmExpense"_qs, u"TfrmExpense"_qs, bill(u"frmExpense"_qs)));
    t.push_back(w(u"其它收入"_qs, u"frmIncome"_qs, u"TfrmIncome"_qs, bill(u"frmIncome"_qs)));
    t.push_back(w(u"银行存取款"_qs, u"frmBankInOut"_qs, u"TfrmBankInOut"_qs, bill(u"frmBankInOut"_qs)));
    t.push_back(sep());
    t.push_back(w(u"现金银行汇总表"_qs, u"frmRptBank_T"_qs, u"TfrmRptBank_T"_qs));
    t.push_back(w(u"现金银行明细表"_qs, u"frmRptBank_D"_qs, u"TfrmRptBank_D"_qs));
    t.push_back(w(u"费用汇总表"_qs, u"frmRptExpense_T"_qs, u"TfrmRptExpense_T"_qs));
    t.push_back(w(u"其它收入汇总表"_qs, u"frmInCome_T"_qs, u"TfrmInCome_T"_qs));

    // Its rows repeat codes from mnuIN and mnuOut, so lookups by code resolve to those earlier
    // rows.
    in(u"mnuFinance"_qs);
    t.push_back(w(u"付款单"_qs, u"frmPay"_qs, u"TfrmPay"_qs, bill(u"frmPay"_qs)));
    t.push_back(w(u"收款单"_qs, u"frmCharge"_qs, u"TfrmCharge"_qs, bill(u"frmCharge"_qs)));
    t.push_back(sep());
    t.push_back(w(u"应付款帐簿"_qs, u"frmRptPay_T"_qs, u"TfrmRptPay_T"_qs));
    t.push_back(w(u"应收款帐簿"_qs, u"frmRptCharge_T"_qs, u"TfrmRptCharge_T"_qs));
    t.push_back(w(u"经营情况表(利润表)"_qs, u"frmRptProfitTotal"_qs, u"TfrmRptProfitTotal"_qs));

    // Hidden until StartUp succeeds, like mnuProduction.
    in(u"mnuPOS"_qs);
    t.push_back(w(u"POS机资料"_qs, u"frmPosMachine"_qs, u"TfrmPosMachine"_qs));
    t.push_back(w(u"班次资料"_qs, u"frmPosClassNo"_qs, u"TfrmPosClassNo"_qs));
    t.push_back(w(u"收银员资料"_qs, u"frmPosOperator"_qs, u"TfrmPosOperator"_qs));
    t.push_back(w(u"收银员权限设置"_qs, u"frmPosRightSet"_qs, u"TfrmPosRightSet"_qs));
    t.push_back(w(u"前台收银设置"_qs, u"frmPosOptions"_qs, u"TfrmPosOptions"_qs));
    t.push_back(sep());
    // Member rows form a submenu up to the endSub below; buildMenus names it mnuPOS_ plus this
    // caption.
    t.push_back(sub(u"会员管理"_qs));
    t.push_back(w(u"会员卡资料"_qs, u"frmVIPCards"_qs, u"TfrmVIPCards"_qs));
    t.push_back(w(u"更改会员密码"_qs, u"frmVIPChangePass"_qs, u"TfrmVIPChangePass"_qs));
    t.push_back(w(u"会员折扣设置"_qs, u"frmAutoDiscount"_qs, u"TfrmAutoDiscount"_qs));
    t.push_back(w(u"会员卡充值"_qs, u"frmVIPSaving"_qs, u"TfrmVIPSaving"_qs));
    t.push_back(sep());
    t.push_back(w(u"贮值卡充值明细表"_qs, u"frmRptVIPCard_D"_qs, u"TfrmRptVIPCard_D"_qs));
    t.push_back(w(u"贮值卡充值汇总表"_qs, u"frmRptVIPCard_T"_qs, u"TfrmRptVIPCard_T"_qs));
    t.push_back(w(u"会员销售明细表"_qs, u"frmRptInsiderSale_D"_qs, u"TfrmRptInsiderSale_D"_qs));
    t.push_back(w(u"会员销售汇总表"_qs, u"frmRptInsiderSale_T"_qs, u"TfrmRptInsiderSale_T"_qs));
    t.push_back(w(u"会员积分明细表"_qs, u"frmVIPCardPoint_D"_qs, u"TfrmVIPCardPoint_D"_qs));
    t.push_back(w(u"会员积分汇总表"_qs, u"frmVIPCardPoint_T"_qs, u"TfrmVIPCardPoint_T"_qs));
    // Rows after this go back into mnuPOS itself.
    t.push_back(endSub());
    t.push_back(w(u"购物券资料"_qs, u"frmGoodsTicket"_qs, u"TfrmGoodsTicket"_qs));
    t.push_back(w(u"POS单查询"_qs, u"frmPosBill"_qs, u"TfrmPosBill"_qs));
    t.push_back(sep());
    t.push_back(w(u"收银员销售汇总表"_qs, u"frmPosOperator_T"_qs, u"TfrmPosOperator_T"_qs));
    t.push_back(w(u"POS机销售汇总表"_qs, u"frmRptPosMachine_T"_qs, u"TfrmRptPosMachine_T"_qs));
    t.push_back(w(u"班次销售汇总"_qs, u"frmRptClassNo_T"_qs, u"TfrmRptClassNo_T"_qs));
    t.push_back(w(u"收银员折扣销售汇总表"_qs, u"frmRptPOSDiscount_T"_qs, u"TfrmRptPOSDiscount_T"_qs));
    t.push_back(w(u"POS收银明细表"_qs, u"frmRptPosSale_D"_qs, u"TfrmRptPosSale_D"_qs));
    t.push_back(sep());
    t.push_back(w(u"POS销售日结"_qs, u"frmPosCloseoff"_qs, u"TfrmPosCloseOff"_qs));

    in(u"mnuAnalysis"_qs);
    t.push_back(w(u"客户/货品销售汇总表"_qs, u"frmRptClientGoods_T"_qs, u"TfrmRptClientGoods_T"_qs));
    t.push_back(w(u"仓库/货品销售汇总表"_qs, u"frmRptStoreGoods_ST"_qs, u"TfrmRptStoreGoods_ST"_qs));
    t.push_back(w(u"业务员/货品销售汇总表"_qs, u"frmRptExeManGoods_ST"_qs, u"TfrmRptExeManGoods_ST"_qs));
    t.push_back(w(u"货品销售按日期汇总表"_qs, u"frmSaleDay_T"_qs, u"TfrmSaleDay_T"_qs));
    t.push_back(w(u"货品销售按月汇总表"_qs, u"frmRptGoodsMonthSale_T"_qs, u"TfrmRptGoodsMonthSale_T"_qs));
    t.push_back(w(u"客户销售按月汇总表"_qs, u"frmRptClientMonthSale_T"_qs, u"TfrmRptClientMonthSale_T"_qs));
    t.push_back(sep());
    t.push_back(w(u"供应商/货品进货汇总表"_qs, u"frmRptSupplierGoods_T"_qs, u"TfrmRptSupplierGoods_T"_qs));
    t.push_back(w(u"仓库/货品进货汇总表"_qs, u"frmRptStoreGoods_BT"_qs, u"TfrmRptStoreGoods_BT"_qs));
    t.push_back(w(u"业务员/货品进货汇总表"_qs, u"frmRptExeManGoods_BT"_qs, u"TfrmRptExeManGoods_BT"_qs));
    t.push_back(sep());
    t.push_back(w(u"进销存一体表"_qs, u"frmRptInOutItem_T"_qs, u"TfrmRptInOutItem_T"_qs));
    t.push_back(w(u"进销存一体表(按商品类别)"_qs, u"frmRptGoodTypeStoreIO_T"_qs, u"TfrmRptGoodTypeStoreIO_T"_qs));
    t.push_back(sep());
    // Has its own factory, so the report loop below never replaces it.
    t.push_back(w(u"经营日志"_qs, u"frmHistoryBill"_qs, u"TfrmHistoryBill"_qs, make<TfrmHistoryBill>()));

    // Help commands open the local manual viewer in the main window, with no module code.
    in(u"mnuHelp"_qs);
    // Named acHelp; buildMenus gives Help rows F1 as an application-wide shortcut.
    t.push_back(named(c(u"帮助"_qs, MenuCommand::Help), u"acHelp"_qs));
    // Opens the manual at its "support" section, not its top.
    t.push_back(c(u"在线支持"_qs, MenuCommand::OnlineSupport));
    // Opens the about dialog modally from openMenuItem.
    t.push_back(c(u"关于...(&A)"_qs, MenuCommand::About));
    // Every report with a declaration opens its window.
    for (MenuItem &item : t)
        if (!item.factory && tamsa::reports::findReportDeclaration(item.moduleCode))
            item.factory = [code = item.moduleCode](tamsa::AppContext &context, QWidget *owner) {
                return CreateReportWindow(context, code, owner);
            };
    return t;
}

} // namespace

const std::vector<MenuDef> &mainMenus()
{
    // The order here is the menu bar's order. Each objectName must match an in() name in the
    // table, or buildMenus finds no menu for those rows.
    static const std::vector<MenuDef> menus = {
        {u"mnuSystem"_qs, u"系统维护(&S)"_qs},
        {u"mnuBase"_qs, u"基本资料(&B)"_qs},
        {u"mnuIN"_qs, u"进货管理(&I)"_qs},
        {u"mnuOut"_qs, u"销售管理(&O)"_qs},
        {u"mnuProduction"_qs, u"生产管理(&M)"_qs},
        {u"mnuStock"_qs, u"库存管理(&D)"_qs},
        {u"mnuBank"_qs, u"现金银行"_qs},
        {u"mnuFinance"_qs, u"财务管理"_qs},
        {u"mnuPOS"_qs, u"POS管理"_qs},
        {u"mnuAnalysis"_qs, u"分析"_qs},
        {u"mnuHelp"_qs, u"帮助"_qs},
    };
    return menus;
}

const std::vector<MenuItem> &menuTable()
{
    // Built on the first call only, and never moved afterwards, so pointers and references to its
    // rows stay valid. buildMenus and findMenuItem rely on that.
    static const std::vector<MenuItem> table = buildTable();
    return table;
}

const MenuItem *findMenuItem(const QString &moduleCode)
{
    // An empty code would match every row whose module code is empty, so it returns nullptr at
    // once.
    if (moduleCode.isEmpty())
        return nullptr;
    // The first pass matches moduleCode exactly and returns the earliest row in table order. For
    // "frmPay" that is the mnuIN row, not the mnuFinance one.
    for (const MenuItem &item : menuTable())
        if (item.command == MenuCommand::OpenWindow && item.moduleCode == moduleCode)
            return &item;
    // The second pass is for rows without a module code. It compares the window class minus its
    // first character, so "frmChangePass" finds the TfrmChangePass row.
    for (const MenuItem &item : menuTable())
        if (item.command == MenuCommand::OpenWindow && item.moduleCode.isEmpty()
            && item.windowClass.mid(1) == moduleCode)
            return &item;
    return nullptr;
}
