// Sending one text to the rows of a send list. A row's phone cell may hold several numbers; its status
// gets "成功" or "失败" per number, comma-separated. A number the server accepted no part of failed.
// SmsSendRun sends on a thread of its own, so the window stays responsive: each row's status and the
// progress arrive as signals, and cancel() stops after the number being sent.
#pragma once

#include "smsgateway.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>

class QThread;

namespace tamsa {

// Separators (full-width comma, semicolons, blanks) become commas, everything but digits and commas
// is dropped, and each non-empty piece is a number.
QStringList SplitPhoneNumbers(const QString &cell);
// The memo's text as sent: trimmed, line breaks removed.
QString SmsMessageText(const QString &memo);
// Rows never sent, or with a failed number, are sent (again).
bool SmsNeedsSending(const QString &status);
// "yyyy-MM-dd hh:mm:ss" for a valid time, empty (send now) otherwise.
QString SmsSendTime(const QDateTime &at);
// The status text of results so far, "失败" when there are none.
QString SmsStatusText(const QList<bool> &results);

struct SmsSendRow
{
    int row = 0; // the caller's row, handed back with its status
    QString phones;
};

class SmsSendRun : public QObject
{
    Q_OBJECT
public:
    SmsSendRun(
        SmsGateway &gateway, QList<SmsSendRow> rows, QString message, QString sendTime, QObject *parent = nullptr);
    // Cancels and waits for the number being sent.
    ~SmsSendRun() override;
    SmsSendRun(const SmsSendRun &) = delete;
    SmsSendRun &operator=(const SmsSendRun &) = delete;

    int numberCount() const { return m_total; }
    void start();
    void cancel() { m_cancel = true; }
    // Runs on the caller's thread instead (tamsa-cli).
    void runHere() { work(); }

signals:
    // The row's status so far, after each of its numbers.
    void rowSent(int row, const QString &status);
    void progressed(int done, int total);
    // After the last number (or the cancel): the balance as the gateway now reports it.
    void finished(int balance, bool cancelled);

private:
    void work();

    SmsGateway &m_gateway;
    const QList<SmsSendRow> m_rows;
    const QString m_message, m_sendTime;
    int m_total = 0;
    std::atomic<bool> m_cancel {false};
    std::unique_ptr<QThread> m_thread;
};

} // namespace tamsa
