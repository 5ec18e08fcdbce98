/*
 * Checks operator passwords in a database built from the account template. The built-in
 * administrator '01' starts with the empty password. A second operator is inserted with a
 * HashOperatorPassword result, which is stored as an argon2id string rather than the plain
 * password. CheckOperatorPassword matches the code in any letter case, while codes or passwords
 * carrying SQL quoting never match. IsSysManager follows the SysManager column.
 */
#include "accounttemplate.h"
#include "operators.h"

#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

TEST(Operators, PasswordsAreHashedAndVerified)
{
    TestDatabase db(accountTemplate());
    Connection &c = db.connection();
    // The built-in administrator starts with the empty password.
    EXPECT_TRUE(CheckOperatorPassword(c, u"01"_qs, QString()));
    EXPECT_FALSE(CheckOperatorPassword(c, u"01"_qs, u"x"_qs));
    EXPECT_TRUE(IsSysManager(c, u"01"_qs));

    const QString secret = u"it's 密码; --"_qs;
    // The hash goes in as a parameter, so the quote, semicolon and dashes in the secret never
    // touch the statement text.
    c.exec(u"insert into B_Operator (OperatorId, Code, Name, Password, SysManager) values (90, 'A9', '张三', $1, 0)"_qs,
        {HashOperatorPassword(secret)});
    const QString stored = scalar(c, u"select Password from B_Operator where Code = 'A9'"_qs);
    EXPECT_FALSE(stored.contains(u"密码"_qs));
    EXPECT_TRUE(stored.startsWith(u"$argon2id$"_qs));
    // Because a fresh hash differs from the stored one, verification has to check the password
    // against the stored string rather than compare two hashes.
    EXPECT_NE(HashOperatorPassword(secret), stored); // salted

    const std::tuple<const char16_t *, QString, bool> cases[] = {
        {u"A9", secret, true},
        {u"a9", secret, true}, // codes compare without regard to case
        {u"A9", u"it's 密码;"_qs, false},
        {u"A9", QString(), false},
        {u"ZZ", secret, false},
        {u"A9' or '1'='1", secret, false},
    };
    for (const auto &[code, password, expected] : cases)
        EXPECT_EQ(CheckOperatorPassword(c, QString::fromUtf16(code), password), expected)
            << QString::fromUtf16(code).toStdString();
    EXPECT_FALSE(IsSysManager(c, u"A9"_qs));
    // Quoting in the code finds no operator, so the answer is false.
    EXPECT_FALSE(IsSysManager(c, u"01' or '1'='1"_qs));
}
