// Operators as the login dialogs list them, and changing an operator's own password.
#pragma once

#include "connection.h"

#include <QList>
#include <QString>

namespace tamsa {

struct OperatorEntry
{
    QString code;
    QString name;
};

// Every operator (or only the administrators) in a fixed order, so "the first" is always the same one.
QList<OperatorEntry> ListOperators(Connection &connection, bool administratorsOnly);

enum class PasswordChange { Changed, WrongOldPassword, Mismatch };

// Verifies the old password, then stores a hash of the new one when both new texts agree.
PasswordChange ChangeOperatorPassword(Connection &connection, const QString &code, const QString &oldPassword,
    const QString &newPassword, const QString &confirmation);

} // namespace tamsa
