// The main menu as one table: caption, the module code it names, and the window it opens.
// An item whose window does not exist yet has no factory and is disabled.
#pragma once

#include "appcontext.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

using WindowFactory = std::function<QDialog *(tamsa::AppContext &context, QWidget *owner)>;

// Items that are not a module window: the main window carries them out itself.
enum class MenuCommand {
    OpenWindow,
    ChangeOperator,
    SwitchAccountSet,
    Quit,
    Help,
    OnlineSupport,
    About,
    Separator,
    Submenu, // starts a sub-menu; the items up to EndSubmenu belong to it
    EndSubmenu,
};

struct MenuItem
{
    QString menu; // object name of its top-level menu ("mnuSystem")
    QString caption;
    QString moduleCode; // empty for commands and for windows outside the rights system
    QString windowClass; // the window it opens, for the record ("TfrmOperator")
    WindowFactory factory; // empty: the window does not exist yet
    MenuCommand command = MenuCommand::OpenWindow;
    bool developer = false; // hidden until the developer chord
    QString objectName; // the few items other code refers to ("N39")

    bool enabled() const { return command != MenuCommand::OpenWindow || bool(factory); }
};

struct MenuDef
{
    QString objectName;
    QString caption;
};

// The top-level menus in order.
const std::vector<MenuDef> &mainMenus();
// Every item in menu order.
const std::vector<MenuItem> &menuTable();
// The first item that opens `moduleCode`, else the window outside the rights system that has that
// name (its class without the T, as "frmChangePass"); nullptr when none.
const MenuItem *findMenuItem(const QString &moduleCode);
