/*
 * Shared test helpers. A temporary home points paths at a fresh folder and queues scripted answers
 * for its ui. Other helpers read and write GBK and CRLF files, drop root's file-permission or
 * chown capabilities for a guard's lifetime, and plant FIFOs, sockets, device nodes and links. A
 * watchdog thread opens planted FIFOs for writing, and small functions convert errors, messages
 * and numbers. A TempHome must outlive the test's use of paths, since its destructor resets them.
 */
#include "test_support.h"

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <fcntl.h>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace kelvor::test {

namespace {
QString makeHome(QTemporaryDir& dir)
{
    paths::configureHome(dir.path());
    return dir.path() + QStringLiteral("/kelvorconfig.ini");
}
} // namespace

// makeHome needs dir_ already made, and context needs settings and ui, so the class must declare
// its members in that order.
TempHome::TempHome()
    : settings(makeHome(dir_))
    , ui(answers)
    , context(settings, ui)
{
}

TempHome::~TempHome()
{
    paths::reset();
}

QString TempHome::path(const QString& name) const
{
    // Absolute paths and names isDrivePath accepts go through paths::resolve; any other name is
    // taken as relative to the temporary folder.
    if (paths::isDrivePath(name) || name.startsWith(QLatin1Char('/')))
        return paths::resolve(name);
    return dir_.path() + QLatin1Char('/') + name;
}

void TempHome::answer(const QString& kind, const QString& value)
{
    ScriptedAnswer a;
    a.kind = answerKindNamed(kind).value(); // a kind misspelt in a test stops it here
    a.text = value;
    answers.push(a);
}

void TempHome::answerOpen(const QStringList& paths)
{
    ScriptedAnswer a;
    a.kind = AnswerKind::Open;
    a.list = paths;
    answers.push(a);
}

QByteArray readBytes(const QString& path)
{
    QFile f(paths::resolve(path));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // Keys are paths relative to folder, with hidden files and subfolders included, so two
        // trees can be compared as maps.
        out.insert(QDir(folder).relativeFilePath(f), readBytes(f));
    }
    return out;
}

void writeGbk(const QString& path, const QString& text)
{
    const QString real = paths::resolve(path);
    QDir().mkpath(QFileInfo(real).absolutePath());
    writeFileBytes(real, encodeGbk(text));
}

namespace {

// These two capabilities let root read and write files regardless of their mode bits; dropping
// them makes permission tests behave as they would for an ordinary user.
constexpr quint32 kOverrideBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool setRights(quint32 bits, bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    // Only the first 32-bit word is changed, and it holds every capability number used here;
    // switching bits on restores only those still in the permitted set.
    data[0].effective = on ? (data[0].effective | (data[0].permitted & bits)) : (data[0].effective & ~bits);
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

// Active only for root and only when the drop worked, so the destructor restores rights in just
// that case.
WithoutRootOverride::WithoutRootOverride()
    : active_(::geteuid() == 0 && setRights(kOverrideBits, false))
{
}

WithoutRootOverride::~WithoutRootOverride()
{
    if (active_)
        setRights(kOverrideBits, true);
}

WithoutRootChown::WithoutRootChown()
    : active_(::geteuid() == 0 && setRights(1u << CAP_CHOWN, false))
{
}

WithoutRootChown::~WithoutRootChown()
{
    if (active_)
        setRights(1u << CAP_CHOWN, true);
}

const char* nameOf(SpecialFile kind)
{
    switch (kind) {
    case SpecialFile::Fifo: return "a FIFO";
    case SpecialFile::Socket: return "a socket";
    case SpecialFile::Device: return "a device node";
    case SpecialFile::LinkToFifo: return "a link to a FIFO";
    case SpecialFile::LinkToSocket: return "a link to a socket";
    case SpecialFile::LinkToDevice: return "a link to a device node";
    case SpecialFile::Folder: return "a folder";
    case SpecialFile::Loop: return "a link loop";
    case SpecialFile::Dangling: return "a dangling link";
    }
    return "";
}

bool plantSpecialFile(SpecialFile kind, const QString& path, std::string& why)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray p = QFile::encodeName(path);
    const QString other = path + QStringLiteral(".node");
    const QByteArray o = QFile::encodeName(other);
    const auto socketAt = [](const QByteArray& at) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // sun_path needs room for the terminating zero, so a path that would fill it is refused
        // with ENAMETOOLONG.
        if (size_t(at.size()) >= sizeof addr.sun_path) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(addr.sun_path, at.constData(), size_t(at.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return bound;
    };
    const auto deviceAt = [](const QByteArray& at) {
        return ::mknod(at.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    };
    // The link kinds point path at path + ".node"; Loop then links that node back to path, and
    // Dangling leaves the node absent.
    const auto linkTo = [&] { return ::symlink(o.constData(), p.constData()) == 0; };
    bool made = false;
    switch (kind) {
    case SpecialFile::Fifo: made = ::mkfifo(p.constData(), 0644) == 0; break;
    case SpecialFile::Socket: made = socketAt(p); break;
    case SpecialFile::Device: made = deviceAt(p); break;
    case SpecialFile::LinkToFifo: made = ::mkfifo(o.constData(), 0644) == 0 && linkTo(); break;
    case SpecialFile::LinkToSocket: made = socketAt(o) && linkTo(); break;
    case SpecialFile::LinkToDevice: made = deviceAt(o) && linkTo(); break;
    case SpecialFile::Folder: made = QDir().mkpath(path); break;
    case SpecialFile::Loop: made = linkTo() && ::symlink(p.constData(), o.constData()) == 0; break;
    case SpecialFile::Dangling: made = linkTo(); break;
    }
    if (!made)
        why = std::strerror(errno);
    return made;
}

bool plantSpecialFileForRow(SpecialFile kind, const QString& path, const std::string& row)
{
    std::string why;
    if (plantSpecialFile(kind, path, why))
        return true;
    // Making a device node needs privileges, so in an unprivileged run a failed device row is
    // skipped quietly rather than failed.
    const bool needsRoot = kind == SpecialFile::Device || kind == SpecialFile::LinkToDevice;
    if (!needsRoot || ::geteuid() == 0)
        ADD_FAILURE() << row << ": cannot be made: " << why;
    return false;
}

FifoWatchdog::FifoWatchdog(QStringList fifos)
    : thread_([this, fifos] {
        std::unique_lock lock(mutex_);
        // wait_for returns true once stopped_ is set; otherwise, every three seconds, each FIFO is
        // opened for writing.
        while (!stop_.wait_for(lock, std::chrono::seconds(3), [this] { return stopped_; }))
            for (const QString& f : fifos) {
                // A non-blocking write open of a FIFO succeeds only while some reader has it open,
                // and closing it at once gives that reader end of file; fired_ records that this
                // happened.
                const int fd = ::open(QFile::encodeName(f).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    fired_ = true;
                    ::close(fd);
                }
            }
    })
{
}

FifoWatchdog::~FifoWatchdog()
{
    stop();
}

bool FifoWatchdog::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stop_.notify_all();
    if (thread_.joinable())
        thread_.join();
    // Read after the join, when the thread has finished writing it; a second call finds the thread
    // already joined and returns the same value.
    return fired_;
}

QMap<QString, QString> entriesOf(const QString& folder)
{
    QMap<QString, QString> out;
    for (const QString& e : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString path = folder + QLatin1Char('/') + e;
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        // lstat leaves links unfollowed. Other entries get their octal type bits and size, so a
        // 12-byte regular file reads "100000 12".
        out.insert(e, S_ISLNK(st.st_mode) ? QStringLiteral("link to ") + QFile::symLinkTarget(path)
                                          : QString::number(st.st_mode & S_IFMT, 8) + QLatin1Char(' ')
                                                + QString::number(st.st_size));
    }
    return out;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A fatal assertion here returns only from this function, so the caller carries on after a
    // failed open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString crlfText(const QStringList& lines)
{
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    return text;
}

QByteArray gbkLines(const QStringList& lines)
{
    return encodeGbk(crlfText(lines));
}

void writeGbkLines(const QString& path, const QStringList& lines)
{
    writeGbk(path, crlfText(lines));
}

QList<QByteArray> linesOf(const QByteArray& bytes)
{
    QList<QByteArray> out = bytes.split('\n');
    // A trailing newline would leave an empty last piece. For example, "a\r\nb\n" gives "a" and
    // "b", and empty bytes give no lines.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    for (QByteArray& l : out) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    return out;
}

int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const RunError& e) {
        // Only RunError is caught; other exceptions pass through, and a call that throws nothing
        // gives 0.
        return e.number();
    }
    return 0;
}

QString pythonScript(const QString& script, const QStringList& arguments, bool* ok)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
    *ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAll());
}

std::string exact(double v)
{
    char buf[64];
    // to_chars with no format writes the shortest text that reads back as the same double, so 0.1
    // gives "0.1".
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

QStringList messageTexts(const ScriptedUi& ui)
{
    QStringList out;
    for (const QJsonValue& m : ui.messages())
        out.append(m.toObject().value(QStringLiteral("text")).toString());
    return out;
}

QJsonObject lastMessage(const TempHome& home)
{
    const QJsonArray m = home.ui.messages();
    return m.isEmpty() ? QJsonObject() : m.last().toObject();
}

GbkNamedCopy::GbkNamedCopy(const QString& source, const QString& folder, const QString& name)
    : bytes_(QFile::encodeName(folder) + '/' + encodeGbk(name))
{
    const QByteArray content = readBytes(source);
    // O_EXCL makes an existing file of that name a failure; the expectation also fails for an
    // empty source or a short write.
    const int fd = ::open(bytes_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    EXPECT_TRUE(fd >= 0 && !content.isEmpty() && ::write(fd, content.constData(), content.size()) == content.size())
        << source.toStdString();
    if (fd >= 0)
        ::close(fd);
}

GbkNamedCopy::~GbkNamedCopy()
{
    ::unlink(bytes_.constData());
}

QString corpusFolder(const QString& sub)
{
    const QString root = qEnvironmentVariable("KELVOR_CORPUS", QStringLiteral(KELVOR_SOURCE_ROOT "/../shared/corpus"));
    const QDir dir(QDir(root).filePath(sub));
    return dir.exists() ? dir.absolutePath() : QString();
}

} // namespace kelvor::test
