// Child processes run from an argument vector, never through a shell.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tamsa {

struct ProcessResult
{
    bool started = false;
    int exitCode = -1;
    QString output; // standard output and error, merged
    bool ok() const { return started && exitCode == 0; }
};

// Runs `program` with `arguments`; `extraEnv` adds to (or overrides) the environment.
// A timeout of 0 waits as long as the child runs.
ProcessResult runProcess(
    const QString &program, const QStringList &arguments, const QProcessEnvironment &extraEnv = {}, int timeoutMs = 0);

// The directory of the PostgreSQL 15 server programs, or empty when none is installed.
// TAMSA_PG_BINDIR overrides it.
QString postgresBinDir();
// A client program (pg_dump, pg_restore) of the same version, falling back to PATH.
QString postgresTool(const QString &name);

} // namespace tamsa
