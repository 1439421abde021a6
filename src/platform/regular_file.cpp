#include "regular_file.h"

#include "platform/errors.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvor {

namespace {

FileStamp stampFrom(const struct stat& st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The digest of every byte of the open file from its start, read in chunks
// (a mapping could die of the file being cut meanwhile); false when a read
// fails.
bool digestOf(int fd, quint64& digest)
{
    QByteArray chunk(kDigestChunk, Qt::Uninitialized);
    quint64 h = kDigestStart;
    for (off_t at = 0;;) {
        // a whole chunk, as a reader holding the bytes cuts them
        const qsizetype n = readAt(fd, chunk.data(), chunk.size(), at);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        h = kelvor::digestOf(QByteArrayView(chunk.constData(), n), h);
        at += n;
    }
    digest = h;
    return true;
}

FileStamp digested(int fd, FileStamp s)
{
    if (s.known())
        s.digested = digestOf(fd, s.digest);
    return s;
}

// Opens the regular file at the path for reading without waiting; -1 when
// there is none.
int openRegular(const QString& nativePath)
{
    if (nativePath.isEmpty())
        return -1;
    const int fd = ::open(paths::nativeName(nativePath).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

quint64 digestOf(QByteArrayView bytes, quint64 digested)
{
    size_t h = size_t(digested);
    for (qsizetype at = 0; at < bytes.size(); at += kDigestChunk)
        h = qHash(bytes.sliced(at, std::min(kDigestChunk, bytes.size() - at)), h);
    return h;
}

FileStamp stampOf(const QString& nativePath)
{
    const int fd = openRegular(nativePath);
    if (fd < 0)
        return {};
    const FileStamp s = stampOf(fd);
    ::close(fd);
    return s;
}

FileStamp stampOf(int fd)
{
    return digested(fd, stateOf(fd));
}

FileStamp stateOf(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? stampFrom(st) : FileStamp{};
}

FileStamp stateOf(const QString& nativePath)
{
    struct stat st;
    return !nativePath.isEmpty() && ::stat(paths::nativeName(nativePath).constData(), &st) == 0 ? stampFrom(st)
                                                                                               : FileStamp{};
}

bool stillAsStamped(int fd, const FileStamp& stamped)
{
    const FileStamp now = stateOf(fd);
    if (!stamped.known() || !now.known() || now.sameState(stamped))
        return true;
    quint64 digest = 0;
    return now.size == stamped.size && stamped.digested && digestOf(fd, digest) && digest == stamped.digest;
}

bool stillAsStamped(const QString& nativePath, const FileStamp& stamped)
{
    const int fd = openRegular(nativePath);
    if (fd < 0)
        return true; // gone, or no file that anyone saved
    const bool same = stillAsStamped(fd, stamped);
    ::close(fd);
    return same;
}

void checkUnchanged(const QString& nativePath, const FileStamp& stamped)
{
    if (!stillAsStamped(nativePath, stamped))
        throw ChangedOnDisk(nativePath);
}

bool isRegularFile(const QString& nativePath)
{
    struct stat st;
    return !nativePath.isEmpty() && ::stat(paths::nativeName(nativePath).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool openRegularFile(QFile& file, Settled* settled)
{
    const QString path = file.fileName();
    // The kind is asked first, so no device is opened at all; the opened
    // file is asked again, as the name may have changed in between.
    if (!isRegularFile(path))
        return false;
    const Settled done = settleKilledWrite(path, settled != nullptr);
    if (settled)
        *settled = done;
    if (done.what == Recovery::Busy && !settled)
        raise(err::PathFileAccess, recoveryText(done));
    if (done.what == Recovery::Busy)
        return false; // never read mid-write
    const int fd = openRegular(path);
    if (fd < 0)
        return false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

namespace {

// The mappings being read, by address; a fault in one of them is the file
// cut short under its reader. Slots, not a list: the signal handler may
// neither lock nor allocate.
struct Guarded {
    std::atomic<uintptr_t> begin{0}, end{0};
    std::atomic<bool> cut{false};
    std::atomic<bool> used{false};
};
constexpr int kGuardedSlots = 64;
Guarded guarded[kGuardedSlots];
uintptr_t pageSize = 4096;
struct sigaction earlierBus;

void onBus(int sig, siginfo_t* info, void* context)
{
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Guarded& g : guarded) {
        if (at < g.begin.load() || at >= g.end.load())
            continue;
        // The page past the file's new end reads as zeros from now on; the
        // faulting read is made again and finds them.
        void* page = reinterpret_cast<void*>(at & ~(pageSize - 1));
        if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            g.cut.store(true);
            return;
        }
    }
    // Not a mapping of ours: whoever was there before decides.
    if (earlierBus.sa_flags & SA_SIGINFO) {
        earlierBus.sa_sigaction(sig, info, context);
    } else if (earlierBus.sa_handler != SIG_DFL && earlierBus.sa_handler != SIG_IGN) {
        earlierBus.sa_handler(sig);
    } else {
        ::signal(SIGBUS, SIG_DFL); // the fault happens again and ends the process
    }
}

void guardOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction sa = {};
        sa.sa_sigaction = onBus;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGBUS, &sa, &earlierBus);
    });
}

int takeSlot()
{
    for (int i = 0; i < kGuardedSlots; ++i) {
        bool no = false;
        if (guarded[i].used.compare_exchange_strong(no, true))
            return i;
    }
    return -1;
}

} // namespace

GuardedBytes::GuardedBytes(QFile& file, qint64 size)
{
    guardOnce();
    slot_ = size > 0 ? takeSlot() : -1;
    if (slot_ >= 0) {
        map_ = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, file.handle(), 0);
        if (map_ == MAP_FAILED) {
            map_ = nullptr;
        } else {
            length_ = size;
            Guarded& g = guarded[slot_];
            g.cut.store(false);
            g.end.store(reinterpret_cast<uintptr_t>(map_) + uintptr_t(size));
            g.begin.store(reinterpret_cast<uintptr_t>(map_));
            bytes_ = QByteArray::fromRawData(static_cast<const char*>(map_), qsizetype(size));
            return;
        }
    }
    // Read, a file cut short reads short.
    bytes_ = file.readAll();
}

GuardedBytes::~GuardedBytes()
{
    if (slot_ < 0)
        return;
    Guarded& g = guarded[slot_];
    g.begin.store(0);
    g.end.store(0);
    if (map_)
        ::munmap(map_, size_t(length_));
    g.used.store(false);
}

bool GuardedBytes::cut() const
{
    return slot_ >= 0 && guarded[slot_].cut.load();
}

} // namespace kelvor
