// Where the program's files live, and the server settings kept in Connection.ini.
#pragma once

#include "connection.h"

#include <QByteArray>
#include <QString>

namespace tamsa {

// Read-only release files (AccountSet.sql, DB.dat, USample.dat, Upgrade/, help/):
// TAMSA_DATA_DIR, else share/tamsa next to the executable's directory.
QString releaseDataDir();
QString releaseFile(const QString &name);

// Connection.ini: TAMSA_CONNECTION_INI; else one beside the executable (a portable install);
// else the user's config directory, seeded from the shipped default on first use.
QString connectionIniPath();

// The same operation scrambles and unscrambles: each byte combined with one fixed byte.
QByteArray ScramblePassword(const QByteArray &bytes);

// Section "System": ServerName, LoginName and the scrambled LoginPwd.
ServerAddress readServerSettings(const QString &iniPath);
bool writeServerSettings(const QString &iniPath, const ServerAddress &address);

} // namespace tamsa
