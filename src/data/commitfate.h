// What became of a transaction whose commit went unanswered because the connection broke: asked of the server on a
// new session by the transaction's id, so an operation cut off by a lost connection is reported as done or not done,
// never guessed.
#pragma once

#include "connection.h"

namespace tamsa {

enum class CommitFate { Committed, NotCommitted, Unknown };

// The id of the transaction `connection` is in (one is assigned if it has none yet).
QString CurrentTransactionId(Connection &connection);
// Reopens `connection` on its database and asks what became of transaction `id`; an empty id (the transaction had
// not begun) is NotCommitted. Unknown when the server cannot be reached again or still runs the transaction.
CommitFate ReconnectAndAsk(Connection &connection, const QString &id);

} // namespace tamsa
