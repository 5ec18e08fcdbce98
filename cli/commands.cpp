#include "commands.h"

#include "billno.h"
#include "capitals.h"
#include "serversettings.h"
#include "sqlhelpers.h"

#include <cstdio>

namespace tamsa::cli {

namespace {

void error(const QString &text)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

// The server of Connection.ini, with the command line's overrides; the password only
// ever comes from the environment.
ServerAddress serverOf(const Options &options)
{
    ServerAddress address = readServerSettings(connectionIniPath());
    if (options.serverGiven)
        address.server = options.server;
    if (options.loginGiven)
        address.login = options.login;
    if (qEnvironmentVariableIsSet("TAMSA_PASSWORD"))
        address.password = qEnvironmentVariable("TAMSA_PASSWORD");
    return address;
}

bool open(Connection &connection, const Options &options, const QString &database)
{
    const ServerAddress a = serverOf(options);
    QString reason;
    if (!ConnectServer(connection, a.server, a.login, database, a.password, &reason)) {
        error(u"无法连接到服务器：%1"_qs.arg(reason));
        return false;
    }
    return true;
}

bool require(const QString &value, const char *option)
{
    if (value.isEmpty()) {
        error(u"缺少参数 %1"_qs.arg(QString::fromLatin1(option)));
        return false;
    }
    return true;
}

} // namespace

int capitals(const Options &options)
{
    if (options.positional.size() != 1) {
        error(u"用法：tamsa-cli capitals AMOUNT"_qs);
        return 2;
    }
    const auto amount = Decimal::parse(options.positional[0]);
    if (!amount || options.positional[0].trimmed().startsWith(u'+')) {
        error(u"金额格式不正确：%1"_qs.arg(options.positional[0]));
        return 2;
    }
    std::printf("%s\n", qUtf8Printable(DToCC(*amount)));
    return 0;
}

int script(const Options &options)
{
    if (options.positional.size() != 1 || !require(options.database, "--database")) {
        error(u"用法：tamsa-cli script FILE --database NAME"_qs);
        return 2;
    }
    Connection connection;
    if (!open(connection, options, options.database))
        return 1;
    return RunSqlScript(connection, options.positional[0]) ? 0 : 1;
}

int backup(const Options &options)
{
    if (!require(options.database, "--database") || !require(options.file, "--file"))
        return 2;
    Connection connection;
    if (!open(connection, options, u"master"_qs))
        return 1;
    QString reason;
    if (!BackupDatabase(connection, options.database, options.file, &reason)) {
        error(reason);
        return 1;
    }
    return 0;
}

int restore(const Options &options)
{
    if (!require(options.database, "--database") || !require(options.file, "--file"))
        return 2;
    Connection connection;
    if (!open(connection, options, u"master"_qs))
        return 1;
    QString reason;
    if (!RestoreDatabase(connection, options.file, options.database, QString(), &reason)) {
        error(reason);
        return 1;
    }
    return 0;
}

int billno(const Options &options)
{
    if (options.positional.size() != 1 || !require(options.database, "--database")) {
        error(u"用法：tamsa-cli billno KEY --database NAME"_qs);
        return 2;
    }
    Connection connection;
    if (!open(connection, options, options.database))
        return 1;
    const QString number = GetBillNo(connection, options.positional[0]);
    if (number.isEmpty()) {
        error(u"取单号失败：没有单据编号“%1”。"_qs.arg(options.positional[0]));
        return 1;
    }
    std::printf("%s\n", qUtf8Printable(number));
    return 0;
}

} // namespace tamsa::cli
