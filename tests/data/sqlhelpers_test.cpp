/*
 * Exercises the SQL helper functions against a live test server. The tests cover value look-ups
 * with their match counts, table existence and row deletion, creating and dropping databases and
 * their collation, the server clock, and copying table rows between two server databases or from
 * an SQLite file. Each test builds its own TestDatabase, so tables do not carry over from one test
 * to the next. Table, column and database names are passed in mixed case, and the checks show they
 * are matched without regard to case.
 */
#include "pgtest.h"
#include "sqlhelpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tamsa;
using namespace tamsa::test;

TEST(SqlHelpers, LookupValueStatuses)
{
    TestDatabase db;
    Connection &c = db.connection();
    c.exec(u"create table b_goods (goodsid int, code text, name text)"_qs);
    c.exec(u"insert into b_goods values (7, 'A1', '衬衫'), (3, 'B2', '裤子'), (5, 'B2', '裙子')"_qs);
    // The status counts matches up to two. With no match it is 0 and the value is zero. With one
    // match it is 1 and the value is taken from that row. With two 'B2' rows it is 2, and the
    // value is 3, which is both the earlier-inserted row and the smaller id.
    const LookupResult none = LookupValue(c, u"B_Goods"_qs, u"Code"_qs, u"ZZ"_qs, u"GoodsId"_qs);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(toInt(none.value), 0);
    const LookupResult one = LookupValue(c, u"B_Goods"_qs, u"Code"_qs, u"A1"_qs, u"Name"_qs);
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(toText(one.value), u"衬衫"_qs);
    const LookupResult two = LookupValue(c, u"B_Goods"_qs, u"Code"_qs, u"B2"_qs, u"GoodsId"_qs);
    EXPECT_EQ(two.status, 2);
    EXPECT_EQ(toInt(two.value), 3);
    // A table name that is not a plain identifier raises DbError instead of being run as part of
    // the statement.
    EXPECT_THROW(LookupValue(c, u"b_goods; delete from b_goods"_qs, u"Code"_qs, u"A1"_qs, u"Name"_qs), DbError);
}

TEST(SqlHelpers, TablesAndDeletes)
{
    TestDatabase db;
    Connection &c = db.connection();
    c.exec(u"create table b_client (id int)"_qs);
    c.exec(u"insert into b_client values (1), (2)"_qs);
    // Both spellings find the lower-case table, while a longer name that merely starts with it is
    // not found.
    EXPECT_TRUE(TableExists(c, u"B_CLIENT"_qs));
    EXPECT_TRUE(TableExists(c, u"b_client"_qs));
    EXPECT_FALSE(TableExists(c, u"b_clientx"_qs));
    // The names come back as the server stores them, in lower case.
    EXPECT_EQ(GetTableNames(c), QStringList {u"b_client"_qs});
    DeleteRows(c, u"B_Client"_qs, u"id = 1"_qs);
    EXPECT_EQ(c.exec(u"select count(*) from b_client"_qs).text(0, 0), u"1"_qs);
    // Without a condition every remaining row is deleted.
    DeleteRows(c, u"B_Client"_qs);
    EXPECT_EQ(c.exec(u"select count(*) from b_client"_qs).text(0, 0), u"0"_qs);
    // The condition goes to the server as text, so a bad column surfaces there as DbError.
    EXPECT_THROW(DeleteRows(c, u"B_Client"_qs, u"no_such_column = 1"_qs), DbError);
}

TEST(SqlHelpers, CreateDropAndExists)
{
    TestDatabase db;
    Connection &c = db.connection();
    const QString name = uniqueName(u"Set"_qs);
    // An ASSERT stops the test on failure, so the drop at the end runs only if the create and the
    // checks before it succeeded.
    ASSERT_TRUE(CreateDatabase(c, name));
    EXPECT_TRUE(DatabaseExists(c, name));
    // An upper-case spelling finds the same database.
    EXPECT_TRUE(DatabaseExists(c, name.toUpper()));
    QString reason;
    EXPECT_FALSE(CreateDatabase(c, name, &reason)); // already there
    EXPECT_FALSE(reason.isEmpty());
    // Refused in turn: a name carrying a second statement, a reserved template name, and a name
    // with a hyphen. The same reason variable is reused for each.
    for (const QString &bad : {u"x; drop database postgres"_qs, u"template1"_qs, u"a-b"_qs})
        EXPECT_FALSE(CreateDatabase(c, bad, &reason)) << qPrintable(bad);
    ASSERT_TRUE(DropDatabase(c, name));
    EXPECT_FALSE(DatabaseExists(c, name));
}

TEST(SqlHelpers, NewDatabasesCollateInChineseOnlyWhereTheServerHasIcu)
{
    // The choice depends only on the number passed: 0 gives the server default and 1 gives the
    // Chinese ICU collation.
    EXPECT_EQ(chooseDatabaseCollation(0), DatabaseCollation::ServerDefault);
    EXPECT_EQ(chooseDatabaseCollation(1), DatabaseCollation::ChineseIcu);

    TestDatabase db;
    Connection &c = db.connection();
    EXPECT_EQ(serverDatabaseCollation(c), DatabaseCollation::ChineseIcu); // Debian's server has ICU
    // Reads one text per database: the locale provider letter, the ICU locale or '-', and the
    // collation, separated by blanks. For example, 'i zh C' means ICU with locale zh over the C
    // collation.
    const QString locale = u"select datlocprovider::text || ' ' || coalesce(daticulocale, '-') || ' ' || datcollate "
                           "from pg_database where datname = $1"_qs;
    // template0 serves as the reference for what a database created with the server default must
    // match.
    const QString serverDefault = c.exec(locale, {u"template0"_qs}).text(0, 0);
    const std::pair<DatabaseCollation, QString> cases[] = {
        {DatabaseCollation::ChineseIcu, u"i zh C"_qs},
        {DatabaseCollation::ServerDefault, serverDefault},
    };
    for (const auto &[collation, expected] : cases) {
        const QString name = uniqueName(u"Coll"_qs);
        QString reason;
        ASSERT_TRUE(CreateDatabase(c, name, collation, &reason)) << qPrintable(reason);
        // The name is lowered for the catalogue look-up because the database is stored under its
        // lower-case name.
        EXPECT_EQ(c.exec(locale, {name.toLower()}).text(0, 0), expected);
        EXPECT_TRUE(DropDatabase(c, name));
    }
}

TEST(SqlHelpers, ServerTimeAndMasterPath)
{
    TestDatabase db;
    Connection &c = db.connection();
    const QDateTime server = GetServerTime(c);
    EXPECT_TRUE(server.isValid());
    const QDateTime expected = QDateTime::fromString(
        c.exec(u"select to_char(localtimestamp, 'YYYY-MM-DD\"T\"HH24:MI:SS')"_qs).text(0, 0), Qt::ISODate);
    // The expected time is a second reading of localtimestamp, truncated to whole seconds. The
    // 2-second allowance covers the time between the two queries and that truncation.
    EXPECT_LE(std::abs(server.secsTo(expected)), 2);
    const QString path = GetMasterDataPath(c);
    EXPECT_TRUE(path.endsWith(u'/')); // the test login is the superuser and may see it
    // Reading the path leaves the connection on its own database.
    EXPECT_EQ(c.exec(u"select current_database()"_qs).text(0, 0), u"postgres"_qs);
}

TEST(SqlHelpers, CopyTableRowsBetweenDatabases)
{
    TestDatabase from, to;
    // The source has an extra column and a bytea value, and its text contains a quote and a
    // Chinese character. The destination has a generated identity column and differently cased
    // column names.
    from.connection().exec(u"create table s_tables (id int, name text, pic bytea, onlysource text)"_qs);
    from.connection().exec(
        u"insert into s_tables values (1, 'it''s 货', '\\x00ff'::bytea, 'x'), (2, null, null, 'y')"_qs);
    to.connection().exec(
        u"create table s_tables (rowid int generated always as identity, ID int, Name text, pic bytea)"_qs);
    // Columns are matched by name without regard to case. The source-only column is left out, and
    // the identity column fills itself.
    CopyTableRows(from.connection(), to.connection(), u"S_Tables"_qs, u"S_Tables"_qs);
    const Result r = to.connection().exec(u"select rowid, id, name, pic from s_tables order by id"_qs);
    ASSERT_EQ(r.rowCount(), 2);
    // The quote comes across intact, so values do not break the statement that copies them.
    EXPECT_EQ(r.text(0, u"name"_qs), u"it's 货"_qs);
    EXPECT_EQ(std::get<QByteArray>(r.value(0, u"pic"_qs)), QByteArray("\x00\xff", 2));
    // Row 2's name, column 2 of this select, stays null.
    EXPECT_TRUE(r.isNull(1, 2));
    // The identity numbers rows in copy order, so the second row gets 2.
    EXPECT_EQ(r.text(1, u"rowid"_qs), u"2"_qs);
    // A destination table that does not exist: nothing happens.
    EXPECT_NO_THROW(CopyTableRows(from.connection(), to.connection(), u"s_tables"_qs, u"missing"_qs));
}

TEST(SqlHelpers, CopyTableRowsFromSqlite)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"SysDB.db"_qs);
    sqlite3 *lite = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &lite), SQLITE_OK);
    // The SQLite table uses mixed-case names and the SQLite types integer, real and blob. Its
    // second row has nulls in every column but the first.
    sqlite3_exec(lite,
        "create table S_Version(Version text, Flag integer, Price real, Data blob);"
        "insert into S_Version values('1.0.2', 1, 12.5, x'0102'), ('版本', null, null, null);",
        nullptr, nullptr, nullptr);
    sqlite3_close(lite);
    TestDatabase db;
    db.connection().exec(u"create table s_version (version text, flag smallint, price numeric(18,4), data bytea)"_qs);
    // This overload takes a file path and reads from SQLite. It converts the real 12.5 into
    // numeric(18,4) and the integer into smallint.
    CopyTableRows(file, db.connection(), u"S_Version"_qs, u"S_Version"_qs);
    // Ordering by flag sorts the null flag last, since ascending order puts nulls last in
    // PostgreSQL. That makes row 1 the Chinese version.
    const Result r = db.connection().exec(u"select version, flag, price, data from s_version order by flag"_qs);
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.text(0, 0), u"1.0.2"_qs);
    EXPECT_EQ(toDecimal(r.value(0, 2)), Decimal::parse(u"12.5"_qs).value());
    EXPECT_EQ(std::get<QByteArray>(r.value(0, 3)), QByteArray("\x01\x02"));
    EXPECT_EQ(r.text(1, 0), u"版本"_qs);
    EXPECT_THROW(
        CopyTableRows(dir.filePath(u"none.db"_qs), db.connection(), u"S_Version"_qs, u"S_Version"_qs), DbError);
    // A missing file raises DbError and the attempt does not leave an empty file behind, which a
    // plain sqlite3_open would create.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"none.db"_qs)));
}

TEST(SqlHelpers, HasDuplicateRows)
{
    TestDatabase db;
    const Result r = db.connection().exec(
        u"select * from (values ('1', 'a'), ('2', 'b'), ('1', 'a'), ('1', 'c')) as v(colorid, sizeid)"_qs);
    // The function reports true when more than one row matches all the given values, with column
    // names compared without regard to case. ('1','a') occurs twice, ('1','c') once and '9' never.
    EXPECT_TRUE(HasDuplicateRows(r, {u"ColorId"_qs, u"SizeId"_qs}, {u"1"_qs, u"a"_qs}));
    EXPECT_FALSE(HasDuplicateRows(r, {u"ColorId"_qs, u"SizeId"_qs}, {u"1"_qs, u"c"_qs}));
    EXPECT_FALSE(HasDuplicateRows(r, {u"ColorId"_qs}, {u"9"_qs}));
}
