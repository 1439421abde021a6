#pragma once
#include <QByteArray>
#include <QString>

#include "regular_file.h"
#include "write_journal.h"

struct stat;

namespace kelvor {

// The steps of a write that a test can make fail (see setWriteFault).
// Backup and InPlace are met only by a write in place (see AtomicFile):
// InPlace before each piece of the new bytes goes into the target.
// Journal once the old bytes are kept, before the last look at the target.
enum class WriteStep { Write, Flush, Sync, Rename, Backup, InPlace, Journal };

// One atomic replacement of a file. Bytes go to a temporary file beside the
// target, named temporaryPrefix(the file, or the name of one not made yet)
// + six letters or digits: 35 bytes whatever the target's length, and
// recognisable as a leftover.
// commit() renames it over the target only after every write, the final
// flush and the sync succeeded; any failure, or destruction without
// commit(), removes the temporary file and leaves the target as it was.
// Opening removes every leftover in the folder older than a minute that no
// writer holds (a process killed before its rename), whichever target it
// was for: only
// names of exactly that shape, never a person's file that merely starts
// alike.
//
// What a person owns stays theirs. A link is followed to a regular file;
// anything else at the path (a FIFO, socket, device, folder, a link to one,
// a link loop, a dangling link) is refused and left as it is. A file with
// no write bit is read-only for every user, root included. The replacement
// keeps the old file's owner, group and mode; where the running user cannot
// give the owner back, or the file has other hard links, commit() writes
// the new bytes into the file itself instead of renaming, after a copy of
// the old bytes is kept beside it (WriteJournal) until the write is whole;
// a failed write in place puts the old bytes back, and a write killed
// midway is undone by the next open or write of the file
// (settleKilledWrite). A kill at any instant thus leaves the old file or
// the new one, whole. While it writes in place it holds the file's advisory
// lock (flock), and right before the first byte, and after the last, it
// looks again that the name still holds the file it writes, and after the
// last that the file holds the bytes written (a program that takes no lock
// may have written into it meanwhile): when not, the save fails with
// ChangedOnDisk and the path. A file another writer is at work on fails
// the save with 75, saying so.
//
// A save over the file as it was read gives its stamp (`expected`): the
// file is checked at once, and again at the last moment, before the rename
// or right before the first byte written in place. A change seen fails the
// save with ChangedOnDisk and the path as given, the file left as the other
// program wrote it. An unknown stamp expects nothing.
//
// Errors: 76 when the folder is missing, 75 when the target is no regular
// file, is read-only or one the running user may not write, or the file
// cannot be made or replaced, 61 when the disk is full.
class AtomicFile {
public:
    // When the checks run and the temporary file is made: at once, or only
    // when the first bytes must reach the disk (the buffer is full, or
    // commit()), so a writer that never commits a small file makes nothing,
    // and fails where it would first have written.
    enum class Open { Now, Late };
    explicit AtomicFile(const QString& nativePath, Open when = Open::Now, const FileStamp& expected = {});
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(const char* data, qsizetype size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    // Room for n bytes after those written, for a writer that formats
    // straight into the buffer: filled in place, then kept up to end with
    // wrote(end). The room is valid until the next call.
    char* room(qsizetype n);
    void wrote(const char* end);
    // Adds the bytes of a regular file, read a buffer at a time; false when
    // it cannot be opened or read whole.
    bool writeCopyOf(const QString& sourceNative);
    void commit();
    // The target: as given until a late opening has run.
    QString path() const { return target_; }
    QString temporaryPath() const { return temp_; }

    // Test seam: folder entries the leftover scans of this process have
    // looked at, so a test can see that a write does not list its folder.
    static quint64 leftoverNamesSeen();

private:
    void open();
    void keepOwnerAndMode(const struct stat& old);
    void spill();
    void flushBuffer(WriteStep step);
    void commitInPlace();
    void checkExpected(int fd);
    bool nameHoldsTarget() const;
    void discard();
    [[noreturn]] void fail(int errnoValue);
    QString target_;
    QString temp_;
    int fd_ = -1;
    bool late_ = false; // not opened yet
    QByteArray buffer_;
    bool inPlace_ = false;
    quint64 dev_ = 0, ino_ = 0; // the target written in place
    QString given_;       // the path as the caller named it
    FileStamp expected_;  // the file as it was read, when known
};

// Copies a file whole or not at all: the bytes go through an AtomicFile, so
// a failed copy leaves the target as it was. Error 53 when the source cannot
// be read; the target's errors as AtomicFile's.
void copyFileAtomically(const QString& sourceNative, const QString& targetNative);

// Deletes a file as a delete on the person's system would: a read-only file
// (no write bit) is kept, as is anything that is no regular file; a link is
// removed, never what it names. False when nothing was deleted.
bool removeFile(const QString& nativePath);

// Test seam: while set, each step of every AtomicFile asks fault first; a
// non-zero errno it returns fails that step as the system call would.
using WriteFault = int (*)(WriteStep);
void setWriteFault(WriteFault fault);

} // namespace kelvor
