/*
 * Holds the helpers shared by bill rows and the JSON form of a bill. Row looks columns up by a
 * lower-cased key, so reads ignore case. billFromJson parses head, lines and each line's cs rows,
 * first quoting every bare number so no value passes through a double; billToJson writes them back
 * with known column spellings, decimals as plain numbers and dates as text. divideRounded divides
 * decimals exactly in 128-bit integers and rounds to a given number of places.
 */
#include "bill.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <algorithm>

namespace tamsa::bills {

// The cache is per thread, so it needs no lock; once it holds 1024 names, new names are still
// lowered but no longer stored.
QString Row::key(const QString &column)
{
    // Rows of a big bill are looked up by the same few names thousands of times; a name met before costs a hash
    // look-up instead of a new string. Bounded, since names may also come from a file.
    thread_local QHash<QString, QString> lower;
    if (const auto it = lower.constFind(column); it != lower.constEnd())
        return *it;
    QString k = column.toLower();
    if (lower.size() < 1024)
        lower.insert(column, k);
    return k;
}

// A column that is not present reads as a null SqlValue.
SqlValue Row::get(const QString &column) const
{
    const auto it = m_values.find(key(column));
    return it == m_values.end() ? SqlValue() : it->second;
}

// A column counts as empty when it is absent, null or text made only of white space; a number,
// zero included, never does.
bool Row::isEmpty(const QString &column) const
{
    const auto it = m_values.find(key(column));
    if (it == m_values.end() || isNull(it->second))
        return true;
    const QString *text = std::get_if<QString>(&it->second);
    return text && std::all_of(text->begin(), text->end(), [](QChar c) { return c.isSpace(); });
}

namespace {

// The mantissa of a decimal's plain text and its scale ("-1.50" -> -150, 2).
Int128 mantissaOf(const Decimal &d, int *scale)
{
    const QString text = d.toString();
    const qsizetype dot = text.indexOf(u'.');
    *scale = dot < 0 ? 0 : int(text.size() - dot - 1);
    Int128 m = 0;
    for (const QChar c : text)
        if (c.isDigit())
            m = m * 10 + (c.unicode() - u'0');
    return text.startsWith(u'-') ? -m : m;
}

Int128 power10(int n)
{
    Int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

Decimal divideRounded(const Decimal &a, const Decimal &b, int places, Half half)
{
    // A zero divisor gives a default Decimal instead of dividing.
    if (b.isZero())
        return {};
    int sa = 0;
    int sb = 0;
    const Int128 ma = mantissaOf(a, &sa);
    const Int128 mb = mantissaOf(b, &sb);
    // a/b = (ma / 10^sa) / (mb / 10^sb); scaled by 10^places, then rounded.
    Int128 num = ma * power10(sb + places);
    Int128 den = mb * power10(sa);
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool negative = num < 0;
    const Int128 absNum = negative ? -num : num;
    Int128 q = absNum / den;
    // Twice the remainder is compared with den: above it always rounds up in magnitude; exactly
    // equal rounds up under AwayFromZero and otherwise only when q is odd, to the even neighbour.
    // For 0.125 to 2 places, num 12500, den 1000, q 12, twice 1000 equals den, giving 0.13 or
    // 0.12.
    const Int128 twice = (absNum % den) * 2;
    if (twice > den || (twice == den && (half == Half::AwayFromZero || q % 2 == 1)))
        ++q;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(q % 10)));
        q /= 10;
    } while (q > 0);
    // Zeros are padded until a digit stands before the point: q 33 with 2 places becomes 033, then
    // 0.33.
    while (digits.size() <= places)
        digits.prepend(u'0');
    if (places > 0)
        digits.insert(digits.size() - places, u'.');
    return *Decimal::parse((negative ? u"-"_qs : QString()) + digits);
}

// Maps any casing of a listed column name to its listed spelling, so billno gives BillNo; unknown
// names come back unchanged. Row keys are stored lower-cased, so the writer uses this to print
// readable names.
QString columnSpelling(const QString &column)
{
    static const QStringList known = {u"BillNo"_qs, u"BillDate"_qs, u"Operator"_qs, u"Amount"_qs, u"Memo"_qs,
        u"SupplierId"_qs, u"ClientId"_qs, u"StoreId"_qs, u"ExeManId"_qs, u"DeliveryDate"_qs, u"DPlace"_qs, u"IsEnd"_qs,
        u"IsFinish"_qs, u"IsSent"_qs, u"IsChecked"_qs, u"TakeAmount"_qs, u"ReturnAmount"_qs, u"RedBillNo"_qs,
        u"IsRCash"_qs, u"PayTypeId"_qs, u"BankId"_qs, u"CheckNo"_qs, u"ItemNo"_qs, u"GoodsId"_qs, u"Unit"_qs,
        u"Quantity"_qs, u"Price"_qs, u"Discount"_qs, u"TaxRate"_qs, u"TakeQty"_qs, u"ReturnQty"_qs, u"OrderBillNo"_qs,
        u"OrderItemNo"_qs, u"BuyBillNo"_qs, u"BuyItemNo"_qs, u"ColorId"_qs, u"SizeId"_qs};
    static const std::map<QString, QString> byLower = [] {
        std::map<QString, QString> m;
        for (const QString &k : known)
            m[k.toLower()] = k;
        return m;
    }();
    const auto it = byLower.find(column.toLower());
    return it == byLower.end() ? column : it->second;
}

namespace {

// Marks a number that the reader quoted, so it can be told from a JSON string.
constexpr char16_t NumberMark = u'\x01';

// Wraps every bare number in quotes (with the mark), so QJsonDocument never turns it into a double.
QByteArray quoteNumbers(const QByteArray &json)
{
    QByteArray out;
    out.reserve(json.size() + json.size() / 4);
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char ch = json[i];
        if (inString) {
            out += ch;
            // Inside a string an escaped character is copied with its backslash, so an escaped
            // quote does not end the string.
            if (ch == '\\' && i + 1 < json.size())
                out += json[++i];
            else if (ch == '"')
                inString = false;
            continue;
        }
        if (ch == '"') {
            inString = true;
            out += ch;
        } else if (ch == '-' || (ch >= '0' && ch <= '9')) {
            // A minus or a digit starts a number, which is wrapped as a string beginning with the
            // mark: 12.50 becomes a string holding the mark followed by 12.50.
            out += "\"\\u0001";
            // strchr also matches the terminating zero of its set, so a NUL byte is excluded
            // explicitly; i is then stepped back so the outer loop does not skip the character
            // after the number.
            while (i < json.size() && std::strchr("+-0123456789.eE", json[i]) != nullptr && json[i] != '\0')
                out += json[i++];
            --i;
            out += '"';
        } else {
            out += ch;
        }
    }
    return out;
}

// JSON booleans become 1 or 0; a marked string becomes an integer when it has no decimal places
// and a Decimal otherwise (12 against 12.50); arrays, objects and numbers Decimal cannot parse are
// refused.
std::optional<SqlValue> valueOf(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
        return SqlValue();
    case QJsonValue::Bool:
        return SqlValue(qint64(v.toBool() ? 1 : 0));
    case QJsonValue::String: {
        const QString s = v.toString();
        if (!s.startsWith(NumberMark))
            return SqlValue(s);
        const auto d = Decimal::parse(s.mid(1));
        if (!d)
            return std::nullopt;
        if (d->scale() == 0)
            return SqlValue(toInt(*d));
        return SqlValue(*d);
    }
    default:
        return std::nullopt;
    }
}

// Copies every key but skip, compared without case, into row; the first invalid value stops the
// copy with its key named in the error.
bool rowOf(const QJsonValue &v, Row &row, const QString &skip, QString *error)
{
    if (!v.isObject()) {
        *error = u"需要一个对象"_qs;
        return false;
    }
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key().compare(skip, Qt::CaseInsensitive) == 0)
            continue;
        const auto value = valueOf(it.value());
        if (!value) {
            *error = u"字段 %1 的值无效"_qs.arg(it.key());
            return false;
        }
        row.set(it.key(), *value);
    }
    return true;
}

QByteArray quoted(const QString &s)
{
    QByteArray out = "\"";
    for (const QChar c : s) {
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += char(c.unicode());
        } else if (c.unicode() < 0x20) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0')).toLatin1();
        } else {
            out += QString(c).toUtf8();
        }
    }
    return out + '"';
}

// Booleans are written as 1 and 0, as the reader turns true and false into integers; decimals are
// normalized, and dates and times use fixed text forms.
QByteArray jsonOf(const SqlValue &v)
{
    if (isNull(v))
        return "null";
    if (const auto *i = std::get_if<qint64>(&v))
        return QByteArray::number(*i);
    if (const auto *b = std::get_if<bool>(&v))
        return *b ? "1" : "0";
    if (const auto *d = std::get_if<Decimal>(&v))
        return d->normalized().toString().toLatin1();
    if (const auto *t = std::get_if<QDateTime>(&v))
        return quoted(t->toString(u"yyyy-MM-dd HH:mm:ss"_qs));
    if (const auto *d = std::get_if<QDate>(&v))
        return quoted(d->toString(u"yyyy-MM-dd"_qs));
    return quoted(toText(v));
}

// tail is appended after the row's own fields, with a separator only when fields precede it;
// billToJson passes a line's cs array here.
QByteArray objectOf(const Row &row, const QByteArray &tail = {})
{
    QByteArray out = "{";
    bool first = true;
    for (const auto &[name, value] : row.values()) {
        if (!first)
            out += ", ";
        first = false;
        out += quoted(columnSpelling(name)) + ": " + jsonOf(value);
    }
    if (!tail.isEmpty())
        out += (first ? "" : ", ") + tail;
    return out + "}";
}

} // namespace

std::optional<Bill> billFromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(quoteNumbers(json), &parseError);
    if (doc.isNull() || !doc.isObject()) {
        *error = u"JSON 格式错误：%1"_qs.arg(parseError.errorString());
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    Bill bill;
    if (!rowOf(root.value(u"head"_qs), bill.head, {}, error)) {
        *error = u"head：%1"_qs.arg(*error);
        return std::nullopt;
    }
    // A missing lines key gives a bill with no lines; a line's cs may be absent, null or an array.
    const QJsonValue lines = root.value(u"lines"_qs);
    if (!lines.isArray() && !lines.isUndefined()) {
        *error = u"lines 必须是数组"_qs;
        return std::nullopt;
    }
    int n = 0;
    for (const QJsonValue l : lines.toArray()) {
        ++n;
        BillLine line;
        // cs is left out of the line's own row and read separately as its child rows; errors name
        // the line counting from 1.
        if (!rowOf(l, line.row, u"cs"_qs, error)) {
            *error = u"第 %1 行：%2"_qs.arg(n).arg(*error);
            return std::nullopt;
        }
        const QJsonValue cs = l.toObject().value(u"cs"_qs);
        if (!cs.isArray() && !cs.isUndefined() && !cs.isNull()) {
            *error = u"第 %1 行：cs 必须是数组"_qs.arg(n);
            return std::nullopt;
        }
        for (const QJsonValue c : cs.toArray()) {
            Row row;
            if (!rowOf(c, row, {}, error)) {
                *error = u"第 %1 行 cs：%2"_qs.arg(n).arg(*error);
                return std::nullopt;
            }
            line.cs.push_back(std::move(row));
        }
        bill.lines.push_back(std::move(line));
    }
    return bill;
}

// Writes the head first, then each line's fields followed by its cs rows inside the same object.
QByteArray billToJson(const Bill &bill)
{
    QByteArray out = "{\"head\": " + objectOf(bill.head) + ",\n \"lines\": [";
    for (size_t i = 0; i < bill.lines.size(); ++i) {
        QByteArray cs = "\"cs\": [";
        for (size_t j = 0; j < bill.lines[i].cs.size(); ++j)
            cs += (j ? ", " : "") + objectOf(bill.lines[i].cs[j]);
        cs += "]";
        out += (i ? ",\n  " : "\n  ") + objectOf(bill.lines[i].row, cs);
    }
    return out + "]}\n";
}

} // namespace tamsa::bills
