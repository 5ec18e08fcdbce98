/*
 * Spells decimal numbers in Chinese capital numerals, in two forms: an amount of money in 元, 角 and
 * 分, or a plain number whose fraction digits are read one by one after 点. A number is split into
 * sign, integer digits and fraction digits, and the integer digits are read in groups of four.
 * Each group runs through group(), and the groups are joined with 万 and 亿. A zero is inserted
 * where a lower group or a position inside a group is skipped.
 */
#include "capitals.h"

namespace tamsa {

namespace {

const QString Digits[]
    = {u"零"_qs, u"壹"_qs, u"贰"_qs, u"叁"_qs, u"肆"_qs, u"伍"_qs, u"陆"_qs, u"柒"_qs, u"捌"_qs, u"玖"_qs};

QString digit(QChar c)
{
    // c must be an ASCII digit, because it indexes Digits directly.
    return Digits[c.unicode() - u'0'];
}

// One group of up to four digits.
QString group(const QString &text)
{
    // Pads the group to four digits, so "105" is read as 0105 and gives 壹佰零伍. Another example:
    // "1010" gives 壹仟零壹拾.
    const QString g = text.rightJustified(4, u'0');
    const int d1 = g[0].unicode() - u'0', d2 = g[1].unicode() - u'0', d3 = g[2].unicode() - u'0',
              d4 = g[3].unicode() - u'0';
    QString thousands = d1 ? digit(g[0]) + u"仟"_qs : QString();
    QString hundreds = d2 ? digit(g[1]) + u"佰"_qs : (d1 ? u"零"_qs : QString());
    QString tens;
    if (d3)
        tens = (d1 == 0 && d2 == 0 && d3 == 1) ? u"拾"_qs : digit(g[2]) + u"拾"_qs;
    else if (d2)
        tens = u"零"_qs;
    QString units = d4 ? digit(g[3]) : QString();
    // Trailing zeros are dropped. "1000" gives 壹仟, where the 零 set for hundreds is cleared, and
    // "1200" gives 壹仟贰佰.
    if (d2 == 0 && d3 == 0 && d4 == 0)
        hundreds.clear(), tens.clear(), units.clear();
    else if (d3 == 0 && d4 == 0)
        tens.clear(), units.clear();
    return thousands + hundreds + tens + units;
}

bool allZero(const QString &digits)
{
    for (QChar c : digits)
        if (c != u'0')
            return false;
    return true;
}

// A lower group after a higher non-zero one: a real zero stands in front of it only when
// it is below 1000.
QString lowerGroup(const QString &digits)
{
    if (allZero(digits))
        return {};
    // For example, the "0005" of 10005 gives 零伍, so the whole number reads 壹万零伍.
    return digits[0] == u'0' ? u"零"_qs + group(digits) : group(digits);
}

QString integerPart(QString digits)
{
    // Leading zeros are stripped, but one digit is always kept, so "000" reaches the all-zero case
    // as "0".
    while (digits.size() > 1 && digits[0] == u'0')
        digits.remove(0, 1);
    const auto n = digits.size();
    if (allZero(digits))
        return u"零"_qs;
    if (n <= 4)
        return group(digits);
    if (n <= 8)
        return group(digits.left(n - 4)) + u"万"_qs + lowerGroup(digits.right(4));
    const QString high = digits.left(n - 8), mid = digits.mid(n - 8, 4), low = digits.right(4);
    QString middle;
    if (!allZero(mid))
        middle = lowerGroup(mid) + u"万"_qs;
    else if (!allZero(low) && low[0] != u'0')
        middle = u"零"_qs;
    // Amounts of ten thousand hundred-millions and more read their high part like any integer.
    return integerPart(high) + u"亿"_qs + middle + lowerGroup(low);
}

struct Parts
{
    QString prefix, integer, fraction;
};

Parts split(const Decimal &value)
{
    Parts p;
    // A negative zero gets no 负.
    if (value.isNegative() && !value.isZero())
        p.prefix = u"负"_qs;
    // Works on the absolute value, so the digit strings carry no sign.
    const QString text = value.abs().normalized().toString();
    const auto dot = text.indexOf(u'.');
    p.integer = dot < 0 ? text : text.left(dot);
    p.fraction = dot < 0 ? QString() : text.mid(dot + 1);
    return p;
}

} // namespace

QString DToCC(const Decimal &amount)
{
    // The amount is rounded to 2 decimals before it is split, so the fraction has at most two
    // digits.
    const Parts p = split(amount.rounded(2));
    const QString c = integerPart(p.integer);
    if (p.fraction.isEmpty())
        return p.prefix + c + u"元整"_qs;
    // One fraction digit means 角 only: 1.5 gives "5", padded to "50", which gives 壹元伍角.
    const QString r = p.fraction.leftJustified(2, u'0');
    QString fraction;
    if (r[0] != u'0')
        fraction += digit(r[0]) + u"角"_qs;
    else if (c != u"零")
        fraction += u"零"_qs;
    if (r[1] != u'0')
        fraction += digit(r[1]) + u"分"_qs;
    // Amounts below one 元 leave out both 零 and 元.
    return c == u"零" ? p.prefix + fraction : p.prefix + c + u"元"_qs + fraction;
}

QString NumberToCapitals(const Decimal &value)
{
    const Parts p = split(value);
    QString text = p.prefix + integerPart(p.integer);
    if (!p.fraction.isEmpty()) {
        text += u"点"_qs;
        for (QChar c : p.fraction)
            text += digit(c);
    }
    return text;
}

} // namespace tamsa
