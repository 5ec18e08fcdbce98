// Module rights: who may open a module and which of its five guarded actions he may use.
#pragma once

#include "connection.h"

#include <QSet>
#include <QString>

namespace tamsa {

// The actions a right can unlock.
inline const QStringList GuardedActions = {u"acNew"_qs, u"acEdit"_qs, u"acDel"_qs, u"acMakeRed"_qs, u"acPrint"_qs};

struct ModuleRights
{
    bool administrator = false;
    bool mayOpen = false;
    QSet<QString> actions; // the subset of GuardedActions granted

    bool allows(const QString &action) const { return administrator || actions.contains(action); }
};

// What operator `operatorCode` may do in module `moduleCode`. Administrators hold everything;
// their own grant rows are never read.
ModuleRights EvaluateRights(Connection &connection, const QString &operatorCode, const QString &moduleCode);

// True for an administrator, or when the operator holds any right of the module
// ("CPrice" shows cost prices, "Price" prices).
bool HasModuleRight(Connection &connection, const QString &operatorCode, const QString &moduleCode);

} // namespace tamsa
