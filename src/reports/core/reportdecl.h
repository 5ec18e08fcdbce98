// The read-only lists and reports as declarations, shared by their windows and tamsa-cli: the dictionary entry
// that gives the SQL and the columns, the default condition, the footer sums and the cost columns. A list runs
// its entry's SQL narrowed by a condition built by BuildConditionSql or DateRangeCondition (every value an
// escaped literal), never by text an operator typed.
#pragma once

#include "connection.h"
#include "rowset.h"

#include <QDate>
#include <QStringList>
#include <optional>
#include <vector>

namespace tamsa::reports {

struct ReportDeclaration
{
    QString moduleCode; // rights, caption, templates and the condition dialog's fields
    QString vTableId; // the dictionary entry: SQL and columns
    QString caption; // the design caption, shown where the module has no name
    int defaultDays = 30; // the default condition: the last N days of `dateField` up to today; 0: all rows
    QString dateField = QStringLiteral("BillDate");
    bool plainRangeText = false; // the default's text reads "From 至 To" instead of "[ 时间段: From至To ]"
    QStringList sumFields {}; // the first names the column showing "合计", the others are summed
    QStringList costFields {}; // "******" without the "CPrice" right, on screen, in exports and prints
    QStringList priceFields {}; // "******" without the "Price" right
    bool billList = false; // rows are bills: choosing one gives its BillNo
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
QueryCondition DateRangeCondition(const QString &field, const QDate &from, const QDate &to, bool plainText = false);
QueryCondition DefaultCondition(const ReportDeclaration &declaration, const QDate &today = QDate::currentDate());

// The statement of the list under `condition`: the entry's "%s" filled, or, for an entry without one, the
// entry's SQL as a derived table narrowed by the condition (so a condition may name every column it shows).
// Empty, after the dictionary's message, when the entry is missing.
QString ReportStatement(Connection &connection, const QString &vTableId, const QString &condition);
RowSet RunReport(Connection &connection, const ReportDeclaration &declaration, const QString &condition);

// FIELD=VALUE conditions given on a command line, each as an equality under the module's query field of that
// name (its value kind) or, for other columns, a literal the server reads as the column's type. nullopt with the
// reason for a malformed one.
std::optional<QueryCondition> CommandLineCondition(Connection &connection, const ReportDeclaration &declaration,
    const std::optional<QDate> &from, const std::optional<QDate> &to, const QStringList &where, QString *error);

} // namespace tamsa::reports
