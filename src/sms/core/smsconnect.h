// Connecting to the SMS service as the messaging window does: the proxy settings, then the login, and
// the texts of the status bar.
#pragma once

#include "smsgateway.h"
#include "smssettings.h"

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

} // namespace tamsa
