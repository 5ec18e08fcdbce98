#include "commitfate.h"

#include <QThread>

namespace tamsa {

QString CurrentTransactionId(Connection &connection)
{
    return connection.exec(u"select pg_current_xact_id()::text"_qs).text(0, 0);
}

CommitFate ReconnectAndAsk(Connection &connection, const QString &id)
{
    if (id.isEmpty())
        return CommitFate::NotCommitted;
    try {
        connection.close();
        connection.open(connection.address(), connection.database());
        // A backend whose client went away ends its transaction when it notices: wait a little for that.
        for (int attempt = 0; attempt < 50; ++attempt) {
            const QString status = connection.exec(u"select pg_xact_status($1::xid8)"_qs, {id}).text(0, 0);
            if (status == u"committed")
                return CommitFate::Committed;
            if (status == u"aborted")
                return CommitFate::NotCommitted;
            if (status != u"in progress")
                break; // too old to tell
            QThread::msleep(100);
        }
    } catch (const DbError &) {
        // Unknown: the server is not there to ask.
    }
    return CommitFate::Unknown;
}

} // namespace tamsa
