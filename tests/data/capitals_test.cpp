/*
 * Tests the money form of an amount in capitals, the plain digit-by-digit form, and the Decimal
 * type they rest on: parsing, rounding, arithmetic, comparison and text. The money cases cover
 * zero fills between groups, rounding to the cent with the sign applied after rounding, and
 * amounts of a trillion.
 */
#include "capitals.h"

#include <gtest/gtest.h>
#include <stdexcept>

using tamsa::Decimal;

namespace {

struct Case
{
    const char *amount;
    const char16_t *expected;
};

// value() throws std::bad_optional_access on text that does not parse, so a mistyped case fails
// loudly rather than comparing against a default value.
Decimal dec(const char *text)
{
    return Decimal::parse(QString::fromLatin1(text)).value();
}

} // namespace

TEST(Capitals, MoneyForm)
{
    // Each amount is rounded to the cent before it is spelled out, so 1.005 gives one yuan and one
    // fen, and -0.001 rounds to zero and loses its sign.
    const Case cases[] = {
        // worked results
        {"123.45", u"壹佰贰拾叁元肆角伍分"},
        {"100", u"壹佰元整"},
        {"1005", u"壹仟零伍元整"},
        {"10", u"拾元整"},
        {"1.05", u"壹元零伍分"},
        {"0.05", u"伍分"},
        {"-20.5", u"负贰拾元伍角"},
        {"100000000", u"壹亿元整"},
        {"15000", u"壹万伍仟元整"},
        // a lower group gets 零 only below 1000
        {"11000", u"壹万壹仟元整"},
        {"10500", u"壹万零伍佰元整"},
        {"10010", u"壹万零拾元整"},
        {"100001000", u"壹亿零壹仟元整"},
        {"100010000", u"壹亿零壹万元整"},
        {"100000500", u"壹亿零伍佰元整"},
        {"110000000", u"壹亿壹仟万元整"},
        {"123456789.12", u"壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分"},
        // rounding half away from zero on the decimal text, sign after rounding
        {"1.005", u"壹元零壹分"},
        {"0.999", u"壹元整"},
        {"-0.001", u"零元整"},
        {"-2.675", u"负贰元陆角捌分"},
        {"12.00", u"拾贰元整"},
        {"0", u"零元整"},
        {"0.5", u"伍角"},
        {"101", u"壹佰零壹元整"},
        {"1010", u"壹仟零壹拾元整"},
        {"1000000000000", u"壹万亿元整"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tamsa::DToCC(dec(c.amount)), QString::fromUtf16(c.expected)) << c.amount;
}

TEST(Capitals, NumberForm)
{
    EXPECT_EQ(tamsa::NumberToCapitals(dec("3.14")), u"叁点壹肆"_qs);
    EXPECT_EQ(tamsa::NumberToCapitals(dec("-12")), u"负拾贰"_qs);
    EXPECT_EQ(tamsa::NumberToCapitals(dec("0.005")), u"零点零零伍"_qs);
}

// Covers the Decimal behaviour that both capitals forms rely on.
TEST(Decimal, ParseRoundAndText)
{
    EXPECT_EQ(dec("-12.345").toString(), u"-12.345"_qs);
    EXPECT_EQ(dec(".5").toString(), u"0.5"_qs);
    EXPECT_EQ(dec("2.675").rounded(2).toString(), u"2.68"_qs);
    EXPECT_EQ(dec("-2.665").rounded(2).toString(), u"-2.67"_qs);
    EXPECT_EQ(dec("12.500").normalized().toString(), u"12.5"_qs);
    EXPECT_EQ((dec("0.1") + dec("0.2")).toString(), u"0.3"_qs);
    EXPECT_EQ((dec("1.25") * dec("-3")).toString(), u"-3.75"_qs);
    EXPECT_EQ(dec("1.50"), dec("1.5"));
    EXPECT_LT(dec("-1"), dec("0.001"));
    // 38 significant digits are the most a value holds; leading zeros do not count.
    EXPECT_THROW(dec("8888888888888888888888888888888888888").rounded(2), std::overflow_error);
    EXPECT_EQ(dec("888888888888888888888888888888888888").rounded(2).toString(),
        u"888888888888888888888888888888888888.00"_qs);
    // The two leading zeros are dropped, leaving the minus sign and 38 nines, which is the limit.
    EXPECT_EQ(dec("-0099999999999999999999999999999999999999").toString(), QString(u'-') + QString(38, u'9'));
    // Thirty-nine nines are one digit past the limit, so parsing refuses them outright.
    for (const char *bad : {"", "-", ".", "1e5", "1,000", "1.2.3", "abc", "12a",
             "999999999999999999999999999999999999999", "12345678901234567890123456789012345678901234567890"}) {
        EXPECT_FALSE(Decimal::parse(QString::fromLatin1(bad)).has_value()) << bad;
        EXPECT_FALSE(Decimal::parse(std::string_view(bad)).has_value()) << bad;
    }
    // Parsing from a string_view and from a QString must agree, including on a plus sign,
    // surrounding spaces and a trailing point.
    for (const char *good : {"0", "-12.3400", "+3", ".5", "12.", " 7.25 ", "-0099999999999999999999999999999999999999"})
        EXPECT_EQ(Decimal::parse(std::string_view(good)), Decimal::parse(QString::fromLatin1(good))) << good;
}
