#include "cad/dxf/dwg_source.h"

#include "cad/dxf/dxf.h"
#include "platform/line_server.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

#include <unistd.h>

namespace kelvor::cad {
namespace {

std::optional<DwgConverter> converterOverride;

const QString kScript = QStringLiteral("dwg2dxf.mjs");

QString replaceSuffix(const QString& path, const QString& suffix)
{
    const QFileInfo fi(path);
    const QString base = fi.suffix().isEmpty() ? path : path.left(path.size() - fi.suffix().size() - 1);
    return base + suffix;
}

// The converter of the session: node with the module compiled once,
// started on the first DWG and kept for every later one; stopped after
// any failure, so the next DWG starts it afresh.
struct Session {
    std::mutex lock;
    LineServer converter;
};

Session& session()
{
    static Session s;
    return s;
}

thread_local std::function<bool()> currentWaiting;

const QByteArray kAnswer = QByteArrayLiteral("kelvor-dwg ");

// The DWG versions the converter reads, by the code a DWG opens with:
// R11/R12, then R13 to 2018.
bool versionRead(const QByteArray& code)
{
    static const char* const read[] = {"AC1009", "AC1012", "AC1014", "AC1015", "AC1018",
                                       "AC1021", "AC1024", "AC1027", "AC1032"};
    for (const char* r : read)
        if (code == r)
            return true;
    return false;
}

// Why the converter failed on dwg, told by what its first bytes say: a DWG
// opens with its version code, "AC" and four figures ("AC1015"), or "AC1."
// and "AC2." in the oldest. The converter's own words go to the log only.
// readable: the name the file is read by (see ReadableName).
QString converterFailure(const QString& dwg, const QString& readable, const QByteArray& said)
{
    const QString words = QString::fromUtf8(said).trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    qWarning().noquote() << "DWG converter failed on" << dwg << ":" << (words.isEmpty() ? QStringLiteral("(nothing said)") : words);
    QFile f(readable);
    // only its first six bytes, a DWG's version mark, to say why it failed
    const QByteArray code = f.open(QIODevice::ReadOnly) ? f.read(6) : QByteArray();
    const bool figures = code.size() == 6 && std::all_of(code.begin() + 2, code.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.';
    });
    if (!code.startsWith("AC") || !figures)
        return QStringLiteral("不是 DWG 文件");
    if (!versionRead(code))
        return QStringLiteral("转换程序不能读取此版本的 DWG（%1）").arg(QString::fromLatin1(code));
    if (words == QLatin1String("truncated"))
        return QStringLiteral("DWG 文件不完整，可能已被截断");
    return QStringLiteral("转换程序无法读取该图形");
}

// The converter takes a file name as UTF-8 text. A DWG named in GBK bytes
// (from an archive made on Windows) is handed over as a link to it, in a
// scratch folder of its own that goes when the conversion is done; a
// symbolic link, as the scratch folder may lie on another file system.
class ReadableName {
public:
    explicit ReadableName(const QString& dwg) : path_(dwg)
    {
        const QByteArray bytes = paths::nativeName(dwg);
        if (bytes == QFile::encodeName(dwg))
            return;
        aside_.emplace(QDir(paths::windir()).filePath(QStringLiteral("dwg-XXXXXX")));
        path_ = aside_->filePath(QStringLiteral("drawing.dwg"));
        if (!aside_->isValid() || ::symlink(bytes.constData(), QFile::encodeName(path_).constData()) != 0)
            throw UnreadableDwg(dwg, QStringLiteral("无法建立临时文件夹"));
    }
    const QString& path() const { return path_; }

private:
    std::optional<QTemporaryDir> aside_;
    QString path_;
};

} // namespace

void convertDwg(const QString& dwg, const QString& dxf)
{
    const DwgConverter c = dwgConverter();
    if (c.node.isEmpty() || !QFileInfo(c.node).isExecutable())
        throw UnreadableDwg(dwg, QStringLiteral("找不到 node 程序，读取 DWG 需要 node 20 或更新版本"));
    const QString script = QDir(c.folder).filePath(kScript);
    if (!QFileInfo(script).isFile())
        throw UnreadableDwg(dwg, QStringLiteral("未安装 DWG 转换程序（tools/install-deps.sh 安装）"));
    // Without --liftoff-only node spends seconds optimising the module, more than all the drawings of a batch need.
    const QStringList args{QStringLiteral("--liftoff-only"), script, QStringLiteral("--serve")};
    const ReadableName given(dwg);
    Session& s = session();
    const std::lock_guard<std::mutex> hold(s.lock);
    if ((s.converter.command() != QStringList{c.node} + args || !s.converter.running())
        && !s.converter.start(c.node, args))
        throw UnreadableDwg(dwg, QStringLiteral("无法启动 node 程序"));
    const QByteArray request = QJsonDocument(QJsonArray{given.path(), dxf}).toJson(QJsonDocument::Compact);
    const LineServer::Reply r = s.converter.ask(request, kAnswer, c.timeoutMs, currentWaiting);
    switch (r.outcome) {
    case LineServer::Outcome::TimedOut:
        throw UnreadableDwg(dwg, QStringLiteral("转换超时（超过 %1 秒）").arg(c.timeoutMs / 1000.0));
    case LineServer::Outcome::Cancelled:
        throw DwgCancelled(dwg);
    case LineServer::Outcome::Exited:
        // killed from outside or crashed: the drawing was never read to the end, so it is not blamed
        if (r.signal != 0) {
            qWarning().noquote() << "DWG converter ended by signal" << r.signal << "while converting" << dwg;
            throw UnreadableDwg(dwg, QStringLiteral("转换程序意外终止，图形未读取"));
        }
        throw UnreadableDwg(dwg, converterFailure(dwg, given.path(), r.errors));
    case LineServer::Outcome::Answered:
        break;
    }
    if (r.answer == "ok" && QFileInfo(dxf).isFile())
        return;
    s.converter.stop();
    const QByteArray said = r.answer.startsWith("failed ") ? r.answer.mid(7) : r.errors;
    throw UnreadableDwg(dwg, converterFailure(dwg, given.path(), said));
}

DwgConverter dwgConverter()
{
    if (converterOverride)
        return *converterOverride;
    DwgConverter c;
    c.node = QStandardPaths::findExecutable(QStringLiteral("node"));
    c.folder = qEnvironmentVariable("KELVOR_DWG_CONVERTER", QStringLiteral(KELVOR_DWG_DIR));
    return c;
}

void setDwgConverter(const DwgConverter& converter)
{
    converterOverride = converter;
}

void resetDwgConverter()
{
    converterOverride.reset();
}

bool isDwgName(const QString& path)
{
    return path.trimmed().endsWith(QLatin1String(".dwg"), Qt::CaseInsensitive);
}

bool endsAsDrawing(const QString& name)
{
    const QString t = name.trimmed();
    return t.endsWith(QLatin1String("dwg"), Qt::CaseInsensitive) || t.endsWith(QLatin1String("dxf"), Qt::CaseInsensitive);
}

QStringList eachDrawingOnce(const QStringList& names)
{
    QStringList out;
    QHash<QString, qsizetype> at; // a drawing's name without its letters -> its place in out
    for (const QString& name : names) {
        if (!endsAsDrawing(name)) {
            out << name;
            continue;
        }
        const QString key = name.trimmed().chopped(3).toLower();
        const auto it = at.constFind(key);
        if (it == at.cend()) {
            at.insert(key, out.size());
            out << name;
        } else if (name.trimmed().endsWith(QLatin1String("dwg"), Qt::CaseInsensitive)) {
            out[*it] = name;
        }
    }
    return out;
}

namespace {

// The file a drawing name opens and, when the choice had to look at the
// disk, its state; nullopt where it did not.
std::pair<QString, std::optional<FileStamp>> chosenDrawing(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (!isDwgName(trimmed) && !QFileInfo(trimmed).suffix().isEmpty())
        return {paths::resolve(trimmed), std::nullopt};
    // each name resolved on its own: the drives root matches letters in any case
    const QString stem = isDwgName(trimmed) ? trimmed.chopped(4) : trimmed;
    const QString dwg = paths::resolve(isDwgName(trimmed) ? trimmed : stem + QStringLiteral(".dwg"));
    const QString dxf = paths::resolve(stem + kDrawingExtension);
    const FileStamp dwgState = stateOf(dwg), dxfState = stateOf(dxf);
    // to the millisecond, as the file dialogs show it
    if (dxfState.known() && (!dwgState.known() || dxfState.modifiedNs / 1000000 > dwgState.modifiedNs / 1000000))
        return {dxf, dxfState};
    if (dwgState.known() || isDwgName(trimmed))
        return {dwg, dwgState};
    return {dxf, dxfState};
}

} // namespace

QString drawingToOpen(const QString& path)
{
    return chosenDrawing(path).first;
}

DrawingFile resolveDrawing(const QString& path)
{
    const auto [file, state] = chosenDrawing(path);
    return {QFileInfo(file).absoluteFilePath(), state ? *state : stateOf(file)};
}

UnreadableDwg::UnreadableDwg(const QString& path, const QString& reason)
    : UnreadableDwg(reason, Text{unreadableDwgText(path, reason)})
{
}

UnreadableDwg::UnreadableDwg(const QString& reason, Text text) : UnreadableDrawing(reason), text_(std::move(text.whole)) {}

QString UnreadableDwg::text() const
{
    return text_;
}

DwgCancelled::DwgCancelled(const QString& path)
    : UnreadableDwg(QStringLiteral("已取消"), Text{QStringLiteral("已取消读取 DWG 图形“%1”").arg(paths::shown(path))})
{
}

DwgWaitingScope::DwgWaitingScope(std::function<bool()> waiting) : previous_(std::move(currentWaiting))
{
    currentWaiting = std::move(waiting);
}

DwgWaitingScope::~DwgWaitingScope()
{
    currentWaiting = std::move(previous_);
}

void stopDwgConverter()
{
    Session& s = session();
    const std::lock_guard<std::mutex> hold(s.lock);
    s.converter.stop();
}

QString unreadableDwgText(const QString& path, const QString& reason)
{
    return QStringLiteral("无法读取 DWG 图形“%1”：%2").arg(paths::shown(path), reason);
}

std::unique_ptr<Document> readDrawing(const QString& path, DocumentHost* host, DocumentHost* encodingNoteTo)
{
    return readDrawing(DrawingFile::at(path), host, encodingNoteTo);
}

std::unique_ptr<Document> readDrawing(const DrawingFile& file, DocumentHost* host, DocumentHost* encodingNoteTo)
{
    if (!isDwgName(file.fullName))
        return readDxf(file, host, encodingNoteTo);
    const QString& dwg = file.fullName;
    // a folder or a fifo of that name is no drawing, and the converter would wait on a fifo
    if (!file.exists() || !isRegularFile(dwg))
        throw UnreadableDwg(dwg, QStringLiteral("文件不存在"));
    const QTemporaryDir out(QDir(paths::windir()).filePath(QStringLiteral("dwg-XXXXXX")));
    if (!out.isValid())
        throw UnreadableDwg(dwg, QStringLiteral("无法建立临时文件夹"));
    const QString dxf = out.filePath(QFileInfo(replaceSuffix(dwg, kDrawingExtension)).fileName());
    convertDwg(dwg, dxf);
    std::unique_ptr<Document> doc;
    try {
        doc = readDxf(dxf, host, encodingNoteTo);
    } catch (const RunError& e) {
        // whatever stops the converter's DXF, the person reads it as the DWG's fault
        throw UnreadableDwg(dwg, e.description());
    }
    doc->setFullName(dwg);
    // its save goes to the DXF beside: that file as it is now, or none
    doc->setDiskStamp(stampOf(drawingPath(dwg)));
    return doc;
}

} // namespace kelvor::cad
