/*
 * Backs up and restores account databases by running the server's own client tools, pg_dump and
 * pg_restore, against the server that a Connection points to. Both build the tools' environment
 * from that connection, so the tools reach the same server with the same login. A backup is
 * written to a temporary file that replaces the target only once the dump has succeeded. A restore
 * loads the file into a new, freshly named database, then renames it over the target in one
 * transaction and drops the database it replaced.
 */
#include "filereplacement.h"
#include "localcluster.h"
#include "messages.h"
#include "process.h"
#include "sqlhelpers.h"
#include "sqltext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tamsa {

namespace {

// The client tools reach the same server as `connection`; the password travels in their
// environment, never on a command line.
QProcessEnvironment toolEnvironment(const Connection &connection)
{
    // The embedded cluster is reached through its socket directory as its own user, so no password
    // is set. A remote server gets its host, port, login and password, and empty values are left
    // out so the tools use their defaults.
    QProcessEnvironment env;
    const ServerAddress &a = connection.address();
    if (a.isLocal()) {
        env.insert(u"PGHOST"_qs, embeddedCluster().socketDirectory());
        env.insert(u"PGUSER"_qs, embeddedCluster().user());
    } else {
        const ServerAddress::Endpoint endpoint = a.endpoint();
        env.insert(u"PGHOST"_qs, endpoint.host);
        if (!endpoint.port.isEmpty())
            env.insert(u"PGPORT"_qs, endpoint.port);
        env.insert(u"PGUSER"_qs, a.login);
        if (!a.password.isEmpty())
            env.insert(u"PGPASSWORD"_qs, a.password);
    }
    // The tools give up on an unreachable server after 8 seconds, and they write their messages in
    // one fixed locale.
    env.insert(u"PGCONNECT_TIMEOUT"_qs, u"8"_qs);
    env.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
    return env;
}

// Returns false so that callers can end with "return fail(...)". A null reason is allowed and is
// simply not written.
bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

// When the tool cannot be found, no process is started, and the returned result carries a message
// in its output that names the missing tool.
ProcessResult runTool(const QString &name, const QStringList &args, const QProcessEnvironment &env)
{
    const QString program = postgresTool(name);
    if (program.isEmpty()) {
        ProcessResult r;
        r.output = msg::ToolMissing.arg(name);
        return r;
    }
    return runProcess(program, args, env);
}

} // namespace

bool BackupDatabase(Connection &connection, const QString &database, const QString &file, QString *reason)
{
    // checkDatabaseName returns an empty string for an acceptable name, and otherwise the reason
    // it is not acceptable.
    if (const QString bad = checkDatabaseName(database); !bad.isEmpty())
        return fail(reason, msg::BackupFailed.arg(bad));
    // An old backup is never replaced by half a new one.
    FileReplacement replacement(file);
    // An empty path means no temporary file could be set up, so nothing is dumped.
    if (replacement.path().isEmpty())
        return fail(reason, msg::BackupFailed.arg(file));
    QProcessEnvironment env = toolEnvironment(connection);
    // The tools see the server-side name, for example "[Acct01]" becomes "acct01".
    env.insert(u"PGDATABASE"_qs, physicalDatabaseName(database));
    // Custom format is what pg_restore reads. Leaving out owners and privileges lets the dump be
    // restored under a different login.
    const ProcessResult r = runTool(u"pg_dump"_qs,
        {u"--format=custom"_qs, u"--no-owner"_qs, u"--no-privileges"_qs, u"--file="_qs + replacement.path()}, env);
    if (!r.ok())
        return fail(reason, msg::BackupFailed.arg(r.output));
    // The existing backup is replaced only here, after pg_dump has finished successfully.
    if (!replacement.commit())
        return fail(reason, msg::BackupFailed.arg(file));
    return true;
}

bool RestoreDatabase(
    Connection &connection, const QString &file, const QString &database, const QString &, QString *reason)
{
    if (const QString bad = checkDatabaseName(database); !bad.isEmpty())
        return fail(reason, msg::RestoreFailed.arg(bad));
    if (!QFileInfo(file).isFile())
        return fail(reason, msg::RestoreFailed.arg(msg::FileNotFound.arg(file)));

    // The target name is the one a Connection would open.
    const QString target = physicalDatabaseName(database);
    // The process id and the milliseconds modulo 10^8 keep two restores from choosing the same
    // names. For example, target "acct" in process 4321 at remainder 12345678 gives
    // "acct_restore_4321_12345678". The left(30) cut keeps every name well inside PostgreSQL's
    // 63-byte identifier limit.
    const QString suffix
        = u"_%1_%2"_qs.arg(QCoreApplication::applicationPid()).arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    const QString temporary = (target.left(30) + u"_restore"_qs + suffix);
    const QString retired = (target.left(30) + u"_old"_qs + suffix);

    // A maintenance session of its own: the caller's connection stays where it is.
    Connection admin;
    QString why;
    try {
        // This session sits on "master", which maps to "postgres", so it is never connected to any
        // database it renames.
        admin.open(connection.address(), u"master"_qs);
    } catch (const DbError &e) {
        // The error first goes through rethrowIfLost; only what that returns from is turned into a
        // reason.
        rethrowIfLost(e);
        return fail(reason, msg::RestoreFailed.arg(e.message()));
    }
    if (!CreateDatabase(admin, temporary, &why))
        return fail(reason, msg::RestoreFailed.arg(why));

    QProcessEnvironment env = toolEnvironment(connection);
    env.insert(u"PGDATABASE"_qs, temporary);
    // With --exit-on-error and --single-transaction, any failing entry aborts the whole load. The
    // half-built temporary database is then dropped and the target is left untouched.
    const ProcessResult r = runTool(u"pg_restore"_qs,
        {u"--no-owner"_qs, u"--no-privileges"_qs, u"--exit-on-error"_qs, u"--single-transaction"_qs,
            u"--dbname="_qs + temporary, file},
        env);
    if (!r.ok()) {
        DropDatabase(admin, temporary);
        return fail(reason, msg::RestoreFailed.arg(r.output));
    }
    try {
        // Both renames in one transaction: the old database is replaced whole or not at all.
        Transaction swap(admin);
        // On a first restore there is no target yet, so only the rename of the temporary database
        // is done.
        const bool exists = DatabaseExists(admin, target);
        if (exists)
            admin.exec(u"alter database %1 rename to %2"_qs.arg(sqlIdentifier(target), sqlIdentifier(retired)));
        admin.exec(u"alter database %1 rename to %2"_qs.arg(sqlIdentifier(temporary), sqlIdentifier(target)));
        swap.commit();
        // The drop runs after the commit because DROP DATABASE cannot run inside a transaction
        // block.
        if (exists)
            DropDatabase(admin, retired);
    } catch (const DbError &e) {
        DropDatabase(admin, temporary);
        rethrowIfLost(e);
        return fail(reason, msg::RestoreFailed.arg(e.message()));
    }
    return true;
}

} // namespace tamsa
