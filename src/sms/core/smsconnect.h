// Connecting to the SMS service as the messaging window does: the proxy settings, then the login, and
// the texts of the status bar. SmsConnectRun connects on a thread of its own: the login may wait for the
// library's whole time limit, and the window must not freeze meanwhile.
#pragma once

#include "smsgateway.h"
#include "smssettings.h"

#include <QObject>
#include <memory>

class QThread;

namespace tamsa {

// The proxy host the settings page shows before one is entered (and what is passed with kind 0).
inline const QString SmsDefaultProxyHost = u"192.168.0.1"_qs;

// Server, account, user and password given, the account (and the proxy port when a proxy is used) a number.
bool SmsSettingsComplete(const SmsSettings &settings);
// Incomplete settings (server, account, user or password empty, an account or proxy port that is not
// a number) give -1 without a call; otherwise the gateway's answer to connect.
int ConnectSms(SmsGateway &gateway, const SmsSettings &settings);
// The connection panel's text for that answer.
QString SmsConnectText(int result);
// The balance panel's text for the gateway's balance answer.
QString SmsBalanceText(int balance);

class SmsConnectRun : public QObject
{
    Q_OBJECT
public:
    SmsConnectRun(SmsGateway &gateway, SmsSettings settings, QObject *parent = nullptr);
    // Waits for the connect to end (the library gives up after its time limit).
    ~SmsConnectRun() override;
    SmsConnectRun(const SmsConnectRun &) = delete;
    SmsConnectRun &operator=(const SmsConnectRun &) = delete;

    const SmsSettings &settings() const { return m_settings; }
    void start();

signals:
    // The answer to connect and, after a successful one, the balance (-1 otherwise).
    void finished(int result, int balance);

private:
    SmsGateway &m_gateway;
    const SmsSettings m_settings;
    std::unique_ptr<QThread> m_thread;
};

} // namespace tamsa
