/*
 * Turns PostgreSQL errors into sentences for operators. ExplainRefusal maps the SQLSTATE and the
 * server's message fields to a ServerRefusal kind, plus whatever column and offending value it can
 * extract. RefusalSentence renders that with FieldCaption for column names. OperatorErrorText
 * joins the sentence with the location and the server's own message, or returns the raw message
 * when no sentence applies.
 */
#include "servererror.h"

#include "messages.h"

#include <QRegularExpression>
#include <map>

namespace tamsa {

namespace {

// The first "quoted" value of the server's message: the date, number or column it refused.
QString quoted(const QString &text)
{
    static const QRegularExpression pattern(u"\"([^\"]*)\""_qs);
    return pattern.match(text).captured(1);
}

// "Key (goodsid)=(999) ..." of a key violation's detail: the column and the value.
std::pair<QString, QString> keyOf(const QString &detail)
{
    // The value group is greedy and runs to the last closing parenthesis, so a value that itself
    // contains parentheses stays whole; with no match both strings are empty.
    static const QRegularExpression pattern(u"\\(([^)]*)\\)=\\((.*)\\)"_qs);
    const auto m = pattern.match(detail);
    return {m.captured(1), m.captured(2)};
}

// The column of a constraint named by the server's default, "table_column_fkey" or "table_column_key".
QString constraintColumn(const ServerErrorFields &f)
{
    static const QRegularExpression suffix(u"_(fkey|key|pkey)$"_qs);
    QString name = f.constraint;
    // Example: constraint "b_sale_goodsid_fkey" on table "b_sale" becomes "goodsid_fkey", and
    // removing the suffix leaves "goodsid"; a name with none of the three suffixes yields an empty
    // column.
    if (!f.table.isEmpty() && name.startsWith(f.table + u'_'))
        name = name.mid(f.table.size() + 1);
    return suffix.match(name).hasMatch() ? name.remove(suffix) : QString();
}

} // namespace

ServerRefusal ExplainRefusal(const DbError &error)
{
    const ServerErrorFields &f = error.fields();
    const QString state = error.sqlState();
    ServerRefusal r;
    // This starts as the server's column field; key() overwrites it with the column parsed from
    // the detail and falls back to the constraint name only when that parse is empty.
    r.column = f.column;
    const auto key = [&] {
        std::tie(r.column, r.value) = keyOf(f.detail);
        if (r.column.isEmpty())
            r.column = constraintColumn(f);
    };
    // 23503 is foreign_key_violation, raised both when inserting a key that is not present and
    // when deleting or updating a row that is still referenced; the message text tells the two
    // apart.
    if (state == u"23503") {
        key();
        r.kind = f.detail.contains(u"still referenced") || f.primary.startsWith(u"update or delete")
            ? ServerRefusal::StillUsed
            : ServerRefusal::UnknownKey;
    } else if (state == u"23505") {
        key();
        r.kind = ServerRefusal::Duplicate;
    } else if (state == u"23502") {
        r.kind = ServerRefusal::Missing;
    } else if (state == u"22003") {
        r.kind = ServerRefusal::NumberTooLarge;
        r.value = quoted(f.primary);
        // The overflow detail states the limit as a power of ten, so "less than 10^5" gives
        // integerDigits 5; without it integerDigits is left as it was.
        static const QRegularExpression limit(u"10\\^(\\d+)"_qs);
        if (const auto m = limit.match(f.detail); m.hasMatch())
            r.integerDigits = m.captured(1).toInt();
    } else if (state == u"22P02") {
        r.kind = ServerRefusal::NotANumber;
        r.value = quoted(f.primary);
    } else if (state == u"22007" || state == u"22008") {
        r.kind = ServerRefusal::BadDate;
        r.value = quoted(f.primary);
    } else if (state == u"22001") {
        r.kind = ServerRefusal::TextTooLong;
    } else if (state == u"42703") {
        r.kind = ServerRefusal::UnknownColumn;
        // For 42703, undefined_column, the quoted name in the primary message is the column.
        r.column = quoted(f.primary);
    }
    return r;
}

QString FieldCaption(const QString &column)
{
    static const std::map<QString, QString> captions {
        {u"goodsid"_qs, u"货品"_qs},
        {u"storeid"_qs, u"仓库"_qs},
        {u"instoreid"_qs, u"调入仓库"_qs},
        {u"outstoreid"_qs, u"调出仓库"_qs},
        {u"colorid"_qs, u"颜色"_qs},
        {u"sizeid"_qs, u"尺码"_qs},
        {u"supplierid"_qs, u"供应商"_qs},
        {u"clientid"_qs, u"客户"_qs},
        {u"bankid"_qs, u"帐户"_qs},
        {u"inbankid"_qs, u"存入帐户"_qs},
        {u"outbankid"_qs, u"取出帐户"_qs},
        {u"exemanid"_qs, u"业务员"_qs},
        {u"employid"_qs, u"职员"_qs},
        {u"dptid"_qs, u"部门"_qs},
        {u"paytypeid"_qs, u"付款方式"_qs},
        {u"typeid"_qs, u"出入库类型"_qs},
        {u"cardid"_qs, u"会员卡"_qs},
        {u"operatorid"_qs, u"操作员"_qs},
        {u"billno"_qs, u"单据编号"_qs},
        {u"code"_qs, u"编号"_qs},
        {u"name"_qs, u"名称"_qs},
        {u"billdate"_qs, u"开单日期"_qs},
        {u"quantity"_qs, u"数量"_qs},
        {u"price"_qs, u"单价"_qs},
        {u"cprice"_qs, u"成本价"_qs},
        {u"amount"_qs, u"金额"_qs},
        {u"discount"_qs, u"折扣"_qs},
        {u"taxrate"_qs, u"税率"_qs},
        {u"memo"_qs, u"备注"_qs},
    };
    // The lookup ignores case; a column without a caption is shown under its own name.
    const auto it = captions.find(column.toLower());
    return it != captions.end() ? it->second : column;
}

QString RefusalSentence(const ServerRefusal &r)
{
    // Every kind that names a field falls back to a generic noun when no column was found.
    const auto field
        = [&](const QString &otherwise) { return r.column.isEmpty() ? otherwise : FieldCaption(r.column); };
    switch (r.kind) {
    case ServerRefusal::UnknownKey:
        return r.value.isEmpty() ? msg::RefusedUnknownKeyNoValue.arg(field(msg::RefusedSomeKey))
                                 : msg::RefusedUnknownKey.arg(field(msg::RefusedSomeKey), r.value);
    case ServerRefusal::StillUsed:
        return msg::RefusedStillUsed.arg(field(msg::RefusedSomeRow), r.value);
    case ServerRefusal::Duplicate:
        return msg::RefusedDuplicate.arg(field(msg::RefusedSomeKey), r.value);
    case ServerRefusal::Missing:
        return msg::RefusedMissing.arg(field(msg::RefusedSomeField));
    case ServerRefusal::NumberTooLarge:
        return r.integerDigits < 0 ? msg::RefusedNumberTooLarge.arg(field(msg::RefusedSomeNumber))
                                   : msg::RefusedNumberDigits.arg(field(msg::RefusedSomeNumber)).arg(r.integerDigits);
    case ServerRefusal::NotANumber:
        return msg::RefusedNotANumber.arg(field(msg::RefusedSomeValue), r.value);
    case ServerRefusal::BadDate:
        return msg::RefusedBadDate.arg(field(msg::RefusedSomeDate), r.value);
    case ServerRefusal::TextTooLong:
        return msg::RefusedTextTooLong.arg(field(msg::RefusedSomeText));
    case ServerRefusal::UnknownColumn:
        return msg::RefusedUnknownColumn.arg(r.column);
    case ServerRefusal::Other:
        break;
    }
    // Other yields empty text, which OperatorErrorText takes as a sign to show the raw server
    // message.
    return {};
}

QString OperatorErrorText(const DbError &error, const ServerRefusal &refusal, const QString &where)
{
    const QString sentence = RefusalSentence(refusal);
    if (sentence.isEmpty())
        return error.message();
    // where is prepended as given, so the caller supplies any separator; the server's own message
    // follows on the next line.
    return where + sentence + u'\n' + msg::ServerSaid + error.message();
}

QString OperatorErrorText(const DbError &error)
{
    // Explains the error itself before formatting it.
    return OperatorErrorText(error, ExplainRefusal(error));
}

} // namespace tamsa
