/*
 * Reads and writes single keys of INI text files. Section and key names are matched without regard
 * to case, and lines starting with ';' are skipped. Reads go line by line through readLines. A
 * write reads the whole file, changes or adds lines with setKey, and writes all lines back through
 * QSaveFile with CRLF endings. Lines it does not touch, comments included, stay as they were.
 */
#include "inifile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace tamsa {

namespace {

// A missing or unreadable file gives no lines, so reads return nothing and writes create the file
// anew. A leading UTF-8 byte order mark and carriage returns are dropped.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringList lines = QString::fromUtf8(data).split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // Drops the empty piece left after the final newline, so rewriting the file does not add blank
    // lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isSection(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'[') || !t.endsWith(u']'))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool isKey(const QString &line, const QString &key, QString *value)
{
    const auto eq = line.indexOf(u'=');
    // Lines without '=' and lines commented with ';' never match. The value is everything after
    // the first '=', trimmed.
    if (eq < 0 || line.trimmed().startsWith(u';'))
        return false;
    if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    *value = line.mid(eq + 1).trimmed();
    return true;
}

void setKey(QStringList &lines, const QString &section, const QString &key, const QString &value)
{
    const QString entry = key + u"="_qs + value;
    int sectionStart = -1, sectionEnd = -1;
    QString name, old;
    // Stops at the first header after the matching section, so only the first section of that name
    // is edited.
    for (int i = 0; i < lines.size(); ++i) {
        if (isSection(lines[i], &name)) {
            if (sectionStart >= 0) {
                sectionEnd = i;
                break;
            }
            if (name.compare(section, Qt::CaseInsensitive) == 0)
                sectionStart = i;
        } else if (sectionStart >= 0 && isKey(lines[i], key, &old)) {
            // The whole line is replaced, using the key spelled as the caller gives it.
            lines[i] = entry;
            return;
        }
    }
    if (sectionStart < 0) {
        // An absent section is added at the end, after one blank separator line.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << u"["_qs + section + u"]"_qs << entry;
        return;
    }
    int at = sectionEnd < 0 ? static_cast<int>(lines.size()) : sectionEnd;
    // The entry goes before the section's trailing blank lines. For example,
    // ["[A]","x=1","","[B]"] with y=2 gives ["[A]","x=1","y=2","","[B]"].
    while (at > sectionStart + 1 && lines[at - 1].trimmed().isEmpty())
        --at;
    lines.insert(at, entry);
}

} // namespace

QString ReadIniString(const QString &file, const QString &section, const QString &key)
{
    bool inSection = false;
    QString name, value;
    // Each header switches inSection, so later sections with the same name are searched too. The
    // first match wins.
    for (const QString &line : readLines(file)) {
        if (isSection(line, &name))
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
        else if (inSection && isKey(line, key, &value))
            return value;
    }
    // An absent key gives a null QString.
    return {};
}

bool WriteIniString(const QString &file, const QString &section, const QString &key, const QString &value, bool secret)
{
    return WriteIniStrings(file, section, {{key, value}}, secret);
}

bool WriteIniStrings(
    const QString &file, const QString &section, const QList<QPair<QString, QString>> &entries, bool secret)
{
    QStringList lines = readLines(file);
    for (const auto &[key, value] : entries)
        setKey(lines, section, key, value);

    const QFile::Permissions privateMode = QFile::ReadOwner | QFile::WriteOwner;
    // An existing file whose permissions allow no one but its owner to read and write is kept that
    // way when rewritten.
    const bool keepPrivate
        = QFile::exists(file) && (QFile::permissions(file) & ~(privateMode | QFile::ReadUser | QFile::WriteUser)) == 0;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (secret || keepPrivate)
        out.setPermissions(privateMode);
    // Every line, the last included, ends with CRLF.
    out.write((lines.join(u"\r\n"_qs) + u"\r\n"_qs).toUtf8());
    // False when writing or the final rename fails. The old file then stays as it was.
    return out.commit();
}

} // namespace tamsa
