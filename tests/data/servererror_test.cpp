// The server's refusals in operators' words: each case raised by a real server, its sentence naming the field and
// the value, the server's own text kept after it.
#include "messages.h"
#include "pgtest.h"
#include "servererror.h"

#include <gtest/gtest.h>

using namespace tamsa;
using namespace tamsa::test;

// Each case runs one statement the server must refuse, then checks the caught DbError three ways:
// the kind ExplainRefusal gives, the sentence RefusalSentence builds from that explanation, and
// the full text OperatorErrorText shows the operator.
TEST(ServerError, RefusalsNameTheFieldAndKeepTheServersText)
{
    TestDatabase db;
    Connection &c = db.connection();
    // The schema gives every refusal a real source. The primary key and the unique varchar(3) code
    // cause the duplicate and the too-long text, the reference from d_line causes the unknown and
    // still-used keys, numeric(18,4) causes the overflow and the bad number, and the date column
    // causes the bad dates. The single d_line row pointing at goods 1 is what makes deleting
    // b_goods fail.
    c.execScript(u"create table b_goods (goodsid int primary key, code varchar(3) unique);"
                 "create table d_line (goodsid int references b_goods, quantity numeric(18,4) not null, d date);"
                 "insert into b_goods values (1, 'a');"
                 "insert into d_line values (1, 1, null);"_qs);
    struct Case
    {
        const char *sql;
        ServerRefusal::Kind kind;
        QString sentence;
    };
    // numeric(18,4) keeps 18 − 4 = 14 integer digits, so the 21-digit value overflows and the
    // sentence names 14. Division by zero has no kind of its own, so it is expected as Other with
    // no sentence.
    const Case cases[] = {
        {"insert into d_line values (999, 1, null)", ServerRefusal::UnknownKey, u"货品“999”不存在。"_qs},
        {"delete from b_goods", ServerRefusal::StillUsed, u"货品“1”仍被其他单据或资料使用，不能删除。"_qs},
        {"insert into b_goods values (2, 'a')", ServerRefusal::Duplicate, u"编号“a”已经存在。"_qs},
        {"insert into d_line values (1, null, null)", ServerRefusal::Missing, u"数量不能为空。"_qs},
        {"insert into d_line values (1, 100000000000000000000, null)", ServerRefusal::NumberTooLarge,
            u"所填数值超出了能保存的范围（整数部分最多 14 位）。"_qs},
        {"insert into d_line values (1, 'abc', null)", ServerRefusal::NotANumber, u"所填内容“abc”不是有效的数值。"_qs},
        {"insert into d_line values (1, 1, '2024-02-30')", ServerRefusal::BadDate,
            u"日期“2024-02-30”不是有效的日期。"_qs},
        {"insert into d_line values (1, 1, 'soon')", ServerRefusal::BadDate, u"日期“soon”不是有效的日期。"_qs},
        {"insert into b_goods values (3, 'abcd')", ServerRefusal::TextTooLong,
            u"所填文字太长，超出了能保存的长度。"_qs},
        {"select nosuch from d_line", ServerRefusal::UnknownColumn, u"没有字段“nosuch”。"_qs},
        {"select 1 / 0", ServerRefusal::Other, QString()},
    };
    for (const Case &k : cases) {
        try {
            c.exec(QString::fromUtf8(k.sql));
            // Reached only if exec returns normally, which counts as a failure of that case.
            ADD_FAILURE() << k.sql << " was accepted";
        } catch (const DbError &e) {
            EXPECT_EQ(ExplainRefusal(e).kind, k.kind) << k.sql;
            EXPECT_EQ(RefusalSentence(ExplainRefusal(e)), k.sentence) << k.sql;
            const QString text = OperatorErrorText(e);
            // With an empty sentence the operator sees the server's message alone. Otherwise they
            // see the sentence, a newline, the ServerSaid prefix and then the server's message.
            EXPECT_EQ(text, k.sentence.isEmpty() ? e.message() : k.sentence + u'\n' + msg::ServerSaid + e.message())
                << k.sql;
        }
    }
}
