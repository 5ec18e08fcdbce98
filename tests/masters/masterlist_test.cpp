// Master-file rules without widgets, against an account database: codes and keys, saving, deleting,
// graded category codes and look-ups; awkward texts are stored and found verbatim.
#include "accounttemplate.h"
#include "gradedcode.h"
#include "lookups.h"
#include "masterrecord.h"

#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

// Departments are keyed by DptId and carry no extra column pairs; the save, delete and look-up
// tests below run against it.
const MasterTable Departments {u"B_Department"_qs, u"DptId"_qs};
// Saving FirstAmount moves Amount by the change in FirstAmount rather than overwriting it, as the
// opening-balance test shows.
const MasterTable Banks {u"B_Bank"_qs, u"BankId"_qs, {{u"FirstAmount"_qs, u"Amount"_qs}}};

// Texts an operator may type that SQL and LIKE treat specially.
const QStringList AwkwardTexts {u"O'Brien"_qs, u"a\\b"_qs, u"50%"_qs, u"a_b"_qs, u"红色'%_\\"_qs, u"\\'"_qs};

// Each test gets its own database built from the account template, so rows never leak from one
// test into another.
class MasterListTest : public testing::Test
{
protected:
    MasterListTest()
        : db(accountTemplate())
    { }
    Connection &c() { return db.connection(); }
    // Inserts the codes in order with DptId 1, 2, 3 and names "部门" plus the code; a test that
    // needs other keys updates them afterwards.
    void departments(const QStringList &codes)
    {
        qint64 id = 1;
        for (const QString &code : codes)
            c().exec(u"insert into B_Department (DptId, Code, Name) values ($1, $2, $3)"_qs,
                {id++, code, u"部门"_qs + code});
    }
    TestDatabase db;
};

} // namespace

// Pure numbering: the largest code plus one, zero-padded to `width`, starting at 1 when there is
// none; a code that outgrows its width just gets longer ("99" at width 2 gives "100").
TEST(MasterRules, NextCodeAfterTheLargest)
{
    const struct
    {
        const char *max;
        int width;
        const char *next;
    } cases[] = {{"", 4, "0001"}, {"", 2, "01"}, {"0007", 4, "0008"}, {"99", 2, "100"}, {"0999", 4, "1000"},
        {"00009", 5, "00010"}, {"", 1, "1"}};
    for (const auto &k : cases)
        EXPECT_EQ(nextCodeAfter(QString::fromLatin1(k.max), k.width), QString::fromLatin1(k.next)) << k.max;
}

// Only codes of exactly `width` digits set the maximum: from 01, 07, A1, 123, 1. and -1 the
// largest counted is 07, so 08. Once the numbering has run past the width, codes already taken are
// stepped over: 99, 100 and 101 give 102.
TEST_F(MasterListTest, NextCodeIgnoresCodesOfOtherLengthsOrCharactersAndStepsPastWideOnes)
{
    const struct
    {
        QStringList codes;
        int width;
        QString next;
    } cases[] = {
        {{}, 4, u"0001"_qs},
        {{}, 2, u"01"_qs},
        {{u"01"_qs, u"07"_qs, u"A1"_qs, u"123"_qs, u"1."_qs, u"-1"_qs}, 2, u"08"_qs},
        {{u"99"_qs}, 2, u"100"_qs},
        {{u"99"_qs, u"100"_qs, u"101"_qs}, 2, u"102"_qs},
    };
    for (const auto &k : cases) {
        // Employees are cleared first because their rows name a department by DptId.
        c().exec(u"delete from B_Employ"_qs);
        c().exec(u"delete from B_Department"_qs);
        departments(k.codes);
        EXPECT_EQ(NextCode(c(), u"B_Department"_qs, u"Code"_qs, k.width), k.next) << k.codes.join(u',').toStdString();
    }
}

TEST_F(MasterListTest, NewRecordsGetMaxPlusOneAndDuplicateCodesChangeNothing)
{
    departments({u"01"_qs});
    // Moves the only row to key 41, so the next new key, max plus one, is 42 rather than 2.
    c().exec(u"update B_Department set DptId = 41"_qs);
    const SaveResult first
        = SaveMasterRecord(c(), Departments, std::nullopt, {{u"Code"_qs, u"02"_qs}, {u"Name"_qs, u"销售部"_qs}});
    EXPECT_EQ(first.status, SaveStatus::Saved);
    EXPECT_EQ(first.key, 42);
    // Codes compare without regard to case, as operators type them.
    for (const QString &code : {u"01"_qs, u"02"_qs}) {
        // Both taken codes are refused, including 02, which the previous save just stored.
        const SaveResult dup
            = SaveMasterRecord(c(), Departments, std::nullopt, {{u"Code"_qs, code}, {u"Name"_qs, u"X"_qs}});
        EXPECT_EQ(dup.status, SaveStatus::Duplicate);
    }
    // An edit is refused too when it gives row 42 a code held by another row.
    EXPECT_EQ(SaveMasterRecord(c(), Departments, qint64(42), {{u"Code"_qs, u"01"_qs}, {u"Name"_qs, u"改"_qs}}).status,
        SaveStatus::Duplicate);
    // The refused saves left both rows exactly as they were.
    EXPECT_EQ(scalar(c(), u"select string_agg(Code || '=' || Name, ',' order by DptId) from B_Department"_qs),
        u"01=部门01,02=销售部"_qs);
    EXPECT_EQ(SaveMasterRecord(c(), Departments, qint64(42), {{u"Code"_qs, u"03"_qs}, {u"Name"_qs, u"改"_qs}}).status,
        SaveStatus::Saved);
    EXPECT_EQ(scalar(c(), u"select Code || Name from B_Department where DptId = 42"_qs), u"03改"_qs);
    // Inside a caller's transaction a refused save leaves the transaction usable.
    Transaction t(c());
    EXPECT_EQ(SaveMasterRecord(c(), Departments, std::nullopt, {{u"Code"_qs, u"03"_qs}, {u"Name"_qs, u"X"_qs}}).status,
        SaveStatus::Duplicate);
    // After the refused save the same transaction still inserts, and the key is 43 (max 42 plus
    // one).
    EXPECT_EQ(
        SaveMasterRecord(c(), Departments, std::nullopt, {{u"Code"_qs, u"04"_qs}, {u"Name"_qs, u"Y"_qs}}).key, 43);
    t.commit();
    // Three rows after the commit: 01, 03 and 04.
    EXPECT_EQ(scalar(c(), u"select count(*) from B_Department"_qs), u"3"_qs);
}

TEST_F(MasterListTest, AKeyTakenBetweenNumberingAndInsertIsRetriedOnceWithAFreshKey)
{
    // The first insert meets another workstation's row with the same key (a sequence survives the rollback).
    c().execScript(uR"(
        create sequence collisions;
        create function collide_once() returns trigger language plpgsql as $$
        begin
            if nextval('collisions') = 1 then
                raise unique_violation using message = 'duplicate key value violates unique constraint "b_department_pkey"';
            end if;
            return NEW;
        end $$;
        create trigger collide_once before insert on B_Department for each row execute function collide_once();
    )"_qs);
    // The trigger raises unique_violation only on the first insert. The save retries with a fresh
    // key and succeeds, and that key is still 1 because the failed insert stored no row.
    const SaveResult r
        = SaveMasterRecord(c(), Departments, std::nullopt, {{u"Code"_qs, u"01"_qs}, {u"Name"_qs, u"本处"_qs}});
    EXPECT_EQ(r.status, SaveStatus::Saved);
    EXPECT_EQ(r.key, 1);
    EXPECT_EQ(scalar(c(), u"select string_agg(DptId || Name, ',' order by DptId) from B_Department"_qs), u"1本处"_qs);
    // Twice in a row is reported, not retried for ever.
    c().exec(u"select setval('collisions', 1, false)"_qs);
    c().exec(u"create or replace function collide_once() returns trigger language plpgsql as $$ begin "
             "raise unique_violation using message = 'taken'; end $$"_qs);
    // The one retry also fails, so the save reports Duplicate instead of looping.
    EXPECT_EQ(SaveMasterRecord(c(), Departments, std::nullopt, {{u"Code"_qs, u"02"_qs}, {u"Name"_qs, u"X"_qs}}).status,
        SaveStatus::Duplicate);
}

TEST_F(MasterListTest, OpeningBalanceMovesTheBalanceByItsChange)
{
    const qint64 key = SaveMasterRecord(c(), Banks, std::nullopt,
        {{u"Code"_qs, u"09"_qs}, {u"Name"_qs, u"农行"_qs}, {u"FirstAmount"_qs, *Decimal::parse(u"500"_qs)}})
                           .key;
    // 500 as the opening balance gives Amount 500 on the new row.
    EXPECT_EQ(scalar(c(), u"select Amount::text from B_Bank where BankId = $1"_qs, {key}).toDouble(), 500.0);
    c().exec(u"update B_Bank set Amount = Amount + 30 where BankId = $1"_qs, {key}); // documents meanwhile
    // Amount was 530 after the documents; raising FirstAmount from 500 to 700 adds the change of
    // 200, giving 730.
    SaveMasterRecord(c(), Banks, key, {{u"FirstAmount"_qs, *Decimal::parse(u"700"_qs)}});
    EXPECT_EQ(scalar(c(), u"select Amount::text from B_Bank where BankId = $1"_qs, {key}).toDouble(), 730.0);
    // An empty value counts as zero, so the change is -700 and Amount falls from 730 to 30.
    SaveMasterRecord(c(), Banks, key, {{u"FirstAmount"_qs, SqlValue()}});
    EXPECT_EQ(scalar(c(), u"select Amount::text from B_Bank where BankId = $1"_qs, {key}).toDouble(), 30.0);
}

TEST_F(MasterListTest, DeletingAUsedRecordIsRefusedAndKeepsIt)
{
    departments({u"01"_qs, u"02"_qs, u"03"_qs});
    c().exec(u"insert into B_Employ (EmployId, Code, Name, DptId) values (1, '0001', '张三', 1)"_qs);
    c().exec(u"insert into B_Store (StoreId, Code, Name, TypeCode) values (1, '01', '总店', '02')"_qs);
    // Names only B_Store.TypeCode against the department's Code, which matches the store row's
    // '02'.
    const QList<UsageCheck> usage {{u"B_Store"_qs, u"TypeCode"_qs, u"Code"_qs}};
    const struct
    {
        qint64 key;
        DeleteStatus status;
    } cases[] = {{1, DeleteStatus::Used}, {2, DeleteStatus::Used}, {3, DeleteStatus::Deleted}};
    for (const auto &k : cases)
        EXPECT_EQ(DeleteMasterRecord(c(), Departments, k.key, usage), k.status) << k.key;
    // Only 03 is gone, and both refused rows remain.
    EXPECT_EQ(scalar(c(), u"select string_agg(Code, ',' order by Code) from B_Department"_qs), u"01,02"_qs);
}

TEST_F(MasterListTest, AwkwardCodesAndNamesAreStoredAndFoundVerbatim)
{
    for (const QString &text : AwkwardTexts)
        ASSERT_EQ(SaveMasterRecord(c(), Departments, std::nullopt, {{u"Code"_qs, text}, {u"Name"_qs, u"名"_qs + text}})
                      .status,
            SaveStatus::Saved);
    // Each text holds a quote, backslash, percent or underscore, which SQL quoting or LIKE would
    // otherwise misread.
    const LookupSpec spec = lookupSpec(LookupKind::Department);
    for (const QString &text : AwkwardTexts) {
        const Result byCode = FindExact(c(), spec, u"Code"_qs, text);
        ASSERT_EQ(byCode.rowCount(), 1) << text.toStdString();
        EXPECT_EQ(byCode.text(0, u"Name"_qs), u"名"_qs + text);
        EXPECT_EQ(FindExact(c(), spec, u"Name"_qs, u"名"_qs + text).rowCount(), 1);
        // Only the rows that really contain the text, whatever LIKE would make of it.
        const Result found = FindCandidates(c(), spec, FilterBy::Code, text);
        QStringList codes;
        for (int i = 0; i < found.rowCount(); ++i)
            codes << found.text(i, 0);
        // The expected codes are those that contain the text as a plain substring, with no
        // wildcard meaning.
        QStringList expected;
        for (const QString &other : AwkwardTexts)
            if (other.contains(text))
                expected << other;
        // Sorted by UTF-8 bytes to match the order FindCandidates returns for these codes.
        std::sort(expected.begin(), expected.end(),
            [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
        EXPECT_EQ(codes, expected) << text.toStdString();
        // searchCondition builds a WHERE fragment over Code and Name; only its row count is
        // checked against the plain-substring expectation.
        const Result searched = c().exec(u"select Code from B_Department where "_qs
            + searchCondition(u"Code"_qs, u"Name"_qs, text) + u" order by Code collate \"C\""_qs);
        EXPECT_EQ(searched.rowCount(), expected.size()) << text.toStdString();
    }
    // Blank text yields a condition that matches every row.
    EXPECT_EQ(searchCondition(u"Code"_qs, u"Name"_qs, u"  "_qs), u"1=1"_qs);
}

TEST(GradedCodes, LevelsAndNextChildren)
{
    // Default grading: three digits per level and at most five levels, so a code whose length is
    // not a multiple of three, or is longer than 15, has level -1.
    const CodeGrading g;
    const std::pair<const char *, int> levels[] = {{"", 0}, {"001", 1}, {"001002", 2}, {"001002003004005", 5},
        {"0010", -1}, {"0010020", -1}, {"0010020030040050", -1}};
    for (const auto &[code, level] : levels)
        EXPECT_EQ(g.level(QString::fromLatin1(code)), level) << code;
    // The parent drops the last three digits, and a top-level code has none.
    EXPECT_EQ(g.parentOf(u"001002"_qs), u"001"_qs);
    EXPECT_EQ(g.parentOf(u"001"_qs), QString());

    const struct
    {
        const char *parent, *last, *next;
        ChildCodeError error;
    } cases[] = {
        {"", "", "001", ChildCodeError::None},
        {"", "002", "003", ChildCodeError::None},
        {"001", "", "001001", ChildCodeError::None},
        {"001", "001009", "001010", ChildCodeError::None},
        {"001", "001999", "", ChildCodeError::TooManyChildren},
        {"001", "0010A1", "", ChildCodeError::BadCode},
        {"0010", "", "", ChildCodeError::BadCode},
        {"001002003004005", "", "", ChildCodeError::TooDeep},
    };
    for (const auto &k : cases) {
        const ChildCode child = nextChildAfter(g, QString::fromLatin1(k.parent), QString::fromLatin1(k.last));
        EXPECT_EQ(child.code, QString::fromLatin1(k.next)) << k.parent << "/" << k.last;
        EXPECT_EQ(child.error, k.error) << k.parent << "/" << k.last;
    }
    EXPECT_EQ(childCodeMessage(ChildCodeError::TooDeep), u"分类级数已超过最大数！ "_qs);
    EXPECT_EQ(childCodeMessage(ChildCodeError::TooManyChildren), u"该结点下的子结点数将超过最大数！不能再增加结点 "_qs);
}

TEST_F(MasterListTest, CategoriesNumberTheirChildrenAndRefuseDeletingParentsAndUsedOnes)
{
    const CategoryTable tree {u"B_StoreType"_qs, {}, {{u"B_Store"_qs, u"TypeCode"_qs, u"Code"_qs}}};
    ChildCodeError error {};
    // AddCategory returns the new code, or empty with `error` set. Siblings number 001, 002, 003
    // and the first child of 001 is 001001.
    EXPECT_EQ(AddCategory(c(), tree, {}, u"零售"_qs, {}, &error), u"001"_qs);
    EXPECT_EQ(AddCategory(c(), tree, {}, u"批发"_qs, {}, &error), u"002"_qs);
    EXPECT_EQ(AddCategory(c(), tree, u"001"_qs, u"商场"_qs, {}, &error), u"001001"_qs);
    EXPECT_EQ(AddCategory(c(), tree, u"001"_qs, u"专卖'%_\\"_qs, {}, &error), u"001002"_qs);
    EXPECT_EQ(AddCategory(c(), tree, {}, u"其他"_qs, {}, &error), u"003"_qs);
    // Rows are inserted directly: a fifth-level code and 004999 (a last child of 004 at 999), for
    // the two refusals below.
    c().exec(u"insert into B_StoreType (Code, Name) values ('002001001001001', '第五级'), ('004999', '满')"_qs);
    EXPECT_TRUE(AddCategory(c(), tree, u"002001001001001"_qs, u"X"_qs, {}, &error).isEmpty());
    EXPECT_EQ(error, ChildCodeError::TooDeep);
    c().exec(u"insert into B_StoreType (Code, Name) values ('004', '四')"_qs);
    // The add is refused because 004999 already uses the last child number under 004.
    EXPECT_TRUE(AddCategory(c(), tree, u"004"_qs, u"X"_qs, {}, &error).isEmpty());
    EXPECT_EQ(error, ChildCodeError::TooManyChildren);
    RenameCategory(c(), tree, u"003"_qs, u"其它"_qs, {});
    // The awkward name is stored verbatim.
    EXPECT_EQ(scalar(c(), u"select Name from B_StoreType where Code = '001002'"_qs), u"专卖'%_\\"_qs);
    EXPECT_EQ(scalar(c(), u"select Name from B_StoreType where Code = '003'"_qs), u"其它"_qs);

    c().exec(u"insert into B_Store (StoreId, Code, Name, TypeCode) values (1, '01', '总店', '001001')"_qs);
    // 001 still has 001001 under it, and 001001 is used by the store. 001002 and 003 are unused
    // leaves and go.
    const std::pair<const char *, CategoryDelete> deletes[] = {{"001", CategoryDelete::HasChildren},
        {"001001", CategoryDelete::Used}, {"001002", CategoryDelete::Deleted}, {"003", CategoryDelete::Deleted}};
    for (const auto &[code, status] : deletes)
        EXPECT_EQ(DeleteCategory(c(), tree, QString::fromLatin1(code)), status) << code;
    // The filter leaves out the fifth-level row; what remains is the parents and the used
    // category, plus 002 and the 004 rows.
    EXPECT_EQ(
        scalar(c(), u"select string_agg(Code, ',' order by Code) from B_StoreType where char_length(Code) <= 6"_qs),
        u"001,001001,002,004,004999"_qs);
}

TEST_F(MasterListTest, LookupsMatchExactlyWithinTheirConditionAndFilterByCodeOrName)
{
    // Store 03 is suspended (IsUsed 0).
    c().exec(u"insert into B_Store (StoreId, Code, Name, IsUsed) values (1, '01', '总店', 1), (2, '02', '分店', 1), "
             "(3, '03', '旧店', 0)"_qs);
    // Only 张三 is marked IsExeMan, so the ExeMan look-up misses 0002 while the Employ look-up finds
    // it.
    c().exec(
        u"insert into B_Employ (EmployId, Code, Name, IsExeMan) values (1, '0001', '张三', 1), (2, '0002', '李四', 0)"_qs);
    const struct
    {
        LookupKind kind;
        const char *column;
        QString value;
        int rows;
    } exact[] = {
        {LookupKind::Store, "Code", u"01"_qs, 1},
        {LookupKind::Store, "Name", u"分店"_qs, 1},
        {LookupKind::Store, "Code", u"03"_qs, 0}, // suspended
        {LookupKind::Store, "Code", u"0"_qs, 0},
        {LookupKind::ExeMan, "Code", u"0002"_qs, 0},
        {LookupKind::Employ, "Code", u"0002"_qs, 1},
        {LookupKind::ExeMan, "Name", u"张三"_qs, 1},
        {LookupKind::Bank, "Code", u"01"_qs, 1},
        {LookupKind::SIOType, "Name", u"借出"_qs, 1},
        {LookupKind::PayType, "Name", u"支票"_qs, 1},
    };
    for (const auto &k : exact)
        EXPECT_EQ(FindExact(c(), lookupSpec(k.kind), QString::fromLatin1(k.column), k.value).rowCount(), k.rows)
            << k.column << " " << k.value.toStdString();

    const LookupSpec stores = lookupSpec(LookupKind::Store);
    // With no filter text both stores in use are listed and the suspended one is left out.
    EXPECT_EQ(FindCandidates(c(), stores, FilterBy::CodeOrName, {}).rowCount(), 2);
    EXPECT_EQ(FindCandidates(c(), stores, FilterBy::Name, u"店"_qs).rowCount(), 2);
    EXPECT_EQ(FindCandidates(c(), stores, FilterBy::Code, u"店"_qs).rowCount(), 0);
    // "2" matches code 02, and column 1 of the result holds the name.
    EXPECT_EQ(FindCandidates(c(), stores, FilterBy::CodeOrName, u"2"_qs).text(0, 1), u"分店"_qs);
    // Re-reading by code still finds the suspended store that the look-ups leave out.
    EXPECT_EQ(ReReadByCode(c(), stores, u"03"_qs).text(0, u"Name"_qs), u"旧店"_qs);

    // The colour chooser of a goods lists its group's colours and returns the id.
    c().exec(u"insert into B_Color (ColorId, Code, Name) values (1, '001', '红'), (2, '002', '蓝')"_qs);
    c().exec(u"insert into B_CGroup (CGroupId, Name) values (1, '红组')"_qs);
    c().exec(u"insert into B_CGroupDetail (CGroupId, ColorId) values (1, 1)"_qs);
    // Colour 1 is the group's only member, so 蓝 (colour 2) is not offered even though it exists.
    const Result colours = FindCandidates(c(), colorsOfGroup(1), FilterBy::Name, {});
    ASSERT_EQ(colours.rowCount(), 1);
    EXPECT_EQ(colours.text(0, u"ColorId"_qs), u"1"_qs);
    EXPECT_EQ(FindExact(c(), colorsOfGroup(1), u"Name"_qs, u"蓝"_qs).rowCount(), 0);
}
