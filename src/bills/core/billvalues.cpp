/*
 * Checks a bill's values against the column types of the tables they are saved to.
 * checkColumnValues reads each table's columns through rulesOf, where ruleOf turns each declared
 * type into a Rule, then walks the detail lines, their colour-size rows when asked, and last the
 * head. checkRow looks each value up by name, and checkValue dispatches on the rule's kind to the
 * number, integer, calendar or text test. The first refusal ends the walk and is returned. Null
 * values, and columns whose type matches no rule, pass unchecked.
 */
#include "billvalues.h"

#include "billkind.h"
#include "messages.h"
#include "tablecolumns.h"

#include <QHash>
#include <QRegularExpression>
#include <limits>

namespace tamsa::bills {

namespace {

// Other stands for every type spelling that ruleOf does not recognise, and checkValue lets such
// columns through without a test.
enum class Kind { Other, Numeric, Integer, Date, Timestamp, Text };

// What one column accepts, derived from its declared type. Only the fields that belong to the kind
// are set; the others keep their defaults.
struct Rule
{
    Kind kind = Kind::Other;
    int scale = 0; // numeric: decimals kept; timestamp: fractional digits of a second
    Decimal limit; // numeric: every value's magnitude stays below it
    qint64 maximum = 0; // integer
};

// A numeric column with exactly this scale rounds extra decimals instead of refusing them.
constexpr int MoneyScale = 2;

// Builds 10^n by parsing "1" followed by n zeros, so n = 3 parses "1000".
Decimal powerOf10(int n)
{
    return *Decimal::parse(u"1"_qs + QString(n, u'0'));
}

// Matching is on the exact spelling. For numeric(12,2), scale is 2 and limit is 10^(12−2) = 10^10,
// so magnitudes up to 9999999999.99 pass. The integer types take their signed maximum. A timestamp
// without a precision keeps 6 fractional digits. A spelling such as "timestamp with time zone"
// matches neither pattern and stays Other.
Rule ruleOf(const QString &type)
{
    static const QRegularExpression numeric(u"^numeric\\((\\d+),(\\d+)\\)$"_qs);
    static const QRegularExpression timestamp(u"^timestamp(?:\\((\\d)\\))? without time zone$"_qs);
    Rule r;
    if (const auto m = numeric.match(type); m.hasMatch()) {
        r.kind = Kind::Numeric;
        r.scale = m.captured(2).toInt();
        r.limit = powerOf10(m.captured(1).toInt() - r.scale);
    } else if (type == u"smallint" || type == u"integer" || type == u"bigint") {
        r.kind = Kind::Integer;
        r.maximum = type == u"smallint" ? std::numeric_limits<qint16>::max()
            : type == u"integer"        ? std::numeric_limits<qint32>::max()
                                        : std::numeric_limits<qint64>::max();
    } else if (type == u"date") {
        r.kind = Kind::Date;
    } else if (const auto t = timestamp.match(type); t.hasMatch()) {
        r.kind = Kind::Timestamp;
        r.scale = t.captured(1).isEmpty() ? 6 : t.captured(1).toInt();
    } else if (type == u"text" || type == u"citext" || type.startsWith(u"character")) {
        r.kind = Kind::Text;
    }
    return r;
}

// The rules of a table's columns by lower-case name.
QHash<QString, Rule> rulesOf(Connection &c, const QString &table, int *statements)
{
    QHash<QString, Rule> rules;
    for (const TableColumn &col : tableColumns(c, table, statements))
        rules.insert(col.name.toLower(), ruleOf(col.type));
    return rules;
}

// Integers and decimals are taken as they are and a bool becomes 1 or 0. Text is trimmed and given
// to Decimal::parse, whose empty result means "not a number". Any other variant gives nullopt.
std::optional<Decimal> numberOf(const SqlValue &v)
{
    if (const auto *i = std::get_if<qint64>(&v))
        return Decimal(*i);
    if (const auto *d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto *b = std::get_if<bool>(&v))
        return Decimal(*b ? 1 : 0);
    if (const auto *s = std::get_if<QString>(&v))
        return Decimal::parse(s->trimmed());
    return std::nullopt;
}

// What a refusal shows of a value: its text, cut short.
QString shown(const SqlValue &v)
{
    // For example, a 45-character text shows its first 40 characters followed by an ellipsis.
    const QString t = toText(v);
    return t.size() > 40 ? t.left(40) + u'…' : t;
}

// "yyyy-MM-dd", and where the column has a time of day also "yyyy-MM-dd HH:mm" or "yyyy-MM-dd HH:mm:ss" with at
// most `fraction` digits of a second.
bool isCalendarText(const QString &text, bool withTime, int fraction)
{
    // Either a space or "T" may separate the date from the time. The seconds and a fraction of one
    // to six digits are optional.
    static const QRegularExpression form(
        u"^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6}))?)?)?$"_qs);
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    // A value such as month 13 fits the pattern but fails here, because QDate rejects it.
    if (!QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).isValid())
        return false;
    if (m.captured(4).isEmpty())
        return true;
    // A missing seconds group is read as 0 by toInt, and a missing fraction has size 0. A time on
    // a date-only column is refused. On timestamp(3), ".1234" is refused for having four digits.
    return withTime && m.captured(7).size() <= fraction
        && QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()).isValid();
}

// Rounding to the cent changes only this local copy; the bill's own value is left as it is. On
// other scales, trailing zeros do not count: 1.500 passes on scale 1, while 1.55 is refused. The
// range test uses the rounded value. With limit 10^10 and scale 2, 9999999999.995 rounds to
// 10000000000.00 and is refused.
template<class Where>
QString checkNumber(const Rule &rule, const Where &where, const QString &column, const SqlValue &v)
{
    const auto number = numberOf(v);
    if (!number)
        return msg::BillValueNotNumber.arg(where(), columnSpelling(column), shown(v));
    Decimal d = *number;
    if (d.scale() > rule.scale) {
        if (rule.scale == MoneyScale)
            d = d.rounded(MoneyScale);
        else if (d.normalized().scale() > rule.scale)
            return msg::BillValueTooManyDecimals.arg(where(), columnSpelling(column), d.toString()).arg(rule.scale);
    }
    if (!(d.abs() < rule.limit))
        return msg::BillValueOutOfRange.arg(where(), columnSpelling(column), d.toString(), rule.limit.toString());
    return {};
}

// The fast path takes a qint64 between −maximum and maximum. A bool always passes. Any other value
// must read as a number with no fraction once normalized and with a magnitude of at most maximum:
// text "42.0" passes, while "42.5" is refused.
template<class Where>
QString checkInteger(const Rule &rule, const Where &where, const QString &column, const SqlValue &v)
{
    if (const auto *i = std::get_if<qint64>(&v); i && *i <= rule.maximum && *i >= -rule.maximum)
        return {};
    if (std::holds_alternative<bool>(v))
        return {};
    const auto d = numberOf(v);
    if (!d || d->normalized().scale() > 0 || !(d->abs() <= Decimal(rule.maximum)))
        return msg::BillValueNotInteger.arg(where(), columnSpelling(column), shown(v)).arg(rule.maximum);
    return {};
}

// A date column takes a valid QDate, a QDateTime at midnight, or date text. A timestamp column
// also takes any valid QDateTime and text with a time. A text column refuses only an embedded NUL,
// and non-string values pass there.
template<class Where>
QString checkValue(const Rule &rule, const Where &where, const QString &name, const SqlValue &v)
{
    if (isNull(v) || rule.kind == Kind::Other)
        return {};
    switch (rule.kind) {
    case Kind::Numeric:
        return checkNumber(rule, where, name, v);
    case Kind::Integer:
        return checkInteger(rule, where, name, v);
    case Kind::Date:
    case Kind::Timestamp: {
        const bool withTime = rule.kind == Kind::Timestamp;
        if (const auto *d = std::get_if<QDate>(&v); d && d->isValid())
            return {};
        if (const auto *t = std::get_if<QDateTime>(&v); t && t->isValid() && (withTime || t->time() == QTime(0, 0)))
            return {};
        const auto *s = std::get_if<QString>(&v);
        if (s && isCalendarText(*s, withTime, rule.scale))
            return {};
        return msg::BillValueNotDate.arg(where(), columnSpelling(name), shown(v),
            withTime ? u"YYYY-MM-DD 或 YYYY-MM-DD HH:MM:SS"_qs : u"YYYY-MM-DD"_qs);
    }
    case Kind::Text: {
        const auto *s = std::get_if<QString>(&v);
        return s && s->contains(QChar(u'\0')) ? msg::BillValueHasNul.arg(where(), columnSpelling(name)) : QString();
    }
    case Kind::Other:
        break;
    }
    return {};
}

// `where` names the row, built only for a refusal.
template<class Where>
QString checkRow(const QHash<QString, Rule> &rules, const Row &row, const Where &where)
{
    for (const auto &[name, value] : row.values()) {
        // Rules are keyed by lower-cased column name, so a value is tested only when its name,
        // exactly as the row gives it, equals one of those keys.
        const auto it = rules.constFind(name);
        if (it == rules.constEnd())
            continue;
        if (QString m = checkValue(*it, where, name, value); !m.isEmpty())
            return m;
    }
    return {};
}

} // namespace

QString lineAt(size_t index)
{
    return msg::BillAtLine.arg(index + 1);
}

QString checkColumnValues(Connection &c, const BillKind &kind, const Bill &bill, int *statements, bool withCS)
{
    // Lines first: a head total out of range follows from the line that is.
    if (!kind.detailTable.isEmpty()) {
        const QHash<QString, Rule> lines = rulesOf(c, kind.detailTable, statements);
        // The colour-size table's rules are read only when its rows will be checked, which saves a
        // catalogue read otherwise.
        const bool csRows = withCS && !kind.csTable.isEmpty();
        const QHash<QString, Rule> cs = csRows ? rulesOf(c, kind.csTable, statements) : QHash<QString, Rule>();
        for (size_t i = 0; i < bill.lines.size(); ++i) {
            const BillLine &line = bill.lines[i];
            // A line with an empty key is skipped entirely, including its colour-size rows.
            if (line.row.isEmpty(kind.lineKey))
                continue;
            if (QString m = checkRow(lines, line.row, [i] { return lineAt(i); }); !m.isEmpty())
                return m;
            if (!csRows)
                continue;
            for (const Row &row : line.cs)
                if (QString m = checkRow(cs, row, [i] { return msg::BillAtLineCS.arg(i + 1); }); !m.isEmpty())
                    return m;
        }
    }
    // The head is checked only after every line has passed.
    return checkRow(rulesOf(c, kind.masterTable, statements), bill.head, [] { return msg::BillAtHead; });
}

} // namespace tamsa::bills
