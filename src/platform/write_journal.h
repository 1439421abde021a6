#pragma once
#include <QString>
#include <QtGlobal>

#include <functional>
#include <sys/types.h>

struct stat;

namespace kelvor {

// The rollback journal of a write in place (AtomicFile, where a file cannot
// be replaced by a rename): the old bytes, after a head naming the file they
// belong to (device and inode) and what a write of ours may have left in it,
// kept beside it whole and on the disk before the first new byte goes in,
// and removed once the new bytes are whole. A write killed midway leaves the
// journal, locked no more, and the next open of the file by any of its names
// puts the old bytes back (settleKilledWrite), as SQLite's journal does.
class WriteJournal {
public:
    WriteJournal() = default;
    ~WriteJournal();
    WriteJournal(const WriteJournal&) = delete;
    WriteJournal& operator=(const WriteJournal&) = delete;

    // Keeps the old bytes of the open target, whose state is st, and a
    // digest of each page of the new bytes in fresh: written into made (a
    // new locked file of this writer, madePath) and renamed to the journal
    // of the target once whole, its place noted where an open of the file
    // by a name in another folder finds it. 0, or the errno of the failure;
    // then nothing is left behind.
    int keep(int target, const struct stat& st, int fresh, int made, const QString& madePath);
    // Puts the old bytes back over the target; 0, or the errno.
    int putBack(int target) const;
    // Whether the target holds the new bytes as kept (their size and the
    // digest of each page): false when another program wrote into it too.
    bool holdsNew(int target) const;
    // Removes the journal: the target is whole again, old or new.
    void remove();

private:
    int fd_ = -1;
    off_t headLength_ = 0;
    qint64 newSize_ = 0;
    QByteArray digests_;
    QString path_;
    QByteArray noted_;
};

// The journal's name beside the file: ".kelvor-old-" + the device and inode
// of the file in hex, so that any name of the file finds it.
QString journalName(quint64 device, quint64 inode);
// ".kelvor-tmp-" + 16 hex digits + "-": the start of the name of every file
// a writer of the target makes beside it. The digits are a hash of the
// file's device and inode when there is a file, so that an open by any of
// its names finds them; of the name for a file not made yet.
QString temporaryPrefix(const QString& targetName);
QString temporaryPrefix(quint64 device, quint64 inode);
// Makes a file named prefix + six letters or digits in the folder, open for
// reading and writing and locked for as long as it is open, so that no
// sweep takes it from a writer at work; -1 with errno set when none can be
// made.
int createBeside(const QString& folder, const QString& prefix, mode_t mode, QString& made);

// Reads up to `n` bytes of the open file from `at` into `into`: fewer only
// where the file ends, -1 when a read fails.
qsizetype readAt(int fd, char* into, qsizetype n, qint64 at);

// Writes all of the bytes at offset; 0, or the errno of the failure.
int writeAllAt(int fd, const char* p, qsizetype size, off_t at);
// Copies the bytes of `from` after fromAt over `to` from toAt on and cuts
// `to` where they end, piece by piece, synced; `before` (when given) is
// asked before each piece and a non-zero errno it gives stops the copy.
// 0, or the errno of the failure.
int copyOver(int from, off_t fromAt, int to, off_t toAt, const std::function<int()>& before = {});

// What the first open of a file found of a write in place.
// Recovered: a write of ours was killed midway and the old bytes are back.
// SetAside: the file no longer holds what our killed write left (another
// program saved it since), so it is kept as it is and the old bytes are
// kept as a drawing beside it (`kept`, "<name>-原文件.<ext>"). NotOurs: a
// journal not ours beyond doubt (see settleKilledWrite) was found
// (`kept`) and left alone, the file untouched. Busy: a writer is at work
// on the file (its journal there and locked) and stayed so while the open
// waited; the file must not be read.
enum class Recovery { None, Recovered, SetAside, NotOurs, Busy };

struct Settled {
    Recovery what = Recovery::None;
    QString file; // as settled: the file's full path, links followed
    QString kept; // SetAside: the old bytes' drawing (empty when none could be made); NotOurs: the journal
};

// The one place a write in place is settled before the file is read or
// written: finds its journal by the file's device and inode, beside the
// name opened or, by the note its writer left, beside the name it wrote
// through in another folder. A journal is put back only when it is ours
// beyond doubt: a regular file of one link, owned by the running user,
// writable by no one else, naming this file; any other is left alone and
// said. It puts the old bytes back only when the file holds what our write
// left in it (each page the old bytes or the new ones), else sets them
// aside; then removes what killed writers of the file left in those
// folders (temporary files no writer holds). A journal whose writer is
// still at work is waited for a short while, then the open is refused
// (Busy). Says what it did to the recovery listener, or without one on the
// standard error, unless `quiet` (the caller says it in its own way); a
// refusal is the caller's to say. A journal of a file the running user may
// not write is left to who may.
Settled settleKilledWrite(const QString& nativePath, bool quiet = false);

// "上次保存未完成，已恢复原文件：<path>" and the like; empty for None.
QString recoveryText(const Settled& what);
// Why a file whose writer is at work is not read: "另一程序正在保存该文件，请稍后再打开".
QString liveWriterReason();

using RecoveryListener = void (*)(const Settled& what);
void setRecoveryListener(RecoveryListener listener);
// Says what was settled as settleKilledWrite says it: to the listener, or
// on the standard error.
void sayRecovery(const Settled& what);

} // namespace kelvor
