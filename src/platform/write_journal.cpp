#include "write_journal.h"

#include "atomic_file.h"
#include "paths.h"

#include <QByteArray>
#include <QDebug>
#include <QFileInfo>
#include <QList>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvor {

namespace {

// Copied a piece at a time: memory holds a piece, never a file.
constexpr qsizetype kPiece = 1 << 20;

// A journal opens with one line that names the file its old bytes belong
// to, and how many there are: a journal cut short, or one of a file since
// replaced by another, is never put back.
struct JournalHead {
    quint64 device = 0, inode = 0;
    qint64 size = -1;
    off_t length = 0; // of the line
};

QByteArray journalLine(const struct stat& st)
{
    return QByteArray("KELVOR-OLD ") + QByteArray::number(quint64(st.st_dev)) + ' '
           + QByteArray::number(quint64(st.st_ino)) + ' ' + QByteArray::number(qint64(st.st_size)) + '\n';
}

bool readJournalHead(int fd, JournalHead& head)
{
    char line[128];
    const ssize_t n = ::pread(fd, line, sizeof line, 0);
    const QByteArray text(line, n > 0 ? n : 0);
    const qsizetype end = text.indexOf('\n');
    const QList<QByteArray> parts = text.left(end).split(' ');
    if (end < 0 || parts.size() != 4 || parts[0] != "KELVOR-OLD")
        return false;
    bool ok[3] = {};
    head = {parts[1].toULongLong(&ok[0]), parts[2].toULongLong(&ok[1]), parts[3].toLongLong(&ok[2]), off_t(end + 1)};
    struct stat st;
    return ok[0] && ok[1] && ok[2] && ::fstat(fd, &st) == 0 && st.st_size == head.length + head.size;
}

std::atomic<RecoveryListener> recoveryListener{nullptr};

} // namespace

int writeAllAt(int fd, const char* p, qsizetype size, off_t at)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size_t(size), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        p += n;
        size -= n;
        at += n;
    }
    return 0;
}

int copyOver(int from, off_t fromAt, int to, off_t toAt, const std::function<int()>& before)
{
    QByteArray chunk(kPiece, Qt::Uninitialized);
    for (;;) {
        if (before)
            if (const int e = before())
                return e;
        const ssize_t n = ::pread(from, chunk.data(), size_t(chunk.size()), fromAt);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        if (const int e = writeAllAt(to, chunk.constData(), n, toAt))
            return e;
        fromAt += n;
        toAt += n;
    }
    if (::ftruncate(to, toAt) != 0 || ::fsync(to) != 0)
        return errno;
    return 0;
}

WriteJournal::~WriteJournal()
{
    if (fd_ >= 0)
        ::close(fd_); // the lock goes with it
}

int WriteJournal::keep(int target, const struct stat& st, int made, const QString& madePath, const QString& journalPath)
{
    const QByteArray line = journalLine(st);
    int e = ::flock(made, LOCK_EX) != 0 ? errno : writeAllAt(made, line.constData(), line.size(), 0);
    if (e == 0)
        e = copyOver(target, 0, made, line.size());
    if (e == 0 && ::rename(paths::nativeName(madePath).constData(), paths::nativeName(journalPath).constData()) != 0)
        e = errno;
    if (e != 0) {
        ::close(made);
        ::unlink(paths::nativeName(madePath).constData());
        return e;
    }
    fd_ = made;
    headLength_ = line.size();
    path_ = journalPath;
    return 0;
}

int WriteJournal::putBack(int target) const
{
    return copyOver(fd_, headLength_, target, 0);
}

void WriteJournal::remove()
{
    ::unlink(paths::nativeName(path_).constData());
}

QString recoveredText(const QString& nativePath)
{
    return QStringLiteral("上次保存未完成，已恢复原文件：%1").arg(paths::shown(nativePath));
}

void setRecoveryListener(RecoveryListener listener)
{
    recoveryListener.store(listener);
}

bool recoverInterruptedWrite(const QString& nativePath)
{
    // Qt cannot follow a name held in GBK bytes; such a file is taken as named
    const QString canonical = QFileInfo(nativePath).canonicalFilePath();
    const QFileInfo fi(canonical.isEmpty() ? QFileInfo(nativePath).absoluteFilePath() : canonical);
    const QByteArray journal =
        paths::nativeName(fi.absolutePath() + QLatin1Char('/') + AtomicFile::journalName(fi.fileName()));
    // our own journal, copied byte for byte, never read as text
    const int kept = ::open(journal.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (kept < 0)
        return false;
    const int target =
        ::open(paths::nativeName(fi.filePath()).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // The writer holds its journal locked while it writes; one that is not
    // locked any more was left by a writer killed midway. Who may not
    // write the file leaves the journal to who may.
    if (target < 0 || ::flock(kept, LOCK_EX | LOCK_NB) != 0) {
        ::close(kept);
        if (target >= 0)
            ::close(target);
        return false;
    }
    JournalHead head;
    struct stat st;
    const bool ours = readJournalHead(kept, head) && ::fstat(target, &st) == 0 && S_ISREG(st.st_mode)
                      && quint64(st.st_dev) == head.device && quint64(st.st_ino) == head.inode;
    const bool putBack = ours && copyOver(kept, head.length, target, 0) == 0;
    if (putBack || !ours)
        ::unlink(journal.constData());
    ::close(kept);
    ::close(target);
    return putBack;
}

void tellRecovered(const QString& nativePath)
{
    if (const RecoveryListener l = recoveryListener.load())
        l(nativePath);
    else
        qWarning().noquote() << recoveredText(nativePath);
}

} // namespace kelvor
