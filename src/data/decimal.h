// Exact decimal numbers for money, prices and quantities.
#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tamsa {

__extension__ using Int128 = __int128;

// A signed decimal of up to 38 significant digits with a scale of 0..18 decimals.
// Money never passes through binary floating point: values arrive as text from the
// server or the operator and are kept as an integer mantissa with a decimal scale.
class Decimal
{
public:
    static constexpr int MaxScale = 18;

    Decimal() = default;
    Decimal(long long value); // NOLINT(google-explicit-constructor): integers are exact

    // Parses "-12.345", "+3", "0.5", ".5", "12." (C locale, no exponent, no grouping).
    static std::optional<Decimal> parse(const QString &text);
    // The same for the server's text form (blanks around it ignored), without building a QString.
    static std::optional<Decimal> parse(std::string_view text);

    // Rounds to `decimals` places, half away from zero.
    Decimal rounded(int decimals) const;
    // The value without trailing fractional zeros ("12.50" -> "12.5", "3.00" -> "3").
    Decimal normalized() const;

    bool isZero() const { return m_mantissa == 0; }
    bool isNegative() const { return m_mantissa < 0; }
    int scale() const { return m_scale; }
    Decimal abs() const;

    // Plain decimal text with exactly scale() decimals ("-0.50").
    QString toString() const;

    Decimal operator-() const;
    friend Decimal operator+(const Decimal &a, const Decimal &b);
    friend Decimal operator-(const Decimal &a, const Decimal &b);
    friend Decimal operator*(const Decimal &a, const Decimal &b);
    friend bool operator==(const Decimal &a, const Decimal &b);
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b);

private:
    Decimal(Int128 mantissa, int scale)
        : m_mantissa(mantissa)
        , m_scale(scale)
    { }
    Decimal withScale(int scale) const; // only to a larger scale

    Int128 m_mantissa = 0;
    int m_scale = 0;
};

} // namespace tamsa
