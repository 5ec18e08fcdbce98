/*
 * Moves messages from the gateway's inbox into M_Message rows tagged with the operator, turning
 * the library's dotted timestamps into QDateTime, and gives the receive page its list, its
 * single-row delete and its per-operator clear.
 */
#include "smsinbox.h"

#include "sqlhelpers.h"

namespace tamsa {

QDateTime SmsReceiveTime(const QString &libraryTime, const QDateTime &now)
{
    QString text = libraryTime.trimmed();
    // "2024.03.05 08:07:09" becomes "2024-03-05 08:07:09", which the format below reads.
    text.replace(u'.', u'-');
    const QDateTime t = QDateTime::fromString(text, u"yyyy-MM-dd hh:mm:ss"_qs);
    return t.isValid() ? t : now.addDays(-1);
}

qint64 SmsOperatorId(Connection &connection, const QString &operatorCode)
{
    const LookupResult r = LookupValue(connection, u"B_Operator"_qs, u"Code"_qs, operatorCode, u"OperatorId"_qs);
    const qint64 *id = std::get_if<qint64>(&r.value);
    // Only a positive status that holds an integer gives an id; anything else gives 0.
    return r.status > 0 && id ? *id : 0;
}

QList<StoredMessage> ReceiveSmsMessages(Connection &connection, SmsGateway &gateway, qint64 operatorId)
{
    QList<StoredMessage> stored;
    // peek hands back the oldest unread message each time, so the loop ends when the inbox is
    // empty or a consume fails.
    while (const auto arrived = gateway.peek()) {
        const StoredMessage m {SmsReceiveTime(arrived->time, QDateTime::currentDateTime()), arrived->phone.trimmed(),
            arrived->text.trimmed()};
        connection.exec(u"insert into M_Message (OperatorId, STime, Phone, Message) values ($1, $2, $3, $4)"_qs,
            {operatorId, m.time, m.phone, m.text});
        stored << m;
        // consume is reached only after the insert returned; a negative answer ends the loop and
        // keeps what was already stored.
        if (gateway.consume(arrived->ticket) < 0)
            break; // the inbox moved on under us (overwritten when full): start again next time
    }
    return stored;
}

Result SmsMessagesOf(Connection &connection, qint64 operatorId)
{
    // Ordering by RowId lists messages in the order they were inserted.
    return connection.exec(
        u"select RowId, STime, Phone, Message from M_Message where OperatorId = $1 order by RowId"_qs, {operatorId});
}

void DeleteSmsMessage(Connection &connection, qint64 rowId)
{
    connection.exec(u"delete from M_Message where RowId = $1"_qs, {rowId});
}

void ClearSmsMessages(Connection &connection, qint64 operatorId)
{
    connection.exec(u"delete from M_Message where OperatorId = $1"_qs, {operatorId});
}

} // namespace tamsa
