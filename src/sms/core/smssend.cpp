/*
 * Cleans a send list's phone cells and message text, decides which rows still need sending, and
 * drives SmsSendRun. The constructor counts the numbers up front. work then sends each number in
 * turn, on a worker thread or on the caller's, reports each row's status and the progress by
 * signal, and checks the cancel flag before every number.
 */
#include "smssend.h"

#include "messages.h"

#include <QThread>

namespace tamsa {

QStringList SplitPhoneNumbers(const QString &cell)
{
    QString kept;
    for (QChar c : cell) {
        // Example: "12;34 5x6" becomes "12,34,56" and so ["12","34","56"]; a dropped character
        // such as a dash joins the digits on either side of it.
        if (c == u'，' || c == u';' || c == u'；' || c == u' ' || c == u'　' || c == u',')
            kept += u',';
        else if (c >= u'0' && c <= u'9')
            kept += c;
    }
    QStringList numbers;
    for (const QString &piece : kept.split(u','))
        if (!piece.trimmed().isEmpty())
            numbers << piece.trimmed();
    return numbers;
}

QString SmsMessageText(const QString &memo)
{
    QString text = memo.trimmed();
    text.remove(u"\r\n"_qs);
    text.remove(u'\n'); // a Qt memo breaks lines with LF alone
    return text;
}

bool SmsNeedsSending(const QString &status)
{
    // A status holding the failed text anywhere, for instance one failed number out of three,
    // sends the whole row again.
    return status.isEmpty() || status.contains(msg::SmsFailed);
}

QString SmsSendTime(const QDateTime &at)
{
    return at.isValid() ? at.toString(u"yyyy-MM-dd hh:mm:ss"_qs) : QString();
}

QString SmsStatusText(const QList<bool> &results)
{
    if (results.isEmpty())
        return msg::SmsFailed;
    QStringList parts;
    for (bool ok : results)
        parts << (ok ? msg::SmsSucceeded : msg::SmsFailed);
    return parts.join(u',');
}

SmsSendRun::SmsSendRun(SmsGateway &gateway, QList<SmsSendRow> rows, QString message, QString sendTime, QObject *parent)
    : QObject(parent)
    , m_gateway(gateway)
    , m_rows(std::move(rows))
    , m_message(std::move(message))
    , m_sendTime(std::move(sendTime))
{
    // m_total uses the same splitting as work, so without a cancel the progress ends exactly at
    // the total.
    for (const SmsSendRow &r : m_rows)
        m_total += static_cast<int>(SplitPhoneNumbers(r.phones).size());
}

SmsSendRun::~SmsSendRun()
{
    // The cancel comes first so the worker stops after its current number and the wait returns.
    cancel();
    if (m_thread)
        m_thread->wait();
}

void SmsSendRun::start()
{
    m_thread.reset(QThread::create([this] { work(); }));
    m_thread->start();
}

void SmsSendRun::work()
{
    int done = 0;
    emit progressed(0, m_total);
    for (const SmsSendRow &row : m_rows) {
        if (m_cancel)
            break;
        const QStringList numbers = SplitPhoneNumbers(row.phones);
        QList<bool> results;
        // A row with no number gets the failed status from its empty result list.
        bool unsent = numbers.isEmpty();
        for (const QString &number : numbers) {
            if (m_cancel) {
                results << false; // not sent: the row goes again with the next send
                unsent = true;
                continue;
            }
            // Only a positive answer, at least one part accepted, counts as sent.
            results << (m_gateway.send(number, m_message, m_sendTime) > 0);
            emit rowSent(row.row, SmsStatusText(results));
            emit progressed(++done, m_total);
        }
        if (unsent)
            emit rowSent(row.row, SmsStatusText(results));
    }
    // done counts the numbers attempted, so a count below the total means the cancel cut the run
    // short.
    emit finished(m_gateway.balance(), done < m_total);
}

} // namespace tamsa
