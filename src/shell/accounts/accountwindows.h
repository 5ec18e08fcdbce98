// The account windows' entry points for start-up and the main window, and what those windows
// borrow from the login and connection dialogs.
#pragma once

#include "appcontext.h"

#include <functional>

class QWidget;

// Installed once by the program; tests install their own answers.
struct AccountWindowHooks
{
    // TfrmUserLogin: logs an operator in and puts them into the session.
    std::function<bool(tamsa::AppContext &, QWidget *owner)> loginOperator;
    // TfrmAdminLogin, asked with the connection inside the set to delete; the session is left alone.
    // Without one, a plain password prompt for the set's first administrator stands in.
    std::function<bool(tamsa::AppContext &, QWidget *owner)> adminLogin;
    // TfrmConnectToServer: true when a working connection was saved. Without one, "更改连接" is disabled.
    std::function<bool(QWidget *owner)> connectToServer;
};
void setAccountWindowHooks(AccountWindowHooks hooks);
const AccountWindowHooks &accountWindowHooks();

// Lets the operator choose a set. On success the connection is in the set's database and its
// parameters are in the session; otherwise the connection is on the registry.
bool ChooseAccountSet(tamsa::AppContext &context, QWidget *owner);

// Chooses another set and logs an operator into it. When anything is cancelled or fails, the
// whole previous session and the previous database are restored. The caller refreshes its status
// bar and menus from the session on success.
bool SwitchAccountSet(tamsa::AppContext &context, QWidget *owner);
