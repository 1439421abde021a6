#include "write_journal.h"

#include "folder_entries.h"
#include "paths.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDebug>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvor {

namespace {

// Copied a piece at a time: memory holds a piece, never a file.
constexpr qsizetype kPiece = 1 << 20;
// A kill stops a write between pages, never inside one: each page of a file
// our write was killed in holds the old bytes or the new ones.
constexpr qsizetype kPage = 4096;
constexpr auto kJournalMark = ".kelvor-old-";
constexpr auto kAsideMark = ".kelvor-aside-";
constexpr int kHashDigits = 16, kSuffixLength = 6;

// A journal opens with a line naming the file its old bytes belong to (device
// and inode), how many old bytes there are and how many new ones went in,
// then a digest of each page of the new bytes, then the old bytes. A journal
// cut short, one of another file, or one whose file another program has
// saved since, is never put back.
struct JournalHead {
    quint64 device = 0, inode = 0;
    qint64 oldSize = -1, newSize = -1;
    off_t length = 0; // of the line and the digests
    QByteArray digests;
};

quint64 pageDigest(const char* p, qsizetype n)
{
    quint64 h = 0x6b656c766f72ull ^ quint64(n);
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    for (; i < n; ++i)
        h = (h ^ uchar(p[i])) * 0x100000001b3ull;
    return h ^ (h >> 33);
}

qint64 pagesOf(qint64 size)
{
    return (size + kPage - 1) / kPage;
}

// Reads up to n bytes at offset; the count read, -1 on failure.
qsizetype readAt(int fd, char* p, qsizetype n, off_t at)
{
    qsizetype got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, p + got, size_t(n - got), at + got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

// The digests of the pages of the open file's bytes; false when a read fails.
bool digestsOf(int fd, qint64 size, QByteArray& out)
{
    out.resize(pagesOf(size) * 8);
    QByteArray chunk(kPiece, Qt::Uninitialized);
    for (qint64 at = 0; at < size; at += kPiece) {
        const qsizetype want = qsizetype(std::min<qint64>(kPiece, size - at));
        if (readAt(fd, chunk.data(), want, off_t(at)) != want)
            return false;
        for (qsizetype p = 0; p < want; p += kPage) {
            const quint64 d = pageDigest(chunk.constData() + p, std::min(kPage, want - p));
            std::memcpy(out.data() + (at + p) / kPage * 8, &d, 8);
        }
    }
    return true;
}

QByteArray journalLine(const struct stat& st, qint64 newSize)
{
    return QByteArray("KELVOR-OLD 2 ") + QByteArray::number(quint64(st.st_dev)) + ' '
           + QByteArray::number(quint64(st.st_ino)) + ' ' + QByteArray::number(qint64(st.st_size)) + ' '
           + QByteArray::number(newSize) + '\n';
}

bool readJournalHead(int fd, JournalHead& head)
{
    char line[160];
    const qsizetype n = readAt(fd, line, sizeof line, 0);
    const QByteArray text(line, n > 0 ? n : 0);
    const qsizetype end = text.indexOf('\n');
    const QList<QByteArray> parts = text.left(end).split(' ');
    if (end < 0 || parts.size() != 6 || parts[0] != "KELVOR-OLD" || parts[1] != "2")
        return false;
    bool ok[4] = {};
    head.device = parts[2].toULongLong(&ok[0]);
    head.inode = parts[3].toULongLong(&ok[1]);
    head.oldSize = parts[4].toLongLong(&ok[2]);
    head.newSize = parts[5].toLongLong(&ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || head.oldSize < 0 || head.newSize < 0)
        return false;
    head.digests.resize(pagesOf(head.newSize) * 8);
    if (readAt(fd, head.digests.data(), head.digests.size(), off_t(end + 1)) != head.digests.size())
        return false;
    head.length = off_t(end + 1 + head.digests.size());
    struct stat st;
    // a journal cut short is no journal
    return ::fstat(fd, &st) == 0 && st.st_size == head.length + head.oldSize;
}

// Whether the file holds what a write of ours left in it: each page the old
// bytes (from the journal) or the new ones (by their digest), and a size the
// write passed through.
bool asOurWriteLeftIt(int target, int kept, const JournalHead& head)
{
    struct stat st;
    if (::fstat(target, &st) != 0)
        return false;
    const qint64 size = st.st_size;
    if ((size != head.newSize && size < head.oldSize) || size > std::max(head.oldSize, head.newSize))
        return false;
    QByteArray mine(kPiece, Qt::Uninitialized), old(kPiece, Qt::Uninitialized);
    for (qint64 at = 0; at < size; at += kPiece) {
        const qsizetype want = qsizetype(std::min<qint64>(kPiece, size - at));
        const qsizetype oldWant = qsizetype(std::clamp<qint64>(head.oldSize - at, 0, want));
        if (readAt(target, mine.data(), want, off_t(at)) != want
            || readAt(kept, old.data(), oldWant, head.length + off_t(at)) != oldWant)
            return false;
        for (qsizetype p = 0; p < want; p += kPage) {
            const qsizetype end = std::min(p + kPage, want);
            const auto sameAsOld = [&](qsizetype from) {
                return end <= oldWant && std::memcmp(mine.constData() + from, old.constData() + from, end - from) == 0;
            };
            if (sameAsOld(p))
                continue;
            const qint64 page = (at + p) / kPage;
            const qsizetype newEnd = qsizetype(std::min<qint64>(at + end, head.newSize) - at);
            quint64 d = 0;
            if (page < pagesOf(head.newSize))
                std::memcpy(&d, head.digests.constData() + page * 8, 8);
            const bool isNew = page < pagesOf(head.newSize) && pageDigest(mine.constData() + p, newEnd - p) == d
                               && (newEnd == end || sameAsOld(newEnd));
            if (!isNew)
                return false;
        }
    }
    return true;
}

QString hashDigits(const QString& targetName)
{
    const QByteArray hash = QCryptographicHash::hash(targetName.toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(hash.left(kHashDigits / 2).toHex());
}

QString randomSuffix()
{
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    for (int i = 0; i < kSuffixLength; ++i)
        s += QLatin1Char(chars[QRandomGenerator::global()->bounded(int(sizeof chars - 1))]);
    return s;
}

// Removes the files that killed writers of the target left beside it: a
// writer holds its files locked while it lives.
void removeDeadWritersFiles(const QString& folder, const QString& targetName)
{
    const QString prefix = temporaryPrefix(targetName);
    for (const QString& entry : folders::entriesStartingWith(folder, prefix)) {
        const QByteArray name = paths::nativeName(folder + QLatin1Char('/') + entry);
        // opened only to ask for its lock, never read
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (fd < 0)
            continue;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(name.constData());
        ::close(fd);
    }
}

std::atomic<RecoveryListener> recoveryListener{nullptr};

} // namespace

QString journalName(quint64 device, quint64 inode)
{
    return QLatin1String(kJournalMark) + QString::number(device, 16) + QLatin1Char('-') + QString::number(inode, 16);
}

QString temporaryPrefix(const QString& targetName)
{
    // A fixed length whatever the target's: a name of 255 bytes can still be
    // rewritten.
    return QStringLiteral(".kelvor-tmp-") + hashDigits(targetName) + QLatin1Char('-');
}

int createBeside(const QString& folder, const QString& prefix, mode_t mode, QString& made)
{
    for (int attempt = 0;; ++attempt) {
        made = folder + QLatin1Char('/') + prefix + randomSuffix();
        const QByteArray name = paths::nativeName(made);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        struct stat st;
        // A sweep that took the file between its making and its lock
        // removed it: made again.
        if (fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        const int e = errno;
        if (fd >= 0)
            ::close(fd);
        if ((fd < 0 && e != EEXIST) || attempt > 100) {
            made.clear();
            errno = e;
            return -1;
        }
    }
}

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

int WriteJournal::keep(int target, const struct stat& st, int fresh, int made, const QString& madePath)
{
    struct stat news;
    QByteArray digests;
    int e = ::fstat(fresh, &news) != 0 ? errno : 0;
    if (e == 0 && !digestsOf(fresh, news.st_size, digests))
        e = errno ? errno : EIO;
    const QByteArray line = journalLine(st, e == 0 ? qint64(news.st_size) : 0);
    if (e == 0)
        e = writeAllAt(made, line.constData(), line.size(), 0);
    if (e == 0)
        e = writeAllAt(made, digests.constData(), digests.size(), off_t(line.size()));
    const off_t head = off_t(line.size() + digests.size());
    if (e == 0)
        e = copyOver(target, 0, made, head);
    const QString journalPath =
        QFileInfo(madePath).absolutePath() + QLatin1Char('/') + journalName(quint64(st.st_dev), quint64(st.st_ino));
    if (e == 0 && ::rename(paths::nativeName(madePath).constData(), paths::nativeName(journalPath).constData()) != 0)
        e = errno;
    if (e != 0) {
        ::close(made);
        ::unlink(paths::nativeName(madePath).constData());
        return e;
    }
    fd_ = made;
    headLength_ = head;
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

QString recoveryText(Recovery what, const QString& nativePath)
{
    switch (what) {
    case Recovery::Recovered:
        return QStringLiteral("上次保存未完成，已恢复原文件：%1").arg(paths::shown(nativePath));
    case Recovery::SetAside:
        return QStringLiteral("上次保存未完成，此后文件已被其他程序修改，保留现有文件，未恢复原文件：%1")
            .arg(paths::shown(nativePath));
    case Recovery::None:
        break;
    }
    return QString();
}

void setRecoveryListener(RecoveryListener listener)
{
    recoveryListener.store(listener);
}

namespace {

Recovery rollBack(const QFileInfo& fi)
{
    const QByteArray file = paths::nativeName(fi.filePath());
    const int target = ::open(file.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    // Who may not write the file leaves the journal to who may.
    if (target < 0)
        return Recovery::None;
    if (::fstat(target, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(target);
        return Recovery::None;
    }
    const QByteArray journal =
        paths::nativeName(fi.absolutePath() + QLatin1Char('/') + journalName(quint64(st.st_dev), quint64(st.st_ino)));
    // our own journal, copied byte for byte, never read as text
    const int kept = ::open(journal.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // The writer holds its journal locked while it writes; one that is not
    // locked any more was left by a writer killed midway.
    if (kept < 0 || ::flock(kept, LOCK_EX | LOCK_NB) != 0) {
        if (kept >= 0)
            ::close(kept);
        ::close(target);
        return Recovery::None;
    }
    JournalHead head;
    Recovery done = Recovery::None;
    if (!readJournalHead(kept, head) || head.device != quint64(st.st_dev) || head.inode != quint64(st.st_ino)) {
        ::unlink(journal.constData()); // cut short, or not of this file: nothing to put back
    } else if (!asOurWriteLeftIt(target, kept, head)) {
        const QByteArray aside = paths::nativeName(fi.absolutePath() + QLatin1Char('/') + QLatin1String(kAsideMark)
                                                   + QString::number(head.device, 16) + QLatin1Char('-')
                                                   + QString::number(head.inode, 16));
        ::rename(journal.constData(), aside.constData());
        done = Recovery::SetAside;
    } else if (copyOver(kept, head.length, target, 0) == 0) {
        ::unlink(journal.constData());
        done = Recovery::Recovered;
    }
    ::close(kept);
    ::close(target);
    return done;
}

} // namespace

Recovery settleKilledWrite(const QString& nativePath, bool quiet)
{
    // Qt cannot follow a name held in GBK bytes; such a file is taken as named
    const QString canonical = QFileInfo(nativePath).canonicalFilePath();
    const QFileInfo fi(canonical.isEmpty() ? QFileInfo(nativePath).absoluteFilePath() : canonical);
    const Recovery done = rollBack(fi);
    removeDeadWritersFiles(fi.absolutePath(), fi.fileName());
    if (done != Recovery::None && !quiet) {
        if (const RecoveryListener l = recoveryListener.load())
            l(done, fi.filePath());
        else
            qWarning().noquote() << recoveryText(done, fi.filePath());
    }
    return done;
}

} // namespace kelvor
