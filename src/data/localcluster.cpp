#include "localcluster.h"

#include "messages.h"
#include "process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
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

QString systemError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

int lockRetrying(int fd, int operation)
{
    int r = 0;
    while ((r = ::flock(fd, operation)) != 0 && errno == EINTR) { }
    return r;
}

// Opens (creating) a lock file and takes `operation` on it; -1 with errno set on failure.
int openLocked(const QString &path, int operation)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (lockRetrying(fd, operation) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// Held while creating, starting or stopping; released with the descriptor, also when the process dies.
class ExclusiveLock
{
public:
    explicit ExclusiveLock(const QString &path)
        : m_fd(openLocked(path, LOCK_EX))
    { }
    ~ExclusiveLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ExclusiveLock(const ExclusiveLock &) = delete;
    ExclusiveLock &operator=(const ExclusiveLock &) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool isEmptyDirectory(const QString &path)
{
    return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Removes the entries of a directory that was empty when this run began filling it.
void clearContents(const QString &path)
{
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

} // namespace

LocalCluster::LocalCluster(QString baseDir, Options options)
    : m_baseDir(std::move(baseDir))
    , m_options(options)
{ }

LocalCluster::~LocalCluster()
{
    releaseInUse();
}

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

QString LocalCluster::lockFile() const
{
    return dataDirectory() + u".lock"_qs;
}

QString LocalCluster::inUseFile() const
{
    return dataDirectory() + u".inuse"_qs;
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
    // Whatever is there already is not ours: an empty directory is filled, anything else is left alone.
    const QFileInfo existing(data);
    const bool given = existing.exists() || existing.isSymLink();
    if (given && (!existing.isDir() || !isEmptyDirectory(data)))
        throw LocalClusterError(msg::LocalDirNotUsable.arg(data));
    // A cluster of our own making is built beside its final place and renamed when complete,
    // so an interrupted run never leaves a half-made cluster under the real name.
    QString target = data;
    if (!given) {
        QByteArray pattern = QFile::encodeName(data + u".XXXXXX"_qs);
        if (!QDir().mkpath(m_baseDir) || !mkdtemp(pattern.data()))
            throw LocalClusterError(msg::LocalInitFailed.arg(data, systemError()));
        target = QFile::decodeName(pattern);
    }
    const auto undo = [&] {
        // Only what this run made: the directory built aside, or what went into the empty one.
        if (given)
            clearContents(target);
        else
            QDir(target).removeRecursively();
    };
    try {
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (runningAsRoot())
            chownTree(target, account);
        QStringList args {u"-D"_qs, target, u"-U"_qs, user(), u"-E"_qs, u"UTF8"_qs, u"--auth=trust"_qs};
        if (!m_options.durable)
            args << u"--no-sync"_qs;
        const QString failure = msg::LocalInitFailed.arg(data, u"%1"_qs);
        try {
            // Chinese collation (names sort by pinyin) where the server has ICU.
            runTool(u"initdb"_qs,
                args + QStringList {u"--locale-provider=icu"_qs, u"--icu-locale=zh"_qs, u"--locale=C.UTF-8"_qs},
                failure);
        } catch (const LocalClusterError &) {
            clearContents(target);
            runTool(u"initdb"_qs, args + QStringList {u"--locale=C.UTF-8"_qs}, failure);
        }
        QFile conf(QDir(target).filePath(u"postgresql.conf"_qs));
        if (!conf.open(QIODevice::Append) || conf.write("\ninclude_if_exists = 'tamsa.conf'\n") < 0)
            throw LocalClusterError(msg::LocalInitFailed.arg(data, conf.errorString()));
    } catch (const LocalClusterError &) {
        undo();
        throw;
    }
    if (!given && ::rename(QFile::encodeName(target).constData(), QFile::encodeName(data).constData()) != 0) {
        const QString why = systemError();
        undo();
        throw LocalClusterError(msg::LocalInitFailed.arg(data, why));
    }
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw LocalClusterError(msg::LocalStartFailed.arg(dataDirectory(), file.errorString()));
    if (runningAsRoot())
        chownTree(path, serviceUser());
}

void LocalCluster::clearStaleLock() const
{
    // After a crash the lock file may name a process id that now belongs to someone else;
    // the server would then refuse to start. Only a lock that is plainly the server's own for
    // this directory, naming no live server, is removed; anything else is left for the server to judge.
    const QString lockPath = QDir(dataDirectory()).filePath(u"postmaster.pid"_qs);
    QFile lock(lockPath);
    if (!lock.open(QIODevice::ReadOnly))
        return;
    const qint64 pid = lock.readLine().trimmed().toLongLong();
    const QString directory = QString::fromLocal8Bit(lock.readLine().trimmed());
    lock.close();
    if (pid <= 0 || QFileInfo(directory).canonicalFilePath() != QFileInfo(dataDirectory()).canonicalFilePath())
        return;
    QFile comm(u"/proc/%1/comm"_qs.arg(pid));
    const bool alive = ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    if (alive && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "postgres")
        throw LocalClusterError(msg::LocalBusyByOther.arg(dataDirectory()).arg(pid));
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

void LocalCluster::holdInUse()
{
    if (m_inUse >= 0)
        return;
    if (!QDir().mkpath(m_baseDir))
        throw LocalClusterError(msg::LocalInitFailed.arg(dataDirectory(), u"mkdir"_qs));
    // Waits only while another process is stopping the server.
    m_inUse = openLocked(inUseFile(), LOCK_SH);
    if (m_inUse < 0)
        throw LocalClusterError(msg::LocalStartFailed.arg(inUseFile(), systemError()));
}

void LocalCluster::releaseInUse()
{
    if (m_inUse >= 0)
        ::close(m_inUse);
    m_inUse = -1;
}

void LocalCluster::start()
{
    if (m_inUse >= 0 && isRunning())
        return;
    holdInUse();
    if (isRunning())
        return;
    const ExclusiveLock guard(lockFile());
    if (!guard.held())
        throw LocalClusterError(msg::LocalStartFailed.arg(lockFile(), systemError()));
    if (isRunning()) // started by the process we waited for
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
    if (!m_startedHere || m_inUse < 0) {
        releaseInUse();
        return;
    }
    const ExclusiveLock guard(lockFile());
    // Exclusive only when no other process holds it shared; a failed attempt leaves nothing held.
    const bool alone = guard.held() && lockRetrying(m_inUse, LOCK_EX | LOCK_NB) == 0;
    if (alone && !hasOtherClients())
        stopServer();
    releaseInUse();
}

void LocalCluster::stop()
{
    if (isRunning()) {
        const ExclusiveLock guard(lockFile());
        stopServer();
    }
    m_startedHere = false;
    releaseInUse();
}

void LocalCluster::stopServer()
{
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
