/*
 * Lists operators for the login combo and changes an operator's password. Both work on the
 * B_Operator table through the given connection, relying on CheckOperatorPassword and
 * HashOperatorPassword for the password itself.
 */
#include "operatorlogin.h"

#include "operators.h"

namespace tamsa {

QList<OperatorEntry> ListOperators(Connection &connection, bool administratorsOnly)
{
    const Result r = connection.exec(administratorsOnly
            ? u"select Code, Name from B_Operator where SysManager = 1 order by OperatorId"_qs
            : u"select Code, Name from B_Operator order by OperatorId"_qs);
    QList<OperatorEntry> list;
    list.reserve(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i)
        list.append({r.text(i, 0), r.text(i, 1)});
    return list;
}

PasswordChange ChangeOperatorPassword(Connection &connection, const QString &code, const QString &oldPassword,
    const QString &newPassword, const QString &confirmation)
{
    // The old password is checked first, so a wrong old password is reported even when the two new
    // texts also differ.
    if (!CheckOperatorPassword(connection, code, oldPassword))
        return PasswordChange::WrongOldPassword;
    if (newPassword != confirmation)
        return PasswordChange::Mismatch;
    connection.exec(
        u"update B_Operator set Password = $1 where Code = $2"_qs, {HashOperatorPassword(newPassword), code});
    return PasswordChange::Changed;
}

} // namespace tamsa
