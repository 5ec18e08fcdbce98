/*
 * Converts database values into the report's Value variant and turns values back into text,
 * numbers and truth values; it also holds the Delphi-style number and date formatters that text
 * objects use. fromSql is where row data comes in; toNumber, toBool and toText are the conversions
 * the later steps rely on, and compareValues builds on toNumber and toText. formatNumber splits a
 * format at ';' with formatPart and passes the chosen section to formatSection, which rounds the
 * absolute value and lays out its digits; only formatNumber puts the sign back. formatDateTime
 * walks runs of equal letters and pads each field through appendPadded.
 */
#include "reportvalue.h"

#include <charconv>
#include <cmath>

namespace tamsa::reports {

Value fromSql(const SqlValue &v)
{
    // Each alternative of SqlValue maps to one Value kind: integers become Decimal so arithmetic
    // has a single number type, and raw bytes are read as UTF-8 text. No alternative produces
    // Masked here.
    struct Visitor
    {
        Value operator()(std::monostate) const { return {}; }
        Value operator()(bool b) const { return b; }
        Value operator()(qint64 i) const { return Decimal(i); }
        Value operator()(const Decimal &d) const { return d; }
        Value operator()(const QString &s) const { return s; }
        Value operator()(const QByteArray &b) const { return QString::fromUtf8(b); }
        Value operator()(const QDate &d) const { return d; }
        Value operator()(const QDateTime &d) const { return d; }
    };
    return std::visit(Visitor {}, v);
}

std::optional<Decimal> toNumber(const Value &v)
{
    if (const auto *d = std::get_if<Decimal>(&v))
        return *d;
    // Booleans count as 1 and 0, and text is trimmed first so " 12 " parses; anything
    // Decimal::parse rejects stays nullopt, as do null, dates and masked values.
    if (const auto *b = std::get_if<bool>(&v))
        return Decimal(*b ? 1 : 0);
    if (const auto *s = std::get_if<QString>(&v))
        return Decimal::parse(s->trimmed());
    return std::nullopt;
}

bool toBool(const Value &v)
{
    if (const auto *b = std::get_if<bool>(&v))
        return *b;
    if (const auto *d = std::get_if<Decimal>(&v))
        return !d->isZero();
    // Text is false only when it is empty, "0" or "false" in any letter case, so "FALSE" is false
    // but "no" and "0.0" are true.
    if (const auto *s = std::get_if<QString>(&v))
        return !s->isEmpty() && s->compare(u"false"_qs, Qt::CaseInsensitive) != 0 && *s != u"0";
    // Dates count as true; null and masked values count as false.
    return !isNullValue(v) && !isMasked(v);
}

QString toText(const Value &v)
{
    struct Visitor
    {
        QString operator()(std::monostate) const { return {}; }
        QString operator()(bool b) const { return b ? u"True"_qs : u"False"_qs; }
        // normalized drops trailing zeros, so 12.50 prints as "12.5".
        QString operator()(const Decimal &d) const { return d.normalized().toString(); }
        QString operator()(const QString &s) const { return s; }
        QString operator()(const QDate &d) const { return d.toString(u"yyyy-MM-dd"_qs); }
        QString operator()(const QDateTime &d) const
        {
            // A time of exactly midnight prints only the date part.
            return d.time() == QTime(0, 0) ? d.date().toString(u"yyyy-MM-dd"_qs)
                                           : d.toString(u"yyyy-MM-dd hh:mm:ss"_qs);
        }
        QString operator()(Masked) const { return MaskText; }
    };
    return std::visit(Visitor {}, v);
}

Decimal fromDouble(double d)
{
    // NaN and infinities give a default-constructed Decimal instead of failing.
    if (!std::isfinite(d))
        return {};
    // Ten fixed decimals, then normalized: 0.1 becomes "0.1000000000" and then 0.1, so binary
    // noise past the tenth place is cut off. A failed parse also falls back to the default
    // Decimal.
    return Decimal::parse(QString::number(d, 'f', 10)).value_or(Decimal()).normalized();
}

std::optional<Decimal> divide(const Decimal &a, const Decimal &b)
{
    // A zero divisor yields nullopt, so the caller decides what a division by zero shows.
    if (b.isZero())
        return std::nullopt;
    // Ratios (margins, average prices) need no more than double precision; money itself is never divided
    // on its way to paper except by such ratios.
    const long double q = a.toString().toDouble() / b.toString().toDouble();
    // The quotient goes back through fromDouble and is rounded to ten places, so 1 / 3 gives
    // 0.3333333333.
    return fromDouble(static_cast<double>(q)).rounded(10).normalized();
}

namespace {

QString formatSection(QStringView format, const Decimal &absValue)
{
    // Literal text before the first and after the last digit placeholder stays as written.
    const auto isPlaceholder = [](QChar c) { return c == u'0' || c == u'#' || c == u'.' || c == u','; };
    // first and last mark the outermost placeholder characters. Other characters lying between
    // them are not copied to the output.
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (isPlaceholder(format[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A section with no placeholder at all is returned as written, so a zero section such as "-"
    // prints just that.
    if (first < 0)
        return format.toString();
    const QStringView body = format.sliced(first, last - first + 1);
    const qsizetype dot = body.indexOf(u'.');
    const QStringView intPart = dot < 0 ? body : body.first(dot);
    const QStringView fracPart = dot < 0 ? QStringView() : body.sliced(dot + 1);
    const bool thousands = intPart.contains(u',');
    const qsizetype minInt = intPart.count(u'0');
    const qsizetype required = fracPart.count(u'0');
    const qsizetype optional = fracPart.count(u'#');
    // Delphi places required zeros first; "0.0#" means one required, one optional.
    // Only rounded when it has more decimals than shown: widening the scale of a 38-digit value would overflow,
    // and the missing zeros are added below anyway.
    const qsizetype shown = required + optional;
    const QString text = (absValue.scale() > shown ? absValue.rounded(int(shown)) : absValue).toString();
    const qsizetype d = text.indexOf(u'.');
    QStringView ip = d < 0 ? QStringView(text) : QStringView(text).first(d);
    const QStringView fp = d < 0 ? QStringView() : QStringView(text).sliced(d + 1);
    // With no '0' before the point, a zero integer part is dropped: "#.00" prints 0.5 as ".50".
    if (ip == u"0" && minInt == 0)
        ip = {};
    // Decimals up to the last significant one, at least the required ones (zeros beyond the digits).
    qsizetype significant = fp.size();
    while (significant > 0 && fp[significant - 1] == u'0')
        --significant;
    // The value's own trailing zeros are dropped beyond the required places: "0.#####" prints 1.50
    // as "1.5", while "0.00" prints 1.5 as "1.50".
    const qsizetype decimals = std::max(required, significant);

    QString out;
    out.reserve(format.size() + text.size() + text.size() / 3 + 2);
    out += format.first(first);
    // Example "#,##0.00" with 1234.5: ip is "1234" and digits is 4. A comma goes before index 1
    // because (4 - 1) % 3 == 0, giving "1,234", then ".5" is padded to ".50".
    const qsizetype digits = std::max(ip.size(), minInt), zeros = digits - ip.size();
    for (qsizetype i = 0; i < digits; ++i) {
        if (thousands && i > 0 && (digits - i) % 3 == 0)
            out += u',';
        out += i < zeros ? QChar(u'0') : ip[i - zeros];
    }
    if (decimals > 0) {
        out += u'.';
        out += fp.first(std::min(decimals, fp.size()));
        for (qsizetype i = fp.size(); i < decimals; ++i)
            out += u'0';
    }
    out += format.sliced(last + 1);
    return out;
}

// The section `index` of a format split at ';', null when there is none.
QStringView formatPart(QStringView format, int index)
{
    // Index 1 of "0.00" finds no ';' and gives a null view; "0.00;" gives an empty one.
    // formatNumber treats both as absent.
    qsizetype from = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype semi = format.indexOf(u';', from);
        if (semi < 0)
            return {};
        from = semi + 1;
    }
    const qsizetype end = format.indexOf(u';', from);
    return format.sliced(from, (end < 0 ? format.size() : end) - from);
}

} // namespace

QString formatNumber(const QString &format, const Decimal &value)
{
    // Without a format, the value prints as plain normalized text, minus sign included.
    if (format.isEmpty())
        return value.normalized().toString();
    // The zero section is checked before the negative one. Only its layout matters, so it is given
    // a zero Decimal.
    if (const QStringView zero = formatPart(format, 2); value.isZero() && !zero.isEmpty())
        return formatSection(zero, Decimal());
    // A negative section gets the absolute value and no minus sign, so any sign or brackets must
    // be written into it, e.g. "(0.00)".
    if (const QStringView negative = formatPart(format, 1); value.isNegative() && !negative.isEmpty())
        return formatSection(negative, value.abs());
    QString text = formatSection(formatPart(format, 0), value.abs());
    // No minus sign in front of a value that rounds to zero.
    const bool hasDigit = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c != u'0'; });
    if (value.isNegative() && hasDigit)
        text.prepend(u'-');
    return text;
}

namespace {

// What QString::number(v).rightJustified(width, '0') gives, without the two strings.
void appendPadded(QString &out, int v, qsizetype width)
{
    // Sixteen characters hold any int, including its sign.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    // The width only pads and never truncates: 7 at width 2 gives "07", and 2024 at width 2 stays
    // "2024".
    for (qsizetype n = end - digits; n < width; ++n)
        out += u'0';
    out += QLatin1StringView(digits, end - digits);
}

} // namespace

QString formatDateTime(const QString &format, const QDateTime &value)
{
    QString out;
    bool lastWasHour = false;
    const QString &f = format;
    // Each step takes one run of the same letter, compared case-insensitively, so "yyyy" is a
    // single token of length 4 and "Mm" one of length 2.
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i].toLower();
        qsizetype n = 1;
        while (i + n < f.size() && f[i + n].toLower() == c)
            ++n;
        const auto pad = [&out](int v, qsizetype w) { appendPadded(out, v, w); };
        // A quote starts literal text that runs up to the next identical quote character; an
        // unclosed quote takes the rest of the format.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = f.indexOf(f[i], i + 1);
            out += QStringView(f).sliced(i + 1, (end < 0 ? f.size() : end) - i - 1);
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        switch (c.unicode()) {
        case 'y':
            // One or two y give the last two digits, padded to two; three or more give the full
            // year, padded to four.
            pad(n <= 2 ? value.date().year() % 100 : value.date().year(), n <= 2 ? 2 : 4);
            break;
        case 'm':
            // lastWasHour is reset only by another handled letter. In "hh:mm" the colon takes the
            // default branch and leaves it set, so mm prints minutes.
            pad(lastWasHour ? value.time().minute() : value.date().month(), n >= 2 ? 2 : 1);
            break;
        case 'd':
            pad(value.date().day(), n >= 2 ? 2 : 1);
            break;
        case 'h':
            pad(value.time().hour(), n >= 2 ? 2 : 1);
            break;
        case 'n':
            pad(value.time().minute(), n >= 2 ? 2 : 1);
            break;
        case 's':
            pad(value.time().second(), n >= 2 ? 2 : 1);
            break;
        case 'z':
            // z always prints the milliseconds as three digits, whatever the run length.
            pad(value.time().msec(), 3);
            break;
        default:
            // Any other run, such as separators or unknown letters, is copied unchanged.
            out += QStringView(f).sliced(i, n);
            i += n;
            continue;
        }
        lastWasHour = c == u'h';
        i += n;
    }
    return out;
}

int compareValues(const Value &a, const Value &b)
{
    // Two nulls are equal to each other, and a null sorts before every other value.
    const bool an = isNullValue(a), bn = isNullValue(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // When either side is a number and both sides convert, the comparison is numeric: Decimal 10
    // against text "9" gives 1, where text order would give -1.
    if (std::holds_alternative<Decimal>(a) || std::holds_alternative<Decimal>(b)) {
        const auto x = toNumber(a), y = toNumber(b);
        if (x && y)
            return *x < *y ? -1 : (*y < *x ? 1 : 0);
    }
    // Dates compare directly only with dates of the same kind; a QDate against a QDateTime falls
    // through to text.
    if (const auto *d = std::get_if<QDate>(&a); d && std::holds_alternative<QDate>(b)) {
        const QDate &e = std::get<QDate>(b);
        return *d < e ? -1 : (e < *d ? 1 : 0);
    }
    if (const auto *d = std::get_if<QDateTime>(&a); d && std::holds_alternative<QDateTime>(b)) {
        const QDateTime &e = std::get<QDateTime>(b);
        return *d < e ? -1 : (e < *d ? 1 : 0);
    }
    // Everything else, including masked values and mixed kinds, compares the toText forms
    // case-sensitively, and the result is clamped to -1, 0 or 1.
    const int c = QString::compare(toText(a), toText(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace tamsa::reports
