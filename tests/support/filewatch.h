// Watches one directory (Linux inotify) for files there at the start that were then changed in
// place: deleted, moved away or written to. A file replaced whole is only ever renamed over.
#pragma once

#include <QString>
#include <QStringList>

namespace tamsa::test {

class InPlaceWatch
{
public:
    explicit InPlaceWatch(const QString &directory);
    ~InPlaceWatch();
    InPlaceWatch(const InPlaceWatch &) = delete;
    InPlaceWatch &operator=(const InPlaceWatch &) = delete;

    // Names of the files there at the start that were deleted, moved away or written to since.
    QStringList changedInPlace();

private:
    int m_fd = -1;
    QStringList m_existing;
    QStringList m_changed;
};

} // namespace tamsa::test
