#include "filereplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsa {

FileReplacement::FileReplacement(const QString &target)
    : m_target(target)
{
    const QFileInfo info(target);
    struct stat old
    { };
    const bool exists = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A short name of its own: never one that might be somebody's file, whatever the target's length.
        const QString candidate = info.absoluteDir().filePath(
            u".tamsa-%1.tmp"_qs.arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        const QByteArray name = QFile::encodeName(candidate);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        if (exists)
            ::fchmod(fd, old.st_mode & 07777);
        ::close(fd);
        m_path = candidate;
        return;
    }
}

FileReplacement::~FileReplacement()
{
    if (!m_committed && !m_path.isEmpty())
        QFile::remove(m_path);
}

bool FileReplacement::commit()
{
    if (m_path.isEmpty())
        return false;
    // rename(2) replaces an existing target in one step; QFile::rename would refuse it.
    if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_target).constData()) != 0)
        return false;
    m_committed = true;
    return true;
}

} // namespace tamsa
