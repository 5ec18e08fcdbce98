#include "archivecheck.h"

#include "decimal.h"
#include "messages.h"
#include "process.h"

#include <QRegularExpression>
#include <QSet>
#include <optional>

namespace tamsa {

namespace {

std::optional<QString> runRestoreTool(const QStringList &arguments, QString *error)
{
    const QString program = postgresTool(u"pg_restore"_qs);
    if (program.isEmpty()) {
        *error = msg::ToolMissing.arg(u"pg_restore"_qs);
        return std::nullopt;
    }
    QProcessEnvironment env;
    env.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
    const ProcessResult r = runProcess(program, arguments, env);
    if (!r.ok()) {
        *error = msg::ArchiveUnreadable.arg(r.output);
        return std::nullopt;
    }
    return r.output;
}

// The entries of an archive's table of contents as "KIND SCHEMA NAME", the owner left off (a backup
// names whoever made it). A line that is neither a comment nor an entry makes the whole list unreadable,
// so a name holding a line break cannot pass for entries of its own.
std::optional<QSet<QString>> tableOfContents(const QString &file, QString *error)
{
    const auto listing = runRestoreTool({u"--list"_qs, file}, error);
    if (!listing)
        return std::nullopt;
    static const QRegularExpression entry(u"^\\d+; \\d+ \\d+ (.+)$"_qs);
    QSet<QString> entries;
    for (const QString &line : listing->split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch()) {
            *error = msg::ArchiveUnreadable.arg(line);
            return std::nullopt;
        }
        const QString rest = m.captured(1);
        entries.insert(rest.endsWith(u' ') ? rest.chopped(1) : rest.left(rest.lastIndexOf(u' ')));
    }
    return entries;
}

// S_Version.Version of the row VID 1, read from the archive's rows; empty when there is none.
std::optional<QString> archiveVersion(const QString &file, QString *error)
{
    const auto rows = runRestoreTool({u"--data-only"_qs, u"--table=s_version"_qs, u"--file=-"_qs, file}, error);
    if (!rows)
        return std::nullopt;
    static const QRegularExpression copy(u"^COPY public\\.s_version \\((.*)\\) FROM stdin;$"_qs);
    QStringList columns;
    QString version;
    for (const QString &line : rows->split(u'\n')) {
        if (columns.isEmpty()) {
            if (const QRegularExpressionMatch m = copy.match(line); m.hasMatch())
                columns = m.captured(1).split(u", "_qs);
            continue;
        }
        if (line == u"\\."_qs)
            break;
        const QStringList fields = line.split(u'\t');
        if (fields.size() == columns.size() && fields.value(columns.indexOf(u"vid"_qs)) == u"1"_qs)
            version = fields.value(columns.indexOf(u"version"_qs));
    }
    return version;
}

// The whole part: the major version.
QString major(const Decimal &version)
{
    return version.toString().section(u'.', 0, 0);
}

} // namespace

QString checkAccountVersion(const QString &version, const QString &referenceVersion)
{
    if (version.isEmpty())
        return msg::ArchiveNoVersion;
    const auto given = Decimal::parse(version);
    const auto ours = Decimal::parse(referenceVersion);
    // The major version is the whole part; a minor difference is what the upgrade after login mends.
    const bool known = given && ours && major(*given) == major(*ours) && *given <= *ours;
    return known ? QString() : msg::ArchiveUnknownVersion.arg(version, referenceVersion);
}

QString checkAccountArchive(const QString &file, const QString &reference, QString *ourVersion)
{
    QString error;
    const auto ours = tableOfContents(reference, &error);
    const auto theirs = ours ? tableOfContents(file, &error) : std::nullopt;
    if (!theirs)
        return error;
    QStringList unknown;
    for (const QString &entry : *theirs)
        if (!ours->contains(entry))
            unknown << entry;
    if (!unknown.isEmpty()) {
        unknown.sort();
        return msg::ArchiveNotOurs.arg(msg::ArchiveUnknownEntry.arg(unknown.join(u"、"_qs)));
    }
    const auto version = archiveVersion(file, &error);
    const auto referenceVersion = version ? archiveVersion(reference, &error) : std::nullopt;
    if (!referenceVersion)
        return error;
    *ourVersion = *referenceVersion;
    const QString wrong = checkAccountVersion(*version, *ourVersion);
    return wrong.isEmpty() ? QString() : msg::ArchiveNotOurs.arg(wrong);
}

} // namespace tamsa
