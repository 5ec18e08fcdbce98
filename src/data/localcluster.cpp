#include "localcluster.h"

#include "messages.h"
#include "process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace tamsa {

namespace {

bool runningAsRoot()
{
    return geteuid() == 0;
}

struct ServiceUser
{
    uid_t uid = 0;
    gid_t gid = 0;
    bool found = false;
};

ServiceUser serviceUser()
{
    ServiceUser u;
    if (const passwd *pw = getpwnam("postgres")) {
        u.uid = pw->pw_uid;
        u.gid = pw->pw_gid;
        u.found = true;
    }
    return u;
}

void chownTree(const QString &path, const ServiceUser &user)
{
    if (chown(QFile::encodeName(path).constData(), user.uid, user.gid) != 0)
        throw LocalClusterError(msg::LocalInitFailed.arg(path, QString::fromLocal8Bit(strerror(errno))));
}

QString quotedSetting(QString value)
{
    return u"'"_qs + value.replace(u"'"_qs, u"''"_qs) + u"'"_qs;
}

} // namespace

LocalCluster::LocalCluster(QString baseDir, Options options)
    : m_baseDir(std::move(baseDir))
    , m_options(options)
{ }

QString LocalCluster::defaultBaseDir()
{
    QString overridden = qEnvironmentVariable("TAMSA_LOCAL_DIR");
    if (!overridden.isEmpty())
        return overridden;
    if (runningAsRoot())
        return u"/var/lib/tamsa"_qs;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(u"tamsa"_qs);
}

QString LocalCluster::dataDirectory() const
{
    return QDir(m_baseDir).filePath(u"pgdata"_qs);
}

QStringList LocalCluster::asServiceUser(const QString &program, const QStringList &arguments) const
{
    if (!runningAsRoot())
        return QStringList {program} + arguments;
    return QStringList {u"runuser"_qs, u"-u"_qs, u"postgres"_qs, u"--"_qs, program} + arguments;
}

void LocalCluster::runTool(const QString &tool, const QStringList &arguments, const QString &failureMessage) const
{
    const QString bin = postgresBinDir();
    if (bin.isEmpty())
        throw LocalClusterError(msg::LocalNoServerBinaries);
    QStringList command = asServiceUser(QDir(bin).filePath(tool), arguments);
    const QString program = command.takeFirst();
    // LC_ALL=C: the tools' own messages stay parseable and independent of the desktop's locale.
    QProcessEnvironment env;
    env.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
    const ProcessResult r = runProcess(program, command, env, 120000);
    if (!r.ok())
        throw LocalClusterError(failureMessage.arg(r.output.isEmpty() ? tool : r.output));
}

void LocalCluster::initialise()
{
    const QString data = dataDirectory();
    const ServiceUser account = serviceUser();
    if (runningAsRoot() && !account.found)
        throw LocalClusterError(msg::LocalNoServiceUser);
    if (postgresBinDir().isEmpty())
        throw LocalClusterError(msg::LocalNoServerBinaries);
    if (!QDir().mkpath(m_baseDir) || !QDir().mkpath(data))
        throw LocalClusterError(msg::LocalInitFailed.arg(data, u"mkdir"_qs));
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (runningAsRoot())
        chownTree(data, account);

    QStringList args {u"-D"_qs, data, u"-U"_qs, user(), u"-E"_qs, u"UTF8"_qs, u"--auth=trust"_qs};
    if (!m_options.durable)
        args << u"--no-sync"_qs;
    const QString failure = msg::LocalInitFailed.arg(data, u"%1"_qs);
    try {
        // Chinese collation (names sort by pinyin) where the server has ICU.
        runTool(u"initdb"_qs,
            args + QStringList {u"--locale-provider=icu"_qs, u"--icu-locale=zh"_qs, u"--locale=C.UTF-8"_qs}, failure);
    } catch (const LocalClusterError &) {
        // A half-made directory of ours holds nothing yet: clear it and try without ICU.
        QDir(data).removeRecursively();
        QDir().mkpath(data);
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (runningAsRoot())
            chownTree(data, account);
        try {
            runTool(u"initdb"_qs, args + QStringList {u"--locale=C.UTF-8"_qs}, failure);
        } catch (const LocalClusterError &) {
            QDir(data).removeRecursively();
            throw;
        }
    }
    QFile conf(QDir(data).filePath(u"postgresql.conf"_qs));
    if (!conf.open(QIODevice::Append) || conf.write("\ninclude_if_exists = 'tamsa.conf'\n") < 0)
        throw LocalClusterError(msg::LocalInitFailed.arg(data, conf.errorString()));
}

void LocalCluster::writeSettings() const
{
    // Rewritten at every start: the socket follows the directory wherever it now lives.
    QString text;
    text += u"listen_addresses = ''\n"_qs;
    text += u"unix_socket_directories = "_qs + quotedSetting(socketDirectory()) + u"\n"_qs;
    text += u"unix_socket_permissions = 0700\n"_qs;
    text += u"max_connections = 50\n"_qs;
    if (!m_options.durable)
        text += u"fsync = off\nfull_page_writes = off\nsynchronous_commit = off\n"_qs;
    const QString path = QDir(dataDirectory()).filePath(u"tamsa.conf"_qs);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw LocalClusterError(msg::LocalStartFailed.arg(dataDirectory(), file.errorString()));
    file.close();
    if (runningAsRoot())
        chownTree(path, serviceUser());
}

void LocalCluster::clearStaleLock() const
{
    // After a crash the lock file may name a process id that now belongs to someone else;
    // the server would then refuse to start.
    const QString lockPath = QDir(dataDirectory()).filePath(u"postmaster.pid"_qs);
    QFile lock(lockPath);
    if (!lock.open(QIODevice::ReadOnly))
        return;
    const qint64 pid = lock.readLine().trimmed().toLongLong();
    lock.close();
    if (pid > 0) {
        QFile comm(u"/proc/%1/comm"_qs.arg(pid));
        const bool alive = ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
        if (alive && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "postgres")
            throw LocalClusterError(msg::LocalBusyByOther.arg(dataDirectory()).arg(pid));
    }
    QFile::remove(lockPath);
}

bool LocalCluster::isRunning() const
{
    const QByteArray host = socketDirectory().toUtf8();
    const char *keys[] = {"host", "dbname", "user", nullptr};
    const QByteArray userName = user().toUtf8();
    const char *values[] = {host.constData(), "postgres", userName.constData(), nullptr};
    return PQpingParams(keys, values, 0) == PQPING_OK;
}

void LocalCluster::start()
{
    if (isRunning())
        return;
    const QString data = dataDirectory();
    if (!QFileInfo::exists(QDir(data).filePath(u"PG_VERSION"_qs)))
        initialise();
    writeSettings();
    clearStaleLock();
    const QString log = QDir(data).filePath(u"server.log"_qs);
    runTool(u"pg_ctl"_qs, {u"-D"_qs, data, u"-l"_qs, log, u"-w"_qs, u"-t"_qs, u"60"_qs, u"start"_qs},
        msg::LocalStartFailed.arg(data, u"%1"_qs));
    m_startedHere = true;
}

bool LocalCluster::hasOtherClients() const
{
    const QByteArray host = socketDirectory().toUtf8();
    const QByteArray userName = user().toUtf8();
    const char *keys[] = {"host", "dbname", "user", nullptr};
    const char *values[] = {host.constData(), "postgres", userName.constData(), nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 0);
    bool others = false;
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult *r = PQexec(conn,
            "select count(*) from pg_stat_activity "
            "where backend_type = 'client backend' and pid <> pg_backend_pid()");
        others = PQresultStatus(r) == PGRES_TUPLES_OK && QByteArray(PQgetvalue(r, 0, 0)).toInt() > 0;
        PQclear(r);
    }
    PQfinish(conn);
    return others;
}

void LocalCluster::stopIfIdle()
{
    if (!m_startedHere || hasOtherClients())
        return;
    stop();
}

void LocalCluster::stop()
{
    if (!isRunning())
        return;
    try {
        runTool(u"pg_ctl"_qs, {u"-D"_qs, dataDirectory(), u"-m"_qs, u"fast"_qs, u"-w"_qs, u"stop"_qs},
            msg::LocalStartFailed.arg(dataDirectory(), u"%1"_qs));
    } catch (const LocalClusterError &) {
        // Stopping is best effort; a running server loses nothing.
    }
    m_startedHere = false;
}

LocalCluster &embeddedCluster()
{
    static LocalCluster cluster(LocalCluster::defaultBaseDir());
    return cluster;
}

EmbeddedClusterGuard::~EmbeddedClusterGuard()
{
    embeddedCluster().stopIfIdle();
}

} // namespace tamsa
