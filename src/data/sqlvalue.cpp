/*
 * Converts the SqlValue variant to text, an integer or a Decimal. toText handles every alternative
 * with its own lambda, and the other two conversions fall back to parsing its output.
 */
#include "sqlvalue.h"

namespace tamsa {

namespace {
// Merges the lambdas' call operators so that std::visit picks one per alternative; the deduction
// guide builds it from lambdas without naming their types.
template<class... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template<class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;
} // namespace

QString toText(const SqlValue &v)
{
    return std::visit(Overloaded {
                          [](std::monostate) { return QString(); },
                          [](bool b) { return b ? u"1"_qs : u"0"_qs; },
                          [](qint64 i) { return QString::number(i); },
                          [](const Decimal &d) { return d.toString(); },
                          [](const QString &s) { return s; },
                          [](const QByteArray &b) { return QString::fromUtf8(b); },
                          [](const QDate &d) { return d.toString(u"yyyy-MM-dd"_qs); },
                          [](const QDateTime &t) { return t.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_qs); },
                      },
        v);
}

qint64 toInt(const SqlValue &v)
{
    if (const auto *i = std::get_if<qint64>(&v))
        return *i;
    if (const auto *b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    if (const auto *d = std::get_if<Decimal>(&v))
        return d->rounded(0).toString().toLongLong();
    // Text that is not an integer, such as "1.5" or "abc", gives 0, and so does the empty text of
    // a null.
    return toText(v).trimmed().toLongLong();
}

Decimal toDecimal(const SqlValue &v)
{
    if (const auto *d = std::get_if<Decimal>(&v))
        return *d;
    if (const auto *i = std::get_if<qint64>(&v))
        return Decimal(*i);
    // Text that does not parse, including a null's empty text, gives a default Decimal.
    return Decimal::parse(toText(v)).value_or(Decimal());
}

} // namespace tamsa
