/*
 * Reads and writes the SMS settings as plain keys of the MobileMessage section. Both passwords are
 * stored as the hex of their scrambled UTF-8 bytes. The proxy type names the settings page shows
 * are mapped to the library's numeric proxy kinds.
 */
#include "smssettings.h"

#include "inifile.h"
#include "serversettings.h"

namespace tamsa {

namespace {

const QString Section = u"MobileMessage"_qs;

QString scrambled(const QString &password)
{
    // The hex form keeps the scrambled bytes as Latin-1 text that the ini file can hold.
    return QString::fromLatin1(ScramblePassword(password.toUtf8()).toHex());
}

QString unscrambled(const QString &stored)
{
    // Reverses scrambled step by step: hex back to bytes, the same ScramblePassword call, then
    // UTF-8 back to text.
    return QString::fromUtf8(ScramblePassword(QByteArray::fromHex(stored.toLatin1())));
}

} // namespace

const QStringList &SmsProxyTypes()
{
    static const QStringList types {u"SOCK 4"_qs, u"SOCK 4A"_qs, u"SOCK 5"_qs, u"HTTP 1.1"_qs};
    return types;
}

int SmsProxyKind(const QString &type)
{
    // indexOf gives -1 for an unknown name, so "HTTP 1.1" becomes 3 + 1 = 4 and an unknown name
    // becomes 0.
    return static_cast<int>(SmsProxyTypes().indexOf(type)) + 1;
}

SmsSettings ReadSmsSettings(const QString &iniPath)
{
    auto read = [&](const char *key) { return ReadIniString(iniPath, Section, QString::fromLatin1(key)); };
    SmsSettings s;
    s.server = read("ServerName");
    s.account = read("Account");
    s.user = read("UserName");
    s.password = unscrambled(read("UserPass"));
    // Only the exact text "1" turns a flag on; a missing key or any other value leaves it off.
    s.gateway = read("GatewayFlag") == u"1";
    s.proxy = read("ProxyFlag") == u"1";
    s.proxyType = read("ProxyType");
    s.proxyName = read("ProxyName");
    s.proxyPort = read("ProxyPort");
    s.proxyUser = read("ProxyUser");
    s.proxyPassword = unscrambled(read("ProxyPass"));
    return s;
}

bool WriteSmsSettings(const QString &iniPath, const SmsSettings &s)
{
    // Flags are written back as "1" or "0", which ReadSmsSettings accepts.
    auto flag = [](bool on) { return on ? u"1"_qs : u"0"_qs; };
    return WriteIniStrings(iniPath, Section,
        {{u"ServerName"_qs, s.server}, {u"Account"_qs, s.account}, {u"UserName"_qs, s.user},
            {u"UserPass"_qs, scrambled(s.password)}, {u"GatewayFlag"_qs, flag(s.gateway)},
            {u"ProxyFlag"_qs, flag(s.proxy)}, {u"ProxyType"_qs, s.proxyType}, {u"ProxyName"_qs, s.proxyName},
            {u"ProxyPort"_qs, s.proxyPort}, {u"ProxyUser"_qs, s.proxyUser},
            {u"ProxyPass"_qs, scrambled(s.proxyPassword)}},
        true);
}

} // namespace tamsa
