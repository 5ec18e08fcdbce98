/*
 * Table-driven checks of small text helpers. They cover number and date recognition, comma lists
 * quoted for nested SQL literals, string slicing and repetition, identifier and literal quoting,
 * database-name checks, and a password scramble whose second application restores the input.
 */
#include "serversettings.h"
#include "sqltext.h"
#include "texthelpers.h"

#include <gtest/gtest.h>

using namespace tamsa;

TEST(TextHelpers, IsNumberText)
{
    // By these cases, digits with at most one dot that has digits on both sides count as numbers,
    // and blanks around the dot are accepted. A leading or trailing dot, two dots, letters and
    // empty text do not count. -99999998 passes while -99999999 and an 11-digit value fail, so the
    // magnitude is bounded as well.
    const std::pair<const char *, bool> cases[] = {
        {"12", true},
        {"12.5", true},
        {".5", false},
        {"1.2.3", false},
        {"abc", false},
        {"-99999998", true},
        {"-99999999", false},
        {"1 . 2", true},
        {"99999999999", false},
        {"", false},
        {"5.", false},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(IsNumberText(QString::fromLatin1(text)), expected) << text;
}

TEST(TextHelpers, IsDateText)
{
    // Year-month-day is accepted with or without leading zeros, and the leap day is checked: it is
    // valid in 2024 but not in 2023. Day-first order and empty text are refused.
    EXPECT_TRUE(IsDateText(u"2026-12-13"_qs));
    EXPECT_TRUE(IsDateText(u"2024-2-29"_qs));
    EXPECT_FALSE(IsDateText(u"2023-02-29"_qs));
    EXPECT_FALSE(IsDateText(u"13/12/2026"_qs));
    EXPECT_FALSE(IsDateText(QString()));
}

TEST(TextHelpers, QuotedListEscapesForBothQuotingLevels)
{
    // A full-width comma separates items like an ASCII comma. Each item is wrapped in doubled
    // quotes so the result can sit inside another quoted literal. A quote inside an item therefore
    // becomes four quotes, doubled once for each level.
    EXPECT_EQ(QuotedList(u"a，b"_qs), u"''a'',''b''"_qs);
    EXPECT_EQ(QuotedList(QString()), QString());
    EXPECT_EQ(QuotedList(u"O'Neil,张三"_qs), u"''O''''Neil'',''张三''"_qs);
}

TEST(TextHelpers, SmallOnes)
{
    // The replacement is case sensitive: only the lower-case a is replaced.
    EXPECT_EQ(ReplaceAll(u"aAaA"_qs, u"a"_qs, u"x"_qs), u"xAxA"_qs);
    EXPECT_EQ(RepeatText(u"ab"_qs, 3), u"ababab"_qs);
    EXPECT_EQ(RepeatText(u"ab"_qs, 0), QString());
    // Counts are in characters, not bytes: 2 of the 5 Chinese characters.
    EXPECT_EQ(LeftText(u"进销存系统"_qs, 2), u"进销"_qs);
    EXPECT_EQ(RightText(u"进销存系统"_qs, 2), u"系统"_qs);
    EXPECT_FALSE(GetComputerNameText().isEmpty());
    EXPECT_LE(GetComputerNameText().size(), 255);
}

TEST(SqlText, IdentifiersAndLiterals)
{
    // Valid names come back lower-cased and double-quoted. Refused: punctuation, a leading digit,
    // a blank, embedded quotes, empty text, and 64 characters, one more than PostgreSQL's 63-byte
    // identifier limit.
    EXPECT_EQ(sqlIdentifier(u"B_Goods"_qs), u"\"b_goods\""_qs);
    for (const QString &bad : {u"a;drop table x"_qs, u"1abc"_qs, u"a b"_qs, u"\"x\""_qs, QString(), QString(64, u'a')})
        EXPECT_THROW(sqlIdentifier(bad), DbError) << qPrintable(bad);
    // Only the single quote is doubled; the backslash and the semicolon stay as they are.
    EXPECT_EQ(sqlLiteral(u"it's \\ ; 货"_qs), u"'it''s \\ ; 货'"_qs);
    // An empty result means the name is accepted. The reserved server names in any case, the
    // registry name, hyphens and quotes all produce a reason.
    EXPECT_TRUE(checkDatabaseName(u"USample04"_qs).isEmpty());
    for (const QString &bad : {u"postgres"_qs, u"Template1"_qs, u"tamsa_registry"_qs, u"x-y"_qs, u"a'b"_qs})
        EXPECT_FALSE(checkDatabaseName(bad).isEmpty()) << qPrintable(bad);
}

TEST(ServerSettings, ScrambleIsItsOwnInverse)
{
    const QByteArray secret = u"pa;ss=word 密码\n"_qs.toUtf8();
    // The secret holds separators, a blank, Chinese characters and a newline, and two scrambles
    // still give back the same bytes.
    EXPECT_NE(ScramblePassword(secret), secret);
    EXPECT_EQ(ScramblePassword(ScramblePassword(secret)), secret);
}
