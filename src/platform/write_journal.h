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
    // of the target once whole. 0, or the errno of the failure; then nothing
    // is left behind.
    int keep(int target, const struct stat& st, int fresh, int made, const QString& madePath);
    // Puts the old bytes back over the target; 0, or the errno.
    int putBack(int target) const;
    // Removes the journal: the target is whole again, old or new.
    void remove();

private:
    int fd_ = -1;
    off_t headLength_ = 0;
    QString path_;
};

// The journal's name beside the file: ".kelvor-old-" + the device and inode
// of the file in hex, so that any name of the file finds it.
QString journalName(quint64 device, quint64 inode);
// ".kelvor-tmp-" + 16 hex digits of the name's hash + "-": the start of the
// name of every file a writer of the target makes beside it.
QString temporaryPrefix(const QString& targetName);
// Makes a file named prefix + six letters or digits in the folder, open for
// reading and writing and locked for as long as it is open, so that no
// sweep takes it from a writer at work; -1 with errno set when none can be
// made.
int createBeside(const QString& folder, const QString& prefix, mode_t mode, QString& made);

// Writes all of the bytes at offset; 0, or the errno of the failure.
int writeAllAt(int fd, const char* p, qsizetype size, off_t at);
// Copies the bytes of `from` after fromAt over `to` from toAt on and cuts
// `to` where they end, piece by piece, synced; `before` (when given) is
// asked before each piece and a non-zero errno it gives stops the copy.
// 0, or the errno of the failure.
int copyOver(int from, off_t fromAt, int to, off_t toAt, const std::function<int()>& before = {});

// What the first open of a file found of a write of ours killed midway.
// Recovered: the old bytes are back. SetAside: the file no longer holds what
// our write left (another program saved it since), so it is kept as it is
// and the journal is renamed aside (".kelvor-aside-…") for whoever wants
// the old bytes.
enum class Recovery { None, Recovered, SetAside };

// The one place a killed write in place is settled: finds its journal by
// the file's device and inode, puts the old bytes back only when the file
// holds what our write left in it (each page the old bytes or the new ones),
// else sets the journal aside; then removes what killed writers of this
// name left beside it (temporary files no writer holds). Says what it did
// to the recovery listener, or without one on the standard error, unless
// `quiet` (the caller says it in its own way). A journal whose writer is
// still at work is left to it, as is one of a file the running user may not
// write.
Recovery settleKilledWrite(const QString& nativePath, bool quiet = false);

// "上次保存未完成，已恢复原文件：<path>" and the like; empty for None.
QString recoveryText(Recovery what, const QString& nativePath);

using RecoveryListener = void (*)(Recovery what, const QString& nativePath);
void setRecoveryListener(RecoveryListener listener);

} // namespace kelvor
