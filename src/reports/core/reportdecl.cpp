#include "reportdecl.h"

#include "conditions.h"
#include "dictionary.h"
#include "messages.h"
#include "sqltext.h"

namespace tamsa::reports {

namespace {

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
    ReportDeclaration history;
    history.moduleCode = history.vTableId = u"frmHistoryBill"_qs;
    history.caption = msg::HistoryCaption;
    history.plainRangeText = true;
    all.push_back(history);
    return all;
}

} // namespace

const std::vector<ReportDeclaration> &reportDeclarations()
{
    static const std::vector<ReportDeclaration> all = makeDeclarations();
    return all;
}

const ReportDeclaration *findReportDeclaration(const QString &moduleCode)
{
    for (const ReportDeclaration &d : reportDeclarations())
        if (d.moduleCode.compare(moduleCode, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

const ReportDeclaration *billListOf(const QString &billModule)
{
    for (const ReportDeclaration &d : reportDeclarations())
        if (d.billList && d.vTableId.compare(billModule, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

QueryCondition DateRangeCondition(const QString &field, const QDate &from, const QDate &to, bool plainText)
{
    const QString f = from.toString(u"yyyy-MM-dd"_qs), t = to.toString(u"yyyy-MM-dd"_qs);
    const QString col = sqlIdentifier(field);
    QueryCondition c;
    c.sql = u" %1>=date %2 and %1<date %3+1 "_qs.arg(col, sqlLiteral(f), sqlLiteral(t));
    c.text = plainText ? u"%1 至 %2"_qs.arg(f, t) : u"[ 时间段: %1至%2 ]"_qs.arg(f, t);
    return c;
}

QueryCondition DefaultCondition(const ReportDeclaration &declaration, const QDate &today)
{
    if (declaration.defaultDays <= 0)
        return {u" 1=1 "_qs, QString()};
    return DateRangeCondition(
        declaration.dateField, today.addDays(-declaration.defaultDays), today, declaration.plainRangeText);
}

QString ReportStatement(Connection &connection, const QString &vTableId, const QString &condition)
{
    const QString sql = GetViewSql(connection, vTableId);
    if (sql.isEmpty())
        return {};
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

std::optional<QueryCondition> CommandLineCondition(Connection &connection, const ReportDeclaration &declaration,
    const std::optional<QDate> &from, const std::optional<QDate> &to, const QStringList &where, QString *error)
{
    QueryCondition out;
    if (from || to) {
        out = DateRangeCondition(declaration.dateField, from.value_or(QDate(1900, 1, 1)),
            to.value_or(QDate::currentDate()), declaration.plainRangeText);
    } else {
        out = DefaultCondition(declaration);
    }
    const QList<QueryField> fields = LoadQueryFields(connection, declaration.moduleCode);
    QList<ConditionRow> rows;
    for (const QString &item : where) {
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
        out.sql = out.sql.trimmed() + more.sql;
        out.text = (out.text.isEmpty() ? QString() : out.text + u' ') + more.text;
    }
    return out;
}

} // namespace tamsa::reports
