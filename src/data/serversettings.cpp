/*
 * Locates the program's release files and its Connection.ini, and reads and writes the server
 * address kept in that file's System section. connectionIniPath chooses the file, and on first use
 * may create it from the shipped copy. readServerSettings and writeServerSettings take that path
 * and pass the password through ScramblePassword, which undoes itself, so a password written as
 * hex text reads back as the same UTF-8 text.
 */
#include "serversettings.h"

#include "inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tamsa {

namespace {

const QString System = u"System"_qs;
// The scrambling byte; Connection.ini is the only reader, and it is private to its owner.
constexpr char ScrambleByte = 0x5A;

QString executableDir()
{
    // Code that runs without a QCoreApplication still gets a directory here: the working one.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

} // namespace

QString releaseDataDir()
{
    QString overridden = qEnvironmentVariable("TAMSA_DATA_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return QDir(executableDir()).absoluteFilePath(u"../share/tamsa"_qs);
}

QString releaseFile(const QString &name)
{
    return QDir(releaseDataDir()).filePath(name);
}

QString connectionIniPath()
{
    QString overridden = qEnvironmentVariable("TAMSA_CONNECTION_INI");
    if (!overridden.isEmpty())
        return overridden;
    QString portable = QDir(executableDir()).filePath(u"Connection.ini"_qs);
    if (QFileInfo::exists(portable))
        return portable;
    const QString dir
        = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(u"tamsa"_qs);
    QString path = QDir(dir).filePath(u"Connection.ini"_qs);
    const QString shipped = releaseFile(u"Connection.ini"_qs);
    // Seeding happens only when the user copy is missing and a shipped copy exists, so an existing
    // file is never overwritten. The copy is limited to its owner's read and write. If mkpath
    // fails, the path is returned all the same.
    if (!QFileInfo::exists(path) && QFileInfo::exists(shipped) && QDir().mkpath(dir)) {
        QFile::copy(shipped, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    return path;
}

QByteArray ScramblePassword(const QByteArray &bytes)
{
    QByteArray result = bytes;
    for (char &c : result)
        c = static_cast<char>(c ^ ScrambleByte);
    return result;
}

ServerAddress readServerSettings(const QString &iniPath)
{
    ServerAddress a;
    a.server = ReadIniString(iniPath, System, u"ServerName"_qs);
    a.login = ReadIniString(iniPath, System, u"LoginName"_qs);
    // Stored as hexadecimal: scrambled bytes may be line breaks or other bytes an ini line cannot hold.
    const QByteArray stored = QByteArray::fromHex(ReadIniString(iniPath, System, u"LoginPwd"_qs).toLatin1());
    a.password = QString::fromUtf8(ScramblePassword(stored));
    return a;
}

bool writeServerSettings(const QString &iniPath, const ServerAddress &address)
{
    // Each password byte becomes two hex digits, so the stored text is twice the password's UTF-8
    // length. The writes stop at the first failure, so a false result may leave the earlier keys
    // written.
    const QString scrambled = QString::fromLatin1(ScramblePassword(address.password.toUtf8()).toHex());
    return WriteIniString(iniPath, System, u"ServerName"_qs, address.server, true)
        && WriteIniString(iniPath, System, u"LoginName"_qs, address.login, true)
        && WriteIniString(iniPath, System, u"LoginPwd"_qs, scrambled, true);
}

} // namespace tamsa
