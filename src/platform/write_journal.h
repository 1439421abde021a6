#pragma once
#include <QString>
#include <QtGlobal>

#include <functional>
#include <sys/types.h>

struct stat;

namespace kelvor {

// The rollback journal of a write in place (AtomicFile, where a file cannot
// be replaced by a rename): the old bytes, after one line naming the file
// they belong to, kept beside it whole and on the disk before the first new
// byte goes in, and removed once the new bytes are whole. A write killed
// midway leaves the journal, locked no more, and the next open of the file
// puts the old bytes back (recoverInterruptedWrite), as SQLite's journal does.
class WriteJournal {
public:
    WriteJournal() = default;
    ~WriteJournal();
    WriteJournal(const WriteJournal&) = delete;
    WriteJournal& operator=(const WriteJournal&) = delete;

    // Keeps the old bytes of the open target, whose state is st: written
    // into made (a new file of this writer at madePath, locked here) and
    // renamed to journalPath once whole. 0, or the errno of the failure;
    // then nothing is left behind.
    int keep(int target, const struct stat& st, int made, const QString& madePath, const QString& journalPath);
    // Puts the old bytes back over the target; 0, or the errno.
    int putBack(int target) const;
    // Removes the journal: the target is whole again, old or new.
    void remove();

private:
    int fd_ = -1;
    off_t headLength_ = 0;
    QString path_;
};

// Writes all of the bytes at offset; 0, or the errno of the failure.
int writeAllAt(int fd, const char* p, qsizetype size, off_t at);
// Copies the bytes of `from` after fromAt over `to` from toAt on and cuts
// `to` where they end, piece by piece, synced; `before` (when given) is
// asked before each piece and a non-zero errno it gives stops the copy.
// 0, or the errno of the failure.
int copyOver(int from, off_t fromAt, int to, off_t toAt, const std::function<int()>& before = {});

// Puts back the old bytes of a write in place that was killed midway, from
// the journal it kept beside the file, and removes the journal; true when
// the file was put back, which the caller says once (tellRecovered, or its
// own transcript). A journal of a file replaced since (another file at the
// path) is removed without putting anything back; one whose writer is still
// at work is left to it.
bool recoverInterruptedWrite(const QString& nativePath);

// "上次保存未完成，已恢复原文件：<path>"
QString recoveredText(const QString& nativePath);

// Says that the file was put back: to the recovery listener, or without
// one to the standard error.
void tellRecovered(const QString& nativePath);
using RecoveryListener = void (*)(const QString& nativePath);
void setRecoveryListener(RecoveryListener listener);

} // namespace kelvor
