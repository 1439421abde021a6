/*
 * Runs the program's start and end. A flock on a lock file beside the settings file keeps a single
 * running copy. A second copy started with --cad passes its drawing to the first through a folder
 * of .cad files, which HandOver watches and drains in the order they were sent. startUp must run
 * before any window: it takes the lock, warns when the lock cannot be made, sets aside an
 * unreadable settings file and probes the store, and falls back to in-memory settings on a
 * RunError. loadMainWindow then fills the sheet and state from settings, and quit_Click writes the
 * grade and recent report back in one store write.
 */
#include "startup.h"

#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/folder_entries.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "traverse/report_loader.h"
#include "traverse/sheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kelvor::app {

QString compatibilityLine()
{
    return QStringLiteral("兼容AutoCAD的版本：") + QStringLiteral("2004版") + QStringLiteral("、")
           + QStringLiteral("2006版");
}

QString splashDate(const QDate& day)
{
    return day.toString(QStringLiteral("MM-dd-yyyy"));
}

SingleInstance::SingleInstance(const QString& lockFile)
    : file_(lockFile)
{
}

SingleInstance::~SingleInstance()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Returns false only when another process holds the lock. An open failure, or any other flock
// error, still returns true with failed() set, so the program runs without the guard rather than
// refusing to start.
bool SingleInstance::acquire()
{
    // On a first run the lock file's folder may not exist yet, and open with O_CREAT would fail
    // without it.
    QDir().mkpath(QFileInfo(file_).absolutePath());
    fd_ = ::open(QFile::encodeName(file_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        failed_ = true;
        return true;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting. The lock lasts
    // as long as fd_ stays open, which the destructor ends.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd_);
        fd_ = -1;
        // held is true only for EWOULDBLOCK. A second copy therefore gets false, while any other
        // flock error marks failure but lets this copy run.
        failed_ = !held;
        return !held;
    }
    // Who holds it, for a person who looks; nothing reads it back.
    const QByteArray owner = QByteArray::number(qint64(::getpid())) + ' ' + QSysInfo::machineHostName().toUtf8() + '\n';
    // Truncating first drops a longer owner line left by an earlier holder, so the file holds only
    // this process's line.
    if (::ftruncate(fd_, 0) == 0)
        (void)!::write(fd_, owner.constData(), size_t(owner.size()));
    return true;
}

QString SingleInstance::defaultLockFile()
{
    // For settings at /x/app.ini the lock is /x/app.ini.lock, and HandOver's folder becomes
    // /x/app.ini.lock.requests.
    return paths::current().settingsFile + QStringLiteral(".lock");
}

QString lockFailureText(const QString& lockFile)
{
    return QStringLiteral("无法建立锁文件[") + lockFile + QStringLiteral("]，不能确认是否已有一个程序在运行。");
}

QString settingsUnusableText(const QString& file)
{
    return QStringLiteral("设置文件[") + file + QStringLiteral("]无法读写，本次运行使用默认设置，所作修改不会保存。");
}

QString settingsSetAsideText(const QString& file, const QString& copy)
{
    return QStringLiteral("设置文件[") + file + QStringLiteral("]无法识别，已另存为[") + copy
           + QStringLiteral("]，将写入默认设置。");
}

namespace {

void warn(Ui& ui, const QString& text)
{
    ui.message(text, QStringLiteral("程序处理结果"), Icon::Exclamation);
}

void fallBackToMemory(Ui& ui, SettingsStore& settings)
{
    warn(ui, settingsUnusableText(settings.file()));
    settings.useMemory();
}

} // namespace

// Only the first --cad is looked at. It is removed from the list, and so is the argument after it
// unless that argument starts with --. For [a, --cad, b.dwg] the list becomes [a] and drawing is
// b.dwg made absolute. For [--cad, --x] wanted is true, drawing stays empty and --x is left in the
// list.
CadRequest takeCadRequest(QStringList& arguments)
{
    CadRequest r;
    const qsizetype at = arguments.indexOf(QStringLiteral("--cad"));
    if (at < 0)
        return r;
    r.wanted = true;
    arguments.removeAt(at);
    if (at < arguments.size() && !arguments.at(at).startsWith(QStringLiteral("--"))) {
        const QString given = arguments.takeAt(at);
        // A drive-letter path goes to the path service as it stands; a native
        // one is made absolute here, where it was typed.
        static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
        r.drawing = drive.match(given).hasMatch() ? given : QFileInfo(given).absoluteFilePath();
    }
    return r;
}

HandOver::HandOver(const QString& lockFile, QObject* parent)
    : QObject(parent)
    , folder_(folderFor(lockFile))
{
}

QString HandOver::folderFor(const QString& lockFile)
{
    return lockFile + QStringLiteral(".requests");
}

// The watcher is parented to this object, so it lives as long as the HandOver. The first collect()
// picks up requests that were written before the watch began, since directoryChanged reports only
// later changes.
void HandOver::listen()
{
    QDir().mkpath(folder_);
    auto* watcher = new QFileSystemWatcher(QStringList{folder_}, this);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this] { collect(); });
    collect();
}

void HandOver::collect()
{
    // Only whole requests: they are renamed into the folder once written.
    const std::optional<folders::OrdinaryFiles> listed = folders::ordinaryFiles(folder_);
    QFileInfoList files;
    // When the folder cannot be listed, the loop runs over an empty list and nothing is emitted.
    for (const QString& name : listed ? listed->names : QStringList())
        if (name.endsWith(QLatin1String(".cad")))
            files << QFileInfo(folder_ + QLatin1Char('/') + name);
    // in the order they were sent
    std::stable_sort(files.begin(), files.end(),
                     [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
    // Each file is removed after it is read and before the signal is sent, so a collect triggered
    // by that removal cannot emit the same request again.
    for (const QFileInfo& f : files) {
        QFile file(f.filePath());
        if (!file.open(QIODevice::ReadOnly)) // a hand-over the program wrote itself
            continue;
        const QString drawing = QString::fromUtf8(file.readAll());
        file.close();
        file.remove();
        emit cadRequested(drawing);
    }
}

// The drawing path is written as UTF-8 into a uniquely named .cad file. QSaveFile writes a
// temporary file and commit moves it in, so collect never reads half a request. Any failure gives
// false, and startUp then shows the second-copy message instead.
bool HandOver::send(const QString& lockFile, const CadRequest& request)
{
    const QString folder = folderFor(lockFile);
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
                   + QStringLiteral(".cad"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(request.drawing.toUtf8());
    return file.commit();
}

// Returns false when this copy must exit, because another copy holds the lock. In that case either
// the --cad request went to the running copy or the second-copy message was shown. Set-aside and
// probe share one try block, so a RunError from either one switches the store to memory after the
// warning.
bool startUp(Ui& ui, SettingsStore& settings, SingleInstance& instance, const QString& executableName,
             const CadRequest& cad)
{
    if (!instance.acquire()) {
        // A --cad given with no drawing is still sent, so the running copy receives an empty path.
        if (cad.wanted && HandOver::send(instance.fileName(), cad))
            return false;
        showSecondCopy(ui, executableName);
        return false;
    }
    if (instance.failed())
        warn(ui, lockFailureText(instance.fileName()));
    try {
        const QString copy = settings.setAsideUnreadable();
        if (!copy.isEmpty())
            warn(ui, settingsSetAsideText(settings.file(), copy));
        settings.probe();
    } catch (const RunError&) {
        fallBackToMemory(ui, settings);
    }
    return true;
}

QString secondCopyText(const QString& executableName)
{
    return QLatin1Char('[') + executableName + QLatin1Char(']') + QStringLiteral("应用程序已在运行中！！！");
}

void showSecondCopy(Ui& ui, const QString& executableName)
{
    ui.message(secondCopyText(executableName), QStringLiteral("程序处理结果"), Icon::Exclamation);
}

// Joins the arguments with spaces and, when the trimmed result is wrapped in double quotes, gives
// what lies inside them. ["a b.txt"] gives a b.txt. [a, b] gives "a b", untrimmed. Blanks only
// give an empty string.
QString commandLineReport(const QStringList& arguments)
{
    const QString given = arguments.join(QLatin1Char(' '));
    const QString t = given.trimmed();
    if (t.isEmpty())
        return QString();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2);
    return given;
}

QStringList gradeItems()
{
    return {QStringLiteral("8秒导线"), QStringLiteral("一级图根"), QStringLiteral("二级图根"),
            QStringLiteral("自定义")};
}

QStringList contourItems()
{
    return {QStringLiteral("0.5"), QStringLiteral("1.0")};
}

// TrimBlanks decides here, so a value made only of blanks counts as no recent report.
bool recentReportShown(const QString& recentReport)
{
    return !TrimBlanks(recentReport).isEmpty();
}

// Every known and station cell is cleared before the lists and the default contour interval are
// set. The grade, export folder and recent report are then read from settings. The command-line
// report loads last, and only when both a path and a loader are given. Without a sheet only the
// state fields change.
void loadMainWindow(Context& ctx, const QString& commandLinePath, const ReportLoader& loadReport)
{
    MainState& st = ctx.state();
    st.toolbarTag = QStringLiteral("0");
    st.formTag = QStringLiteral("0");
    paths::windir(); // WINDIR exists from here on
    if (traverse::TraverseSheet* sheet = ctx.sheet()) {
        for (int i = 0; i < traverse::KnownCells; ++i)
            sheet->setKnownText(i, QString());
        for (int i = 0; i < traverse::StationCells; ++i)
            sheet->setStationText(i, QString());
        sheet->setGradeList(gradeItems());
        sheet->setContourList(contourItems());
        sheet->setContourInterval(QStringLiteral("0.5"));
    }
    st.exportToFolder = true;
    st.printcgb = true;
    if (traverse::TraverseSheet* sheet = ctx.sheet())
        sheet->setGrade(ctx.setting(QStringLiteral("DXdj=")));
    st.exportFolder = ctx.setting(setting::MydxfileSavepath);
    const QString recent = TrimBlanks(ctx.setting(QStringLiteral("Savelist1=")));
    // A blank Savelist1 leaves any earlier recentReport in place rather than clearing it.
    if (!recent.isEmpty())
        st.recentReport = recent;
    if (!commandLinePath.isEmpty() && loadReport)
        loadReport(ctx, commandLinePath);
}

void openCommandLineReport(Context& ctx, const QString& path)
{
    // The loader drops the first and last characters of the command line it
    // gets; quoting the path hands it over whole.
    traverse::opencommandfile(ctx, QLatin1Char('"') + path + QLatin1Char('"'));
}

bool applyFirstRun(SettingsStore& settings)
{
    return settings.applyFirstRunRule();
}

// Applies the same first-run rule as the one-argument form. On a RunError it warns, moves the
// store to memory and gives false.
bool applyFirstRun(Ui& ui, SettingsStore& settings)
{
    try {
        return settings.applyFirstRunRule();
    } catch (const RunError&) {
        fallBackToMemory(ui, settings);
        return false;
    }
}

void quit_Click(Context& ctx)
{
    // Both settings in one write of the store: all old or all new.
    QList<QPair<QString, QString>> values;
    if (traverse::TraverseSheet* sheet = ctx.sheet())
        values.append({QStringLiteral("DXdj="), TrimBlanks(sheet->grade())});
    values.append({QStringLiteral("Savelist1="), TrimBlanks(ctx.state().recentReport)});
    // A failed write is swallowed so that the program still ends; ended is set either way.
    try {
        ctx.settings().WriteSettings(values);
    } catch (const RunError&) {
    }
    ctx.state().ended = true;
}

} // namespace kelvor::app
