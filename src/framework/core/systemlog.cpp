/*
 * Writes operator actions to M_SystemLog, deleting entries older than thirty days on every write.
 * The quiet variant runs the same path only on an open connection outside a transaction, and drops
 * any exception.
 */
#include "systemlog.h"

#include "texthelpers.h"

namespace tamsa {

void WriteLog(Connection &connection, const QString &userName, const QString &text)
{
    connection.exec(u"delete from M_SystemLog where OccurTime < current_date - 30"_qs);
    connection.exec(u"insert into M_SystemLog (OccurTime, ComputerName, UserName, ExPlain) "
                    "values (localtimestamp(0), $1, $2, $3)"_qs,
        {GetComputerNameText(), userName, text});
}

void WriteLogQuietly(Connection &connection, const QString &userName, const QString &text) noexcept
{
    try {
        // Skipping inside a transaction keeps the log's own delete and insert out of work the
        // caller has open.
        if (connection.isOpen() && !connection.inTransaction())
            WriteLog(connection, userName, text);
    } catch (...) {
        // Best effort by design.
    }
}

} // namespace tamsa
