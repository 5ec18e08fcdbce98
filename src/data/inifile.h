// Windows-style ini files (Connection.ini): [Section] and Key=Value lines, names
// compared without regard to case, UTF-8.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace tamsa {

// The key's value, empty when the file, section or key is absent.
QString ReadIniString(const QString &file, const QString &section, const QString &key);

// Writes the key, keeping every other line. The file is replaced atomically; a file that holds a
// secret (`secret`, or already private) is written readable by its owner alone. False on failure.
bool WriteIniString(
    const QString &file, const QString &section, const QString &key, const QString &value, bool secret = false);
// Several keys of one section in one replacement of the file, so a reader never sees half of them.
bool WriteIniStrings(
    const QString &file, const QString &section, const QList<QPair<QString, QString>> &entries, bool secret = false);

} // namespace tamsa
