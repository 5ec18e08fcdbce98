// Query conditions: the value grammar, the fragment and text the rows make, and the fragment run against a
// real table with values an operator might type.
#include "accounttemplate.h"
#include "conditions.h"
#include "messages.h"

#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

TEST(Conditions, NumbersAndBirthdaysFollowTheDialogsGrammar)
{
    // Numbers are trimmed and lose inner spaces. These are refused: a leading or trailing dot, a
    // second dot or sign, letters, an exponent, and values past the bounds shown (-99999999,
    // 2147483648).
    const std::pair<const char *, const char *> numbers[] = {{"12.50", "12.50"}, {"-3", "-3"}, {" 7 ", "7"},
        {"12. 50", "12.50"}, {"-0.5", "-0.5"}, {"-99999998", "-99999998"}, {"1.2.3", nullptr}, {"abc", nullptr},
        {"", nullptr}, {".5", nullptr}, {"5.", nullptr}, {"-99999999", nullptr}, {"1.-2", nullptr}, {"$1F", nullptr},
        {"2147483648", nullptr}, {"1e3", nullptr}, {"1;drop table x", nullptr}};
    for (const auto &[text, canonical] : numbers) {
        const auto n = ConditionNumber(QString::fromUtf8(text));
        if (canonical) {
            EXPECT_EQ(n.value_or(u"<none>"_qs), QString::fromUtf8(canonical)) << text;
        } else {
            EXPECT_FALSE(n) << text;
        }
    }

    // Birthdays are month-day, and single digits are padded to two, so 6-1 becomes 06-01. A full
    // date, month 13 or a missing dash is refused.
    const QueryField birthday {u"Birthday"_qs, BirthdayCaption, {}, CondExactText, 1, false};
    const std::pair<const char *, const char *> birthdays[] = {{"06-12", "06-12"}, {"6-12", "06-12"}, {"6-1", "06-01"},
        {"02-29", "02-29"}, {"2006-06-12", nullptr}, {"13-40", nullptr}, {"ab-cd", nullptr}, {"0612", nullptr}};
    for (const auto &[text, canonical] : birthdays) {
        const QString t = QString::fromUtf8(text);
        // CheckTypedValue returns an empty string for an acceptable value and a message otherwise;
        // the three checks below show which message goes with which fault.
        EXPECT_EQ(CheckTypedValue(birthday, t).isEmpty(), canonical != nullptr) << text;
        if (canonical) {
            EXPECT_EQ(BirthdayValue(t).value_or(QString()), QString::fromUtf8(canonical)) << text;
        }
    }
    EXPECT_EQ(CheckTypedValue(birthday, u"2006-06-12"_qs), msg::CondBadBirthday);
    EXPECT_EQ(CheckTypedValue({u"Qty"_qs, u"数量"_qs, {}, CondNumber, 1, false}, u"1.2.3"_qs), msg::CondNotNumber);
    EXPECT_EQ(CheckTypedValue({u"Name"_qs, u"名称"_qs, {}, CondText, 1, false}, u"  "_qs), msg::CondEnterValue);
}

TEST(Conditions, EachTypeOffersItsComparisonsAndPreselectsOne)
{
    // Each data type's preselected comparison: contains for text, equals for numbers, code
    // prefixes and keys, belongs for a date range.
    const std::pair<int, const QString *> cases[] = {{CondText, &msg::CondContains}, {CondNumber, &msg::CondEquals},
        {CondDateRange, &msg::CondBelongs}, {CondCodePrefix, &msg::CondEquals}, {CondExactKey, &msg::CondEquals}};
    for (const auto &[dType, chosen] : cases) {
        const Comparisons c = ComparisonsFor(dType);
        EXPECT_EQ(c.captions.value(c.preselected), *chosen) << dType;
    }
    EXPECT_EQ(ComparisonsFor(CondNumber).captions.size(), 6);
    // Value type 33 offers a fixed list of 16 entries, a count the condition dialog test in the
    // forms tests also relies on.
    EXPECT_EQ(ValueListFor(33).size(), 16);
}

TEST(Conditions, RowsMakeOneFragmentAndTheOperatorsText)
{
    // No rows give an empty fragment but still produce the bracketed text.
    EXPECT_EQ(BuildConditionSql({}).sql, QString());
    EXPECT_EQ(BuildConditionSql({}).text, u"[ ]"_qs);

    const QList<ConditionRow> rows {
        {u"Name"_qs, u"客户名称"_qs, u"a"_qs, CondText, 1, msg::CondEquals, u"O'Brien"_qs, {}, u"O'Brien"_qs},
        {u"BillDate"_qs, u"日期"_qs, {}, CondDateRange, 2, msg::CondBelongs, u"2026-03-01"_qs, u"2026-03-31"_qs,
            u"2026-03-01至2026-03-31"_qs},
        {u"Qty"_qs, u"数量"_qs, {}, CondNumber, 1, msg::CondGreaterEqual, u"12.50"_qs, {}, u"12.50"_qs},
        {u"TypeCode"_qs, u"商品分类"_qs, {}, CondCodePrefix, 21, msg::CondEquals, u"01_%"_qs, {}, u"上衣"_qs},
        {u"Birthday"_qs, BirthdayCaption, {}, CondExactText, 1, msg::CondEquals, u"6-12"_qs, {}, u"6-12"_qs},
        {u"ClientId"_qs, u"客户"_qs, {}, CondExactKey, 11, msg::CondEquals, u"0012"_qs, {}, u"张三"_qs},
        {u"Memo"_qs, u"备注"_qs, {}, CondText, 1, u"大于"_qs, u"x"_qs, {}, u"x"_qs},
    };
    // Every row adds its own leading and. Names are lower-cased and quoted, with the row's alias,
    // and quotes in values are doubled. The date range runs to end + 1 so the whole last day
    // counts. The code prefix escapes _ and % and then appends %. The birthday compares to_char's
    // MM-DD with the padded 06-12. The text shows the display value, so 张三 rather than 0012.
    const ConditionSql built = BuildConditionSql(rows);
    EXPECT_EQ(built.sql,
        u" and \"a\".\"name\"='O''Brien'"
        " and \"billdate\">=date '2026-03-01' and \"billdate\"<date '2026-03-31'+1 "
        " and \"qty\">=12.50"
        " and \"typecode\" ilike '01\\_\\%%'"
        " and to_char(\"birthday\",'MM-DD')='06-12'"
        " and \"clientid\"='0012'"
        " and "_qs);
    EXPECT_EQ(built.text,
        u"[ 客户名称：O'Brien  时间段：2026-03-01至2026-03-31  数量 >= 12.50  商品分类 属于 上衣  生日：6-12  客户：张三  ]"_qs);
}

TEST(Conditions, TypedValuesMatchLiterallyAndTheFieldsComeFromTheModulesQuery)
{
    TestDatabase db(accountTemplate());
    Connection &c = db.connection();
    c.exec(u"create temp table t (Name citext, Qty integer, BillDate timestamp)"_qs);
    c.exec(u"insert into t values ('O''Brien', 1, '2026-03-01 08:00'), ('a\\b', 2, '2026-03-31 23:59'), "
           "('50%', 3, '2026-04-01 00:00'), ('5x0', 4, '2026-02-28'), ('a_b', 5, null), ('axb', 6, null)"_qs);
    const auto names = [&](const QList<ConditionRow> &rows) {
        // The built fragment runs after where 1=1, which is why a fragment beginning with and can
        // be appended directly; names come back ordered by Qty.
        const Result r = c.exec(u"select Name from t where 1=1"_qs + BuildConditionSql(rows).sql + u" order by Qty"_qs);
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.text(i, 0);
        return out.join(u',');
    };
    const auto text = [](const QString &op, const QString &value) {
        return ConditionRow {u"Name"_qs, u"名称"_qs, {}, CondText, 1, op, value, {}, value};
    };
    // Name is citext, so equals ignores case. The next three show that backslash, % and _ are
    // matched literally, so _ finds a_b and not axb.
    EXPECT_EQ(names({text(msg::CondEquals, u"o'brien"_qs)}), u"O'Brien"_qs);
    EXPECT_EQ(names({text(msg::CondContains, u"\\"_qs)}), u"a\\b"_qs);
    EXPECT_EQ(names({text(msg::CondContains, u"%"_qs)}), u"50%"_qs);
    EXPECT_EQ(names({text(msg::CondContains, u"_"_qs)}), u"a_b"_qs);
    EXPECT_EQ(names({text(msg::CondEquals, u"x' or '1'='1"_qs)}), QString());
    // The range keeps 23:59 on the last day and drops 2026-04-01 00:00 and the rows with a null
    // date.
    EXPECT_EQ(names({{u"BillDate"_qs, u"日期"_qs, {}, CondDateRange, 2, msg::CondBelongs, u"2026-03-01"_qs,
                  u"2026-03-31"_qs, {}}}),
        u"O'Brien,a\\b"_qs);
    // Qty < 2.5 leaves O'Brien and a\b, and contains a then keeps only a\b.
    EXPECT_EQ(names({{u"Qty"_qs, u"数量"_qs, {}, CondNumber, 1, msg::CondLess, u"2.5"_qs, {}, {}},
                  text(msg::CondContains, u"a"_qs)}),
        u"a\\b"_qs);

    c.exec(u"insert into Q_ModuleQuery values ('frmT', 'Q1'), ('frmT', 'Q2')"_qs);
    c.exec(u"insert into Q_QueryField (QueryCode, EName, FieldNo, CName, TableName, DType, RType, IsBase) values "
           "('Q1', 'BillDate', 1, '日期', 'a', 3, 2, 1), ('Q1', 'Name', 2, '名称', null, 1, 1, 0), "
           "('Q2', 'Other', 1, '其它', null, 1, 1, 0)"_qs);
    // frmT lists Q1 and Q2, yet only Q1's two fields come back, in FieldNo order, with TableName
    // and IsBase carried over. A null TableName becomes an empty string.
    const QList<QueryField> fields = LoadQueryFields(c, u"frmT"_qs);
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0].tableName, u"a"_qs);
    EXPECT_TRUE(fields[0].isBase);
    EXPECT_EQ(fields[1].tableName, QString());
    // MissingBaseField returns the base field that no row uses, here 日期, since only Name was
    // given.
    EXPECT_EQ(MissingBaseField(fields, {text(msg::CondEquals, u"x"_qs)}).value_or(QueryField()).cName, u"日期"_qs);
    // A module with no query gives an empty list.
    EXPECT_TRUE(LoadQueryFields(c, u"frmNone"_qs).isEmpty());
}
