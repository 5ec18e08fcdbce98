// The system log (M_SystemLog): who entered and left which module, saved or deleted what.
#pragma once

#include "connection.h"

#include <QString>

namespace tamsa {

// Purges entries more than 30 days old (by day), then writes `text` with the server's time, this
// computer's name and the operator's name. Errors reach the caller.
void WriteLog(Connection &connection, const QString &userName, const QString &text);

// The same, for entries that must never block a window or undo a committed save: failures are swallowed.
void WriteLogQuietly(Connection &connection, const QString &userName, const QString &text) noexcept;

} // namespace tamsa
