/*
 * Answers questions about a folder's entry names from one per-process cache kept current by
 * inotify notices, and lists a folder's files for display. Cache maps each watch descriptor to an
 * Entries set and each path spelling to its descriptor. entriesOf applies pending notices before
 * each answer, and it lists a folder only when the folder is first watched. entryOtherCase and
 * entriesStartingWith hold Cache::lock_ around entriesOf, and fall back to a plain readdir listing
 * when no watch can be had. ordinaryFiles and bytesShown read raw name bytes, taking them as UTF-8
 * or else as GBK.
 */
#include "folder_entries.h"

#include "native_name.h"
#include "text_rule.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace kelvor::folders {

namespace {

// Past this many folders the least recently used one is no longer watched:
// the system's watches are shared by every program of the user.
constexpr size_t kMaxWatched = 64;
// Only changes to the set of names are watched; IN_ONLYDIR makes the watch fail for anything but a
// folder.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
                                | IN_ONLYDIR;

// Names that differ only in case share one key: "ReadMe.TXT" and "readme.txt" fold alike.
QString foldKey(const QString& name)
{
    return name.toCaseFolded();
}

// One watched folder's names, held twice: in order for prefix scans, and grouped by folded key for
// lookups that ignore case. add and remove keep both in step.
struct Entries {
    // With ino, identifies the folder that was listed, so entriesOf notices when a path now names
    // another folder.
    dev_t dev = 0;
    ino_t ino = 0;
    // The clock tick of the last lookup; the folder with the smallest value is evicted first.
    quint64 used = 0;
    std::set<QString> names;                               // in code order, for prefixes
    std::unordered_map<QString, std::vector<QString>> byFold; // case-folded name: its entries

    void add(const QString& name)
    {
        // A name already held is ignored, so a file that is both listed and reported by a create
        // notice stays one entry.
        if (!names.insert(name).second)
            return;
        byFold[foldKey(name)].push_back(name);
    }
    void remove(const QString& name)
    {
        // A name not held is ignored, so a delete notice for a file the listing never saw changes
        // nothing.
        if (names.erase(name) == 0)
            return;
        const auto at = byFold.find(foldKey(name));
        if (at == byFold.end())
            return;
        std::erase(at->second, name);
        // An empty group is dropped, so byFold.find only ever hits a group that has entries.
        if (at->second.empty())
            byFold.erase(at);
    }
};

// Every name of the folder but "." and "..", read with readdir; false when
// the folder cannot be opened.
template <typename Take>
bool listFolder(const QString& folder, Take take)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    while (const dirent* e = ::readdir(dir)) {
        if (::strcmp(e->d_name, ".") != 0 && ::strcmp(e->d_name, "..") != 0)
            take(QFile::decodeName(e->d_name));
    }
    ::closedir(dir);
    return true;
}

// The pointer entriesOf returns is valid only while lock_ is held, because a later drain can erase
// that folder's Entries.
class Cache {
public:
    // The folder's entries kept up to date, or null when they cannot be
    // watched (then the caller lists the folder itself). Hold lock_.
    Entries* entriesOf(const QString& folder)
    {
        struct stat st;
        const QByteArray native = QFile::encodeName(folder);
        // stat follows links, so a link to a folder is watched as its target, and the identity
        // check below uses the target's device and inode.
        if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || !open())
            return nullptr;
        drain();
        // drain may have restarted after an overflow, and the new descriptor may have failed to
        // open.
        if (fd_ < 0)
            return nullptr;
        const auto known = wdOf_.find(folder);
        if (known != wdOf_.end()) {
            Entries& e = watched_.at(known->second);
            // Same spelling, but another folder now (removed and made anew): the old watch is
            // dropped and the folder is listed afresh.
            if (e.dev == st.st_dev && e.ino == st.st_ino) {
                e.used = ++clock_;
                return &e;
            }
            forget(known->second);
        }
        // The watch first: a change made while the folder is listed then
        // comes as a notice too, and notices are applied in order after.
        const int wd = ::inotify_add_watch(fd_, native.constData(), kWatchMask);
        if (wd < 0)
            return nullptr;
        // inotify returns the existing descriptor for an inode already watched, so two spellings
        // of one folder share one Entries.
        const auto shared = watched_.find(wd);
        if (shared != watched_.end() && shared->second.dev == st.st_dev && shared->second.ino == st.st_ino) {
            wdOf_[folder] = wd; // another spelling of a folder already watched
            shared->second.used = ++clock_;
            return &shared->second;
        }
        Entries fresh;
        fresh.dev = st.st_dev;
        fresh.ino = st.st_ino;
        fresh.used = ++clock_;
        // The listing may already hold a name whose create notice is still queued; add ignores the
        // repeat, and the drain below applies later deletes in order.
        if (!listFolder(folder, [&](const QString& name) { fresh.add(name); })) {
            ::inotify_rm_watch(fd_, wd);
            return nullptr;
        }
        watched_[wd] = std::move(fresh);
        wdOf_[folder] = wd;
        // The new folder is passed as keep, so eviction never drops the entry about to be
        // returned.
        evictBeyondLimit(wd);
        drain();
        const auto kept = watched_.find(wd);
        // A restart or a self-delete notice during that drain leaves the folder out of watched_,
        // and the caller then lists the folder itself.
        return kept == watched_.end() ? nullptr : &kept->second;
    }

    QMutex lock_;

private:
    // Opens only while fd_ is -2. After a failure fd_ stays -1, and every later call answers by
    // listing.
    bool open()
    {
        if (fd_ == -2)
            fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        return fd_ >= 0;
    }

    // Applies every notice the kernel holds for us.
    void drain()
    {
        // Aligned so that each inotify_event header is read at its own alignment; each event is
        // its header followed by len name bytes.
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            // The descriptor is non-blocking, so an empty queue gives -1 with EAGAIN and ends the
            // drain.
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + ev->len);
                if (ev->mask & IN_Q_OVERFLOW) {
                    restart(); // notices were lost: nothing kept can be trusted
                    return;
                }
                apply(*ev);
            }
        }
    }

    void apply(const inotify_event& ev)
    {
        // Notices still queued for a watch that was already forgotten are ignored.
        const auto at = watched_.find(ev.wd);
        if (at == watched_.end())
            return;
        if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
            forget(ev.wd);
            return;
        }
        // A notice without a name concerns the folder itself, not an entry.
        if (ev.len == 0)
            return;
        const QString name = QFile::decodeName(ev.name);
        // A rename within the folder comes as MOVED_FROM then MOVED_TO, which removes the old name
        // and adds the new one.
        if (ev.mask & (IN_CREATE | IN_MOVED_TO))
            at->second.add(name);
        else if (ev.mask & (IN_DELETE | IN_MOVED_FROM))
            at->second.remove(name);
    }

    // Drops the folder's names and every path spelling that mapped to its descriptor.
    void forget(int wd)
    {
        if (watched_.erase(wd) > 0)
            ::inotify_rm_watch(fd_, wd);
        std::erase_if(wdOf_, [wd](const auto& p) { return p.second == wd; });
    }

    // Scans linearly for the least recently used folder; with 65 folders watched, one is evicted.
    void evictBeyondLimit(int keep)
    {
        while (watched_.size() > kMaxWatched) {
            auto oldest = watched_.end();
            for (auto it = watched_.begin(); it != watched_.end(); ++it)
                if (it->first != keep && (oldest == watched_.end() || it->second.used < oldest->second.used))
                    oldest = it;
            if (oldest == watched_.end())
                return;
            forget(oldest->first);
        }
    }

    // Closing the descriptor ends all its watches, so both maps are emptied and a new descriptor
    // is opened; fd_ ends at -1 if that fails.
    void restart()
    {
        ::close(fd_);
        fd_ = -2;
        watched_.clear();
        wdOf_.clear();
        open();
    }

    int fd_ = -2; // -2: not opened yet; -1: the system gives no notices
    quint64 clock_ = 0;
    std::unordered_map<int, Entries> watched_;
    // Several spellings of one folder can map to the same descriptor.
    std::unordered_map<QString, int> wdOf_;
};

Cache& cache()
{
    static Cache c;
    return c;
}

// Picks, among candidates equal to name when case is ignored, the smallest by UTF-16 code; it is
// empty when none match. For "readme.txt" with "Readme.txt" and "README.txt" present, "README.txt"
// wins because 'E' (0x45) sorts before 'e' (0x65). The exact spelling gets no preference.
QString firstOf(const QString& name, const std::vector<QString>& candidates)
{
    QString found;
    for (const QString& entry : candidates)
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && (found.isEmpty() || entry < found))
            found = entry;
    return found;
}

} // namespace

QString entryOtherCase(const QString& folder, const QString& name)
{
    Cache& c = cache();
    QMutexLocker lock(&c.lock_);
    if (const Entries* e = c.entriesOf(folder)) {
        const auto at = e->byFold.find(foldKey(name));
        return at == e->byFold.end() ? QString() : firstOf(name, at->second);
    }
    // The uncached path needs no cache state, so the lock is released before the slow listing and
    // other threads are not held up.
    lock.unlock();
    std::vector<QString> all;
    listFolder(folder, [&](const QString& entry) { all.push_back(entry); });
    return firstOf(name, all);
}

// Keeps each byte below 0x80 as a character. A higher byte is tried together with the next byte as
// one GBK character. When gbkText gives nothing, only that byte is shown as \x plus two uppercase
// hex digits (0xE9 gives \xE9), and the following byte is tried afresh.
QString bytesShown(const QByteArray& name)
{
    QString out;
    for (qsizetype i = 0; i < name.size();) {
        const uchar c = uchar(name[i]);
        if (c < 0x80) {
            out += QChar(c);
            ++i;
        } else if (const auto gbk = gbkText(QByteArrayView(name).sliced(i, std::min<qsizetype>(2, name.size() - i)))) {
            out += *gbk;
            i += 2;
        } else {
            out += QStringLiteral("\\x") + QString::number(c, 16).toUpper();
            ++i;
        }
    }
    return out;
}

std::optional<OrdinaryFiles> ordinaryFiles(const QString& folder, Listed kind)
{
    DIR* dir = ::opendir(paths::nativeName(folder).constData());
    if (!dir)
        return std::nullopt;
    OrdinaryFiles out;
    std::vector<QByteArray> inGbk;
    while (const dirent* e = ::readdir(dir)) {
        struct stat st;
        // Skips every name that starts with '.', which includes "." and "..".
        if (e->d_name[0] == '.')
            continue;
        // Flags 0 follows links, so a link counts as what it points to, and a dangling link counts
        // as not there.
        const bool there = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0;
        const QByteArray name(e->d_name);
        // For files, anything missing or neither regular nor a folder goes to noFiles, spelled as
        // UTF-8 or else in bytesShown form, never as GBK.
        if (kind == Listed::Files && (!there || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)))) {
            const QString decoded = QFile::decodeName(name);
            out.noFiles << (QFile::encodeName(decoded) == name ? decoded : bytesShown(name));
            continue;
        }
        // Files keeps only regular files and Folders keeps only folders; for Folders everything
        // else is skipped silently.
        if (!there || !(kind == Listed::Files ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode)))
            continue;
        const QString decoded = QFile::decodeName(name);
        // A name counts as UTF-8 only if decoding and then encoding gives back the same bytes. The
        // rest wait until every UTF-8 name is known.
        if (QFile::encodeName(decoded) == name)
            out.names << decoded;
        else
            inGbk.push_back(name);
    }
    ::closedir(dir);
    // A GBK name whose UTF-8 twin is there too would open the twin: named apart
    for (const QByteArray& name : inGbk) {
        const std::optional<QString> gbk = gbkText(name);
        if (gbk && !out.names.contains(*gbk))
            out.names << *gbk;
        else
            out.unreadable << bytesShown(name);
    }
    // Windows's order: letter case aside, then by code for names that differ only in case
    const auto byName = [](const QString& a, const QString& b) {
        // "b.dxf", "a.dxf" and "A.dxf" sort as "A.dxf", "a.dxf", "b.dxf".
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    };
    std::sort(out.names.begin(), out.names.end(), byName);
    std::sort(out.unreadable.begin(), out.unreadable.end(), byName);
    std::sort(out.noFiles.begin(), out.noFiles.end(), byName);
    return out;
}

QString unlistedNamesText(const QStringList& paths)
{
    // A fixed heading line, then the paths, with CR LF between lines.
    return QStringLiteral("以下文件名无法识别，未列入文件列表：\r\n") + paths.join(QStringLiteral("\r\n"));
}

QStringList entriesStartingWith(const QString& folder, const QString& prefix)
{
    QStringList out;
    Cache& c = cache();
    QMutexLocker lock(&c.lock_);
    if (const Entries* e = c.entriesOf(folder)) {
        // In the ordered set, every name with the prefix lies in one run starting at lower_bound.
        // Prefix "ab" over "a", "ab", "ab1", "abz", "ac" yields "ab", "ab1" and "abz", then stops
        // at "ac". An empty prefix yields every name.
        for (auto it = e->names.lower_bound(prefix); it != e->names.end() && it->startsWith(prefix); ++it)
            out << *it;
        return out;
    }
    lock.unlock();
    listFolder(folder, [&](const QString& entry) {
        if (entry.startsWith(prefix))
            out << entry;
    });
    return out;
}

} // namespace kelvor::folders
