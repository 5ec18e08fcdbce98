/*
 * Runs external programs synchronously and locates the PostgreSQL server and client executables.
 * runProcess blocks until the child exits or its timeout kills it, then returns the merged output
 * and exit code. postgresTool builds on postgresBinDir, so a tool beside the chosen initdb wins
 * over one found on PATH.
 */
#include "process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace tamsa {

ProcessResult runProcess(
    const QString &program, const QStringList &arguments, const QProcessEnvironment &extraEnv, int timeoutMs)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With stdin on the null device, a child that prompts for input reads end of file instead of
    // waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!extraEnv.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(extraEnv);
        process.setProcessEnvironment(env);
    }
    ProcessResult result;
    process.start();
    // On a failed start the error text becomes the output and started stays false, so ok() is
    // false.
    if (!process.waitForStarted(-1)) {
        result.output = process.errorString();
        return result;
    }
    result.started = true;
    // A child that outlives the timeout is killed and then reaped; a killed child does not end
    // with NormalExit, so exitCode becomes -1.
    if (!process.waitForFinished(timeoutMs > 0 ? timeoutMs : -1)) {
        process.kill();
        process.waitForFinished(-1);
    }
    result.output = QString::fromLocal8Bit(process.readAll()).trimmed();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QString postgresBinDir()
{
    const QString overridden = qEnvironmentVariable("TAMSA_PG_BINDIR");
    const QStringList candidates
        = overridden.isEmpty() ? QStringList {u"/usr/lib/postgresql/15/bin"_qs} : QStringList {overridden};
    for (const QString &dir : candidates)
        if (QFileInfo(QDir(dir).filePath(u"initdb"_qs)).isExecutable())
            return dir;
    const QString initdb = QStandardPaths::findExecutable(u"initdb"_qs);
    // canonicalPath resolves symlinks, so an initdb on PATH that links elsewhere yields the
    // directory it really lives in.
    return initdb.isEmpty() ? QString() : QFileInfo(initdb).canonicalPath();
}

QString postgresTool(const QString &name)
{
    const QString dir = postgresBinDir();
    if (!dir.isEmpty() && QFileInfo(QDir(dir).filePath(name)).isExecutable())
        return QDir(dir).filePath(name);
    return QStandardPaths::findExecutable(name);
}

} // namespace tamsa
