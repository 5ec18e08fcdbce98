/*
 * Talks to PostgreSQL through libpq. It opens sessions on the embedded cluster or on a remote host
 * within a deadline, and maps the logical database names callers use ("master", "msdb", bracketed
 * names) to the names on the server. Connection::exec sends parameters as text, or as binary for
 * byte arrays. Any failure becomes a DbError that says whether the session itself was lost. Result
 * wraps a libpq result and decodes the server's text form into typed SqlValues, chosen by column
 * type oid. Transaction begins on construction and rolls back on destruction unless commit() went
 * through.
 */
#include "connection.h"

#include "localcluster.h"
#include "messages.h"
#include "sqltext.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <cerrno>
#include <climits>
#include <cstring>
#include <libpq-fe.h>
#include <poll.h>

namespace tamsa {

namespace {

// Type oids of the built-in types we decode.
enum : Oid {
    // These are the fixed oids of built-in types in PostgreSQL's pg_type. The switches in
    // isTextColumn and value compare PQftype against them.
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    NumericOid = 1700,
    DateOid = 1082,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
};

// libpq messages end with a newline, which trimming removes.
QString trimmedServerMessage(const char *text)
{
    return QString::fromUtf8(text).trimmed();
}

// Installed as the notice processor so that server notices are dropped instead of going to libpq's
// default output on stderr.
void ignoreNotice(void *, const char *) { }

struct Attempt
{
    // Ownership passes to whoever takes conn from a successful attempt; connectTo has already
    // closed a failed one.
    pg_conn *conn = nullptr; // owned by the caller; null when the attempt failed
    QString error;
    // Set only when the deadline ran out, so openUntil does not create the registry after a
    // timeout.
    bool timedOut = false;
};

// Connects without waiting past `deadline`: libpq's own connect_timeout counts whole seconds
// (at least two) per host, so the time limit is kept here instead.
Attempt connectTo(const ServerAddress &address, const QString &physical, const QDeadlineTimer &deadline)
{
    QByteArray host, port, user, password;
    if (address.isLocal()) {
        const LocalCluster &cluster = embeddedCluster();
        host = cluster.socketDirectory().toUtf8();
        user = cluster.user().toUtf8();
    } else {
        const ServerAddress::Endpoint hp = address.endpoint();
        host = hp.host.toUtf8();
        port = hp.port.toUtf8();
        user = address.login.toUtf8();
        password = address.password.toUtf8();
    }
    const QByteArray db = physical.toUtf8();
    // Keyword/value pairs: a password holding ";" or "=" stays one value.
    std::vector<const char *> keys {"host", "dbname", "client_encoding", "application_name", "keepalives", "options"};
    // Parallel to keys. The options make the server write dates as YYYY-MM-DD, which isoDate and
    // the fast paths in Result::value read.
    std::vector<const char *> values {
        host.constData(), db.constData(), "UTF8", "tamsa", "1", "-c datestyle=ISO,YMD -c intervalstyle=postgres"};
    if (!port.isEmpty()) {
        keys.push_back("port");
        values.push_back(port.constData());
    }
    if (!user.isEmpty()) {
        keys.push_back("user");
        values.push_back(user.constData());
    }
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(password.constData());
    }
    // PQconnectStartParams expects both arrays to end in a null entry.
    keys.push_back(nullptr);
    values.push_back(nullptr);

    Attempt attempt;
    // With expand_dbname 0, the database name is taken literally, even if it looks like a
    // connection string.
    pg_conn *conn = PQconnectStartParams(keys.data(), values.data(), 0);
    // libpq returns null only when it could not allocate the connection object.
    if (!conn) {
        attempt.error = QString::fromLocal8Bit(strerror(ENOMEM));
        return attempt;
    }
    // As libpq asks: behave as if the last poll said "writing".
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(conn) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        // Waits for reading or writing, depending on what the last PQconnectPoll asked for.
        pollfd wait {PQsocket(conn), static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        // A negative socket leaves the loop, and the status check below then reports libpq's
        // error.
        if (wait.fd < 0)
            break;
        const qint64 left = deadline.remainingTime(); // -1: no limit
        // No poll is made once the deadline has passed, and that counts as a timeout. A Forever
        // deadline polls without limit, and longer waits are clamped to INT_MAX milliseconds.
        const int ready
            = left == 0 ? 0 : ::poll(&wait, 1, left < 0 ? -1 : static_cast<int>(std::min<qint64>(left, INT_MAX)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            PQfinish(conn);
            attempt.error = msg::ConnectTimedOut;
            attempt.timedOut = true;
            return attempt;
        }
        state = PQconnectPoll(conn);
    }
    // Any other outcome is a failure.
    if (PQstatus(conn) == CONNECTION_OK) {
        attempt.conn = conn;
        return attempt;
    }
    // The message is read before PQfinish, because it lives inside the connection that PQfinish
    // frees.
    attempt.error = trimmedServerMessage(PQerrorMessage(conn));
    PQfinish(conn);
    return attempt;
}

} // namespace

// The message is kept as a QString alongside the UTF-8 copy inside std::runtime_error.
DbError::DbError(const QString &message, QString sqlState, bool connectionLost)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_sqlState(std::move(sqlState))
    , m_connectionLost(connectionLost)
{ }

// Class 08 covers connection exceptions. The 57P01 to 57P03 states are the server shutting down,
// crashing, or not yet accepting connections.
bool isConnectionLostState(const QString &sqlState)
{
    return sqlState.startsWith(u"08") || sqlState == u"57P01" || sqlState == u"57P02" || sqlState == u"57P03";
}

bool ServerAddress::isLocal() const
{
    const QString s = server.trimmed();
    // "." or "(local)", in any case and with surrounding blanks, names the embedded cluster.
    return s == u"." || s.compare(u"(local)", Qt::CaseInsensitive) == 0;
}

// Splits the server text into host and port. A leading "/" is a socket directory with no port,
// "[::1]:5433" is a bracketed host with a port, "db:5433" splits at its only colon, and "fe80::1",
// which has several colons, is all host.
ServerAddress::Endpoint ServerAddress::endpoint() const
{
    const QString s = server.trimmed();
    if (s.startsWith(u'/'))
        return {s, {}};
    static const QRegularExpression bracketed(u"^\\[(.+)\\](?::(\\d+))?$"_qs);
    if (const auto m = bracketed.match(s); m.hasMatch())
        return {m.captured(1), m.captured(2)};
    const auto colon = s.lastIndexOf(u':');
    if (colon > 0 && s.indexOf(u':') == colon)
        return {s.left(colon), s.mid(colon + 1)};
    return {s, {}};
}

// Maps a logical name to the one on the server: "[Acct01]" becomes "acct01", "master" becomes
// "postgres", and "msdb" becomes the registry database.
QString physicalDatabaseName(const QString &name)
{
    QString n = name.trimmed();
    if (n.startsWith(u'[') && n.endsWith(u']'))
        n = n.mid(1, n.size() - 2);
    if (n.compare(u"msdb", Qt::CaseInsensitive) == 0)
        return RegistryDatabase;
    if (n.compare(u"master", Qt::CaseInsensitive) == 0)
        return u"postgres"_qs;
    return n.toLower();
}

// ---------------------------------------------------------------------------------------------

Result::Result(pg_result *result)
    : m_result(result, PQclear)
{ }

int Result::rowCount() const
{
    return m_result ? PQntuples(m_result.get()) : 0;
}

int Result::columnCount() const
{
    return m_result ? PQnfields(m_result.get()) : 0;
}

QString Result::columnName(int column) const
{
    return QString::fromUtf8(PQfname(m_result.get(), column));
}

// The match ignores case, returns the first hit, and gives -1 when there is none.
int Result::columnIndex(const QString &name) const
{
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int Result::requireColumn(const QString &name) const
{
    const int i = columnIndex(name);
    // A missing column is a query mistake, not a lost connection.
    if (i < 0)
        throw DbError(u"字段 %1 不存在"_qs.arg(name), {}, false);
    return i;
}

unsigned Result::columnType(int column) const
{
    return PQftype(m_result.get(), column);
}

bool Result::isNull(int row, int column) const
{
    return PQgetisnull(m_result.get(), row, column) != 0;
}

QString Result::text(int row, int column) const
{
    // The explicit length means the conversion does not depend on a terminating null.
    return QString::fromUtf8(PQgetvalue(m_result.get(), row, column), PQgetlength(m_result.get(), row, column));
}

QString Result::text(int row, const QString &name) const
{
    return text(row, requireColumn(name));
}

namespace {

// Digits at [from, from + n) of the server's text, or -1.
int digitsAt(const char *s, int from, int n)
{
    // Callers make sure that [from, from + n) lies inside the text. For example, digitsAt("12", 0,
    // 2) is 12, and any non-digit gives -1.
    int v = 0;
    for (int i = from; i < from + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// "YYYY-MM-DD" as the server writes a date (ISO style); an invalid date for other forms.
QDate isoDate(const char *s, int length)
{
    if (length < 10 || s[4] != '-' || s[7] != '-')
        return {};
    const int y = digitsAt(s, 0, 4), m = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    // QDate(y, m, d) is itself invalid for an impossible day or month, so such text also yields an
    // invalid date.
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

} // namespace

bool Result::isTextColumn(int column) const
{
    // Answers false for exactly the types that value() decodes from the server's bytes, and true
    // for those it returns as text.
    switch (columnType(column)) {
    case BoolOid:
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
    case NumericOid:
    case ByteaOid:
    case DateOid:
    case TimestampOid:
    case TimestampTzOid:
        return false;
    default:
        return true;
    }
}

QByteArrayView Result::bytes(int row, int column) const
{
    // The view points into the result's own memory, so it is valid only while this Result, or a
    // copy sharing it, lives.
    return {PQgetvalue(m_result.get(), row, column), PQgetlength(m_result.get(), row, column)};
}

SqlValue Result::value(int row, int column) const
{
    if (isNull(row, column))
        return {};
    const char *raw = PQgetvalue(m_result.get(), row, column);
    const int length = PQgetlength(m_result.get(), row, column);
    // Numbers, dates and plain timestamps are read from the server's bytes: a report loads millions of them.
    switch (columnType(column)) {
    case BoolOid:
        // The server's text for a boolean is "t" or "f".
        return raw[0] == 't';
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        // Every one of these types fits in a 64-bit integer.
        return QByteArrayView(raw, length).toLongLong();
    case NumericOid:
        if (auto d = Decimal::parse(std::string_view(raw, size_t(length))))
            return *d;
        return text(row, column); // NaN or beyond our range: keep the server's text
    case ByteaOid: {
        size_t size = 0;
        // Decodes the server's escaped text form of bytea, copies it into a QByteArray, and then
        // frees libpq's buffer.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(raw), &size);
        QByteArray data(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));
        PQfreemem(bytes);
        return data;
    }
    case DateOid:
        // The fast path takes only the exact 10-character form. Every other form goes through Qt's
        // ISO parser.
        if (length == 10)
            if (const QDate d = isoDate(raw, length); d.isValid())
                return d;
        return QDate::fromString(text(row, column), Qt::ISODate);
    case TimestampOid:
        // The fast path is the exact "YYYY-MM-DD HH:MM:SS" form. A timestamp with fractional
        // seconds has a different length and is parsed by Qt instead.
        if (length == 19 && raw[10] == ' ' && raw[13] == ':' && raw[16] == ':') {
            const QDate d = isoDate(raw, length);
            const int h = digitsAt(raw, 11, 2), m = digitsAt(raw, 14, 2), sec = digitsAt(raw, 17, 2);
            if (d.isValid() && h >= 0 && m >= 0 && sec >= 0)
                return QDateTime(d, QTime(h, m, sec));
        }
        return QDateTime::fromString(text(row, column), Qt::ISODateWithMs);
    case TimestampTzOid: {
        QString iso = text(row, column);
        // The server may write the offset as only hours, such as "+05". This becomes "+05:00" so
        // that Qt's ISO parser accepts it.
        if (static const QRegularExpression shortOffset(u"[+-]\\d\\d$"_qs); shortOffset.match(iso).hasMatch())
            iso += u":00";
        return QDateTime::fromString(iso, Qt::ISODateWithMs);
    }
    default:
        return text(row, column);
    }
}

SqlValue Result::value(int row, const QString &name) const
{
    return value(row, requireColumn(name));
}

QString Result::commandStatus() const
{
    // This is the command tag, for example "ROLLBACK", which Connection::commit checks.
    return m_result ? QString::fromUtf8(PQcmdStatus(m_result.get())) : QString();
}

long Result::affectedRows() const
{
    // PQcmdTuples gives an empty string for commands that affect no rows, and that converts to 0.
    return m_result ? QByteArray(PQcmdTuples(m_result.get())).toLong() : 0;
}

unsigned Result::sourceTable(int column) const
{
    // libpq returns oid 0 when the column is not a plain table column.
    return PQftable(m_result.get(), column);
}

int Result::sourceColumn(int column) const
{
    // libpq returns 0 when the column is not a plain table column.
    return PQftablecol(m_result.get(), column);
}

// ---------------------------------------------------------------------------------------------

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

void Connection::open(const ServerAddress &address, const QString &database, int timeoutSeconds)
{
    if (address.isLocal())
        embeddedCluster().start();
    // A timeout of zero or less waits for ever.
    const QDeadlineTimer deadline = timeoutSeconds > 0 ? QDeadlineTimer(std::chrono::seconds(timeoutSeconds))
                                                       : QDeadlineTimer(QDeadlineTimer::Forever);
    openUntil(address, database, deadline);
    // The timeout is stored only after a successful open; useDatabase reuses it.
    m_timeout = timeoutSeconds;
}

void Connection::openUntil(const ServerAddress &address, const QString &database, const QDeadlineTimer &deadline)
{
    const QString physical = physicalDatabaseName(database);
    Attempt attempt = connectTo(address, physical, deadline);
    // The registry stands in for a database every server has: create it on a fresh server.
    if (!attempt.conn && !attempt.timedOut && physical == RegistryDatabase && createMissingRegistry(address, deadline))
        attempt = connectTo(address, physical, deadline);
    if (!attempt.conn)
        throw DbError(attempt.error, u"08001"_qs, true);
    PQsetNoticeProcessor(attempt.conn, ignoreNotice, nullptr);
    // The old session is closed only now. A failed attempt throws above and leaves the existing
    // session in place, which useDatabase relies on.
    close();
    m_conn = attempt.conn;
    m_address = address;
    // The logical name is kept for database(), and the server-side name separately.
    m_database = database.trimmed();
    m_physical = physical;
}

bool Connection::createMissingRegistry(const ServerAddress &address, const QDeadlineTimer &deadline)
{
    Connection maintenance;
    try {
        maintenance.openUntil(address, u"master"_qs, deadline);
    } catch (const DbError &) {
        return false; // the failure to reach the registry is the one to report
    }
    // Each statement gets what is left of the caller's time.
    const auto limit = [&] {
        if (!deadline.isForever())
            maintenance.exec(u"select set_config('statement_timeout', $1, false)"_qs,
                {QString::number(std::max<qint64>(deadline.remainingTime(), 1))});
    };
    limit();
    // There now: another process made it since our attempt, or it failed for another reason. Either way one
    // more attempt, whose failure is then the one to report.
    if (maintenance.exec(u"select 1 from pg_database where datname = $1"_qs, {RegistryDatabase}).rowCount() > 0)
        return true;
    limit();
    try {
        maintenance.execScript(
            u"create database %1 template template0 encoding 'UTF8'"_qs.arg(sqlIdentifier(RegistryDatabase)));
    } catch (const DbError &e) {
        // Another workstation starting at the same moment may have made it first.
        if (e.sqlState() == u"42P04" || e.sqlState() == u"23505")
            return true;
        throw DbError(msg::RegistryCreateFailed.arg(RegistryDatabase, e.message()), e.sqlState(), e.isConnectionLost());
    }
    return true;
}

void Connection::close()
{
    // Calling close twice, or with no session, does nothing.
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

bool Connection::isOpen() const
{
    // A session that libpq has marked broken counts as not open.
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

void Connection::useDatabase(const QString &database)
{
    if (m_conn && inTransaction())
        throw DbError(u"事务进行中，不能切换数据库"_qs, u"25001"_qs, false);
    // The new session is opened before the old one is given up, so a failed switch
    // leaves the connection where it was.
    try {
        open(m_address, database, m_timeout);
    } catch (const DbError &e) {
        if (!m_conn)
            throw;
        // If the old session still answers, the error is raised again as not a lost connection,
        // because the caller's connection is still usable.
        PGresult *probe = PQexec(m_conn, "select 1");
        const bool answers = PQresultStatus(probe) == PGRES_TUPLES_OK;
        PQclear(probe);
        if (!answers)
            throw;
        throw DbError(e.message(), e.sqlState(), false);
    }
}

QString Connection::serverVersion() const
{
    if (!m_conn)
        return {};
    const int v = PQserverVersion(m_conn);
    // Computes the major version as v / 10000 and the rest as v % 10000.
    return u"%1.%2"_qs.arg(v / 10000).arg(v % 10000);
}

void Connection::checkUsable()
{
    // 08003 means connection_does_not_exist, and it is marked as lost.
    if (!m_conn)
        throw DbError(u"未连接到服务器"_qs, u"08003"_qs, true);
}

// Takes ownership of result and clears it. The message is the primary text plus any detail,
// falling back to the connection's own message. This function always throws.
void Connection::fail(pg_result *result)
{
    QString state, message;
    if (result) {
        state = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        message = trimmedServerMessage(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
        if (const char *detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL))
            message += u"\n"_qs + trimmedServerMessage(detail);
        PQclear(result);
    }
    if (message.isEmpty())
        message = trimmedServerMessage(PQerrorMessage(m_conn));
    // The error counts as lost when libpq has marked the session broken or when the SQLSTATE is a
    // connection-loss state.
    const bool lost = PQstatus(m_conn) == CONNECTION_BAD || isConnectionLostState(state);
    throw DbError(message, state, lost);
}

Result Connection::exec(const QString &sql, const Params &params)
{
    checkUsable();
    const auto n = params.size();
    std::vector<QByteArray> storage(n);
    std::vector<const char *> values(n, nullptr);
    std::vector<int> lengths(n, 0), formats(n, 0);
    std::vector<Oid> types(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const SqlValue &v = params[i];
        // A null parameter keeps a null value pointer, which libpq sends as SQL NULL.
        if (isNull(v))
            continue;
        if (const auto *bytes = std::get_if<QByteArray>(&v)) {
            storage[i] = *bytes;
            types[i] = ByteaOid;
            // Byte arrays go as binary bytea. Everything else goes as text with type 0, leaving
            // the server to infer the type.
            formats[i] = 1;
        } else {
            storage[i] = toText(v).toUtf8();
        }
        // storage keeps every buffer alive until PQexecParams has returned.
        values[i] = storage[i].constData();
        lengths[i] = static_cast<int>(storage[i].size());
    }
    pg_result *result = PQexecParams(m_conn, sql.toUtf8().constData(), static_cast<int>(n), types.data(), values.data(),
        lengths.data(), formats.data(), 0);
    // A null result from libpq is treated as a fatal error, so fail() falls back to the
    // connection's message.
    const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result);
    // The result is requested in text format, the final 0 argument, which is what Result::value
    // decodes.
    return Result(result);
}

void Connection::execScript(const QString &sql)
{
    checkUsable();
    // PQexec takes no parameters but accepts several statements separated by semicolons. The
    // result is used only for its status.
    pg_result *result = PQexec(m_conn, sql.toUtf8().constData());
    const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        fail(result);
    PQclear(result);
}

void Connection::begin()
{
    exec(u"begin"_qs);
}

void Connection::commit()
{
    // A commit of a failed transaction rolls it back without raising an error.
    if (exec(u"commit"_qs).commandStatus() == u"ROLLBACK")
        throw DbError(u"事务已回滚"_qs, u"40000"_qs, false);
}

void Connection::rollback()
{
    // Does nothing on a broken session or when no transaction is open.
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK && inTransaction())
        exec(u"rollback"_qs);
}

bool Connection::inTransaction() const
{
    if (!m_conn)
        return false;
    const auto status = PQtransactionStatus(m_conn);
    // PQTRANS_ACTIVE means a command is still running inside the session, and that also counts.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

Transaction::Transaction(Connection &connection)
    : m_connection(connection)
{
    // The transaction starts here, so a failed begin throws before the object exists.
    m_connection.begin();
}

Transaction::~Transaction()
{
    // Any exit without a completed commit, including a commit that threw, rolls back here.
    if (!m_done) {
        try {
            m_connection.rollback();
        } catch (const DbError &) {
            // The session is gone; so is the transaction.
        }
    }
}

void Transaction::commit()
{
    m_connection.commit();
    // m_done is set only after commit() returns, so a commit that throws still leads to a rollback
    // attempt in the destructor.
    m_done = true;
}

} // namespace tamsa
