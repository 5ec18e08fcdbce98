/*
 * Tests the data dictionary helpers: reading the table name and filling the condition in a
 * module's statement, and the JSON column list stored in S_VTable. It also tests the schema-driven
 * insert, item numbering and goods search, run against an account database.
 */
#include "accounttemplate.h"
#include "dictionary.h"
#include "goodsfind.h"
#include "rowset.h"

#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

TEST(Dictionary, TableNameIsTheWordAfterTheWholeWordFrom)
{
    // The table is the lower-cased word after a whole-word from, even across CR LF. FromDate does
    // not count, and a statement with no from gives an empty name.
    const std::pair<const char *, const char *> cases[] = {
        {"select a.* from B_Client a where %s", "b_client"},
        {"select *\r\nfrom\r\nB_Goods where %s", "b_goods"},
        {"select FromDate, x from B_T where %s", "b_t"},
        {"SELECT Code FROM b_store", "b_store"},
        {"select 1", ""},
    };
    for (const auto &[sql, table] : cases)
        EXPECT_EQ(GetTableName(QString::fromLatin1(sql)), QString::fromLatin1(table)) << sql;
}

TEST(Dictionary, FillConditionTakesOneConditionAndReadsDoublePercent)
{
    // Only the first %s receives the condition, and %% collapses to %; a second %s stays as
    // written.
    EXPECT_EQ(FillCondition(u"select * from t where %s and name like 'a%%'"_qs, u"1=1"_qs),
        u"select * from t where 1=1 and name like 'a%'"_qs);
    EXPECT_EQ(FillCondition(u"select * from t where %s or %s"_qs, u"x"_qs), u"select * from t where x or %s"_qs);
}

TEST(Dictionary, FieldsRoundTripAndRejectForeignText)
{
    DictEntry e;
    e.hasEFieldName = true;
    e.columns = {{u"Code"_qs, u"编码"_qs, u"Code"_qs, 80, true, true, true, true},
        {u"Name"_qs, u"名称"_qs, u"Name"_qs, 0, false, false, false, false}};
    // A serialized entry must parse back with the same flags, and title(true) gives the English
    // name when hasEFieldName is set.
    const auto back = parseFields(serializeFields(e));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->hasEFieldName);
    ASSERT_EQ(back->columns.size(), 2);
    EXPECT_EQ(back->columns[0].fieldName, u"Code"_qs);
    EXPECT_EQ(back->columns[0].title(true), u"Code"_qs);
    EXPECT_EQ(back->columns[0].cFieldName, u"编码"_qs);
    EXPECT_TRUE(back->columns[0].key && back->columns[0].fixed && back->columns[0].readOnly);
    EXPECT_FALSE(back->columns[1].visible);
    // These are rejected: text that is not JSON, a bare array, version 2, an object without
    // columns, and a column without its field name.
    for (const char *bad : {"not json", "[]", "{\"version\": 2, \"columns\": []}", "{\"version\": 1}",
             "{\"version\": 1, \"columns\": [{\"CFieldName\": \"x\"}]}"})
        EXPECT_FALSE(parseFields(QString::fromLatin1(bad))) << bad;
}

TEST(Dictionary, EntriesInsertsAndItemNumbersAgainstTheSchema)
{
    TestDatabase db(accountTemplate());
    Connection &c = db.connection();
    DictEntry e;
    e.columns = {{u"Code"_qs, u"编码"_qs, {}, 0, false, true, false, true}};
    c.exec(u"insert into S_VTable (VTableID, Name, Type, VTSql, Fields) values ('frmTest', '测试', '基础数据', "
           "'  select Code, Name from B_Store where %s  ', $1)"_qs,
        {serializeFields(e)});
    RecordingSink sink;
    // The stored statement comes back trimmed, and the module id lookup ignores case, so frmtest
    // finds frmTest.
    EXPECT_EQ(GetViewSql(c, u"frmTest"_qs), u"select Code, Name from B_Store where %s"_qs);
    EXPECT_EQ(GetKeyField(c, u"frmtest"_qs), u"Code"_qs);
    EXPECT_TRUE(sink.messages.isEmpty());
    // A missing module gives an empty statement and exactly one error message titled 错误, which the
    // sink records.
    EXPECT_EQ(GetViewSql(c, u"frmNone"_qs), QString());
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].text, u"没有找到该模块的数据字典！ "_qs);
    EXPECT_EQ(sink.messages[0].title, u"错误"_qs);

    SetViewSql(c, u"frmTest"_qs, u"select 'it''s' as x from B_Store where %s"_qs);
    EXPECT_EQ(GetViewSql(c, u"frmTest"_qs), u"select 'it''s' as x from B_Store where %s"_qs);

    // Only the columns both sides have, in the table's order; a calculated field is left out.
    c.exec(u"create table T_Lines (BillNo text, ItemNo int, Qty numeric(18,4), Memo text)"_qs);
    // Matching ignores case (qty, ITEMNO). Memo gets no value because the row set lacks it, so it
    // is left out like Calc.
    RowSet rows({u"qty"_qs, u"ITEMNO"_qs, u"Calc"_qs, u"BillNo"_qs});
    for (int i = 1; i <= 2; ++i) {
        const int r = rows.appendRow();
        rows.setValue(r, u"BillNo"_qs, u"XS'01"_qs);
        rows.setValue(r, u"ItemNo"_qs, qint64(i));
        rows.setValue(r, u"Qty"_qs, Decimal::parse(u"1.5"_qs).value());
        rows.setValue(r, u"Calc"_qs, u"x"_qs);
    }
    const InsertStatement insert = BuildInsertSql(c, u"T_Lines"_qs, rows);
    EXPECT_EQ(insert.sql, u"insert into \"t_lines\"(\"billno\",\"itemno\",\"qty\") values($1,$2,$3)"_qs);
    // Values are bound as $1..$3 for each row, so XS'01 is stored with its quote intact.
    ExecForEachRow(c, insert, rows);
    EXPECT_EQ(
        scalar(c, u"select string_agg(BillNo || ':' || ItemNo || ':' || Qty, ',' order by ItemNo) from T_Lines"_qs),
        u"XS'01:1:1.5000,XS'01:2:1.5000"_qs);
    EXPECT_TRUE(BuildInsertSql(c, u"T_Lines"_qs, RowSet({u"Other"_qs})).isEmpty());

    c.exec(u"create table T_Items (ItemNo int)"_qs);
    // NextItemNo gives the column's maximum plus one but never less than 1: an empty table or -3
    // gives 1, and 7 gives 8.
    EXPECT_EQ(NextItemNo(c, u"ItemNo"_qs, u"T_Items"_qs), 1);
    c.exec(u"insert into T_Items values (-3)"_qs);
    EXPECT_EQ(NextItemNo(c, u"ItemNo"_qs, u"T_Items"_qs), 1);
    c.exec(u"insert into T_Items values (7)"_qs);
    EXPECT_EQ(NextItemNo(c, u"ItemNo"_qs, u"T_Items"_qs), 8);
}

TEST(Dictionary, QuickGoodsSearchBindsWhatWasTyped)
{
    TestDatabase db(accountTemplate());
    Connection &c = db.connection();
    c.exec(
        u"insert into B_Goods (GoodsId, Code, Name, BarCode, MemCode, IsUsed) values "
        "(1, 'TS01', 'T恤 it''s', '6901', 'TX', 1), (2, 'TS02', '衬衫', '6902', 'CS', 1), (3, 'OLD', '旧T恤', '', '', 0)"_qs);
    // Goods match by code regardless of case, by barcode, by memo code or by name text. The unused
    // goods (IsUsed 0) never appear, and blank or quote-laden text finds nothing.
    const std::pair<const char16_t *, QList<qint64>> cases[] = {
        {u"ts0", {1, 2}},
        {u"6902", {2}},
        {u"tx", {1}},
        {u"旧", {}},
        {u"it's", {1}},
        {u"  ", {}},
        {u"x' or '1'='1", {}},
    };
    for (const auto &[text, ids] : cases)
        EXPECT_EQ(FindGoodsByText(c, QString::fromUtf16(text)), ids) << QString::fromUtf16(text).toStdString();
}
