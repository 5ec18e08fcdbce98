// Replacing a file whole. The new content is written beside the target under a fresh name of its
// own and moved over the target by one rename(2) once complete: at every moment the target is
// either the old file, untouched, or the new one. For content written by another program or
// library that needs a path (pg_dump, the spreadsheet writer); QSaveFile serves content we write.
#pragma once

#include <QString>

namespace tamsa {

class FileReplacement
{
public:
    // Creates an empty file of our own in the target's directory (with the target's permissions
    // when it exists, else the umask's); path() is empty when that was not possible.
    explicit FileReplacement(const QString &target);
    // Removes the new file unless it was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    QString path() const { return m_path; }
    // Moves the finished file over the target; false when it could not (the old file stays).
    bool commit();

private:
    QString m_target;
    QString m_path;
    bool m_committed = false;
};

} // namespace tamsa
