/*
 * Turns an operator's query conditions into a SQL fragment and a display line. A field's entry
 * kind (RType) decides how its value is entered, and its DType decides which comparisons
 * ComparisonsFor offers and how BuildConditionSql writes the row; the chosen comparison is kept as
 * its caption text and matched against the same captions when the SQL is built. LoadQueryFields
 * reads a module's fields, CheckTypedValue screens typed values, and MissingBaseField checks that
 * every mandatory field has a row.
 */
#include "conditions.h"

#include "messages.h"
#include "sqltext.h"
#include "texthelpers.h"

#include <QDate>

namespace tamsa {

namespace {

// The bill kinds as they stand in the data; a list value is both shown and compared.
const QStringList PurchaseKinds {u"进货开单"_qs, u"进货退货"_qs};
const QStringList SalesKinds {u"销售开单"_qs, u"现款销售"_qs, u"销售退货"_qs};
const QStringList DocumentKinds {u"进货订单"_qs, u"进货单"_qs, u"进货退货单"_qs, u"付款单"_qs, u"销售订单"_qs,
    u"销售单"_qs, u"现款销售单"_qs, u"销售退货单"_qs, u"收款单"_qs, u"仓库盘点单"_qs, u"仓库调拨单"_qs,
    u"组装/拆卸单"_qs, u"其他出入库"_qs, u"费用单"_qs, u"其他收入单"_qs, u"银行存取款"_qs};

// caption refers to the shared message string, so a row's op must equal that text exactly to find
// its SQL operator.
struct Comparison
{
    const QString &caption;
    const char *sql;
    const char *shown;
};

// The order here is the order the number comparisons are offered, the first one (equals)
// preselected.
const Comparison NumberComparisons[] = {
    {msg::CondEquals, "=", " = "},
    {msg::CondGreater, ">", " > "},
    {msg::CondLess, "<", " < "},
    {msg::CondGreaterEqual, ">=", " >= "},
    {msg::CondLessEqual, "<=", " <= "},
    {msg::CondNotEqual, "<>", " <> "},
};

// Quoted column name, qualified by the quoted table name only when the row has one.
QString column(const ConditionRow &row)
{
    const QString name = sqlIdentifier(row.eName);
    return row.tableName.isEmpty() ? name : sqlIdentifier(row.tableName) + u'.' + name;
}

// A checked number stands bare, so integer columns compare with "12.5"; anything else (a caller that skipped
// the checks) stays a literal the server refuses to compare with a number.
QString numberSql(const QString &value)
{
    const auto number = ConditionNumber(value);
    return number ? *number : sqlLiteral(value);
}

} // namespace

ValueEntry ValueEntryFor(int rType)
{
    if (rType == 1)
        return ValueEntry::FreeText;
    if (rType == 2)
        return ValueEntry::Dates;
    // Entry kinds 11–15 and 21–25 open a chooser; 31–33 choose from ValueListFor; any other kind,
    // including 0, leaves entry unchanged.
    if ((rType >= 11 && rType <= 15) || (rType >= 21 && rType <= 25))
        return ValueEntry::Picker;
    if (rType >= 31 && rType <= 33)
        return ValueEntry::List;
    return ValueEntry::Unchanged;
}

QStringList ValueListFor(int rType)
{
    switch (rType) {
    case 31:
        return PurchaseKinds;
    case 32:
        return SalesKinds;
    case 33:
        return DocumentKinds;
    default:
        return {};
    }
}

Comparisons ComparisonsFor(int dType)
{
    switch (dType) {
    case CondText:
        // Text preselects "contains" (index 1); the number case keeps the default 0; an unknown
        // DType offers nothing and preselects -1.
        return {{msg::CondEquals, msg::CondContains}, 1};
    case CondNumber: {
        Comparisons c;
        for (const Comparison &n : NumberComparisons)
            c.captions << n.caption;
        return c;
    }
    case CondDateRange:
        return {{msg::CondBelongs}, 0};
    case CondCodePrefix:
    case CondExactText:
    case CondExactKey:
        return {{msg::CondEquals}, 0};
    default:
        return {{}, -1};
    }
}

std::optional<QString> ConditionNumber(const QString &text)
{
    if (!IsNumberText(text))
        return std::nullopt;
    const qsizetype dot = text.indexOf(u'.');
    const QString before = text.left(dot < 0 ? text.size() : dot).trimmed();
    // The whole part is rewritten through toInt, so "007.5" becomes "7.5" and "12. 50" becomes
    // "12.50".
    const QString whole = QString::number(before.toInt());
    if (dot < 0)
        return whole;
    // The fraction is written as typed, so it must be bare digits ("1.-2" would read as a subtraction).
    const QString after = text.mid(dot + 1).trimmed();
    if (after.startsWith(u'-') || after.startsWith(u'+'))
        return std::nullopt;
    // "-0.5" keeps its sign although its whole part reads as 0.
    return (before.startsWith(u'-') && before.toInt() == 0 ? u"-"_qs : QString()) + whole + u'.' + after;
}

std::optional<QString> BirthdayValue(const QString &text)
{
    // Example "6-12": two parts "6" and "12", each of one or two digits, month 6 day 12 is valid
    // in 2000, so it is written "06-12"; "6-12-1" has three parts and is refused.
    const QStringList parts = text.trimmed().split(u'-');
    if (parts.size() != 2)
        return std::nullopt;
    bool monthOk = false, dayOk = false;
    const int month = parts[0].toInt(&monthOk), day = parts[1].toInt(&dayOk);
    // 2000 is a leap year, so 02-29 is a birthday.
    if (!monthOk || !dayOk || parts[0].size() > 2 || parts[1].size() > 2 || !QDate::isValid(2000, month, day))
        return std::nullopt;
    return u"%1-%2"_qs.arg(month, 2, 10, QChar(u'0')).arg(day, 2, 10, QChar(u'0'));
}

QString CheckTypedValue(const QueryField &field, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return msg::CondEnterValue;
    if (field.dType == CondNumber && !ConditionNumber(t))
        return msg::CondNotNumber;
    if (field.cName == BirthdayCaption) {
        // The dialog's own test first (five characters or "-" second), then a real month and day, so "13-40"
        // does not quietly match nothing.
        if ((t.size() != 5 && (t.size() < 2 || t[1] != u'-')) || !BirthdayValue(t))
            return msg::CondBadBirthday;
    }
    return {};
}

ConditionSql BuildConditionSql(const QList<ConditionRow> &rows)
{
    // sql starts empty and every row adds " and " first, so the fragment can only follow a where
    // clause that already holds a condition.
    ConditionSql out {QString(), u"[ "_qs};
    for (const ConditionRow &row : rows) {
        out.sql += u" and "_qs;
        const QString col = column(row);
        switch (row.dType) {
        case CondText:
            if (row.op == msg::CondEquals) {
                out.sql += col + u'=' + sqlLiteral(row.cValue1);
                out.text += row.cName + u"："_qs + row.cValue + u"  "_qs;
            } else if (row.op == msg::CondContains) {
                // The typed value becomes a contains-pattern in which its own % or _ match
                // themselves; ilike ignores case, and the display shows cValue instead.
                out.sql += col + u" ilike "_qs + sqlLiteral(likeContains(row.cValue1));
                out.text += row.cName + u" 包含 "_qs + row.cValue + u"  "_qs;
            }
            break;
        case CondNumber:
            // Each number row is matched against the comparison table by its caption to find the
            // operator and its display text.
            for (const Comparison &n : NumberComparisons)
                if (row.op == n.caption) {
                    out.sql += col + QLatin1String(n.sql) + numberSql(row.cValue1);
                    out.text += row.cName + QLatin1String(n.shown) + row.cValue + u"  "_qs;
                }
            break;
        case CondDateRange:
            // Whole days, written so an index on the column serves.
            out.sql += u"%1>=date %2 and %1<date %3+1 "_qs.arg(col, sqlLiteral(row.cValue1), sqlLiteral(row.cValue2));
            out.text += msg::CondDateSpan + row.cValue + u"  "_qs;
            break;
        case CondCodePrefix:
            // The prefix is escaped before '%' is added, so "A_1" matches only codes starting with
            // exactly "A_1", ignoring case.
            out.sql += col + u" ilike "_qs + sqlLiteral(likeEscape(row.cValue1) + u'%');
            out.text += row.cName + u" 属于 "_qs + row.cValue + u"  "_qs;
            break;
        case CondExactText:
            // Birthday compares only the month and day of the column, with "6-12" normalised to
            // "06-12"; a value BirthdayValue refuses is compared as typed.
            if (row.cName == BirthdayCaption)
                out.sql += u"to_char(%1,'MM-DD')=%2"_qs.arg(
                    col, sqlLiteral(BirthdayValue(row.cValue1).value_or(row.cValue1)));
            else
                out.sql += col + u'=' + sqlLiteral(row.cValue1);
            out.text += row.cName + u"："_qs + row.cValue + u"  "_qs;
            break;
        case CondExactKey:
            // A literal: the server reads it as the column's type, a number or a code with its leading zeros.
            out.sql += col + u'=' + sqlLiteral(row.cValue1);
            out.text += row.cName + u"："_qs + row.cValue + u"  "_qs;
            break;
        default:
            break;
        }
    }
    out.text += u']';
    return out;
}

QList<QueryField> LoadQueryFields(Connection &connection, const QString &moduleCode)
{
    // Only the first query (lowest QueryCode) linked to the module is read; IsBase <> 0 comes back
    // as PostgreSQL's boolean text, "t" for true.
    const Result r = connection.exec(
        u"select f.EName, f.CName, coalesce(f.TableName, ''), f.DType, f.RType, f.IsBase <> 0 from Q_QueryField f "
        "where f.QueryCode = (select QueryCode from Q_ModuleQuery where ModuleCode = $1 order by QueryCode limit 1) "
        "order by f.FieldNo, f.EName"_qs,
        {moduleCode});
    QList<QueryField> fields;
    for (int i = 0; i < r.rowCount(); ++i)
        fields.append({r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3).toInt(), r.text(i, 4).toInt(),
            r.text(i, 5) == u"t"_qs});
    return fields;
}

std::optional<QueryField> MissingBaseField(const QList<QueryField> &fields, const QList<ConditionRow> &rows)
{
    for (const QueryField &f : fields) {
        if (!f.isBase)
            continue;
        // Presence is judged by eName only, whatever the row's value or comparison.
        if (std::none_of(rows.begin(), rows.end(), [&](const ConditionRow &r) { return r.eName == f.eName; }))
            return f;
    }
    return std::nullopt;
}

} // namespace tamsa
