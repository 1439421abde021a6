#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "write_journal.h"

class QFile;

namespace kelvor {

// A file a person hands over is read only when it is a regular file (a link
// followed to one). A FIFO, a device, a socket or a folder is refused at
// once: opening a FIFO for reading waits for a writer that never comes.

// What shows that a file changed since it was read: which file it is, its
// size, its modification time, and a digest of its bytes, so that a file
// only touched (same bytes, new time) is not taken for a changed one.
struct FileStamp {
    quint64 device = 0, inode = 0;
    qint64 size = -1; // -1: no file
    qint64 modifiedNs = 0;
    quint64 digest = 0;
    bool digested = false;
    bool known() const { return size >= 0; }
    // The same file, size and time: nothing read.
    bool sameState(const FileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs;
    }
    bool sameFile(const FileStamp& o) const { return known() && o.known() && device == o.device && inode == o.inode; }
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// The stamp of the file at the path (a link followed), or of an open file,
// its bytes digested by reads from its start.
FileStamp stampOf(const QString& nativePath);
FileStamp stampOf(int fd);
// The same without the digest: a look, no read; by path, found by the bytes
// that name it (a name held in GBK bytes too).
FileStamp stateOf(int fd);
FileStamp stateOf(const QString& nativePath);
// The digest stampOf takes, of bytes a reader holds anyway: `bytes` start
// `digested` chunks into the file (kDigestStart for none), and hold whole
// chunks of kDigestChunk bytes, or the rest of the file. A file stamped by
// its state before the reading and this digest of what was read is stamped
// as stampOf would have.
constexpr quint64 kDigestStart = 0x6b656c766f72; // any fixed seed: digests are compared within one process
constexpr qsizetype kDigestChunk = 1 << 20;
quint64 digestOf(QByteArrayView bytes, quint64 digested = kDigestStart);

// A person's drawing, document or sheet is stamped when opened and saved,
// and checked here before it is saved again: raises ChangedOnDisk (75),
// nothing written, when the file at the path now holds other bytes than the
// ones stamped (another copy on a shared drive saved it meanwhile). A file
// stamped never, or gone since, passes; so does one with the same bytes.
void checkUnchanged(const QString& nativePath, const FileStamp& stamped);
// The same question of an open file, or of the file at the path: true
// when it still holds the bytes stamped.
bool stillAsStamped(int fd, const FileStamp& stamped);
bool stillAsStamped(const QString& nativePath, const FileStamp& stamped);

// True when the path names a regular file; nothing is opened.
bool isRegularFile(const QString& nativePath);

// Opens file (its fileName()) for reading when it is a regular file; false
// when it is anything else or cannot be opened, without waiting either way.
// A write of ours killed midway is settled first (settleKilledWrite): said
// there, or, when `settled` is given, put there for the caller to say. A
// file another writer is at work on is not read: false with `settled` Busy,
// or without `settled`, error 75 saying so.
bool openRegularFile(QFile& file, Settled* settled = nullptr);

// The bytes of an open regular file, mapped read-only when it can be, else
// read. Another program may cut the file short while it is read: a page of
// the mapping past the new end then reads as zeros instead of killing the
// process with SIGBUS, and cut() says that it happened.
class GuardedBytes {
public:
    GuardedBytes(QFile& file, qint64 size);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const QByteArray& bytes() const { return bytes_; }
    bool mapped() const { return map_ != nullptr; }
    bool cut() const;

private:
    QByteArray bytes_;
    void* map_ = nullptr;
    qint64 length_ = 0;
    int slot_ = -1;
};

} // namespace kelvor
