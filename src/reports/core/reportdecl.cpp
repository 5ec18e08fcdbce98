/*
 * Declares the printable list and report modules in one static table, and turns a declaration plus
 * user input into SQL conditions, statements, drill-downs and chart points. makeDeclarations
 * builds the bill lists, the history window and the sales and purchase reports through helpers
 * that fix the default period, range text, sums, drill target and chart field. reportDeclarations
 * builds the table once, and the lookups return pointers into it. Period conditions come from
 * DateRangeCondition, or from ConditionArguments' positional list for declarations that take
 * condition arguments. ReportStatement and FillCondition put a condition into a view's SQL, while
 * DrillCondition, RunQuantityDetail and BillModuleOf use a result row to open a narrower report, a
 * quantity breakdown or a bill.
 */
#include "reportdecl.h"

#include "conditions.h"
#include "dictionary.h"
#include "messages.h"
#include "sqltext.h"

#include <QHash>
#include <algorithm>

namespace tamsa::reports {

namespace {

// A bill list reads its bill module's dictionary entry and view, puts the total label on BillNo
// and sums Amount; the billList flag is what billListOf looks for.
ReportDeclaration billList(const QString &billModule, const QString &listModule, const QString &caption)
{
    ReportDeclaration d;
    d.moduleCode = listModule;
    d.vTableId = billModule;
    d.caption = caption;
    d.sumFields = {u"BillNo"_qs, u"Amount"_qs};
    d.billList = true;
    return d;
}

// Each pair maps the bill type text carried by a detail row to the bill module that opens it;
// BillModuleOf compares the type exactly.
const QList<QPair<QString, QString>> PurchaseBills {{u"进货开单"_qs, u"frmBuy"_qs}, {u"进货退货"_qs, u"frmBReturn"_qs}};
const QList<QPair<QString, QString>> SalesBills {
    {u"销售开单"_qs, u"frmSale1"_qs}, {u"现款销售"_qs, u"frmSale2"_qs}, {u"销售退货"_qs, u"frmSReturn"_qs}};

// A report whose module code is its dictionary key.
ReportDeclaration report(const QString &code, const QString &caption, int days, RangeText text, QStringList sums)
{
    ReportDeclaration d;
    d.moduleCode = d.vTableId = code;
    d.caption = caption;
    d.defaultDays = days;
    d.rangeText = text;
    d.sumFields = std::move(sums);
    return d;
}

// A summary that opens `target` narrowed to a row's key.
ReportDeclaration summary(const QString &code, const QString &caption, QStringList sums, const QString &target,
    const QString &key, const QString &condition, const QString &text, bool nullKeyOpensNothing = false)
{
    // Summaries default to the last 30 days with bracketed range text. The first sum field labels
    // the total row, groups the chart and is also passed into the drill, so goodsProfit below,
    // whose first sum is a code, overrides nameField and chartField.
    ReportDeclaration d = report(code, caption, 30, RangeText::Bracketed, std::move(sums));
    d.drill = {target, key, d.sumFields.value(0), condition, text, nullKeyOpensNothing};
    d.chartField = d.sumFields.value(0);
    return d;
}

// A detail whose rows open their bills.
ReportDeclaration detail(const QString &code, const QString &caption, QStringList sums, const QString &printSort,
    const QList<QPair<QString, QString>> &bills)
{
    // Details default to 10 days and chart by BillDate; with no fixed billModule, each row opens
    // the module its bill type maps to in `bills`.
    ReportDeclaration d = report(code, caption, 10, RangeText::Bracketed, std::move(sums));
    d.printSort = printSort;
    d.billTypes = bills;
    d.chartField = u"BillDate"_qs;
    return d;
}

// A two-level summary (a party by goods), without drill-down.
ReportDeclaration twoLevel(const QString &code, const QString &caption, const QString &name)
{
    // The party name labels the total row and groups the chart, Quantity and Amount are summed,
    // and no drill is filled in.
    ReportDeclaration d = report(code, caption, 30, RangeText::Spaced, {name, u"Quantity"_qs, u"Amount"_qs});
    d.chartField = name;
    return d;
}

// The condition dialog's row of a period.
ConditionRow periodRow(const ReportDeclaration &declaration, const QDate &from, const QDate &to)
{
    // Both dates are written as yyyy-MM-dd, the form ConditionArguments passes on as literals.
    ConditionRow row;
    row.eName = declaration.dateField;
    row.cValue1 = from.toString(u"yyyy-MM-dd"_qs);
    row.cValue2 = to.toString(u"yyyy-MM-dd"_qs);
    return row;
}

void addReports(std::vector<ReportDeclaration> &all)
{
    const QStringList amounts {u"Amount"_qs, u"TaxAmount"_qs, u"Amount_T"_qs};
    const QStringList profit {u"Amount"_qs, u"CostAmount"_qs, u"ProfitAmount"_qs};
    const QStringList cost {u"CPrice"_qs, u"CostAmount"_qs, u"ProfitAmount"_qs};
    const QString key = u"isnull(%1,0)=%2 and %3"_qs;
    // One arg pass fills %1 with the field and turns %2 and %3 into %1 and %2. cond("GoodsId")
    // therefore gives isnull(GoodsId,0)=%1 and %2, which DrillCondition later fills with the row's
    // key and the current condition.
    const auto cond = [&](const char *field) { return key.arg(QString::fromLatin1(field), u"%1"_qs, u"%2"_qs); };
    // DrillCondition fills %1 with the row's name and %2 with the current text minus its first
    // character. For example, "[ 时间段: A至B ]" becomes "[货品：name   时间段: A至B ]".
    const QString goods = u"[货品：%1  %2"_qs, supplier = u"[供应商：%1  %2"_qs, clerk = u"[业务员：%1  %2"_qs;
    const QString client = u"[客户：%1  %2"_qs, store = u"[仓库：%1  %2"_qs;
    const QString qty = u"Quantity"_qs;

    // Sales.
    ReportDeclaration goodsSale = summary(u"frmRptGoodsSale_T"_qs, u"商品销售汇总表"_qs,
        QStringList {u"GoodsName"_qs, qty} + amounts, u"frmRptGoodsSale_D"_qs, u"GoodsId"_qs, cond("GoodsId"), goods);
    // Quantities by colour and size beside the goods totals, for a cross table in a template.
    goodsSale.secondData = u"select GoodsId, ColorId, ColorName, SizeId, SizeName, sum(Quantity) as Quantity from "
                           "vSaleCS where %s group by GoodsId, ColorId, ColorName, SizeId, SizeName"_qs;
    // %1 takes the goods id from the row's quantityKeys, and %s takes the current condition
    // through FillCondition.
    goodsSale.quantityDetail = u"select GoodsId, ColorId, SizeId, sum(Quantity) as Quantity from vSaleCS "
                               "where GoodsId = %1 and %s group by GoodsId, ColorId, SizeId"_qs;
    goodsSale.quantityKeys = {u"GoodsId"_qs};
    all.push_back(goodsSale);
    all.push_back(detail(u"frmRptGoodsSale_D"_qs, u"商品销售明细表"_qs, QStringList {u"GoodsName"_qs, qty} + amounts,
        u"GoodsCode"_qs, SalesBills));
    // The client and profit summaries use a plain ClientId=%1 condition and refuse to drill from a
    // row whose key is null.
    all.push_back(summary(u"frmRptClientSale_T"_qs, u"客户销售汇总表"_qs, QStringList {u"ClientName"_qs} + amounts,
        u"frmRptClientSale_D"_qs, u"ClientId"_qs, u"ClientId=%1 and %2"_qs, client, true));
    all.push_back(detail(u"frmRptClientSale_D"_qs, u"客户销售明细表"_qs, QStringList {u"ClientName"_qs, qty} + amounts,
        u"ClientCode"_qs, SalesBills));
    all.push_back(summary(u"frmRptStoreSale_T"_qs, u"仓库销售汇总表"_qs, QStringList {u"StoreName"_qs} + amounts,
        u"frmRptStoreSale_D"_qs, u"StoreId"_qs, cond("StoreId"), store));
    all.push_back(detail(u"frmRptStoreSale_D"_qs, u"仓库销售明细表"_qs, QStringList {u"StoreName"_qs, qty} + amounts,
        u"StoreCode"_qs, SalesBills));
    all.push_back(summary(u"frmRptExeManSale_T"_qs, u"业务员销售汇总表"_qs, QStringList {u"ExeManName"_qs} + amounts,
        u"frmRptExeManSale_D"_qs, u"ExeManId"_qs, cond("ExeManId"), clerk));
    all.push_back(detail(u"frmRptExeManSale_D"_qs, u"业务员销售明细表"_qs, QStringList {u"ExeManName"_qs} + amounts,
        u"ExeManCode"_qs, SalesBills));
    ReportDeclaration profitT
        = summary(u"frmRptSaleProfit_T"_qs, u"客户销售毛利汇总表"_qs, QStringList {u"ClientName"_qs} + profit,
            u"frmRptSaleProfit_D"_qs, u"ClientId"_qs, u"ClientId=%1 and %2"_qs, client, true);
    ReportDeclaration profitD = detail(u"frmRptSaleProfit_D"_qs, u"客户销售毛利明细表"_qs,
        QStringList {u"GoodsName"_qs, qty} + profit, u"GoodsCode"_qs, SalesBills);
    ReportDeclaration profitB
        = detail(u"frmRptSaleProfit_B"_qs, u"销售按单毛利"_qs, QStringList {u"BillType"_qs} + profit, {}, SalesBills);
    // Overrides the 10 days that detail sets.
    profitB.defaultDays = 30;
    ReportDeclaration goodsProfit = summary(u"frmRptGoodsProfit_T"_qs, u"商品销售毛利汇总表"_qs,
        {u"GoodsCode"_qs, qty, u"SAmount"_qs, u"CostAmount"_qs, u"ProfitAmount"_qs}, u"frmRptSaleProfit_D"_qs,
        u"GoodsId"_qs, u"GoodsId=%1 and %2"_qs, goods, true);
    // The first sum field here is GoodsCode, so the drill text and the chart take GoodsName
    // instead.
    goodsProfit.drill.nameField = goodsProfit.chartField = u"GoodsName"_qs;
    // The four profit declarations share the cost fields, and each is copied into `all` only after
    // the change.
    for (ReportDeclaration *d : {&profitT, &profitD, &profitB, &goodsProfit}) {
        d->costFields = cost;
        all.push_back(*d);
    }
    // An order report has a fixed billModule, so every row opens that bill whatever its type;
    // notReceived and notPaid below work the same way.
    ReportDeclaration sOrder = report(u"frmRptSOrder_D"_qs, u"销售订单完成情况"_qs, 10, RangeText::StartEnd,
        {u"ClientName"_qs, qty, u"TakeQty"_qs, u"NotTakeQty"_qs});
    sOrder.printSort = u"ClientCode"_qs;
    sOrder.billModule = u"frmSOrder"_qs;
    all.push_back(sOrder);
    ReportDeclaration notReceived = report(u"frmRptNotPay_Sale"_qs, u"销售未收单据"_qs, 30, RangeText::StartEnd,
        {u"ClientName"_qs, u"Amount"_qs, u"TakeAmount"_qs, u"NotPayAmount"_qs});
    notReceived.billModule = u"frmSale1"_qs;
    all.push_back(notReceived);
    all.push_back(twoLevel(u"frmRptClientGoods_T"_qs, u"客户/货品销售汇总表"_qs, u"ClientName"_qs));
    ReportDeclaration storeGoods = twoLevel(u"frmRptStoreGoods_ST"_qs, u"仓库/货品销售汇总表"_qs, u"StoreName"_qs);
    // Keys are filled in quantityKeys order, so GoodsId goes to %1 and StoreId to %2.
    storeGoods.quantityDetail
        = u"select StoreId, GoodsId, ColorId, SizeId, sum(Quantity) as Quantity from vSaleCS "
          "where GoodsId = %1 and StoreId = %2 and %s group by StoreId, GoodsId, ColorId, SizeId"_qs;
    storeGoods.quantityKeys = {u"GoodsId"_qs, u"StoreId"_qs};
    all.push_back(storeGoods);
    all.push_back(twoLevel(u"frmRptExeManGoods_ST"_qs, u"业务员/货品销售汇总表"_qs, u"ExeManName"_qs));
    ReportDeclaration goodsType
        = report(u"frmRptGoodsType_T"_qs, u"商品销售类别汇总表"_qs, 30, RangeText::Bracketed, {});
    // The period condition of this report becomes the positional list built by ConditionArguments,
    // and with no sum fields there is no total label.
    goodsType.conditionArguments = true;
    all.push_back(goodsType);

    // Purchases.
    all.push_back(summary(u"frmRptSupplier_T"_qs, u"供应商供货汇总表"_qs, QStringList {u"SupplierName"_qs} + amounts,
        u"frmRptSupplier_D"_qs, u"SupplierId"_qs, cond("SupplierId"), supplier));
    all.push_back(detail(u"frmRptSupplier_D"_qs, u"供应商供货明细表"_qs,
        QStringList {u"SupplierName"_qs, qty} + amounts, u"SupplierCode"_qs, PurchaseBills));
    all.push_back(summary(u"frmRptGoodsBuy_T"_qs, u"商品采购汇总表"_qs, QStringList {u"GoodsName"_qs, qty} + amounts,
        u"frmRptGoodsBuy_D"_qs, u"GoodsId"_qs, cond("GoodsId"), goods));
    all.push_back(detail(u"frmRptGoodsBuy_D"_qs, u"商品采购明细表"_qs, QStringList {u"GoodsName"_qs, qty} + amounts,
        u"GoodsCode"_qs, PurchaseBills));
    all.push_back(summary(u"frmRptExeManBuy_T"_qs, u"业务员采购汇总表"_qs, QStringList {u"ExeManName"_qs} + amounts,
        u"frmRptExeManBuy_D"_qs, u"ExeManId"_qs, cond("ExeManId"), clerk, true));
    all.push_back(detail(u"frmRptExeManBuy_D"_qs, u"业务员采购明细表"_qs, QStringList {u"ExeManName"_qs} + amounts,
        u"ExeManCode"_qs, PurchaseBills));
    ReportDeclaration bOrder = report(u"frmRptBOrder_D"_qs, u"进货订单完成情况"_qs, 10, RangeText::Span,
        {u"SupplierName"_qs, qty, u"NotTakeQty"_qs, u"TakeQty"_qs});
    bOrder.printSort = u"SupplierCode"_qs;
    bOrder.billModule = u"frmBOrder"_qs;
    all.push_back(bOrder);
    ReportDeclaration notPaid = report(u"frmRptNotPay_Buy"_qs, u"进货未付单据"_qs, 30, RangeText::StartEnd,
        {u"SupplierName"_qs, u"Amount"_qs, u"TakeAmount"_qs, u"NotPayAmount"_qs});
    notPaid.billModule = u"frmBuy"_qs;
    all.push_back(notPaid);
    all.push_back(twoLevel(u"frmRptSupplierGoods_T"_qs, u"供应商/货品进货汇总表"_qs, u"SupplierName"_qs));
    all.push_back(twoLevel(u"frmRptStoreGoods_BT"_qs, u"仓库/货品进货汇总表"_qs, u"StoreName"_qs));
    all.push_back(twoLevel(u"frmRptExeManGoods_BT"_qs, u"业务员/货品进货汇总表"_qs, u"ExeManName"_qs));
}

// Bill lists come first, then the history window, then the reports. findReportDeclaration returns
// the first case-insensitive match, so this order settles any duplicate module code.
std::vector<ReportDeclaration> makeDeclarations()
{
    const QString &list = msg::BillListCaption;
    std::vector<ReportDeclaration> all {
        billList(u"frmBOrder"_qs, u"frmBOrderBillList"_qs, list),
        billList(u"frmBuy"_qs, u"frmBuyBillList"_qs, list),
        billList(u"frmBReturn"_qs, u"frmBReturnBillList"_qs, list),
        billList(u"frmPay"_qs, u"frmPayBillList"_qs, list),
        billList(u"frmSOrder"_qs, u"frmSOrderBillList"_qs, list),
        billList(u"frmSale1"_qs, u"frmSale1BillList"_qs, list),
        billList(u"frmSale2"_qs, u"frmSale2BillList"_qs, list),
        billList(u"frmSReturn"_qs, u"frmSReturnBillList"_qs, list),
        billList(u"frmCharge"_qs, u"frmChargeBillList"_qs, list),
        billList(u"frmAdjSalePrice"_qs, u"frmAdjSalePriceList"_qs, msg::AdjSalePriceListCaption),
        billList(u"frmMove"_qs, u"frmMoveBillList"_qs, list),
        billList(u"frmMoveShop"_qs, u"frmMoveShopBillList"_qs, msg::MoveShopBillListCaption),
        billList(u"frmCheck"_qs, u"frmCheckBillList"_qs, list),
        billList(u"frmStockInOut"_qs, u"frmStockInOutList"_qs, msg::StockInOutListCaption),
        billList(u"frmCombine"_qs, u"frmCombineBillList"_qs, list),
        billList(u"frmMMaterial"_qs, u"frmMMaterialList"_qs, list),
        billList(u"frmPPlan"_qs, u"frmPPlanList"_qs, list),
        billList(u"frmDrawItem"_qs, u"frmDrawItemList"_qs, list),
        billList(u"frmExpense"_qs, u"frmExpenseBillList"_qs, msg::ExpenseListCaption),
        billList(u"frmIncome"_qs, u"frmIncomeBillList"_qs, list),
        billList(u"frmBankInOut"_qs, u"frmBankInOutList"_qs, list),
    };
    // The history window sets no sum fields or drill and chooses only the Plain range text.
    ReportDeclaration history;
    history.moduleCode = history.vTableId = u"frmHistoryBill"_qs;
    history.caption = msg::HistoryCaption;
    history.rangeText = RangeText::Plain;
    all.push_back(history);
    addReports(all);
    return all;
}

} // namespace

const std::vector<ReportDeclaration> &reportDeclarations()
{
    // Built on the first call and never changed afterwards, so the pointers returned by the
    // lookups below stay valid for the rest of the program. C++ runs this initialization once even
    // when callers arrive concurrently.
    static const std::vector<ReportDeclaration> all = makeDeclarations();
    return all;
}

const ReportDeclaration *findReportDeclaration(const QString &moduleCode)
{
    // A linear scan, case-insensitive on the module code; nullptr when nothing matches.
    for (const ReportDeclaration &d : reportDeclarations())
        if (d.moduleCode.compare(moduleCode, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

const ReportDeclaration *billListOf(const QString &billModule)
{
    // Matches on the bill module rather than the list's own code, and only among bill-list
    // declarations.
    for (const ReportDeclaration &d : reportDeclarations())
        if (d.billList && d.vTableId.compare(billModule, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

QueryCondition DateRangeCondition(const QString &field, const QDate &from, const QDate &to, RangeText text)
{
    const QString f = from.toString(u"yyyy-MM-dd"_qs), t = to.toString(u"yyyy-MM-dd"_qs);
    const QString col = sqlIdentifier(field);
    QueryCondition c;
    // The upper bound is the day after `to`, exclusive, so from and to on the same day select
    // exactly that day. The padding spaces let this SQL be joined to other text.
    c.sql = u" %1>=date %2 and %1<date %3+1 "_qs.arg(col, sqlLiteral(f), sqlLiteral(t));
    // Only the caption varies with RangeText; the SQL is the same for every kind.
    switch (text) {
    case RangeText::Bracketed:
        c.text = u"[ 时间段: %1至%2 ]"_qs.arg(f, t);
        break;
    case RangeText::Spaced:
        c.text = u"[ 时间段:%1 至 %2 ]"_qs.arg(f, t);
        break;
    case RangeText::StartEnd:
        c.text = u"开始日期:%1  结束日期:%2"_qs.arg(f, t);
        break;
    case RangeText::Span:
        c.text = u"时间段：%1 至 %2"_qs.arg(f, t);
        break;
    case RangeText::Plain:
        c.text = u"%1 至 %2"_qs.arg(f, t);
        break;
    }
    return c;
}

QueryCondition PeriodCondition(const ReportDeclaration &declaration, const QDate &from, const QDate &to)
{
    QueryCondition c = DateRangeCondition(declaration.dateField, from, to, declaration.rangeText);
    // For views taking arguments, the SQL becomes the positional list built from the period alone,
    // while the caption keeps the date-range text.
    if (declaration.conditionArguments)
        c.sql = ConditionArguments({periodRow(declaration, from, to)}, to);
    return c;
}

QueryCondition DefaultCondition(const ReportDeclaration &declaration, const QDate &today)
{
    // A declaration without a positive default period gets a condition that matches every row,
    // with no caption.
    if (declaration.defaultDays <= 0)
        return {u" 1=1 "_qs, QString()};
    // The window includes both ends, so 30 default days cover 31 calendar days: today minus 30
    // through today.
    return PeriodCondition(declaration, today.addDays(-declaration.defaultDays), today);
}

QString ConditionArguments(const QList<ConditionRow> &rows, const QDate &today)
{
    // Values not given keep these defaults: both dates today, an empty bill type, and store and
    // client 0. A later row with the same name overwrites an earlier one.
    QString start = today.toString(u"yyyy-MM-dd"_qs), end = start, kind, store = u"0"_qs, client = u"0"_qs;
    for (const ConditionRow &row : rows) {
        if (row.eName.compare(u"BillDate"_qs, Qt::CaseInsensitive) == 0) {
            start = row.cValue1;
            end = row.cValue2;
        } else if (row.eName.compare(u"BillType"_qs, Qt::CaseInsensitive) == 0) {
            kind = row.cValue1;
        } else if (row.eName.compare(u"StoreId"_qs, Qt::CaseInsensitive) == 0) {
            store = row.cValue1;
        } else if (row.eName.compare(u"ClientId"_qs, Qt::CaseInsensitive) == 0) {
            client = row.cValue1;
        }
    }
    // Integer text is normalized, so " 007 " becomes 7 unquoted; anything else is passed as a
    // quoted literal.
    const auto key = [](const QString &value) {
        bool ok = false;
        const qint64 n = value.trimmed().toLongLong(&ok);
        return ok ? QString::number(n) : sqlLiteral(value);
    };
    // The order of the five values is fixed: start, end, bill type, store, client.
    return u"%1,%2,%3,%4,%5"_qs.arg(sqlLiteral(start), sqlLiteral(end), sqlLiteral(kind), key(store), key(client));
}

QString ReportStatement(Connection &connection, const QString &vTableId, const QString &condition)
{
    const QString sql = GetViewSql(connection, vTableId);
    // A view without SQL yields an empty statement, which RunReport turns into an empty row set
    // without querying.
    if (sql.isEmpty())
        return {};
    // A view with a %s placeholder takes the condition there; any other view is wrapped as a
    // subquery and filtered from outside.
    if (sql.contains(u"%s"_qs))
        return FillCondition(sql, condition);
    return u"select * from (%1) as q where %2"_qs.arg(sql, condition);
}

RowSet RunReport(Connection &connection, const ReportDeclaration &declaration, const QString &condition)
{
    const QString sql = ReportStatement(connection, declaration.vTableId, condition);
    if (sql.isEmpty())
        return {};
    return RowSet::fromResult(connection.exec(sql));
}

RowSet RunSecondData(Connection &connection, const ReportDeclaration &declaration, const QString &condition)
{
    // A declaration without second data gets an empty row set, and nothing is run.
    if (declaration.secondData.isEmpty())
        return {};
    return RowSet::fromResult(connection.exec(FillCondition(declaration.secondData, condition)));
}

int GetGoodsCSOptions(Connection &connection, qint64 goodsId)
{
    const Result r = connection.exec(u"select coalesce(CSOptions, 0) from B_Goods where GoodsId = $1"_qs, {goodsId});
    // -1 means the goods row does not exist; a null CSOptions reads as 0.
    return r.rowCount() ? int(toInt(r.value(0, 0))) : -1;
}

std::optional<QuantityDetail> RunQuantityDetail(
    Connection &connection, const ReportDeclaration &declaration, const RowSet &rows, int row, const QString &condition)
{
    // nullopt also comes back for a row out of range, and below when GetGoodsCSOptions gives 0 or
    // -1 for the row's goods.
    if (declaration.quantityDetail.isEmpty() || row < 0 || row >= rows.rowCount())
        return std::nullopt;
    QuantityDetail out;
    out.goodsId = toInt(rows.value(row, declaration.quantityKeys.value(0)));
    if (GetGoodsCSOptions(connection, out.goodsId) <= 0)
        return std::nullopt;
    out.goodsName = rows.text(row, u"GoodsName"_qs);
    // The keys are integers whatever the row holds, so only digits reach the statement; the condition goes in last,
    // so nothing in it is read as a placeholder.
    QString sql = declaration.quantityDetail;
    // Each arg call replaces the lowest-numbered placeholder left, so the keys fill %1 then %2 in
    // quantityKeys order; for example, GoodsId 12 and StoreId 3 give GoodsId = 12 and StoreId = 3.
    for (const QString &key : declaration.quantityKeys)
        sql = sql.arg(toInt(rows.value(row, key)));
    out.quantities = RowSet::fromResult(connection.exec(FillCondition(sql, condition)));
    return out;
}

std::optional<QueryCondition> DrillCondition(
    const ReportDeclaration &declaration, const RowSet &rows, int row, const QueryCondition &current)
{
    const ReportDrill &drill = declaration.drill;
    if (drill.target.isEmpty() || row < 0 || row >= rows.rowCount())
        return std::nullopt;
    const SqlValue key = rows.value(row, drill.keyField);
    // A null key is refused only when the declaration asks for it; otherwise it goes through toInt
    // like any other key.
    if (isNull(key) && drill.nullKeyOpensNothing)
        return std::nullopt;
    // The key is an integer whatever the row holds, so nothing but digits reaches the statement.
    return QueryCondition {drill.condition.arg(QString::number(toInt(key)), current.sql),
        drill.text.arg(rows.text(row, drill.nameField), current.text.mid(1))};
}

QString BillModuleOf(const ReportDeclaration &declaration, const QString &billType)
{
    // A fixed bill module wins; otherwise the bill type must match a pair exactly, and an unknown
    // type gives an empty module code.
    if (!declaration.billModule.isEmpty())
        return declaration.billModule;
    for (const auto &[type, module] : declaration.billTypes)
        if (type == billType)
            return module;
    return {};
}

QList<ChartPoint> ChartPoints(const ReportDeclaration &declaration, const RowSet &rows, const QString &valueField)
{
    QList<ChartPoint> points;
    QHash<QString, qsizetype> index;
    // Labels are rewritten as dates and sorted only when the chart groups by the declaration's
    // date field.
    const bool dates = declaration.chartField.compare(declaration.dateField, Qt::CaseInsensitive) == 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const SqlValue v = rows.value(r, declaration.chartField);
        QString label = toText(v);
        if (dates) {
            if (const auto *t = std::get_if<QDateTime>(&v))
                label = t->date().toString(u"yyyy-MM-dd"_qs);
            else if (const auto *d = std::get_if<QDate>(&v))
                label = d->toString(u"yyyy-MM-dd"_qs);
        }
        // Rows with the same label add into one point, kept in first-seen order; for example,
        // labels A, B, A with values 1, 2, 3 give A 4 and B 2.
        auto it = index.find(label);
        if (it == index.end()) {
            it = index.insert(label, points.size());
            points.append({label, 0});
        }
        // The value reaches a double through the decimal's text form.
        points[*it].value += toDecimal(rows.value(r, valueField)).toString().toDouble();
    }
    // yyyy-MM-dd labels sort as text in date order.
    if (dates)
        std::sort(
            points.begin(), points.end(), [](const ChartPoint &a, const ChartPoint &b) { return a.label < b.label; });
    return points;
}

std::optional<QueryCondition> CommandLineCondition(Connection &connection, const ReportDeclaration &declaration,
    const std::optional<QDate> &from, const std::optional<QDate> &to, const QStringList &where, QString *error)
{
    // The period: the dates given, else the window's default one.
    const QDate today = QDate::currentDate();
    // Giving either date makes the period explicit: a missing start falls back to the fixed early
    // date, and a missing end to today. With neither date, the declaration's default period
    // applies.
    const bool dated = from || to;
    const QDate first = dated ? from.value_or(QDate(1900, 1, 1)) : today.addDays(-declaration.defaultDays);
    const QDate last = to.value_or(today);
    QueryCondition out = dated ? DateRangeCondition(declaration.dateField, first, last, declaration.rangeText)
                               : DefaultCondition(declaration, today);
    const QList<QueryField> fields = LoadQueryFields(connection, declaration.moduleCode);
    QList<ConditionRow> rows;
    for (const QString &item : where) {
        // Only the first '=' splits, so a value may itself contain '='. An item with no '=' (index
        // -1) or with nothing before it (index 0) is refused.
        const qsizetype eq = item.indexOf(u'=');
        const QString name = item.left(eq).trimmed();
        if (eq <= 0 || !isValidIdentifier(name)) {
            *error = u"条件格式不正确：%1（应为 字段=值）"_qs.arg(item);
            return std::nullopt;
        }
        ConditionRow row;
        row.eName = row.cName = name;
        row.dType = CondExactKey;
        row.op = msg::CondEquals;
        row.cValue1 = row.cValue = item.mid(eq + 1);
        // A matching query field supplies its caption, table and type, but date-range fields are
        // skipped. The loop does not stop at a match, so the last match wins, and a number field
        // refuses a non-numeric value.
        for (const QueryField &f : fields) {
            if (f.eName.compare(name, Qt::CaseInsensitive) != 0 || f.dType == CondDateRange)
                continue;
            row.cName = f.cName;
            row.tableName = f.tableName;
            row.dType = f.dType;
            if (f.dType == CondNumber && !ConditionNumber(row.cValue1)) {
                *error = msg::CondNotNumber;
                return std::nullopt;
            }
        }
        rows << row;
    }
    if (!rows.isEmpty()) {
        const ConditionSql more = BuildConditionSql(rows);
        // The period SQL loses its padding before the extra conditions are appended. The captions
        // join with one space, and the extra text stands alone when the period has none.
        out.sql = out.sql.trimmed() + more.sql;
        out.text = (out.text.isEmpty() ? QString() : out.text + u' ') + more.text;
    }
    if (declaration.conditionArguments) {
        // The period row goes first, so a BillDate given in `where` overrides it. Only the rows
        // ConditionArguments recognizes reach the view, and the SQL built above is replaced.
        rows.prepend(periodRow(declaration, first, last));
        out.sql = ConditionArguments(rows, today);
    }
    return out;
}

} // namespace tamsa::reports
