// Importing goods, clients and suppliers from a spreadsheet (.xlsx, .xls, .csv).
//
// Contract: the whole file is read and checked in the program first, then written in one transaction of its
// own on `connection` (which must not be in one), with bound values and set-based statements. A bad row stops
// the import before anything is kept; the message names its sheet row and column. Rows whose code cell is
// empty are skipped. Imported goods get the same keys, defaults and colour/size bar codes as goods saved in
// the dialog (InsertGoods); imported opening amounts reach the running balance (Receive, Payable).
//
// Sheets: goods read the first sheet; clients and suppliers the sheet named after the file (客户.xlsx -> 客户),
// else the first sheet. Headers are matched on their trimmed text; other columns are ignored.
// Goods columns: 货品代码, 货品简称 (required); 条形码, 货品全称, 型号及规格, 货品类别 (a category name), 单位,
// 销售价1-销售价4, 成本价, 库存上限, 库存下限, 生产厂家, 备注, and 颜色组, 尺码组 (group names: the goods comes
// in those colours and sizes, with bar codes per combination; without them it has neither).
// Client (supplier) columns: 客户代码, 客户简称 (供应商代码, 供应商简称) required; 客户全称 (供应商全称), 区域代码,
// 类型代码 and 信用额度 (clients), 联系人, 电话, 传真, 地址, 邮政编码, 开户银行, 银行帐号, 税号, EMail, 网址, 手机,
// 期初金额, 备注.
#pragma once

#include "connection.h"
#include "spreadsheet.h"

#include <QString>
#include <functional>

namespace tamsa {

struct ImportOptions
{
    // Opening amounts (期初金额) are a system manager's to set, as in the dialogs; a file carrying them is
    // refused for anyone else.
    bool mayImportOpeningAmounts = true;
    // Rows handled so far and in all (reading, then writing); false cancels, and nothing is kept.
    std::function<bool(qsizetype done, qsizetype total)> progress {};
};

struct ImportOutcome
{
    bool ok = false;
    bool cancelled = false;
    qsizetype imported = 0, skipped = 0;
    QString message; // for the operator: the format error, or "导入数据失败！原因：第57行，..."
    int sheetRow = 0; // the row at fault, 0 when not about one row
    QString column; // its header, "" when none
};

enum class ImportKind { Goods, Clients, Suppliers };

ImportOutcome ImportMasterFile(
    Connection &connection, ImportKind kind, const QString &path, const ImportOptions &options = {});
// The same from sheets already read; `fileBaseName` chooses the clients' and suppliers' sheet.
ImportOutcome ImportMasterSheets(Connection &connection, ImportKind kind, const QList<Sheet> &sheets,
    const QString &fileBaseName, const ImportOptions &options = {});

} // namespace tamsa
