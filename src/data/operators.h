// Operator passwords: stored as salted argon2id hashes, never in clear.
#pragma once

#include "connection.h"

#include <QString>

namespace tamsa {

// The text to store in B_Operator.Password for `password` (an empty password is valid too).
QString HashOperatorPassword(const QString &password);

// True when operator `code` exists and `password` is theirs. A stored NULL or empty value
// is the empty password (the built-in administrator starts with it).
bool CheckOperatorPassword(Connection &connection, const QString &code, const QString &password);

// True when operator `code` is an administrator.
bool IsSysManager(Connection &connection, const QString &code);

} // namespace tamsa
