// One run of the sweep: a fresh home with the sweep's files and the old
// results planted, kelvor-run under its bounds, and the checks no command
// may break.
#include "sweep.h"

#include "cad/dxf/dxf.h"
#include "cad/host/cmd_commands.h"
#include "platform/errors.h"
#include "platform/text_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <linux/capability.h>

extern char** environ;

namespace kelvor::sweep {

namespace {

Tree treeOf(const QString& root)
{
    Tree t;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        FileState s;
        s.size = QFileInfo(p).size();
        if (s.size <= (64 << 20) && f.open(QIODevice::ReadOnly))
            s.hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
        t[p.mid(root.size() + 1)] = s;
    }
    return t;
}


std::mutex readerLock; // the drawing reader keeps process-wide pools

void dropDacOverride()
{
    // As root a read-only folder is writable; take that power away from the
    // child so that the read-only answers mean what they say.
    prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    prctl(PR_CAPBSET_DROP, CAP_FOWNER, 0, 0, 0);
}

// Spawns kelvor-run in its own session with the bounds, waits for it.
void spawn(const Config& cfg, const QString& dir, Outcome& o)
{
    const QByteArray runner = QFile::encodeName(cfg.runner);
    const QByteArray scenario = QFile::encodeName(dir + QStringLiteral("/scenario.json"));
    const QByteArray outPath = QFile::encodeName(dir + QStringLiteral("/out.json"));
    const QByteArray errPath = QFile::encodeName(dir + QStringLiteral("/err.txt"));
    const QByteArray cwd = QFile::encodeName(dir + QStringLiteral("/cwd"));
    std::vector<QByteArray> env;
    for (char** e = environ; *e; ++e) {
        const QByteArray kv(*e);
        if (!kv.startsWith("HOME=") && !kv.startsWith("TMPDIR=") && !kv.startsWith("KELVOR_") && !kv.startsWith("XDG_"))
            env.push_back(kv);
    }
    const QByteArray d = QFile::encodeName(dir);
    env.push_back("HOME=" + d + "/uhome");
    env.push_back("TMPDIR=" + d + "/tmp");
    env.push_back("KELVOR_HOME=" + d + "/home");
    env.push_back("XDG_RUNTIME_DIR=" + d + "/xdg");
    env.push_back("XDG_CACHE_HOME=" + d + "/xdg/cache");
    env.push_back("XDG_CONFIG_HOME=" + d + "/xdg/config");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (QByteArray& kv : env)
        envp.push_back(kv.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(runner.constData()), const_cast<char*>(scenario.constData()), nullptr};
    const rlim_t memory = rlim_t(cfg.memoryMb) << 20;

    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        prctl(PR_SET_PDEATHSIG, SIGKILL); // a sweep stopped by hand takes its runs with it
        dropDacOverride();
        if (memory) {
            const rlimit as{memory, memory};
            setrlimit(RLIMIT_AS, &as);
        }
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const int out = open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int nul = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || nul < 0 || chdir(cwd.constData()) != 0)
            _exit(127);
        dup2(nul, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    // Waits without reaping, so that the run's process group can be ended
    // (with anything it left behind) while its id is still ours.
    while (true) {
        siginfo_t info{};
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            break;
        if (clock.elapsed() > cfg.timeout * 1000LL) {
            o.timedOut = true;
            break;
        }
        usleep(clock.elapsed() < 1000 ? 5000 : 50000);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    if (!o.timedOut) {
        if (WIFSIGNALED(status))
            o.signal = WTERMSIG(status);
        else
            o.exitCode = WEXITSTATUS(status);
    }
    QFile out(dir + QStringLiteral("/out.json"));
    if (out.open(QIODevice::ReadOnly))
        o.output = QJsonDocument::fromJson(out.readAll()).object();
    QFile err(dir + QStringLiteral("/err.txt"));
    if (err.open(QIODevice::ReadOnly))
        o.errors = err.read(1 << 20);
}

// A DXF file that opens again and holds only finite numbers; "" when it does.
QString drawingFault(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read");
    const QByteArray bytes = f.readAll();
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        bool ok = false;
        const int code = lines[i].trimmed().toInt(&ok);
        if (!ok)
            break; // the reader below names it
        const bool real = (code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239)
                          || (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059);
        if (!real)
            continue;
        const double v = lines[i + 1].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return QStringLiteral("\"%1\" at group %2 (line %3)")
                .arg(QString::fromLatin1(lines[i + 1].trimmed().left(30))).arg(code).arg(i + 2);
    }
    std::lock_guard<std::mutex> lock(readerLock);
    try {
        cad::readDxfBytes(bytes);
    } catch (const RunError& e) {
        return QStringLiteral("does not open again: %1").arg(e.description());
    } catch (const std::exception& e) {
        return QStringLiteral("does not open again: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    return QString();
}

const QRegularExpression& successWords()
{
    static const QRegularExpression words(QStringLiteral("完成|成功|输出到|已经生成|已生成"));
    return words;
}

// Words a run uses to say that it refused its input, in whatever box.
const QRegularExpression& refusalWords()
{
    static const QRegularExpression words(
        QStringLiteral("文件格式不正确|不是合法|找不到文件|无法读取|无法打开|无法写入|未能保存|不存在"));
    return words;
}

// Whether the run said that it failed or refused something.
bool reportsFailure(const QJsonObject& output)
{
    const QString error = output.value(QStringLiteral("error")).toString();
    if (!error.isEmpty() && !error.contains(QLatin1String(" asked for an answer ")))
        return true;
    for (const QJsonValue& m : output.value(QStringLiteral("messages")).toArray()) {
        const QString icon = m[QStringLiteral("icon")].toString();
        const QString text = m[QStringLiteral("text")].toString();
        // some commands say they are done with an exclamation mark, or ask
        // with one
        const bool question = m[QStringLiteral("buttons")].toString() != QLatin1String("OK");
        if (icon == QLatin1String("critical") || text.contains(refusalWords())
            || (icon == QLatin1String("exclamation") && !question && !text.contains(successWords())))
            return true;
    }
    const QString transcript = output.value(QStringLiteral("cad")).toObject().value(QStringLiteral("transcript")).toString();
    return transcript.contains(refusalWords());
}

// "D:\\a\\b.txt" or "<home>/x" as the output names it, to a path below the home.
QString homeRelative(const QString& named)
{
    if (named.startsWith(QLatin1String("<home>/")))
        return named.mid(7);
    if (named.size() >= 3 && named[1] == QLatin1Char(':') && named[0].isLetter()) {
        QString rest = named.mid(2);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        return QStringLiteral("drives/%1/%2").arg(named[0].toLower()).arg(rest);
    }
    return QString();
}

} // namespace

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}


QString belowHome(const QString& path)
{
    const QString drive = homeRelative(path);
    return drive.isEmpty() ? path : drive;
}

QStringList typedItems()
{
    QStringList items;
    for (const cad::CommandRow& row : cad::hostCommands())
        items << QLatin1String(kTypedItem) + row.name;
    return items;
}

QJsonObject scenarioFor(const QString& item, const QJsonArray& answers, const QString& drawing, const QString& home)
{
    const QJsonValue run = item.startsWith(QLatin1String(kTypedItem))
                             ? QJsonValue(QJsonObject{{QStringLiteral("command_line"), item.mid(int(std::strlen(kTypedItem)))}})
                             : QJsonValue(item);
    QJsonObject sc{{QStringLiteral("drawing"), drawing},
                   {QStringLiteral("answers"), answers},
                   {QStringLiteral("run"), QJsonArray{run}},
                   {QStringLiteral("save_drawing"), kSavedDrawing},
                   {QStringLiteral("files"), QJsonObject{{QStringLiteral("d:\\sweep\\dir\\keep.txt"), QStringLiteral("1,2,3\r\n")},
                                                         {QStringLiteral("d:\\sweepout\\keep.txt"), QStringLiteral("1,2,3\r\n")}}}};
    if (!home.isEmpty())
        sc.insert(QStringLiteral("home"), home);
    return sc;
}


namespace {

void broke(Outcome& o, const char* check, const QString& detail)
{
    o.broken.append(QStringLiteral("%1: %2").arg(QLatin1String(check), detail));
}

void copyInto(const QString& home, const QString& from, const QString& below)
{
    QFile f(from);
    writeFile(home + QLatin1Char('/') + below, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
}

QString roFolder(const QString& home) { return home + QStringLiteral("/drives/d/sweep/ro"); }

// A fresh run folder: the home, and the folders HOME, TMPDIR and the current
// folder point to, so that anything written outside the home is seen.
QString freshRunFolder(const QString& dir)
{
    QDir(dir).removeRecursively();
    for (const char* sub : {"home", "cwd", "tmp", "uhome", "xdg"})
        QDir().mkpath(dir + QLatin1Char('/') + QLatin1String(sub));
    chmod(QFile::encodeName(dir + QStringLiteral("/xdg")).constData(), 0700);
    return dir + QStringLiteral("/home");
}

// The sweep's answer files, the old results of earlier runs, and what the
// runner itself puts in the home as it starts: written here first, the
// same bytes, so that a command that changes one after a failure is seen.
void plantFiles(const Config& cfg, const QString& home, const QJsonArray& answers, const Seeds& seeds)
{
    copyInto(home, cfg.drawings + QStringLiteral("/sweep_empty.txt"), belowHome(QLatin1String(kEmptyFile)));
    const QString junk = cfg.drawings + QStringLiteral("/sweep_junk.bin");
    copyInto(home, junk, belowHome(QLatin1String(kJunkFile)));
    for (const QJsonValue& a : answers)
        for (const QJsonValue& p : a[QStringLiteral("paths")].toArray())
            if (p.toString().startsWith(QLatin1String(kJunkStem), Qt::CaseInsensitive))
                copyInto(home, junk, belowHome(p.toString()));
    for (const QString& name : cfg.damaged)
        copyInto(home, hostileFolder(cfg) + QLatin1Char('/') + name,
                 belowHome(QLatin1String(kDamagedFolder)) + QLatin1Char('/') + name);
    writeFile(roFolder(home) + QStringLiteral("/keep.txt"), "1,2,3\r\n");
    chmod(QFile::encodeName(roFolder(home)).constData(), 0555);
    for (const auto& [below, bytes] : seeds.oldFiles)
        writeFile(home + QLatin1Char('/') + below, bytes);
    if (!seeds.drawing.isEmpty())
        copyInto(home, seeds.drawing, QStringLiteral("drives/d/") + QFileInfo(seeds.drawing).fileName());
    const QJsonObject files = seeds.base.value(QStringLiteral("files")).toObject();
    for (auto it = files.begin(); it != files.end(); ++it)
        writeFile(home + QLatin1Char('/') + belowHome(it.key()), encodeGbk(it.value().toVariant().toString()));
    const QJsonObject copies = seeds.base.value(QStringLiteral("copy_files")).toObject();
    for (auto it = copies.begin(); it != copies.end(); ++it)
        copyInto(home, it.value().toString(), belowHome(it.key()));
    if (const QString document = seeds.base.value(QStringLiteral("document")).toString(); !document.isEmpty())
        copyInto(home, document, QStringLiteral("drives/d/") + QFileInfo(document).fileName());
}

void writeScenario(const QString& dir, const QString& home, const QJsonArray& answers, const Seeds& seeds)
{
    QJsonObject sc = seeds.base;
    sc.insert(QStringLiteral("answers"), answers);
    sc.insert(QStringLiteral("home"), home);
    writeFile(dir + QStringLiteral("/scenario.json"), QJsonDocument(sc).toJson(QJsonDocument::Indented));
}

// How the process ended: a hang, a crash or sanitizer report, an internal
// error, or a plan the runner would not take.
void checkEnding(const Config& cfg, Outcome& o)
{
    const QString error = o.output.value(QStringLiteral("error")).toString();
    if (o.timedOut)
        broke(o, kNeverEnds, QStringLiteral("still running after %1 s").arg(cfg.timeout));
    else if (o.signal)
        broke(o, kCrash, QStringLiteral("signal %1 (%2)").arg(o.signal).arg(QString::fromLatin1(strsignal(o.signal))));
    else if (o.errors.contains("Sanitizer") || o.errors.contains("runtime error:"))
        broke(o, kCrash, QString::fromLocal8Bit(o.errors.mid(o.errors.indexOf("ERROR"), 200)).simplified());
    else if (o.exitCode == 2)
        broke(o, kMalformed, error);
    else if (o.exitCode != 0 && o.exitCode != 1)
        broke(o, kCrash, QStringLiteral("exit %1: %2").arg(o.exitCode).arg(QString::fromLocal8Bit(o.errors.right(200)).simplified()));
    if (error.contains(QLatin1String(" failed: ")) || error.contains(QLatin1String("ended with the uncaught error")))
        broke(o, kInternalError, error.left(300));
    if (error.startsWith(QLatin1String("save_drawing failed")))
        broke(o, kBadDrawing, QStringLiteral("the drawing held after the run cannot be saved (%1)").arg(error));
}

// What the run was handed at its open dialogs and what it said.
struct Facts {
    bool failed = false;          // it named a failure or a refusal
    std::map<QString, QString> inputs; // below the home → the path as the run names it
    bool tookJunk = false;        // random bytes
    QString saved;                // below the home: where the sweep saves the drawing
};

bool isJunk(const QString& path) { return path.startsWith(QLatin1String(kJunkStem), Qt::CaseInsensitive); }

// An input the sweep made to be refused: missing, empty, random bytes, a
// folder, a damaged drawing.
bool isBadInput(const QString& path)
{
    for (const char* bad : {kMissingStem, kEmptyFile, kJunkStem, kFolder, kDamagedFolder})
        if (path.startsWith(QLatin1String(bad), Qt::CaseInsensitive))
            return true;
    return false;
}

Facts factsOf(const Outcome& o, const Seeds& seeds)
{
    Facts f;
    f.failed = reportsFailure(o.output);
    f.saved = belowHome(seeds.base.value(QStringLiteral("save_drawing")).toString());
    for (const QJsonValue& e : o.output.value(QStringLiteral("events")).toArray()) {
        if (e[QStringLiteral("kind")].toString() != QLatin1String("open"))
            continue;
        for (const QJsonValue& p : e[QStringLiteral("answer")].toArray()) {
            f.inputs[homeRelative(p.toString())] = p.toString();
            f.tookJunk = f.tookJunk || isJunk(p.toString());
        }
    }
    return f;
}

bool isTemp(const QString& below)
{
    const QString name = QFileInfo(below).fileName();
    return name.startsWith(QLatin1String(".kelvor-tmp-")) || name.startsWith(QLatin1String("qt_temp."));
}

// What the run left in the home: temporary files, drawings that do not open
// again, the chosen input changed, old files changed after a failure or,
// silently, after random bytes. What it made is kept for the next plans.
void checkHome(const QString& home, const Tree& before, const Tree& after, const Facts& facts, const Seeds& seeds,
               Outcome& o)
{
    const QString settings = QStringLiteral("kelvorconfig.ini");
    for (const auto& [below, state] : after) {
        // a run ended at its time limit was killed mid-write: the hang is told already
        if (isTemp(below) && !o.timedOut)
            broke(o, kTempLeft, below);
        const auto was = before.find(below);
        if (was != before.end() && was->second.hash == state.hash && was->second.size == state.size)
            continue;
        if (was == before.end())
            o.made.push_back(below);
        if (below != settings && below != facts.saved) {
            o.newOutputs[below] = state;
            if (state.size <= (256 << 10) && o.outputBytes.size() < 20) {
                QFile f(home + QLatin1Char('/') + below);
                if (f.open(QIODevice::ReadOnly))
                    o.outputBytes[below] = f.readAll();
            }
        }
        if (below.endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive)) {
            const QString fault = drawingFault(home + QLatin1Char('/') + below);
            if (!fault.isEmpty())
                broke(o, kBadDrawing,
                      (below == facts.saved ? QStringLiteral("the drawing after the run") : below) + QStringLiteral(": ") + fault);
        }
    }
    if (!seeds.oneItem)
        return;
    for (const auto& [below, state] : before) {
        const auto now = after.find(below);
        if (below == settings || (now != after.end() && now->second.hash == state.hash && now->second.size == state.size))
            continue;
        const QString how = now == after.end() ? QStringLiteral(" (gone)") : QString();
        if (const auto input = facts.inputs.find(below); input != facts.inputs.end())
            broke(o, kInputChanged, QStringLiteral("%1 (%2)%3").arg(input->second,
                                                                 isBadInput(input->second) ? QStringLiteral("a bad input")
                                                                                           : QStringLiteral("as given"),
                                                                 how));
        else if (facts.failed)
            broke(o, kOldChanged, below + how);
        else if (facts.tookJunk && below != facts.saved)
            broke(o, kSilentChange, below + how);
    }
}

// The run's own folders hold only what the sweep put there.
void checkOutsideHome(const QString& dir, Outcome& o)
{
    for (const char* sub : {"cwd", "tmp", "uhome"}) {
        const Tree t = treeOf(dir + QLatin1Char('/') + QLatin1String(sub));
        for (const auto& [below, state] : t)
            broke(o, qstrcmp(sub, "tmp") == 0 ? kTempLeft : kOutsideHome, QStringLiteral("%1/%2").arg(QLatin1String(sub), below));
    }
}

// Whether a box tells that the file is not there.
bool saysMissing(const QJsonObject& output, const QString& path)
{
    for (const QJsonValue& m : output.value(QStringLiteral("messages")).toArray()) {
        const QString text = m[QStringLiteral("text")].toString();
        if (text.contains(QStringLiteral("找不到文件")) && text.contains(path, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// No box without a text; a box or the text window that reports success
// names only files that are there.
void checkNamedFiles(const Facts& facts, const Tree& after, Outcome& o)
{
    QSet<QString> present;
    for (const auto& [below, state] : after)
        present.insert(below.toLower());
    static const QRegularExpression named(
        QStringLiteral("[A-Za-z]:\\\\(?:[^\\\\\\s\"'，。！：；;:!？?<>|*]+\\\\)*[^\\\\\\s\"'，。！：；;:!？?<>|*]*?\\.[A-Za-z0-9]{1,4}(?![A-Za-z0-9])"));
    for (const QJsonValue& m : o.output.value(QStringLiteral("messages")).toArray()) {
        const QString text = m[QStringLiteral("text")].toString();
        if (text.trimmed().isEmpty())
            broke(o, kEmptyMessage, QStringLiteral("title \"%1\"").arg(m[QStringLiteral("title")].toString()));
        const QString icon = m[QStringLiteral("icon")].toString();
        if (facts.failed || (icon != QLatin1String("information") && icon != QLatin1String("none")))
            continue;
        auto it = named.globalMatch(text);
        while (it.hasNext()) {
            const QString path = it.next().captured(0);
            if (!present.contains(homeRelative(path).toLower()))
                broke(o, kNamedMissing, QStringLiteral("\"%1\" names %2").arg(text.left(80), path));
        }
    }
    for (const QJsonValue& p : o.output.value(QStringLiteral("text_window")).toArray()) {
        const QString rel = homeRelative(p.toString());
        if (!rel.isEmpty() && !present.contains(rel.toLower()) && !saysMissing(o.output, p.toString()))
            broke(o, kNamedMissing, QStringLiteral("the text window shows %1").arg(p.toString()));
    }
}

// An input file that is missing, empty, random bytes, a folder or a damaged
// drawing is never read to a success: no success box after it in the same
// item.
void checkSuccessOnBadInput(const Facts& facts, Outcome& o)
{
    if (facts.failed)
        return;
    bool afterBad = false;
    for (const QJsonValue& e : o.output.value(QStringLiteral("events")).toArray()) {
        const QString kind = e[QStringLiteral("kind")].toString();
        if (kind == QLatin1String("run"))
            afterBad = false;
        if (kind == QLatin1String("open"))
            for (const QJsonValue& p : e[QStringLiteral("answer")].toArray())
                afterBad = afterBad || isBadInput(p.toString());
        const QString text = e[QStringLiteral("text")].toString();
        if (afterBad && kind == QLatin1String("message") && text.contains(successWords()))
            broke(o, kJunkSuccess, QStringLiteral("\"%1\"").arg(text.left(80)));
    }
}

} // namespace

Outcome runOnce(const Config& cfg, const QString& dir, const QJsonArray& answers, const Seeds& seeds)
{
    const QString home = freshRunFolder(dir);
    plantFiles(cfg, home, answers, seeds);
    writeScenario(dir, home, answers, seeds);
    const Tree before = treeOf(home);

    Outcome o;
    spawn(cfg, dir, o);
    chmod(QFile::encodeName(roFolder(home)).constData(), 0755);

    const Facts facts = factsOf(o, seeds);
    o.tookJunk = facts.tookJunk;
    const Tree after = treeOf(home);
    checkEnding(cfg, o);
    checkHome(home, before, after, facts, seeds, o);
    checkOutsideHome(dir, o);
    checkNamedFiles(facts, after, o);
    checkSuccessOnBadInput(facts, o);
    if (!cfg.keepRuns)
        QDir(dir).removeRecursively();
    return o;
}

} // namespace kelvor::sweep
