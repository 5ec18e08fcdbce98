// The SMS service's settings, section "MobileMessage" of Connection.ini. The two passwords are kept
// scrambled (as the server password is) and the file is written readable by its owner alone, all keys
// in one replacement of the file.
#pragma once

#include <QString>
#include <QStringList>

namespace tamsa {

struct SmsSettings
{
    QString server {}, account {}, user {}, password {};
    bool gateway = false, proxy = false;
    QString proxyType {}, proxyName {}, proxyPort {}, proxyUser {}, proxyPassword {};
};

// The proxy kinds as the settings name them, in the library's order from 1.
const QStringList &SmsProxyTypes();
// 1..4 for the names above, 0 for anything else.
int SmsProxyKind(const QString &type);

SmsSettings ReadSmsSettings(const QString &iniPath);
bool WriteSmsSettings(const QString &iniPath, const SmsSettings &settings);

} // namespace tamsa
