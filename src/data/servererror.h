// A refusal of the server as operators can act on it: a Chinese sentence that names the field (and the value the
// server quotes), with the server's own text kept after it for support. The one mapping from SQLSTATE and the
// server's error fields to operators' words, for windows, tamsa-cli and the document engine alike.
#pragma once

#include "connection.h"

namespace tamsa {

struct ServerRefusal
{
    enum Kind {
        Other, // no sentence of ours: the server's text alone
        UnknownKey, // a key that names no master row (23503 on insert)
        StillUsed, // a row other rows still name (23503 on delete)
        Duplicate, // 23505
        Missing, // 23502
        NumberTooLarge, // 22003
        NotANumber, // 22P02
        BadDate, // 22007, 22008
        TextTooLong, // 22001
        UnknownColumn, // 42703
    };
    Kind kind = Other;
    QString column; // as the server names it ("goodsid"); empty when it names none
    QString value; // the value it quotes; empty when none
    int integerDigits = -1; // NumberTooLarge: the digits the column holds before the point, when the server says
};

// What `error` is about, read from its SQLSTATE and fields.
ServerRefusal ExplainRefusal(const DbError &error);
// The sentence of `refusal` ("货品“999”不存在。"); empty for Other.
QString RefusalSentence(const ServerRefusal &refusal);
// The field as operators know it ("goodsid" -> "货品"); an unknown column keeps its schema spelling.
QString FieldCaption(const QString &column);
// `where` (the line, say) and the sentence, then "服务器信息：" and the server's text; the server's text alone when
// there is no sentence.
QString OperatorErrorText(const DbError &error, const ServerRefusal &refusal, const QString &where = {});
QString OperatorErrorText(const DbError &error);

} // namespace tamsa
