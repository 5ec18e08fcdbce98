/*
 * Reads module rights from S_UserRight joined with S_Right, after first checking whether the
 * operator is a system manager, who gets everything without a query. EvaluateRights builds the
 * full ModuleRights, while HasModuleRight only asks whether any grant row exists.
 */
#include "rights.h"

#include "operators.h"

namespace tamsa {

ModuleRights EvaluateRights(Connection &connection, const QString &operatorCode, const QString &moduleCode)
{
    ModuleRights rights;
    if (IsSysManager(connection, operatorCode)) {
        rights.administrator = rights.mayOpen = true;
        rights.actions = QSet<QString>(GuardedActions.begin(), GuardedActions.end());
        return rights;
    }
    const Result r
        = connection.exec(u"select b.IsBase, b.Active from S_UserRight a join S_Right b on a.RightCode = b.RightCode "
                          "where a.UserCode = $1 and a.ModuleCode = $2"_qs,
            {operatorCode, moduleCode});
    for (int i = 0; i < r.rowCount(); ++i) {
        // IsBase 1 is the right to open the module. Any other row names an action in Active,
        // matched without case and stored in its canonical spelling, so "ACEDIT" grants "acEdit".
        if (toInt(r.value(i, 0)) == 1) {
            rights.mayOpen = true;
        } else {
            const QString active = r.text(i, 1).trimmed();
            for (const QString &action : GuardedActions)
                if (action.compare(active, Qt::CaseInsensitive) == 0)
                    rights.actions.insert(action);
        }
    }
    // An operator without the opening right gets no actions either.
    if (!rights.mayOpen)
        rights.actions.clear();
    return rights;
}

bool HasModuleRight(Connection &connection, const QString &operatorCode, const QString &moduleCode)
{
    if (IsSysManager(connection, operatorCode))
        return true;
    return connection
               .exec(u"select 1 from S_UserRight where UserCode = $1 and ModuleCode = $2 limit 1"_qs,
                   {operatorCode, moduleCode})
               .rowCount()
        > 0;
}

} // namespace tamsa
