#include "atomic_file.h"

#include "commit_witness.h"
#include "errors.h"
#include "folder_entries.h"
#include "paths.h"
#include "regular_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvor {

namespace {

std::atomic<WriteFault> writeFault{nullptr};
std::atomic<CommitWitness> commitWitness{nullptr};

// The errno a step fails with: the injected one, else 0.
int injected(WriteStep step)
{
    const WriteFault f = writeFault.load();
    return f ? f(step) : 0;
}

// Bytes held before they go to the temporary file.
constexpr qsizetype kSpillAt = 1 << 20;
constexpr int kLeftoverAge = 60; // seconds

int errorNumberFor(int e)
{
    return (e == ENOSPC || e == EDQUOT || e == EFBIG) ? err::DiskFull : err::PathFileAccess;
}

constexpr int kHashDigits = 16, kSuffixLength = 6;

std::atomic<quint64> leftoverNames{0};

// The exact shape of our temporary names: mark, hash digits, "-", suffix.
// A person's ".kelvor-tmp-notes.txt" is not ours to remove.
bool isOurTemporaryName(const QString& name)
{
    static const QRegularExpression shape(QStringLiteral(R"(^\.kelvor-tmp-[0-9a-f]{%1}-[A-Za-z0-9]{%2}$)")
                                              .arg(kHashDigits)
                                              .arg(kSuffixLength));
    return shape.match(name).hasMatch();
}

// What killed writers left in the folder, of any target, once older than a
// minute (younger ones may be another writer at work). Found in the folder's
// kept entries, so a batch writing thousands of files lists nothing.
void removeOldLeftovers(const QString& folder)
{
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-kLeftoverAge);
    for (const QString& entry : folders::entriesStartingWith(folder, QStringLiteral(".kelvor-tmp-"))) {
        ++leftoverNames;
        if (!isOurTemporaryName(entry))
            continue;
        const QFileInfo fi(folder + QLatin1Char('/') + entry);
        if (!fi.isFile() || fi.isSymLink() || fi.lastModified().toUTC() >= limit)
            continue;
        // a writer holds its files locked while it lives
        const QByteArray name = paths::nativeName(fi.filePath());
        // opened only to ask for its lock, never read
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(name.constData());
        if (fd >= 0)
            ::close(fd);
    }
}

// Follows a link at the path to the regular file it names; anything else
// there that is no regular file (a FIFO, socket, device, folder, a link to
// one of them, a loop, a dangling link) is refused with 75. True with `st`
// filled when a file is there, false when nothing is.
bool regularTarget(const QString& nativePath, QFileInfo& fi, struct stat& st)
{
    const QByteArray given = paths::nativeName(nativePath);
    if (::lstat(given.constData(), &st) != 0)
        return false; // nothing there, or a folder on the way that is missing
    if (S_ISLNK(st.st_mode)) {
        if (::stat(given.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            raise(err::PathFileAccess);
        fi = QFileInfo(fi.canonicalFilePath());
        if (fi.filePath().isEmpty())
            raise(err::PathFileAccess);
    } else if (!S_ISREG(st.st_mode)) {
        raise(err::PathFileAccess);
    }
    return true;
}

void syncFolder(const QString& folder)
{
    // a folder, opened to be synced, never read
    const int dir = ::open(paths::nativeName(folder).constData(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

void setWriteFault(WriteFault fault)
{
    writeFault.store(fault);
}

void setCommitWitness(CommitWitness witness)
{
    commitWitness.store(witness);
}

void tellCommitWitness(const QString& target)
{
    if (const CommitWitness w = commitWitness.load())
        w(target);
}

quint64 AtomicFile::leftoverNamesSeen()
{
    return leftoverNames.load();
}

AtomicFile::AtomicFile(const QString& nativePath, Open when, const FileStamp& expected)
    : target_(nativePath), late_(when == Open::Late), given_(nativePath), expected_(expected)
{
    if (!late_)
        open();
}

void AtomicFile::open()
{
    late_ = false;
    if (target_.isEmpty())
        raise(err::PathFileAccess);
    QFileInfo fi(target_);
    struct stat old;
    const bool exists = regularTarget(target_, fi, old);
    target_ = fi.absoluteFilePath();
    const QString folder = fi.absolutePath();
    struct stat inside;
    if (::stat(paths::nativeName(folder).constData(), &inside) != 0 || !S_ISDIR(inside.st_mode))
        raise(err::PathNotFound);
    // Renaming over a file would replace it whatever its own mode: a file
    // the person made read-only is refused as a write to it would be, for
    // root too, as a read-only file is read-only for every user where these
    // files come from. The effective rights decide the rest, so a process
    // without root's override is refused as the open would refuse it.
    if (exists
        && ((old.st_mode & 0222) == 0
            || ::faccessat(AT_FDCWD, paths::nativeName(target_).constData(), W_OK, AT_EACCESS) != 0))
        raise(err::PathFileAccess);
    if (exists) {
        const Settled settled = settleKilledWrite(target_);
        if (settled.what == Recovery::Busy)
            raise(err::PathFileAccess, recoveryText(settled));
        if (settled.what == Recovery::Recovered)
            ::stat(paths::nativeName(target_).constData(), &old);
    }
    checkExpected(-1);
    removeOldLeftovers(folder);
    // named by the file, so that an open by any of its names finds it
    fd_ = createBeside(folder,
                       exists ? temporaryPrefix(quint64(old.st_dev), quint64(old.st_ino))
                              : temporaryPrefix(fi.fileName()),
                       0666, temp_);
    if (fd_ < 0)
        raise(errorNumberFor(errno));
    if (exists)
        keepOwnerAndMode(old);
}

void AtomicFile::keepOwnerAndMode(const struct stat& old)
{
    struct stat mine;
    const bool sameOwner = ::fstat(fd_, &mine) == 0 && mine.st_uid == old.st_uid && mine.st_gid == old.st_gid;
    // The owner first: a change of owner drops the set-id bits of the mode.
    if (old.st_nlink > 1 || (!sameOwner && ::fchown(fd_, old.st_uid, old.st_gid) != 0)) {
        // The file itself is rewritten, so its owner and links stay.
        inPlace_ = true;
        dev_ = old.st_dev;
        ino_ = old.st_ino;
        ::fchmod(fd_, 0600);
        return;
    }
    ::fchmod(fd_, old.st_mode & 07777);
}

AtomicFile::~AtomicFile()
{
    discard();
}

void AtomicFile::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.isEmpty())
        ::unlink(paths::nativeName(temp_).constData());
    temp_.clear();
}

void AtomicFile::fail(int errnoValue)
{
    discard();
    raise(errorNumberFor(errnoValue));
}

void AtomicFile::write(const char* data, qsizetype size)
{
    if (fd_ < 0 && !late_)
        raise(err::PathFileAccess);
    buffer_.append(data, size);
    spill();
}

char* AtomicFile::room(qsizetype n)
{
    if (fd_ < 0 && !late_)
        raise(err::PathFileAccess);
    const qsizetype at = buffer_.size();
    buffer_.resize(at + n);
    return buffer_.data() + at;
}

void AtomicFile::wrote(const char* end)
{
    buffer_.resize(end - buffer_.constData());
    spill();
}

void AtomicFile::spill()
{
    if (buffer_.size() < kSpillAt)
        return;
    if (late_)
        open();
    flushBuffer(WriteStep::Write);
}

bool AtomicFile::writeCopyOf(const QString& sourceNative)
{
    QFile source(sourceNative);
    if (!openRegularFile(source)) // bytes copied whole, never read as text
        return false;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kSpillAt);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            return false;
        write(chunk);
    }
    return true;
}

void AtomicFile::flushBuffer(WriteStep step)
{
    if (const int e = injected(step))
        fail(e);
    const char* p = buffer_.constData();
    qsizetype left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : ENOSPC);
        p += n;
        left -= n;
    }
    buffer_.resize(0);
}

void AtomicFile::commit()
{
    if (late_)
        open();
    if (fd_ < 0)
        raise(err::PathFileAccess);
    flushBuffer(WriteStep::Flush);
    // The data must be on the disk before the name points at it, or a crash
    // right after the rename could leave an empty file.
    if (const int e = injected(WriteStep::Sync))
        fail(e);
    if (::fsync(fd_) != 0)
        fail(errno);
    if (inPlace_) {
        commitInPlace();
        return;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        fail(errno);
    if (const int e = injected(WriteStep::Rename))
        fail(e);
    checkExpected(-1);
    if (::rename(paths::nativeName(temp_).constData(), paths::nativeName(target_).constData()) != 0)
        fail(errno);
    temp_.clear();
    // Make the rename itself durable; a failure here loses nothing written.
    syncFolder(QFileInfo(target_).absolutePath());
}

// The last look before the file is replaced: another program's save that
// landed while this one was written is not overwritten.
void AtomicFile::checkExpected(int fd)
{
    if (!expected_.known() || (fd >= 0 ? stillAsStamped(fd, expected_) : stillAsStamped(target_, expected_)))
        return;
    if (fd >= 0)
        ::close(fd);
    discard();
    throw ChangedOnDisk(given_);
}

bool AtomicFile::nameHoldsTarget() const
{
    struct stat st;
    return ::stat(paths::nativeName(target_).constData(), &st) == 0 && quint64(st.st_dev) == dev_
           && quint64(st.st_ino) == ino_;
}

void AtomicFile::commitInPlace()
{
    if (const int e = injected(WriteStep::Backup))
        fail(e);
    // Never a FIFO or another file put there since the check: another
    // file renamed onto the name, or the file taken away, is another
    // program's save.
    const int target = ::open(paths::nativeName(target_).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (target < 0 && (errno == ENOENT || errno == ELOOP)) {
        discard();
        throw ChangedOnDisk(target_);
    }
    if (target < 0)
        fail(errno);
    struct stat st;
    if (::fstat(target, &st) != 0 || !S_ISREG(st.st_mode) || quint64(st.st_dev) != dev_ || quint64(st.st_ino) != ino_) {
        ::close(target);
        discard();
        throw ChangedOnDisk(target_);
    }
    // Held while the file is written: other careful programs wait for it.
    if (::flock(target, LOCK_EX | LOCK_NB) != 0) {
        ::close(target);
        discard();
        raise(err::PathFileAccess, recoveryText({Recovery::Busy, target_, {}}));
    }
    checkExpected(target);
    // The old bytes whole and on the disk, under their own name, before the
    // first new byte goes in.
    const QFileInfo fi(target_);
    QString made;
    const int kept = createBeside(fi.absolutePath(), temporaryPrefix(dev_, ino_), 0600, made);
    WriteJournal journal;
    const int e = kept < 0 ? errno : journal.keep(target, st, fd_, kept, made);
    if (e != 0) {
        ::close(target);
        fail(e);
    }
    syncFolder(fi.absolutePath());
    const auto giveUp = [&](bool written) {
        // A write cut short puts the old bytes back; the journal stays only
        // when even that failed, for the next open to try again.
        if (!written || journal.putBack(target) == 0)
            journal.remove();
    };
    // The last look, right before the first byte: a save of another program
    // that landed while the old bytes were kept is theirs to keep, and so is
    // the name when another file was renamed onto it.
    if (const int e = injected(WriteStep::Journal)) {
        giveUp(false);
        ::close(target);
        fail(e);
    }
    if (!nameHoldsTarget()) {
        giveUp(false);
        ::close(target);
        discard();
        throw ChangedOnDisk(target_);
    }
    if (expected_.known() && !stillAsStamped(target, expected_)) {
        giveUp(false);
        checkExpected(target);
    }
    const int written = copyOver(fd_, 0, target, 0, [] { return injected(WriteStep::InPlace); });
    // Our bytes reached the file, but the name may hold another file by now
    // (renamed onto it meanwhile): then this save did not land where it was
    // asked to, and says so.
    const bool moved = written == 0 && !nameHoldsTarget();
    // Nor is it a save when a program that takes no lock wrote into the
    // file while ours went in: the file holds neither save whole, and it is
    // theirs as much as ours, so it is not written again.
    const bool mixed = written == 0 && !moved && !journal.holdsNew(target);
    if (written != 0 || moved)
        giveUp(true);
    else
        journal.remove();
    ::close(target);
    if (written != 0)
        fail(written);
    discard();
    if (moved || mixed)
        throw ChangedOnDisk(target_);
}

bool removeFile(const QString& nativePath)
{
    const QByteArray name = paths::nativeName(nativePath);
    struct stat st;
    if (nativePath.isEmpty() || ::lstat(name.constData(), &st) != 0)
        return false;
    if (!S_ISLNK(st.st_mode) && (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0))
        return false;
    return ::unlink(name.constData()) == 0;
}

void copyFileAtomically(const QString& sourceNative, const QString& targetNative)
{
    // Late, so a source that cannot be read is told before the target is looked at.
    AtomicFile target(targetNative, AtomicFile::Open::Late);
    if (!target.writeCopyOf(sourceNative))
        raise(err::FileNotFound);
    target.commit();
}

} // namespace kelvor
