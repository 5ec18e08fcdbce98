/*
 * Runs SQL script files through RunSqlScript against a test database and checks which batches
 * reach the server and what the operator is told. writeScript puts each script into the same file
 * in a temporary directory, and values reads the table t back as one sorted, comma-joined text. A
 * RecordingSink made in each test gathers the messages reported while it runs. Each test then
 * expects either success with no message or failure with exactly one message.
 */
#include "pgtest.h"
#include "sqlhelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

namespace {

QString writeScript(const QTemporaryDir &dir, const QByteArray &text)
{
    QString path = dir.filePath(u"script.sql"_qs);
    QFile f(path);
    // Truncate matters because every case reuses script.sql, and a shorter script must not keep
    // the tail of the one before it. The result of open is not checked.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

QString values(Connection &c)
{
    // coalesce turns string_agg's null over an empty table into empty text.
    return c.exec(u"select coalesce(string_agg(x, ',' order by x), '') from t"_qs).text(0, 0);
}

} // namespace

TEST(RunSqlScript, BatchesSplitOnGoLinesOnly)
{
    struct Case
    {
        const char *name;
        QByteArray script;
        QString rows;
    };
    // GO separates batches only as a whole line, in any letter case. CRLF line ends and a leading
    // UTF-8 byte order mark are accepted, a missing final GO is allowed, and empty batches are
    // skipped. One batch may hold several statements, and a ' go' line inside a dollar-quoted
    // string does not split it.
    const Case cases[] = {
        {"go in any case",
            "insert into t values ('a')\nGO\ninsert into t values ('b')\ngo\ninsert into t values ('c')\nGo\n",
            u"a,b,c"_qs},
        {"last batch without GO", "insert into t values ('a')\nGO\ninsert into t values ('b')", u"a,b"_qs},
        {"CRLF and BOM", "\xEF\xBB\xBFinsert into t values ('a')\r\nGO\r\ninsert into t values ('b')\r\n", u"a,b"_qs},
        {"empty batches", "GO\nGO\n\ninsert into t values ('a')\nGO\nGO\n", u"a"_qs},
        {"several statements, dollar quotes", "insert into t values ('a'); insert into t values ($$b'\n go$$)\nGO\n",
            u"a,b'\n go"_qs},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        // A fresh database per case, so rows from one script never show up in the next case.
        TestDatabase db;
        db.connection().exec(u"create table t (x text)"_qs);
        RecordingSink sink;
        EXPECT_TRUE(RunSqlScript(db.connection(), writeScript(dir, c.script))) << c.name;
        EXPECT_TRUE(sink.messages.isEmpty()) << c.name;
        EXPECT_EQ(values(db.connection()), c.rows) << c.name;
    }
}

TEST(RunSqlScript, BlankBeforeGoIsNoSeparator)
{
    QTemporaryDir dir;
    TestDatabase db;
    db.connection().exec(u"create table t (x text)"_qs);
    RecordingSink sink;
    // " GO" stays in the batch, where the server rejects it; nothing of that batch runs.
    EXPECT_FALSE(RunSqlScript(
        db.connection(), writeScript(dir, "insert into t values ('a')\n GO\ninsert into t values ('b')\n")));
    // The whole file is one batch, and the server rejects it as a unit, so even the first insert
    // leaves no row.
    EXPECT_EQ(values(db.connection()), QString());
    ASSERT_EQ(sink.messages.size(), 1);
    // The message starts with the fixed syntax-error wording, followed by the server's reason.
    EXPECT_TRUE(sink.messages[0].text.startsWith(u"脚本文件中含有不符合SQL语法的语句！原因："_qs));
}

TEST(RunSqlScript, ErrorInLaterBatchKeepsEarlierOnesAndStops)
{
    QTemporaryDir dir;
    TestDatabase db;
    db.connection().exec(u"create table t (x text)"_qs);
    RecordingSink sink;
    EXPECT_FALSE(RunSqlScript(db.connection(),
        writeScript(dir,
            "insert into t values ('a')\nGO\n"
            "insert into nowhere values (1)\nGO\n"
            "insert into t values ('c')\n")));
    // Batches run in order. The first one stays committed, and the failing one stops the script,
    // so 'c' is never inserted.
    EXPECT_EQ(values(db.connection()), u"a"_qs);
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_EQ(sink.messages[0].title, u"提示"_qs);
    EXPECT_EQ(sink.messages[0].kind, MsgNotice);
    // The notice carries the server's text, which names the missing table.
    EXPECT_TRUE(sink.messages[0].text.contains(u"nowhere"_qs));
}

TEST(RunSqlScript, MissingFile)
{
    TestDatabase db;
    RecordingSink sink;
    EXPECT_FALSE(RunSqlScript(db.connection(), u"/no/such/AccountSet.sql"_qs));
    ASSERT_EQ(sink.messages.size(), 1);
    // The path appears inside a fixed sentence, with no blanks added around it.
    EXPECT_EQ(sink.messages[0].text, u"文件/no/such/AccountSet.sql不存在!"_qs);
    EXPECT_EQ(sink.messages[0].title, u"提示"_qs);
}
