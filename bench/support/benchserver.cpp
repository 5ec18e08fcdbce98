/*
 * Gives each benchmark a private database server, and can make a connection report the plan and
 * duration of each statement it runs. The constructor picks the cluster's directory: the
 * TAMSA_BENCH_KEEP directory when that is set, or else the object's own temporary directory. It
 * then starts the cluster and records its socket address. The destructor stops the cluster unless
 * it is kept. explainStatements and stopExplaining work on one connection and are used as a pair.
 */
#include "benchserver.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <libpq-fe.h>

namespace tamsa::bench {

namespace {

// TAMSA_BENCH_KEEP names a directory where the cluster of each benchmark lives on between runs, running.
QString keptDirectory(const char *name)
{
    const QString keep = qEnvironmentVariable("TAMSA_BENCH_KEEP");
    return keep.isEmpty() ? QString() : QDir(keep).filePath(QString::fromLatin1(name));
}

QString preparedDirectory(QTemporaryDir &dir, const char *name)
{
    QString path = keptDirectory(name);
    if (path.isEmpty())
        path = dir.path();
    else
        QDir().mkpath(path);
    // Group and others get read and enter rights so that another account running the server can
    // reach the cluster directory.
    QFile::setPermissions(path,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther);
    // The cluster lives in a subdirectory "c" of the prepared path.
    return QDir(path).filePath(u"c"_qs);
}

void printNotice(void *, const char *message)
{
    std::fputs(message, stderr);
}

} // namespace

void explainStatements(Connection &connection, int detail)
{
    // Installed before auto_explain is loaded, so every notice it raises is written to stderr.
    PQsetNoticeProcessor(connection.handle(), printNotice, nullptr);
    connection.exec(u"load 'auto_explain'"_qs);
    const auto on = [](bool b) { return QString::fromLatin1(b ? "on" : "off"); };
    // For example, detail 3 gives log_analyze off, nested statements on and a minimum of 1 ms.
    // Detail 1 gives analyze and nested on with a minimum of 0.
    connection.exec(u"select set_config('auto_explain.log_analyze', $1, false), "
                    "set_config('auto_explain.log_buffers', $1, false), "
                    "set_config('auto_explain.log_triggers', $1, false), "
                    "set_config('auto_explain.log_nested_statements', $2, false), "
                    "set_config('auto_explain.log_min_duration', $3, false)"_qs,
        {on(detail == 1), on(detail != 2), QString::fromLatin1(detail == 3 ? "1" : "0")});
    // Both are needed: auto_explain must log at notice level, and the client must accept notices,
    // or nothing reaches printNotice.
    for (const char *setting : {"auto_explain.log_level = notice", "client_min_messages = notice"})
        connection.exec(u"set "_qs + QString::fromLatin1(setting));
}

void stopExplaining(Connection &connection)
{
    connection.exec(u"set auto_explain.log_min_duration = -1"_qs);
}

// m_dir must be set up before m_cluster uses its path, which relies on m_dir being declared first
// in the header.
BenchServer::BenchServer(const char *name, bool durable)
    : m_dir(u"/tmp/tamsa-%1-XXXXXX"_qs.arg(QString::fromLatin1(name)))
    , m_cluster(preparedDirectory(m_dir, name), {.durable = durable})
    , m_kept(!keptDirectory(name).isEmpty())
{
    m_cluster.start();
    m_address = {m_cluster.socketDirectory(), m_cluster.user(), QString()};
}

BenchServer::~BenchServer()
{
    // A kept cluster is left running for the next run.
    if (m_kept)
        return;
    try {
        m_cluster.stop();
    } catch (const LocalClusterError &) {
        // the directory goes with the object; nothing else to do
    }
}

} // namespace tamsa::bench
