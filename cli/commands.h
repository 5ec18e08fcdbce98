// The subcommands of tamsa-cli. Each returns the process exit code: 0 success,
// 1 the operation failed, 2 the command line or its input was malformed.
#pragma once

#include <QStringList>

namespace tamsa::cli {

struct Options
{
    QStringList positional;
    QString database, file, server, login;
    bool serverGiven = false, loginGiven = false;
};

int capitals(const Options &options);
int script(const Options &options);
int backup(const Options &options);
int restore(const Options &options);
int billno(const Options &options);
// sets list | sets create NAME DBNAME | sets delete DBNAME
int sets(const Options &options);

} // namespace tamsa::cli
