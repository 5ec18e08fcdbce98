/*
 * Lists the directory's files at construction and opens a non-blocking inotify watch for deletes,
 * moves out, writes and closes after writing. changedInPlace drains the queued events and records
 * each name from that first list once. Names of files created later never appear.
 */
#include "filewatch.h"

#include <QDir>
#include <QFile>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

namespace tamsa::test {

InPlaceWatch::InPlaceWatch(const QString &directory)
    : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    , m_existing(QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System))
{
    // If either inotify call fails the constructor throws, so any object that exists has a watch.
    if (m_fd < 0
        || inotify_add_watch(
               m_fd, QFile::encodeName(directory).constData(), IN_DELETE | IN_MOVED_FROM | IN_MODIFY | IN_CLOSE_WRITE)
            < 0)
        throw std::runtime_error("inotify is not available");
}

InPlaceWatch::~InPlaceWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList InPlaceWatch::changedInPlace()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        // On the non-blocking descriptor, read returns -1 once the queue is empty, which ends the
        // loop.
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break; // every event of work already done is queued: nothing to wait for
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->len > 0) {
                const QString name = QFile::decodeName(event->name);
                if (m_existing.contains(name) && !m_changed.contains(name))
                    m_changed << name;
            }
            // Each event is followed by its name field of event->len bytes, padding included, so
            // this steps to the next event.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // Names build up across calls.
    return m_changed;
}

} // namespace tamsa::test
