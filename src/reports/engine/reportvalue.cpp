#include "reportvalue.h"

#include <cmath>

namespace tamsa::reports {

Value fromSql(const SqlValue &v)
{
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
    if (const auto *s = std::get_if<QString>(&v))
        return !s->isEmpty() && s->compare(u"false"_qs, Qt::CaseInsensitive) != 0 && *s != u"0";
    return !isNullValue(v) && !isMasked(v);
}

QString toText(const Value &v)
{
    struct Visitor
    {
        QString operator()(std::monostate) const { return {}; }
        QString operator()(bool b) const { return b ? u"True"_qs : u"False"_qs; }
        QString operator()(const Decimal &d) const { return d.normalized().toString(); }
        QString operator()(const QString &s) const { return s; }
        QString operator()(const QDate &d) const { return d.toString(u"yyyy-MM-dd"_qs); }
        QString operator()(const QDateTime &d) const
        {
            return d.time() == QTime(0, 0) ? d.date().toString(u"yyyy-MM-dd"_qs)
                                           : d.toString(u"yyyy-MM-dd hh:mm:ss"_qs);
        }
        QString operator()(Masked) const { return MaskText; }
    };
    return std::visit(Visitor {}, v);
}

Decimal fromDouble(double d)
{
    if (!std::isfinite(d))
        return {};
    return Decimal::parse(QString::number(d, 'f', 10)).value_or(Decimal()).normalized();
}

std::optional<Decimal> divide(const Decimal &a, const Decimal &b)
{
    if (b.isZero())
        return std::nullopt;
    // Ratios (margins, average prices) need no more than double precision; money itself is never divided
    // on its way to paper except by such ratios.
    const long double q = a.toString().toDouble() / b.toString().toDouble();
    return fromDouble(static_cast<double>(q)).rounded(10).normalized();
}

namespace {

QString groupThousands(const QString &digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

QString formatSection(const QString &format, const Decimal &absValue)
{
    // Literal text before the first and after the last digit placeholder stays as written.
    const auto isPlaceholder = [](QChar c) { return c == u'0' || c == u'#' || c == u'.' || c == u','; };
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (isPlaceholder(format[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return format;
    const QString prefix = format.left(first);
    const QString suffix = format.mid(last + 1);
    const QString body = format.mid(first, last - first + 1);
    const qsizetype dot = body.indexOf(u'.');
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString fracPart = dot < 0 ? QString() : body.mid(dot + 1);
    const bool thousands = intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));
    const int required = int(fracPart.count(u'0'));
    const int optional = int(fracPart.count(u'#'));
    // Delphi places required zeros first; "0.0#" means one required, one optional.
    // Only rounded when it has more decimals than shown: widening the scale of a 38-digit value would overflow,
    // and the missing zeros are added below anyway.
    const int shown = required + optional;
    QString text = (absValue.scale() > shown ? absValue.rounded(shown) : absValue).toString();
    QString ip = text, fp;
    if (const qsizetype d = text.indexOf(u'.'); d >= 0) {
        ip = text.left(d);
        fp = text.mid(d + 1);
    }
    while (fp.size() < shown)
        fp += u'0';
    while (fp.size() > required && fp.endsWith(u'0'))
        fp.chop(1);
    if (ip == u"0" && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(u'0');
    if (thousands)
        ip = groupThousands(ip);
    QString out = ip;
    if (!fp.isEmpty())
        out += u'.' + fp;
    return prefix + out + suffix;
}

} // namespace

QString formatNumber(const QString &format, const Decimal &value)
{
    if (format.isEmpty())
        return value.normalized().toString();
    const QStringList sections = format.split(u';');
    if (sections.size() >= 3 && value.isZero() && !sections[2].isEmpty())
        return formatSection(sections[2], Decimal());
    if (sections.size() >= 2 && value.isNegative() && !sections[1].isEmpty())
        return formatSection(sections[1], value.abs());
    QString text = formatSection(sections[0], value.abs());
    // No minus sign in front of a value that rounds to zero.
    const bool hasDigit = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c != u'0'; });
    if (value.isNegative() && hasDigit)
        text.prepend(u'-');
    return text;
}

QString formatDateTime(const QString &format, const QDateTime &value)
{
    QString out;
    bool lastWasHour = false;
    const QString &f = format;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i].toLower();
        qsizetype n = 1;
        while (i + n < f.size() && f[i + n].toLower() == c)
            ++n;
        const auto pad = [](int v, qsizetype w) { return QString::number(v).rightJustified(w, u'0'); };
        if (c == u'"' || c == u'\'') {
            const qsizetype end = f.indexOf(f[i], i + 1);
            out += f.mid(i + 1, (end < 0 ? f.size() : end) - i - 1);
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        switch (c.unicode()) {
        case 'y':
            out += n <= 2 ? pad(value.date().year() % 100, 2) : pad(value.date().year(), 4);
            break;
        case 'm':
            out += lastWasHour ? pad(value.time().minute(), n >= 2 ? 2 : 1) : pad(value.date().month(), n >= 2 ? 2 : 1);
            break;
        case 'd':
            out += pad(value.date().day(), n >= 2 ? 2 : 1);
            break;
        case 'h':
            out += pad(value.time().hour(), n >= 2 ? 2 : 1);
            break;
        case 'n':
            out += pad(value.time().minute(), n >= 2 ? 2 : 1);
            break;
        case 's':
            out += pad(value.time().second(), n >= 2 ? 2 : 1);
            break;
        case 'z':
            out += pad(value.time().msec(), 3);
            break;
        default:
            out += f.mid(i, n);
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
    const bool an = isNullValue(a), bn = isNullValue(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (std::holds_alternative<Decimal>(a) || std::holds_alternative<Decimal>(b)) {
        const auto x = toNumber(a), y = toNumber(b);
        if (x && y)
            return *x < *y ? -1 : (*y < *x ? 1 : 0);
    }
    if (const auto *d = std::get_if<QDate>(&a); d && std::holds_alternative<QDate>(b)) {
        const QDate &e = std::get<QDate>(b);
        return *d < e ? -1 : (e < *d ? 1 : 0);
    }
    if (const auto *d = std::get_if<QDateTime>(&a); d && std::holds_alternative<QDateTime>(b)) {
        const QDateTime &e = std::get<QDateTime>(b);
        return *d < e ? -1 : (e < *d ? 1 : 0);
    }
    const int c = QString::compare(toText(a), toText(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace tamsa::reports
