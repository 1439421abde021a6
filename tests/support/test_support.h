#pragma once
#include "platform/scripted.h"
#include "platform/settings.h"
#include "platform/context.h"
#include "platform/text_file.h"

#include <QByteArray>
#include <QFileDevice>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <initializer_list>
#include <utility>
#include <memory>
#include <ostream>
#include <string>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace kelvor {

// Tests read back the files the program wrote, junk and all, to see what
// it wrote: unchecked on purpose.
inline QStringList readTextLines(const QString& path) { return readTextLinesUnchecked(path); }
inline QString readTextFile(const QString& path) { return readTextFileUnchecked(path); }

} // namespace kelvor

namespace kelvor::test {

// A fresh home for one test: settings file, WINDIR, drives root and program
// folder all inside a temporary folder, removed afterwards. Gives a
// scripted Ui over an answer queue and a Context wired to both.
class TempHome {
public:
    TempHome();
    ~TempHome();

private:
    QTemporaryDir dir_; // first: everything below lives in it

public:
    QString root() const { return dir_.path(); }
    // A native path for a Windows-style or relative name ("d:\a.txt" maps
    // below the drives root; "a.txt" lands in root()).
    QString path(const QString& name) const;

    SettingsStore settings;
    AnswerQueue answers;
    ScriptedUi ui;
    Context context;

    void answer(const QString& kind, const QString& value = QString());
    void answerOpen(const QStringList& paths);
};

// While it lives, the calling thread writes and reads as a user without
// root's override (CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH dropped from its
// effective set, as `setpriv` does): a file's own mode then holds for root
// too. Inactive (and then nothing to drop) when not running as root.
class WithoutRootOverride {
public:
    WithoutRootOverride();
    ~WithoutRootOverride();
    WithoutRootOverride(const WithoutRootOverride&) = delete;
    WithoutRootOverride& operator=(const WithoutRootOverride&) = delete;
    bool active() const { return active_; }

private:
    bool active_ = false;
};

// As WithoutRootOverride, for CAP_CHOWN: root can then give a file away
// only as any user can, not at all.
class WithoutRootChown {
public:
    WithoutRootChown();
    ~WithoutRootChown();
    WithoutRootChown(const WithoutRootChown&) = delete;
    WithoutRootChown& operator=(const WithoutRootChown&) = delete;
    bool active() const { return active_; }

private:
    bool active_ = false;
};

// A scripted Ui over a home's answers that also keeps the last save
// dialog's request, for where a window's dialog starts.
class SaveDialogRecorder : public ScriptedUi {
public:
    using ScriptedUi::ScriptedUi;
    QString saveFile(const FileDialogRequest& r) override
    {
        asked = r;
        return ScriptedUi::saveFile(r);
    }
    FileDialogRequest asked;
};

// A file the person left writable, which a command's clean-up deletes, and
// one they made read-only, whose deletion must fail and be passed over.
struct FileModeCase {
    const char* name;
    QFileDevice::Permissions mode;
    bool kept;
};
inline std::array<FileModeCase, 2> writableAndReadOnly()
{
    return {{{"writable", QFileDevice::ReadOwner | QFileDevice::WriteOwner, false},
             {"read-only", QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther, true}}};
}

// What can stand where a file belongs without being one.
enum class SpecialFile { Fifo, Socket, Device, LinkToFifo, LinkToSocket, LinkToDevice, Folder, Loop, Dangling };
const char* nameOf(SpecialFile kind);
// Makes it at a native path; its other parts (a link's target) go beside
// the path as path + ".node", so a link never leaves the test's folder. The
// device node (made with mknod, as the null device) needs root. False, with
// the reason in `why`, when it cannot be made.
bool plantSpecialFile(SpecialFile kind, const QString& path, std::string& why);
// The same for the table row `row`: one that cannot be made fails the test,
// unless it is a device node and we are not root; false either way, and the
// caller passes the row over (and says so when the test ends).
bool plantSpecialFileForRow(SpecialFile kind, const QString& path, const std::string& row);
// What the entries of a folder are, without following links: each name
// with its type and size, or a link's target. Equal before and after a
// step when the step made and replaced nothing there.
QMap<QString, QString> entriesOf(const QString& folder);

// Every few seconds until stopped, opens the writing end of each FIFO
// without waiting: that succeeds only while a reader has the FIFO open, so
// a reader blocked in its open is caught (stop() says so), and then goes on
// to meet an empty file instead of hanging the test.
class FifoWatchdog {
public:
    explicit FifoWatchdog(QStringList fifos);
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;
    // Stops it; true when a reader was found waiting on a FIFO.
    bool stop();

private:
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopped_ = false;
    bool fired_ = false;
    std::thread thread_;
};

// Raw bytes of a file (empty when missing).
QByteArray readBytes(const QString& path);
// Every file below a native folder, hidden ones included, by its path
// relative to the folder, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString& folder);
// Writes text as GBK with the line ends given in it.
void writeGbk(const QString& path, const QString& text);
// Writes bytes to a native path as they are (a failed open fails the test).
void writeBytes(const QString& path, const QByteArray& bytes);

// A copy of the file source in the native folder under a name held in GBK
// bytes, as an archive made on Windows leaves it: a listing shows it as
// name. Removed by those bytes when it goes, which the temporary home's own
// removal cannot do.
class GbkNamedCopy {
public:
    GbkNamedCopy(const QString& source, const QString& folder, const QString& name);
    ~GbkNamedCopy();
    GbkNamedCopy(const GbkNamedCopy&) = delete;
    GbkNamedCopy& operator=(const GbkNamedCopy&) = delete;
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// Every line followed by CR LF; nothing for no lines.
QString crlfText(const QStringList& lines);
// The same as GBK bytes.
QByteArray gbkLines(const QStringList& lines);
// Writes a text file as the program's files are (GBK, CR LF), creating its
// folder.
void writeGbkLines(const QString& path, const QStringList& lines);
// Lines of a file's bytes, without their LF or CR LF ends.
QList<QByteArray> linesOf(const QByteArray& bytes);

// The number of the RunError the call raises, 0 when it raises none.
int errorOf(const std::function<void()>& f);
// Runs a fixture script with /usr/bin/python3 (at most two minutes); what
// it printed, and in `ok` whether it ran and ended with 0.
QString pythonScript(const QString& script, const QStringList& arguments, bool* ok);
// The shortest text that reads back as the same double: equal texts mean
// bit-equal numbers.
std::string exact(double v);
// Drawing groups as a DXF file spells them: the code right-justified in
// three places, then the value, each on its own CR LF line.
inline QByteArray dxfGroups(std::initializer_list<std::pair<int, QByteArray>> list)
{
    QByteArray out;
    for (const auto& [code, value] : list)
        out += QByteArray::number(code).rightJustified(3, ' ') + "\r\n" + value + "\r\n";
    return out;
}

inline QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// The texts of the message boxes shown so far, in order.
QStringList messageTexts(const ScriptedUi& ui);
inline QStringList messageTexts(const TempHome& home)
{
    return messageTexts(home.ui);
}

// The last message box shown (empty when none was).
QJsonObject lastMessage(const TempHome& home);
// A fixture file beside the test sources.
#ifdef KELVOR_TEST_DIR
inline QString fixture(const QString& relative)
{
    return QStringLiteral(KELVOR_TEST_DIR) + QLatin1Char('/') + relative;
}
#endif

// A folder of the public test drawings (KELVOR_CORPUS, else ../shared/corpus
// beside the checkout), "" when it is not there: such tests skip.
QString corpusFolder(const QString& sub);

} // namespace kelvor::test
