#include "write_journal.h"

#include "folder_entries.h"
#include "paths.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <climits>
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
// A reader that meets a writer at work waits this long for it, looking
// again every few milliseconds, then refuses.
constexpr int kLiveWriterWaitMs = 3000, kLiveWriterPollMs = 20;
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
            const bool digested = page < pagesOf(head.newSize) && (page + 1) * 8 <= head.digests.size();
            if (digested)
                std::memcpy(&d, head.digests.constData() + page * 8, 8);
            const bool isNew = digested && pageDigest(mine.constData() + p, newEnd - p) == d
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

// Removes the files that killed writers left in the folder under the
// prefix: a writer holds its files locked while it lives.
void removeDeadWritersFiles(const QString& folder, const QString& prefix)
{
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

// A writer in place notes, in a folder of the running user's, where the
// journal of the file lies: a link named by the file's device and inode,
// holding the folder's path (read back, never followed). An open of the
// file by a name in another folder finds the journal by it.
QByteArray noteOf(quint64 device, quint64 inode)
{
    return paths::nativeName(paths::windir()) + "/kelvor-writes/" + QByteArray::number(device, 16) + '-'
           + QByteArray::number(inode, 16);
}

// The note made, or empty when none could be: the journal is then found
// beside the name written through only.
QByteArray noteWhere(const struct stat& st, const QString& folder)
{
    const QByteArray note = noteOf(quint64(st.st_dev), quint64(st.st_ino));
    ::mkdir(note.left(note.lastIndexOf('/')).constData(), 0700);
    ::unlink(note.constData()); // the note of a writer killed before it took it away
    return ::symlink(QFile::encodeName(folder).constData(), note.constData()) == 0 ? note : QByteArray();
}

// The folder a note names, when there is a note of this user's.
QString notedFolder(quint64 device, quint64 inode)
{
    const QByteArray note = noteOf(device, inode);
    struct stat ls;
    char folder[PATH_MAX];
    if (::lstat(note.constData(), &ls) != 0 || !S_ISLNK(ls.st_mode) || ls.st_uid != ::geteuid())
        return {};
    const ssize_t n = ::readlink(note.constData(), folder, sizeof folder);
    return n > 0 && n < ssize_t(sizeof folder) ? QFile::decodeName(QByteArray(folder, n)) : QString();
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

QString temporaryPrefix(quint64 device, quint64 inode)
{
    return temporaryPrefix(QStringLiteral("%1-%2").arg(device, 0, 16).arg(inode, 0, 16));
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

qsizetype readAt(int fd, char* into, qsizetype n, qint64 at)
{
    qsizetype done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, into + done, size_t(n - done), off_t(at + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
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
    const QString folder = QFileInfo(madePath).absolutePath();
    const QString journalPath = folder + QLatin1Char('/') + journalName(quint64(st.st_dev), quint64(st.st_ino));
    if (e == 0)
        noted_ = noteWhere(st, folder);
    if (e == 0 && ::rename(paths::nativeName(madePath).constData(), paths::nativeName(journalPath).constData()) != 0)
        e = errno;
    if (e != 0) {
        ::close(made);
        ::unlink(paths::nativeName(madePath).constData());
        if (!noted_.isEmpty())
            ::unlink(noted_.constData());
        noted_.clear();
        return e;
    }
    fd_ = made;
    headLength_ = head;
    newSize_ = news.st_size;
    digests_ = digests;
    path_ = journalPath;
    return 0;
}

int WriteJournal::putBack(int target) const
{
    return copyOver(fd_, headLength_, target, 0);
}

bool WriteJournal::holdsNew(int target) const
{
    struct stat st;
    QByteArray now;
    return ::fstat(target, &st) == 0 && st.st_size == newSize_ && digestsOf(target, newSize_, now)
           && now == digests_;
}

void WriteJournal::remove()
{
    ::unlink(paths::nativeName(path_).constData());
    if (!noted_.isEmpty())
        ::unlink(noted_.constData());
}

QString liveWriterReason()
{
    return QStringLiteral("该文件正在被另一程序保存，请稍后再试");
}

QString recoveryText(const Settled& what)
{
    const QString file = paths::shown(what.file);
    switch (what.what) {
    case Recovery::Recovered:
        return QStringLiteral("上次保存未完成，已恢复原文件：%1").arg(file);
    case Recovery::SetAside:
        if (what.kept.isEmpty())
            return QStringLiteral("上次保存未完成，此后文件已被其他程序修改，保留现有文件，未恢复原文件：%1").arg(file);
        return QStringLiteral("上次保存未完成，此后文件已被其他程序修改，保留现有文件：%1；原文件另存为：%2")
            .arg(file, paths::shown(what.kept));
    case Recovery::NotOurs:
        return QStringLiteral("发现来历不明的保存记录：%1，未使用，文件未改动：%2").arg(paths::shown(what.kept), file);
    case Recovery::Busy:
        return liveWriterReason() + QStringLiteral("：") + file;
    case Recovery::None:
        break;
    }
    return QString();
}

void setRecoveryListener(RecoveryListener listener)
{
    recoveryListener.store(listener);
}

void sayRecovery(const Settled& what)
{
    if (const RecoveryListener l = recoveryListener.load())
        l(what);
    else
        qWarning().noquote() << recoveryText(what);
}

namespace {

// Ours beyond doubt: made by this user and no one else may have changed it
// since. Its bytes prove nothing, as anyone who may read the file can make
// every page of it look new.
bool oursBeyondDoubt(const struct stat& js)
{
    return S_ISREG(js.st_mode) && js.st_nlink == 1 && js.st_uid == ::geteuid() && (js.st_mode & 022) == 0;
}

// Waits a short while for the writer that holds the journal locked; true
// once it let go (killed, or done and the journal removed).
bool writerGone(int kept)
{
    for (int waited = 0;; waited += kLiveWriterPollMs) {
        struct stat js;
        if (::flock(kept, LOCK_EX | LOCK_NB) == 0 || (::fstat(kept, &js) == 0 && js.st_nlink == 0))
            return true;
        if (waited >= kLiveWriterWaitMs)
            return false;
        ::usleep(kLiveWriterPollMs * 1000);
    }
}

// Keeps the old bytes of the journal as a drawing a person can open, beside
// the file, under a name no file has yet ("<name>-原文件.<ext>", then
// "-原文件(2)" and on): written whole under a temporary name first, so a
// kill leaves no half of it under that name. Its path, or empty.
QString keepOldBytes(int kept, const JournalHead& head, const QFileInfo& fi)
{
    QString made;
    const int fd = createBeside(fi.absolutePath(), temporaryPrefix(head.device, head.inode), 0600, made);
    if (fd < 0)
        return QString();
    const QByteArray madeName = paths::nativeName(made);
    QString kept2;
    if (copyOver(kept, head.length, fd, 0) == 0) {
        const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
        for (int n = 1; n < 100 && kept2.isEmpty(); ++n) {
            const QString name = fi.completeBaseName() + QStringLiteral("-原文件")
                                 + (n > 1 ? QStringLiteral("(%1)").arg(n) : QString()) + ext;
            const QString path = fi.absolutePath() + QLatin1Char('/') + name;
            // a link never replaces a file that is there
            if (::link(madeName.constData(), paths::nativeName(path).constData()) == 0)
                kept2 = path;
            else if (errno != EEXIST)
                break;
        }
    }
    ::unlink(madeName.constData());
    ::close(fd);
    return kept2;
}

// Puts the old bytes of a journal of ours back over the file, when the
// file holds what our write left in it, else keeps them beside it.
Settled applyJournal(const QFileInfo& fi, const struct stat& st, int kept, const QString& journalPath)
{
    const QByteArray journal = paths::nativeName(journalPath);
    Settled done{Recovery::None, fi.filePath(), {}};
    JournalHead head;
    if (!readJournalHead(kept, head)) {
        ::unlink(journal.constData()); // cut short: nothing to put back
        return done;
    }
    if (head.device != quint64(st.st_dev) || head.inode != quint64(st.st_ino))
        return {Recovery::NotOurs, fi.filePath(), journalPath};
    // Who may not write the file leaves the journal to who may.
    const int target =
        ::open(paths::nativeName(fi.filePath()).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat now;
    if (target < 0)
        return done;
    if (::fstat(target, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino
        && ::flock(target, LOCK_EX | LOCK_NB) == 0) {
        if (!asOurWriteLeftIt(target, kept, head)) {
            done.what = Recovery::SetAside;
            done.kept = keepOldBytes(kept, head, fi);
            if (!done.kept.isEmpty())
                ::unlink(journal.constData());
        } else if (copyOver(kept, head.length, target, 0) == 0) {
            ::unlink(journal.constData());
            done.what = Recovery::Recovered;
        }
    }
    ::close(target);
    return done;
}

// Settles the journal of the file in one folder, if there is one.
Settled settleIn(const QFileInfo& fi, const struct stat& st, const QString& folder)
{
    const QString journalPath = folder + QLatin1Char('/') + journalName(quint64(st.st_dev), quint64(st.st_ino));
    const QByteArray journal = paths::nativeName(journalPath);
    const Settled notOurs{Recovery::NotOurs, fi.filePath(), journalPath};
    // our own journal, copied byte for byte, never read as text
    const int kept = ::open(journal.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat js;
    if (kept < 0)
        return ::lstat(journal.constData(), &js) == 0 ? notOurs : Settled{Recovery::None, fi.filePath(), {}};
    Settled done{Recovery::None, fi.filePath(), {}};
    // The writer holds its journal locked while it writes; one that is not
    // locked any more was left by a writer killed midway.
    if (!writerGone(kept))
        done.what = Recovery::Busy;
    else if (::fstat(kept, &js) != 0 || js.st_nlink == 0)
        ; // its writer finished
    else if (!oursBeyondDoubt(js))
        done = notOurs;
    else
        done = applyJournal(fi, st, kept, journalPath);
    ::close(kept);
    return done;
}

// Takes the note of a write in place away once no journal of the file is
// left in its folder, while no writer holds the file (a writer takes its
// lock before it notes).
void forgetNote(const QByteArray& file, const struct stat& st, const QString& folder)
{
    const QByteArray note = noteOf(quint64(st.st_dev), quint64(st.st_ino));
    const QByteArray journal =
        paths::nativeName(folder + QLatin1Char('/') + journalName(quint64(st.st_dev), quint64(st.st_ino)));
    struct stat ls;
    if (folder.isEmpty() || ::lstat(journal.constData(), &ls) == 0)
        return;
    // opened only to take its lock, never read
    const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &ls) == 0 && ls.st_dev == st.st_dev && ls.st_ino == st.st_ino
        && ::flock(fd, LOCK_SH | LOCK_NB) == 0)
        ::unlink(note.constData());
    if (fd >= 0)
        ::close(fd);
}

} // namespace

Settled settleKilledWrite(const QString& nativePath, bool quiet)
{
    // Qt cannot follow a name held in GBK bytes; such a file is taken as named
    const QString canonical = QFileInfo(nativePath).canonicalFilePath();
    const QFileInfo fi(canonical.isEmpty() ? QFileInfo(nativePath).absoluteFilePath() : canonical);
    const QByteArray file = paths::nativeName(fi.filePath());
    const QString opened = fi.absolutePath();
    Settled done{Recovery::None, fi.filePath(), {}};
    struct stat st;
    if (::stat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        removeDeadWritersFiles(opened, temporaryPrefix(fi.fileName()));
        return done;
    }
    // the folder its writer noted first: the name it wrote through may lie
    // in another folder than the name opened
    QStringList folders;
    const QString noted = notedFolder(quint64(st.st_dev), quint64(st.st_ino));
    if (!noted.isEmpty() && noted != opened)
        folders.append(noted);
    folders.append(opened);
    for (const QString& folder : folders) {
        done = settleIn(fi, st, folder);
        if (done.what != Recovery::None)
            break;
    }
    if (done.what == Recovery::Busy)
        return done; // the writer's files are its own
    for (const QString& folder : folders)
        removeDeadWritersFiles(folder, temporaryPrefix(quint64(st.st_dev), quint64(st.st_ino)));
    removeDeadWritersFiles(opened, temporaryPrefix(fi.fileName()));
    forgetNote(file, st, noted);
    if (done.what != Recovery::None && !quiet)
        sayRecovery(done);
    return done;
}

} // namespace kelvor
