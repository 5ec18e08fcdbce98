/*
 * Streams rows into a table with COPY FROM STDIN in the text format and raises DbError for any
 * failure. CopyIn starts the copy with PQexec, writes each row as copyText fields separated by
 * tabs and ended by a newline, sends the buffer in chunks of about 256 KiB and then ends the copy.
 * finish reads every result the server sends back so the connection is ready for its next command.
 * raise builds the error from a result or, when there is none, from the connection's last message.
 */
#include "copyin.h"

#include "sqltext.h"

#include <libpq-fe.h>

namespace tamsa {

namespace {

// Frees the result it is given. The error counts as a lost connection when libpq reports the link
// as bad or the SQLSTATE is one of the connection-lost codes.
[[noreturn]] void raise(pg_conn *conn, pg_result *result)
{
    QString state, message;
    if (result) {
        state = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        message = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)).trimmed();
        PQclear(result);
    }
    // A null result, or one without a primary message, falls back to the connection's own error
    // text.
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    throw DbError(message, state, PQstatus(conn) == CONNECTION_BAD || isConnectionLostState(state));
}

// Drains the results after the copy ended; raises the first error.
void finish(pg_conn *conn)
{
    pg_result *failed = nullptr;
    // libpq wants results read until it returns null. Only the first one that is not
    // PGRES_COMMAND_OK is kept for the error; every other result is freed here.
    while (pg_result *r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && !failed)
            failed = r;
        else
            PQclear(r);
    }
    if (failed)
        raise(conn, failed);
}

} // namespace

QByteArray copyText(const QString &value)
{
    // A null QString becomes \N, while an empty one gives an empty field. For example "a<tab>b" is
    // sent as a, backslash, t, b.
    if (value.isNull())
        return QByteArrayLiteral("\\N");
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 8);
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void CopyIn(Connection &connection, const QString &table, const QStringList &columns,
    const std::vector<std::vector<QString>> &rows, const std::function<bool(qsizetype)> &progress)
{
    QStringList names;
    for (const QString &c : columns)
        names << sqlIdentifier(c);
    // Temporary tables live in pg_temp; their names pass the same validation.
    const QString sql = u"copy %1 (%2) from stdin"_qs.arg(sqlIdentifier(table), names.join(u','));
    pg_conn *conn = connection.handle();
    pg_result *start = PQexec(conn, sql.toUtf8().constData());
    if (!start || PQresultStatus(start) != PGRES_COPY_IN)
        raise(conn, start);
    PQclear(start);

    // Rows build up in the buffer until it holds at least 256 KiB, so most rows travel with others
    // in one PQputCopyData call.
    constexpr qsizetype ChunkBytes = 1 << 18;
    constexpr qsizetype ProgressEvery = 2000;
    QByteArray buffer;
    buffer.reserve(ChunkBytes + 4096);
    auto flush = [&] {
        // When a send fails, the copy is ended and its results drained before the connection's
        // message is raised.
        if (!buffer.isEmpty() && PQputCopyData(conn, buffer.constData(), static_cast<int>(buffer.size())) != 1) {
            PQputCopyEnd(conn, nullptr);
            finish(conn);
            raise(conn, nullptr);
        }
        buffer.clear();
    };
    for (qsizetype r = 0; r < static_cast<qsizetype>(rows.size()); ++r) {
        const auto &row = rows[static_cast<size_t>(r)];
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                buffer += '\t';
            buffer += copyText(row[c]);
        }
        buffer += '\n';
        if (buffer.size() >= ChunkBytes)
            flush();
        // The callback runs after rows 2000, 4000 and so on. A false answer stops the load there.
        if (progress && (r + 1) % ProgressEvery == 0 && !progress(r + 1)) {
            // Ending the copy with an error text makes the server fail the COPY, so no row of this
            // load is kept.
            PQputCopyEnd(conn, "cancelled");
            try {
                finish(conn);
            } catch (const DbError &) {
                // the server's "COPY cancelled" answer; the caller's cancel is what counts
            }
            throw DbError(u"已取消"_qs, u"57014"_qs, false);
        }
    }
    flush();
    if (PQputCopyEnd(conn, nullptr) != 1)
        raise(conn, nullptr);
    finish(conn);
    // One last report with the full row count. Its answer is ignored because nothing is left to
    // cancel.
    if (progress)
        progress(static_cast<qsizetype>(rows.size()));
}

} // namespace tamsa
