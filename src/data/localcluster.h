// The embedded default server: a private PostgreSQL cluster of the current user,
// reached only through a Unix socket inside its own directory.
//
// Beside `pgdata` live two lock files. `pgdata.lock` is held exclusively while a process creates,
// starts or stops the cluster, so processes starting together end up on the one cluster the first
// of them made. `pgdata.inuse` is held shared by every process using the cluster, so none stops it
// under another. The program never deletes what it did not make in this run: a non-empty `pgdata`
// that is not a cluster is reported and left alone. One thread at a time per object.
#pragma once

#include <QString>
#include <stdexcept>

namespace tamsa {

// Failures carry a message for the operator.
class LocalClusterError : public std::runtime_error
{
public:
    explicit LocalClusterError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }
    QString message() const { return m_message; }

private:
    QString m_message;
};

class LocalCluster
{
public:
    struct Options
    {
        // Off for throw-away clusters (tests): no fsync, no full page writes.
        bool durable = true;
    };

    explicit LocalCluster(QString baseDir, Options options);
    explicit LocalCluster(QString baseDir)
        : LocalCluster(std::move(baseDir), Options {})
    { }
    ~LocalCluster();
    LocalCluster(const LocalCluster &) = delete;
    LocalCluster &operator=(const LocalCluster &) = delete;

    // TAMSA_LOCAL_DIR, else $XDG_DATA_HOME/tamsa; /var/lib/tamsa when running as root,
    // since the server then runs as `postgres` and cannot enter root's home.
    static QString defaultBaseDir();

    // Creates the cluster on first use and starts it unless it already runs. Idempotent.
    // From here on this process counts as a user of the cluster.
    void start();
    // Stops the server if this process started it and no other process or client uses it.
    void stopIfIdle();
    // Stops the server whoever uses it (test clean-up).
    void stop();

    bool isRunning() const;
    bool startedHere() const { return m_startedHere; }
    QString dataDirectory() const;
    QString socketDirectory() const { return dataDirectory(); }
    QString user() const { return QStringLiteral("postgres"); }
    QString lockFile() const; // pgdata.lock
    QString inUseFile() const; // pgdata.inuse

private:
    QStringList asServiceUser(const QString &program, const QStringList &arguments) const;
    void runTool(const QString &tool, const QStringList &arguments, const QString &failureMessage) const;
    void initialise();
    void writeSettings() const;
    void clearStaleLock() const;
    bool hasOtherClients() const;
    void holdInUse();
    void releaseInUse();
    void stopServer();

    QString m_baseDir;
    Options m_options;
    bool m_startedHere = false;
    int m_inUse = -1; // descriptor of pgdata.inuse while this process uses the cluster
};

// The process's embedded default, started on first use of "(local)".
LocalCluster &embeddedCluster();

// Stops the embedded default at the end of main() when this process started it.
class EmbeddedClusterGuard
{
public:
    EmbeddedClusterGuard() = default;
    ~EmbeddedClusterGuard();
    EmbeddedClusterGuard(const EmbeddedClusterGuard &) = delete;
    EmbeddedClusterGuard &operator=(const EmbeddedClusterGuard &) = delete;
};

} // namespace tamsa
