// The start-up sequence: server, registry, account set, operator, upgrade, login time.
// The windows it needs are handed in as steps, so the order and the decisions run without a screen.
#pragma once

#include "appcontext.h"

#include <QString>
#include <functional>

namespace tamsa {

// What the sequence asks of the windows, in the order it asks.
struct StartUpSteps
{
    std::function<bool()> connectionDialog; // true when working settings were saved
    std::function<void()> createDemoAccountSet; // its result does not matter
    std::function<bool()> chooseAccountSet; // true when a set was chosen (connection in it, parameters loaded)
    std::function<bool()> loginOperator;
    std::function<int()> upgradeAccountSet; // UpgradeResult
};

enum UpgradeResult { UpgradeFailed = 0, UpgradeDone = 1, UpgradeNothingDone = 2 };

// Connects `connection` to the registry with the settings of `iniPath`, under the wait form.
// A server name that is not set counts as a failed connection.
bool ConnectFromSettings(Connection &connection, const QString &iniPath);

// Brings an older account database up to the program's version. Answers "nothing done" until the
// upgrade itself exists.
int UpgradeAccountSet(AppContext &context);

// The whole sequence; true when the main window may be used. On true the session holds the
// account set, the operator, the login time, and is enabled.
bool RunStartUp(AppContext &context, const StartUpSteps &steps, const QString &iniPath);

// The part after the registry is there: choose a set, log in, upgrade. Also what the main window
// runs when its session was left without a set.
bool ChooseSetAndLogIn(AppContext &context, const StartUpSteps &steps);

} // namespace tamsa
