#include "archivecheck.h"
#include "filereplacement.h"
#include "localcluster.h"
#include "messages.h"
#include "process.h"
#include "serversettings.h"
#include "sqlhelpers.h"
#include "sqltext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <libpq-fe.h>
#include <memory>

namespace tamsa {

namespace {

// The client tools reach the same server as `connection`; the password travels in their
// environment, never on a command line.
QProcessEnvironment toolEnvironment(const Connection &connection)
{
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
    env.insert(u"PGCONNECT_TIMEOUT"_qs, u"8"_qs);
    env.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
    return env;
}

bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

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

// The role a backup's rows are loaded as when the login is a superuser: it may log in and insert,
// nothing more, and owns nothing, so no statement in a backup file runs with the server owner's rights.
const QString RowLoader = u"tamsa_restore"_qs;

// The environment the rows are loaded with: the login's own when it is no superuser, else the row
// loader's with a fresh password (sent to the server already hashed, so it is never logged there).
std::optional<QProcessEnvironment> rowLoaderEnvironment(Connection &admin, QProcessEnvironment env, QString *error)
{
    if (admin.exec(u"select rolsuper from pg_roles where rolname = current_user"_qs).text(0, 0) != u"t"_qs)
        return env;
    const QString role = sqlIdentifier(RowLoader);
    admin.execScript(
        u"do $$ begin create role %1; exception when duplicate_object or unique_violation then null; end $$"_qs.arg(
            role));
    const QString password = QString::number(QRandomGenerator::system()->generate64(), 36)
        + QString::number(QRandomGenerator::system()->generate64(), 36);
    const std::unique_ptr<char, void (*)(void *)> hashed(
        PQencryptPasswordConn(admin.handle(), password.toUtf8().constData(), RowLoader.toUtf8().constData(), nullptr),
        PQfreemem);
    if (!hashed) {
        *error = QString::fromUtf8(PQerrorMessage(admin.handle())).trimmed();
        return std::nullopt;
    }
    admin.execScript(u"alter role %1 login nosuperuser nocreatedb nocreaterole noinherit noreplication nobypassrls "
                     "connection limit -1 password %2"_qs.arg(role, sqlLiteral(QString::fromUtf8(hashed.get()))));
    env.insert(u"PGUSER"_qs, RowLoader);
    env.insert(u"PGPASSWORD"_qs, password);
    return env;
}

// Grants the row loader what loading rows takes on the new database's tables, and takes it back.
void grantRowLoading(Connection &target, bool grant)
{
    const QString role = sqlIdentifier(RowLoader);
    if (target.exec(u"select 1 from pg_roles where rolname = $1"_qs, {RowLoader}).rowCount() == 0)
        return;
    target.execScript(grant ? u"grant insert on all tables in schema public to %1;"
                              "grant usage, update on all sequences in schema public to %1"_qs.arg(role)
                            : u"revoke all on all tables in schema public from %1;"
                              "revoke all on all sequences in schema public from %1"_qs.arg(role));
}

// Fills the empty database `temporary`: the schema from `reference` (DB.dat, ours) as the login, the
// rows from `file` as the row loader, then the keys, indexes and triggers from `reference`, which
// check the rows. Nothing of `file` but its rows is ever run. Empty on success, else the reason.
QString loadAccountSet(Connection &admin, const QString &temporary, const QString &file, const QString &reference,
    const QString &ourVersion)
{
    QProcessEnvironment env = toolEnvironment(admin);
    env.insert(u"PGDATABASE"_qs, temporary);
    const QStringList common {u"--no-owner"_qs, u"--no-privileges"_qs, u"--exit-on-error"_qs,
        u"--single-transaction"_qs, u"--dbname="_qs + temporary};
    ProcessResult r = runTool(u"pg_restore"_qs, common + QStringList {u"--section=pre-data"_qs, reference}, env);
    if (!r.ok())
        return r.output;
    QString error;
    const auto loaderEnv = rowLoaderEnvironment(admin, env, &error);
    if (!loaderEnv)
        return error;
    Connection target;
    target.open(admin.address(), temporary);
    grantRowLoading(target, true);
    r = runTool(u"pg_restore"_qs, common + QStringList {u"--data-only"_qs, file}, *loaderEnv);
    grantRowLoading(target, false);
    if (!r.ok())
        return r.output;
    r = runTool(u"pg_restore"_qs, common + QStringList {u"--section=post-data"_qs, reference}, env);
    if (!r.ok())
        return r.output;
    // What was loaded is checked again before it replaces anything.
    const QString version = target.exec(u"select Version::text from S_Version where VID = 1"_qs).text(0, 0);
    return checkAccountVersion(version, ourVersion);
}

} // namespace

bool BackupDatabase(Connection &connection, const QString &database, const QString &file, QString *reason)
{
    if (const QString bad = checkDatabaseName(database); !bad.isEmpty())
        return fail(reason, msg::BackupFailed.arg(bad));
    // An old backup is never replaced by half a new one.
    FileReplacement replacement(file);
    if (replacement.path().isEmpty())
        return fail(reason, msg::BackupFailed.arg(file));
    QProcessEnvironment env = toolEnvironment(connection);
    env.insert(u"PGDATABASE"_qs, physicalDatabaseName(database));
    const ProcessResult r = runTool(u"pg_dump"_qs,
        {u"--format=custom"_qs, u"--no-owner"_qs, u"--no-privileges"_qs, u"--file="_qs + replacement.path()}, env);
    if (!r.ok())
        return fail(reason, msg::BackupFailed.arg(r.output));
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
    // Only an account set of ours is restored; the shipped empty one is the measure.
    const QString reference = releaseFile(u"DB.dat"_qs);
    if (!QFileInfo(reference).isFile())
        return fail(reason, msg::RestoreFailed.arg(msg::FileNotFound.arg(reference)));
    QString ourVersion;
    if (const QString notOurs = checkAccountArchive(file, reference, &ourVersion); !notOurs.isEmpty())
        return fail(reason, msg::RestoreFailed.arg(notOurs));

    const QString target = physicalDatabaseName(database);
    const QString suffix
        = u"_%1_%2"_qs.arg(QCoreApplication::applicationPid()).arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    const QString temporary = (target.left(30) + u"_restore"_qs + suffix);
    const QString retired = (target.left(30) + u"_old"_qs + suffix);

    // A maintenance session of its own: the caller's connection stays where it is.
    Connection admin;
    QString why;
    try {
        admin.open(connection.address(), u"master"_qs);
    } catch (const DbError &e) {
        rethrowIfLost(e);
        return fail(reason, msg::RestoreFailed.arg(e.message()));
    }
    if (!CreateDatabase(admin, temporary, &why))
        return fail(reason, msg::RestoreFailed.arg(why));
    try {
        why = loadAccountSet(admin, temporary, file, reference, ourVersion);
    } catch (const DbError &e) {
        rethrowIfLost(e);
        why = e.message();
    }
    if (!why.isEmpty()) {
        DropDatabase(admin, temporary);
        return fail(reason, msg::RestoreFailed.arg(why));
    }
    try {
        // Both renames in one transaction: the old database is replaced whole or not at all.
        Transaction swap(admin);
        const bool exists = DatabaseExists(admin, target);
        if (exists)
            admin.exec(u"alter database %1 rename to %2"_qs.arg(sqlIdentifier(target), sqlIdentifier(retired)));
        admin.exec(u"alter database %1 rename to %2"_qs.arg(sqlIdentifier(temporary), sqlIdentifier(target)));
        swap.commit();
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
