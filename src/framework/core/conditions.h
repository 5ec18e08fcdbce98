// Query conditions: the fields a window offers (its Q_ModuleQuery row names a query whose Q_QueryField rows
// they are), the rows an operator adds, and the SQL fragment and display text the rows make. Every value
// becomes an escaped literal, a LIKE pattern taken literally, or a checked number when the fragment is built,
// so nothing an operator types can change the statement.
#pragma once

#include "connection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamsa {

// DType: how a value becomes SQL.
enum ConditionType {
    CondText = 1,
    CondNumber = 2,
    CondDateRange = 3,
    CondCodePrefix = 4,
    CondExactText = 5,
    CondExactKey = 6
};

// RType: how a value is entered.
enum class ValueEntry { Unchanged, FreeText, Dates, Picker, List };
ValueEntry ValueEntryFor(int rType);
// The fixed choices of the list kinds (31 purchase kinds, 32 sales kinds, 33 every document kind).
QStringList ValueListFor(int rType);

struct QueryField
{
    QString eName, cName, tableName;
    int dType = 0;
    int rType = 0;
    bool isBase = false; // a condition on it must be present
};

// One condition as the dialog keeps it; cValue1 goes into SQL, cValue is shown, cValue2 ends a date range.
struct ConditionRow
{
    QString eName, cName, tableName;
    int dType = 0;
    int rType = 0;
    QString op, cValue1, cValue2, cValue;
};

// The comparisons offered for a DType and the index of the one chosen at first.
struct Comparisons
{
    QStringList captions;
    int preselected = 0;
};
Comparisons ComparisonsFor(int dType);

// A number as conditions accept it (`IsNumberText`, with a fraction of bare digits), in plain form
// ("12. 50" → "12.50"); std::nullopt for anything else.
std::optional<QString> ConditionNumber(const QString &text);
// A birthday as "MM-DD" ("6-12" → "06-12"); std::nullopt when not a real month and day.
std::optional<QString> BirthdayValue(const QString &text);
inline const QString BirthdayCaption = QStringLiteral("生日");

// The message for a typed value the field refuses; empty when it is accepted.
QString CheckTypedValue(const QueryField &field, const QString &text);

struct ConditionSql
{
    QString sql; // each row as " and " + its condition
    QString text; // "[ " + each row's display text + "]"
};
ConditionSql BuildConditionSql(const QList<ConditionRow> &rows);

// The fields of the window's query, in FieldNo order; none when the module has no query.
QList<QueryField> LoadQueryFields(Connection &connection, const QString &moduleCode);
// The first mandatory field that has no row; std::nullopt when all are there.
std::optional<QueryField> MissingBaseField(const QList<QueryField> &fields, const QList<ConditionRow> &rows);

} // namespace tamsa
