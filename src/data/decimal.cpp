/*
 * Implements Decimal as a 128-bit integer mantissa with a decimal scale, where the value equals
 * mantissa / 10^scale. Both parse overloads share parseDigits. Arithmetic and comparison first
 * bring both operands to the larger scale with withScale. Every mantissa must stay below 10^38 in
 * magnitude, and any result beyond that raises std::overflow_error instead of wrapping.
 */
#include "decimal.h"

#include <algorithm>
#include <stdexcept>

namespace tamsa {

namespace {

// Loops n times, so zero or a negative n gives 1.
constexpr Int128 pow10(int n)
{
    Int128 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// 38 digits keep every product of two 18-digit money values representable.
constexpr Int128 Limit = pow10(38);

// The bound on the sum is checked after adding. Two values below 10^38 add to less than 2·10^38,
// which still fits in 128 bits.
Int128 checked(Int128 v)
{
    if (v >= Limit || v <= -Limit)
        throw std::overflow_error("decimal overflow");
    return v;
}

} // namespace

Decimal::Decimal(long long value)
    : m_mantissa(value)
{ }

namespace {

// One parser for operator text (QChar) and the server's bytes (char): sign, digits, at most one point.
template<typename Char, typename Code>
std::optional<Decimal> parseDigits(const Char *begin, const Char *end, Code code, Decimal (*make)(Int128, int))
{
    const Char *p = begin;
    bool negative = false;
    // A single leading sign is allowed. A second sign or any other character fails in the digit
    // loop.
    if (p < end && (code(*p) == '-' || code(*p) == '+'))
        negative = code(*p++) == '-';
    Int128 mantissa = 0;
    int scale = 0;
    int digits = 0;
    bool point = false;
    bool anyDigit = false;
    for (; p < end; ++p) {
        const auto c = code(*p);
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        anyDigit = true;
        if (point) {
            // Past 18 decimals only zeros are accepted and dropped, so "1.5000000000000000000"
            // parses with scale 18.
            if (scale == Decimal::MaxScale) {
                if (c != '0')
                    return std::nullopt; // more precision than we can hold exactly
                continue;
            }
            ++scale;
        }
        // Counted before multiplying: a 39th digit would overflow the 128-bit mantissa.
        const int digit = int(c) - '0';
        // Leading zeros are not counted, so "000123" uses 3 of the 38 digits. Zeros after the
        // point still raise the scale.
        if ((mantissa != 0 || digit != 0) && ++digits > 38)
            return std::nullopt;
        mantissa = mantissa * 10 + digit;
    }
    if (!anyDigit)
        return std::nullopt;
    // A lone ".", a lone sign or empty text has no digit and gives nullopt.
    return make(negative ? -mantissa : mantissa, scale);
}

} // namespace

std::optional<Decimal> Decimal::parse(const QString &text)
{
    const QString s = text.trimmed();
    return parseDigits(
        s.constData(), s.constData() + s.size(), [](QChar c) { return c.unicode(); },
        [](Int128 m, int scale) { return Decimal(m, scale); });
}

std::optional<Decimal> Decimal::parse(std::string_view text)
{
    // Only spaces are trimmed here, not tabs or newlines.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return parseDigits(
        text.data(), text.data() + text.size(), [](char c) { return static_cast<unsigned char>(c); },
        [](Int128 m, int scale) { return Decimal(m, scale); });
}

Decimal Decimal::withScale(int scale) const
{
    // Never lowers the scale: a smaller or equal target returns the value unchanged.
    if (scale <= m_scale)
        return *this;
    // Checked before multiplying: the product itself may not fit in 128 bits.
    const Int128 factor = pow10(scale - m_scale);
    if (m_mantissa >= Limit / factor || m_mantissa <= -Limit / factor)
        throw std::overflow_error("decimal overflow");
    return Decimal(m_mantissa * factor, scale);
}

Decimal Decimal::rounded(int decimals) const
{
    // When the number already has no more decimals than asked, it is only padded with zeros.
    decimals = std::clamp(decimals, 0, MaxScale);
    if (decimals >= m_scale)
        return withScale(decimals);
    const Int128 div = pow10(m_scale - decimals);
    Int128 q = m_mantissa / div;
    const Int128 r = m_mantissa % div;
    // The remainder takes the mantissa's sign. For example, -1.25 to 1 decimal gives q = -12 and r
    // = -5. Since -10 <= -10, q becomes -13, giving -1.3.
    if (r * 2 >= div)
        ++q;
    else if (r * 2 <= -div)
        --q;
    return Decimal(q, decimals);
}

Decimal Decimal::normalized() const
{
    Decimal d = *this;
    // Zero at any scale ends with scale 0, so 0.000 becomes "0".
    while (d.m_scale > 0 && d.m_mantissa % 10 == 0) {
        d.m_mantissa /= 10;
        --d.m_scale;
    }
    return d;
}

Decimal Decimal::abs() const
{
    return m_mantissa < 0 ? -*this : *this;
}

QString Decimal::toString() const
{
    Int128 v = m_mantissa < 0 ? -m_mantissa : m_mantissa;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    if (m_scale > 0) {
        // A mantissa of 5 with scale 3 gives "5", padded to "0005", with the point put in to give
        // "0.005".
        if (digits.size() <= m_scale)
            digits.prepend(QString(m_scale - digits.size() + 1, u'0'));
        digits.insert(digits.size() - m_scale, u'.');
    }
    if (m_mantissa < 0)
        digits.prepend(u'-');
    return digits;
}

Decimal Decimal::operator-() const
{
    return Decimal(-m_mantissa, m_scale);
}

Decimal operator+(const Decimal &a, const Decimal &b)
{
    const int scale = std::max(a.m_scale, b.m_scale);
    return Decimal(checked(a.withScale(scale).m_mantissa + b.withScale(scale).m_mantissa), scale);
}

Decimal operator-(const Decimal &a, const Decimal &b)
{
    return a + -b;
}

Decimal operator*(const Decimal &a, const Decimal &b)
{
    // Keep the product within 18 decimals: round the exact product, never truncate it.
    const Int128 x = a.m_mantissa < 0 ? -a.m_mantissa : a.m_mantissa;
    const Int128 y = b.m_mantissa < 0 ? -b.m_mantissa : b.m_mantissa;
    // The product's magnitude is checked against 10^38 before multiplying, using the absolute
    // values.
    if (x != 0 && y >= Limit / x)
        throw std::overflow_error("decimal overflow");
    const Decimal r(a.m_mantissa * b.m_mantissa, a.m_scale + b.m_scale);
    // The scales add: 0.1 × 0.25 has mantissa 25 and scale 3, giving 0.025. Above 18 decimals the
    // result is rounded half away from zero.
    return r.m_scale > Decimal::MaxScale ? r.rounded(Decimal::MaxScale) : r;
}

bool operator==(const Decimal &a, const Decimal &b)
{
    return std::is_eq(a <=> b);
}

std::strong_ordering operator<=>(const Decimal &a, const Decimal &b)
{
    const int scale = std::max(a.m_scale, b.m_scale);
    // Comparing can raise std::overflow_error when one value cannot be brought to the other's
    // scale within 38 digits.
    return a.withScale(scale).m_mantissa <=> b.withScale(scale).m_mantissa;
}

} // namespace tamsa
