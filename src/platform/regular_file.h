#pragma once
#include <QString>
#include <QtGlobal>

class QFile;

namespace kelvor {

// A file a person hands over is read only when it is a regular file (a link
// followed to one). A FIFO, a device, a socket or a folder is refused at
// once: opening a FIFO for reading waits for a writer that never comes.

// What shows that a file changed since it was read: which file it is, its
// size and its modification time.
struct FileStamp {
    quint64 device = 0, inode = 0;
    qint64 size = -1; // -1: no file
    qint64 modifiedNs = 0;
    bool known() const { return size >= 0; }
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// The stamp of the file at the path (a link followed), or of an open file.
FileStamp stampOf(const QString& nativePath);
FileStamp stampOf(int fd);

// A person's drawing, document or sheet is stamped when opened and saved,
// and checked here before it is saved again: raises ChangedOnDisk (75),
// nothing written, when the file at the path is no longer the one stamped
// (another copy on a shared drive saved it meanwhile). A file stamped
// never, or gone since, passes.
void checkUnchanged(const QString& nativePath, const FileStamp& stamped);

// True when the path names a regular file; nothing is opened.
bool isRegularFile(const QString& nativePath);

// Opens file (its fileName()) for reading when it is a regular file; false
// when it is anything else or cannot be opened, without waiting either way.
bool openRegularFile(QFile& file);

} // namespace kelvor
