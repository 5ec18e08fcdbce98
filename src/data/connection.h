// The libpq layer every part of the system reaches the server through.
#pragma once

#include "sqlvalue.h"

#include <QString>
#include <QStringList>
#include <memory>

class QDeadlineTimer;
#include <stdexcept>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tamsa {

// Final, so that rethrowing a copy never slices.
class DbError final : public std::runtime_error
{
public:
    DbError(const QString &message, QString sqlState, bool connectionLost);
    QString message() const { return m_message; }
    QString sqlState() const { return m_sqlState; }
    // The server went away or the link broke: the caller reconnects or gives up.
    bool isConnectionLost() const { return m_connectionLost; }

private:
    QString m_message;
    QString m_sqlState;
    bool m_connectionLost;
};

// True for SQLSTATE class 08 and the shutdown codes 57P01..57P03.
bool isConnectionLostState(const QString &sqlState);

// The first statement of every local catch of a DbError: an operation may turn the failures it
// can explain into its own refusal, but a lost connection always goes on to the program's
// reconnect policy (guarded() and the main window's handler).
inline void rethrowIfLost(const DbError &error)
{
    if (error.isConnectionLost())
        throw error;
}

// What it takes to reach a server. `server` is "(local)" or "." for the embedded default,
// a directory of a PostgreSQL Unix socket, or host[:port].
struct ServerAddress
{
    QString server;
    QString login;
    QString password;

    bool isLocal() const;
    // Host (or socket directory) and port of a server that is not the embedded one: "host[:port]",
    // "[v6 address]:port" or "/socket/dir".
    struct Endpoint
    {
        QString host, port;
    };
    Endpoint endpoint() const;
};

using Params = std::vector<SqlValue>;

// A fully fetched result; field lookup by name ignores case.
class Result
{
public:
    Result() = default;
    explicit Result(pg_result *result);

    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    int columnIndex(const QString &name) const; // -1 when absent
    unsigned columnType(int column) const; // the server's type oid
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    QString text(int row, const QString &name) const;
    SqlValue value(int row, int column) const;
    SqlValue value(int row, const QString &name) const;
    // Whether value() reads the column's fields as text (a QString).
    bool isTextColumn(int column) const;
    // A field's bytes as the server sent them, valid while the result lives.
    QByteArrayView bytes(int row, int column) const;
    long affectedRows() const;
    QString commandStatus() const;
    // The source table oid (0 when computed) and column number of a result column.
    unsigned sourceTable(int column) const;
    int sourceColumn(int column) const;

private:
    int requireColumn(const QString &name) const;
    std::shared_ptr<pg_result> m_result;
};

// One server session. Windows share the program's connection and never own it;
// "Use X" becomes a reconnect to database X.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Connects to `database` (a name as the system uses it: "msdb" means the registry; a missing
    // registry is created, and when that fails the server's reason is raised). The time-out (0: none)
    // bounds the whole attempt, creating the registry included; the embedded default is started
    // before it begins.
    void open(const ServerAddress &address, const QString &database, int timeoutSeconds = 8);
    void close();
    bool isOpen() const;
    // Closes and reopens on another database; refused inside a transaction. A failed switch
    // leaves the session where it was; it counts as a lost connection only when that session
    // no longer answers either (a missing database is a refusal).
    void useDatabase(const QString &database);

    const ServerAddress &address() const { return m_address; }
    QString database() const { return m_database; } // as asked for ("msdb", "USample04")
    QString physicalDatabase() const { return m_physical; } // as on the server
    QString serverVersion() const;

    // One statement with bound parameters ($1, $2, ...).
    Result exec(const QString &sql, const Params &params = {});
    // Statements without parameters through the simple protocol (scripts: several statements).
    void execScript(const QString &sql);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    pg_conn *handle() const { return m_conn; }

private:
    void openUntil(const ServerAddress &address, const QString &database, const QDeadlineTimer &deadline);
    // True when the registry is there now (made here or by another process): worth one more attempt.
    static bool createMissingRegistry(const ServerAddress &address, const QDeadlineTimer &deadline);
    [[noreturn]] void fail(pg_result *result);
    void checkUsable();

    pg_conn *m_conn = nullptr;
    ServerAddress m_address;
    QString m_database;
    QString m_physical;
    int m_timeout = 8;
};

// Commits on commit(), rolls back when left any other way.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Connection &m_connection;
    bool m_done = false;
};

// The server-side name of a database the system names: "msdb" is the registry,
// "master" the maintenance database, others lower-case (as created unquoted).
QString physicalDatabaseName(const QString &name);
inline const QString RegistryDatabase = u"tamsa_registry"_qs;

} // namespace tamsa
