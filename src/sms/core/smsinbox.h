// Received messages: taken from the gateway's inbox into M_Message, per operator. A message leaves the
// library's inbox only once its row is stored, so a failing database keeps it for the next receive.
#pragma once

#include "connection.h"
#include "smsgateway.h"

#include <QDateTime>
#include <QList>

namespace tamsa {

struct StoredMessage
{
    QDateTime time;
    QString phone, text;
};

// The library's "2024.03.05 08:07:09" as a time; one that does not read is `now` less one day.
QDateTime SmsReceiveTime(const QString &libraryTime, const QDateTime &now);

// The operator's OperatorId; 0 when no operator has that code.
qint64 SmsOperatorId(Connection &connection, const QString &operatorCode);

// Stores every unread message for the operator, each in its own statement and then taken from the
// inbox; returns what was stored. A database error is raised at the message being stored, which stays
// in the inbox; the ones before it are stored and taken.
QList<StoredMessage> ReceiveSmsMessages(Connection &connection, SmsGateway &gateway, qint64 operatorId);

// The operator's received messages (RowId, STime, Phone, Message), oldest first.
Result SmsMessagesOf(Connection &connection, qint64 operatorId);
void DeleteSmsMessage(Connection &connection, qint64 rowId);
// Only the operator's own: another operator's messages are not this one's to clear.
void ClearSmsMessages(Connection &connection, qint64 operatorId);

} // namespace tamsa
