// The read-only lists and reports as declarations, shared by their windows and tamsa-cli: the dictionary entry
// that gives the SQL and the columns, the default condition, the footer sums, the cost columns, the print order,
// where a double-click leads (a narrower report, or the bill of the row), what a chart groups by and what "数量明细"
// reads. A list runs its entry's SQL narrowed by a condition built by BuildConditionSql or DateRangeCondition (every
// value an escaped literal), never by text an operator typed; a report whose entry calls a server function gets the
// function's arguments instead (ConditionArguments), each a literal or a number.
#pragma once

#include "conditions.h"
#include "connection.h"
#include "rowset.h"

#include <QDate>
#include <QStringList>
#include <optional>
#include <vector>

namespace tamsa::reports {

// How the default period reads: "[ 时间段: F至T ]", "[ 时间段:F 至 T ]", "开始日期:F  结束日期:T",
// "时间段：F 至 T", or "F 至 T".
enum class RangeText { Bracketed, Spaced, StartEnd, Span, Plain };

// A summary row opening the detail report `target` narrowed to the row's key: the detail's condition is
// `condition` with %1 the key (an integer, a null key read as 0) and %2 the summary's condition; its text is `text`
// with %1 the row's name and %2 the summary's text from its second character on.
struct ReportDrill
{
    QString target;
    QString keyField, nameField;
    QString condition, text;
    bool nullKeyOpensNothing = false;
};

struct ReportDeclaration
{
    QString moduleCode; // rights, caption, templates and the condition dialog's fields
    QString vTableId; // the dictionary entry: SQL and columns
    QString caption; // the design caption, shown where the module has no name
    int defaultDays = 30; // the default condition: the last N days of `dateField` up to today; 0: all rows
    QString dateField = QStringLiteral("BillDate");
    RangeText rangeText = RangeText::Bracketed;
    QStringList sumFields {}; // the first names the column showing "合计", the others are summed
    QStringList costFields {}; // "******" without the "CPrice" right, on screen, in exports and prints
    QStringList priceFields {}; // "******" without the "Price" right
    bool billList = false; // rows are bills: choosing one gives its BillNo
    QString printSort {}; // the rows are printed in this column's order (templates group by it)
    ReportDrill drill {};
    // A row's bill opens in the window of its BillType; `billModule` opens every row's bill in one window.
    QList<QPair<QString, QString>> billTypes {};
    QString billModule {};
    QString chartField {}; // what a chart groups by: a date or name column; empty: no chart
    // The templates' second data set (Data2): a statement whose "%s" takes the report's condition.
    QString secondData {};
    // "数量明细": the current row's goods by colour and size (ColorId, SizeId, Quantity). %1, %2… of the statement
    // are the row's `quantityKeys` read as integers (GoodsId first), its "%s" the report's condition; empty: none.
    QString quantityDetail {};
    QStringList quantityKeys {};
    // The condition is the argument list of the server function the entry calls (start date, end date, document
    // kind, store id, client id), built by ConditionArguments, not a filter.
    bool conditionArguments = false;
};

const std::vector<ReportDeclaration> &reportDeclarations();
// The declaration of a list or report module (case-insensitive), or null.
const ReportDeclaration *findReportDeclaration(const QString &moduleCode);
// The bill list of a bill module ("frmBuy" -> "frmBuyBillList"), or null.
const ReportDeclaration *billListOf(const QString &billModule);

struct QueryCondition
{
    QString sql; // "1=1" for all rows
    QString text; // what the operator reads, also the variable "查询条件"
};

// Whole days from `from` to `to` of the column `field`, written so an index on the column serves.
QueryCondition DateRangeCondition(
    const QString &field, const QDate &from, const QDate &to, RangeText text = RangeText::Bracketed);
// The period from `from` to `to`: a date range, or the arguments of such a period for a report that calls a function.
QueryCondition PeriodCondition(const ReportDeclaration &declaration, const QDate &from, const QDate &to);
QueryCondition DefaultCondition(const ReportDeclaration &declaration, const QDate &today = QDate::currentDate());
// The arguments "'start','end','kind',store,client" of the condition rows: a date row gives the period (today alone
// without one), rows on BillType, StoreId and ClientId the others (the last row on a field wins; '' and 0 mean all);
// rows on other fields are ignored. A key that is not an integer goes as a literal the server refuses.
QString ConditionArguments(const QList<ConditionRow> &rows, const QDate &today = QDate::currentDate());

// The statement of the list under `condition`: the entry's "%s" filled, or, for an entry without one, the
// entry's SQL as a derived table narrowed by the condition (so a condition may name every column it shows).
// Empty, after the dictionary's message, when the entry is missing.
QString ReportStatement(Connection &connection, const QString &vTableId, const QString &condition);
RowSet RunReport(Connection &connection, const ReportDeclaration &declaration, const QString &condition);
// The declaration's second data set under `condition`; empty when it declares none.
RowSet RunSecondData(Connection &connection, const ReportDeclaration &declaration, const QString &condition);

// The colour-size option of a goods (0 none, 1 colours, 2 sizes, 3 both; null read as 0); -1 for no such goods.
int GetGoodsCSOptions(Connection &connection, qint64 goodsId);

// What "数量明细" shows for row `row` under `condition`: nullopt when the declaration has none or the row's goods has
// neither colours nor sizes.
struct QuantityDetail
{
    qint64 goodsId = 0;
    QString goodsName;
    RowSet quantities;
};
std::optional<QuantityDetail> RunQuantityDetail(Connection &connection, const ReportDeclaration &declaration,
    const RowSet &rows, int row, const QString &condition);

// The condition a summary's row `row` hands its drill-down target, or nullopt when it opens nothing.
std::optional<QueryCondition> DrillCondition(
    const ReportDeclaration &declaration, const RowSet &rows, int row, const QueryCondition &current);
// The bill module a detail row of kind `billType` opens; empty when no window handles it.
QString BillModuleOf(const ReportDeclaration &declaration, const QString &billType);

// A chart's points: the summed `valueField` per value of the declaration's chart field, in first-seen order (dates
// in date order).
struct ChartPoint
{
    QString label;
    double value = 0;
};
QList<ChartPoint> ChartPoints(const ReportDeclaration &declaration, const RowSet &rows, const QString &valueField);

// FIELD=VALUE conditions given on a command line, each as an equality under the module's query field of that
// name (its value kind) or, for other columns, a literal the server reads as the column's type. nullopt with the
// reason for a malformed one.
std::optional<QueryCondition> CommandLineCondition(Connection &connection, const ReportDeclaration &declaration,
    const std::optional<QDate> &from, const std::optional<QDate> &to, const QStringList &where, QString *error);

} // namespace tamsa::reports
