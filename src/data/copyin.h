// Bulk loading through COPY FROM STDIN: thousands of rows in one round trip, values never in SQL text.
#pragma once

#include "connection.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tamsa {

// Loads `rows` into `table` (`columns` in that order). Each value is text the server converts; a null QString
// is SQL NULL, an empty one ''. Runs in the caller's transaction. `progress(done)` is called every few thousand
// rows; returning false stops the load and raises DbError (SQLSTATE 57014, as a cancelled statement).
// Raises DbError on any failure.
void CopyIn(Connection &connection, const QString &table, const QStringList &columns,
    const std::vector<std::vector<QString>> &rows, const std::function<bool(qsizetype)> &progress = {});

// The COPY text form of one value (backslash, tab, newline and carriage return escaped; null as \N).
QByteArray copyText(const QString &value);

} // namespace tamsa
