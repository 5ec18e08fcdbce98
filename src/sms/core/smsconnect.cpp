/*
 * Turns SMS settings into the gateway's proxy, gateway-flag and login calls, maps the answers to
 * status-bar texts, and runs the whole connect on a worker thread through SmsConnectRun, whose
 * finished signal carries the result and, only after a 0, the balance.
 */
#include "smsconnect.h"

#include "messages.h"

#include <QThread>

namespace tamsa {

bool SmsSettingsComplete(const SmsSettings &s)
{
    // portOk starts true, so without a proxy the unused port field never makes the settings
    // incomplete.
    bool accountOk = false, portOk = true;
    s.account.toInt(&accountOk);
    if (s.proxy)
        s.proxyPort.toInt(&portOk);
    return !s.server.isEmpty() && !s.user.isEmpty() && !s.password.isEmpty() && accountOk && portOk;
}

int ConnectSms(SmsGateway &gateway, const SmsSettings &s)
{
    if (!SmsSettingsComplete(s))
        return -1;
    const int account = s.account.toInt();
    const int port = s.proxy ? s.proxyPort.toInt() : 8080;
    if (s.proxy)
        gateway.proxy(SmsProxyKind(s.proxyType), s.proxyName, port, s.proxyUser, s.proxyPassword);
    else
        gateway.proxy(0, SmsDefaultProxyHost, port, QString(), QString());
    gateway.useGateway(s.gateway);
    return gateway.connect(s.server, account, s.user, s.password);
}

QString SmsConnectText(int result)
{
    switch (result) {
    // Any other answer, including the -1 of incomplete settings, falls to the failed text.
    case 0:
        return msg::SmsConnected;
    case -2:
        return msg::SmsConnectTimedOut;
    case -3:
        return msg::SmsLoginRefused;
    case -4:
        return msg::SmsLoggedInElsewhere;
    default:
        return msg::SmsConnectFailed;
    }
}

QString SmsBalanceText(int balance)
{
    return balance < 0 ? msg::SmsBalanceUnknown : msg::SmsBalance + QString::number(balance);
}

SmsConnectRun::SmsConnectRun(SmsGateway &gateway, SmsSettings settings, QObject *parent)
    : QObject(parent)
    , m_gateway(gateway)
    , m_settings(std::move(settings))
{ }

SmsConnectRun::~SmsConnectRun()
{
    if (m_thread)
        m_thread->wait();
}

void SmsConnectRun::start()
{
    m_thread.reset(QThread::create([this] {
        const int result = ConnectSms(m_gateway, m_settings);
        // Emitted on the worker thread; the balance is asked only after a successful connect, and
        // is -1 otherwise.
        emit finished(result, result == 0 ? m_gateway.balance() : -1);
    }));
    m_thread->start();
}

} // namespace tamsa
