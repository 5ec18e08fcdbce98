/*
 * Runs the start-up order: connect from Connection.ini, falling back once to the connection
 * dialog; make sure the registry exists; offer the demo set; then choose a set, log in and
 * upgrade. Each window is a StartUpSteps callback, and any false answer ends the sequence with
 * false.
 */
#include "startup.h"

#include "accountsets.h"
#include "serversettings.h"
#include "sqlhelpers.h"

namespace tamsa {

bool ConnectFromSettings(Connection &connection, const QString &iniPath)
{
    // ServerName and LoginName and LoginPwd; DBName is not used.
    const ServerAddress server = readServerSettings(iniPath);
    // An empty host would reach whatever server the environment names: not what was configured.
    if (server.server.trimmed().isEmpty())
        return false;
    // Connects to the registry database, not to a database named in the ini file.
    return ConnectServer(connection, server.server, server.login, registryDatabase(), server.password);
}

int UpgradeAccountSet(AppContext &)
{
    return UpgradeNothingDone;
}

bool RunStartUp(AppContext &context, const StartUpSteps &steps, const QString &iniPath)
{
    Connection &connection = context.connection;
    if (!ConnectFromSettings(connection, iniPath)) {
        if (!steps.connectionDialog())
            return false;
        // After the dialog saved its settings, the ini is read again; a second failure ends
        // start-up without reopening the dialog.
        if (!ConnectFromSettings(connection, iniPath))
            return false;
    }
    if (!EnsureAccountRegistry(connection))
        return false;
    steps.createDemoAccountSet();
    return ChooseSetAndLogIn(context, steps);
}

bool ChooseSetAndLogIn(AppContext &context, const StartUpSteps &steps)
{
    Connection &connection = context.connection;
    if (!steps.chooseAccountSet())
        return false;
    if (!steps.loginOperator())
        return false;
    switch (steps.upgradeAccountSet()) {
    case UpgradeFailed:
        return false;
    case UpgradeDone:
        // After an upgrade the set is chosen again, the connection switched to the session's
        // database, and the operator logs in again.
        if (!steps.chooseAccountSet() || !UseDatabase(connection, context.session.databaseName)
            || !steps.loginOperator())
            return false;
        break;
    default:
        break;
    }
    context.session.loginTime = GetServerTime(connection);
    context.session.accountEnabled = 1;
    return true;
}

} // namespace tamsa
