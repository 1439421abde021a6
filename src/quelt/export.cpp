/*
 * Turns the rows in use of a traverse sheet into two comma-separated input files, a plane one and
 * a height one. They are written either into a folder named after the traverse under a chosen
 * root, or as PM.tmp and GC.tmp in the program folder. Command12_Click first refuses any cell
 * holding a comma and any traverse name unfit for a folder. It then runs its steps in order: a
 * round trip of the cell values through a scratch file, entering the root and making the traverse
 * folder, writing both files, and removing the scratch file. A failing step goes to onFailure,
 * which stops the run except when an existing folder may be overwritten.
 */
#include "export.h"

#include "routines/routines.h"
#include "platform/atomic_file.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "traverse/sheet.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

namespace kelvor::quelt {

using traverse::Column;
using traverse::KnownPointCells;
using traverse::LastStationAngle;
using traverse::LastStationName;
using traverse::stationCell;
using traverse::TraverseSheet;

namespace {

// A known coordinate as typed, or the word Quelt shows in its place.
QString coordinate(const TraverseSheet& sheet, int cell, const char* placeholder)
{
    const QString t = sheet.knownText(cell);
    // A cell that is blank after trimming gives the placeholder; any other text is kept untrimmed.
    return TrimBlanks(t).isEmpty() ? QString::fromUtf8(placeholder) : t;
}

QString cell(const TraverseSheet& sheet, int index)
{
    return TrimBlanks(sheet.stationText(index));
}

QString joined(const QStringList& fields)
{
    return fields.join(QLatin1Char(','));
}

// Station cell (row i, column c) of the trimmed values of the rows in use.
const QString& value(const QStringList& values, int i, Column c)
{
    // values is indexed by cell number, as rowValues builds it, so stationCell can address it
    // directly.
    return values[stationCell(i, c)];
}

// Row i (0-based) as name, angle, distance.
QString planeRow(const QStringList& values, int i)
{
    return joined(
        {value(values, i, Column::Name), value(values, i, Column::Angle), value(values, i, Column::Distance)});
}

QStringList planeLines(const TraverseSheet& sheet, const QStringList& values, int n)
{
    // The second line carries the start station and start orientation after a leading "4,", and
    // the third line carries the end pair. The first station row is prefixed with n + 1, the
    // number of stations including the last one; for example, three rows in use give 4.
    QStringList out;
    out << QStringLiteral("A");
    const auto pair = [&](const KnownPointCells& station, const KnownPointCells& orientation) {
        return joined({coordinate(sheet, station.x, "测站X"), coordinate(sheet, station.y, "测站Y"),
                       coordinate(sheet, orientation.x, "定向X"), coordinate(sheet, orientation.y, "定向Y")});
    };
    out << QStringLiteral("4,") + pair(traverse::StartStation, traverse::StartOrientation);
    out << pair(traverse::EndStation, traverse::EndOrientation);
    out << QString::number(n + 1) + QLatin1Char(',') + planeRow(values, 0);
    for (int i = 1; i < n; ++i)
        out << planeRow(values, i);
    // The last station has no row of its own; it comes from its own cells, with a distance of 0.
    out << joined({cell(sheet, LastStationName), cell(sheet, LastStationAngle), QStringLiteral("0")});
    out << QStringLiteral("1,2,3,4");
    out << QStringLiteral("B");
    return out;
}

QStringList heightLines(const TraverseSheet& sheet, const QStringList& values, int n)
{
    QStringList out;
    out << QStringLiteral("A");
    for (int i = 0; i < n; ++i) {
        // Each line pairs a station with the next one, and the last row pairs with the last
        // station's name; the line then carries the row's values from the distance column through
        // the last column.
        const QString next = i + 1 < n ? value(values, i + 1, Column::Name) : cell(sheet, LastStationName);
        QStringList f{value(values, i, Column::Name), next};
        for (int c = int(Column::Distance); c < traverse::StationColumns; ++c)
            f << value(values, i, Column(c));
        out << joined(f);
    }
    out << QStringLiteral("B");
    return out;
}

QStringList rowValues(const TraverseSheet& sheet, int n)
{
    QStringList v;
    // Covers every cell of the first n rows, trimmed, in cell-number order.
    for (int k = 0; k < n * traverse::StationColumns; ++k)
        v << cell(sheet, k);
    return v;
}

// How the message names a coordinate cell of a known point.
QString knownCellName(int i)
{
    static const struct {
        KnownPointCells cells;
        const char* name;
    } points[] = {{traverse::StartOrientation, "起始定向点"},
                  {traverse::StartStation, "起始测站"},
                  {traverse::EndOrientation, "终止定向点"},
                  {traverse::EndStation, "终止测站"}};
    // The first known point holding the cell wins; a cell of none of them gives an empty name.
    for (const auto& p : points)
        if (i == p.cells.x || i == p.cells.y)
            return QString::fromUtf8(p.name) + (i == p.cells.x ? QStringLiteral("的X坐标") : QStringLiteral("的Y坐标"));
    return QString();
}

QString stationCellName(int k)
{
    static const char* const columns[] = {"点名",       "水平角",     "边长",       "前视竖直角", "前视仪器高",
                                          "前视觇标高", "后视竖直角", "后视仪器高", "后视觇标高"};
    if (k == LastStationName)
        return QStringLiteral("终点的点名");
    if (k == LastStationAngle)
        return QStringLiteral("终点的水平角");
    // Rows are numbered from 1 in the message; for example, the angle cell of row index 0 reads
    // 第1行的水平角.
    return QStringLiteral("第%1行的").arg(traverse::rowOf(k) + 1) + QString::fromUtf8(columns[int(traverse::columnOf(k))]);
}

} // namespace

QStringList planeInputLines(const TraverseSheet& sheet, int n)
{
    return planeLines(sheet, rowValues(sheet, n), n);
}

QStringList heightInputLines(const TraverseSheet& sheet, int n)
{
    return heightLines(sheet, rowValues(sheet, n), n);
}

QString cellWithComma(const TraverseSheet& sheet, int n)
{
    // Returns the name of the first cell holding a comma, since the message warns that a comma
    // shifts the fields of the comma-separated files; an empty result means no cell has one.
    const QChar comma = QLatin1Char(',');
    // In the order the file takes them: B, A, C, D.
    for (const KnownPointCells& p :
         {traverse::StartStation, traverse::StartOrientation, traverse::EndStation, traverse::EndOrientation})
        for (int i : {p.x, p.y})
            if (sheet.knownText(i).contains(comma))
                return knownCellName(i);
    // Only the cells of the n rows in use are checked, as only those are written.
    for (int k = 0; k < n * traverse::StationColumns; ++k)
        if (sheet.stationText(k).contains(comma))
            return stationCellName(k);
    for (int k : {LastStationName, LastStationAngle})
        if (sheet.stationText(k).contains(comma))
            return stationCellName(k);
    return QString();
}

bool isUsableFolderName(const QString& name)
{
    // The blank and dot checks use the trimmed name, but the character scan covers the name as
    // given; so " .. " is refused, and so is any control character.
    const QString t = TrimBlanks(name);
    if (t.isEmpty() || t == QStringLiteral(".") || t == QStringLiteral(".."))
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            return false;
    return true;
}

namespace {

enum class Flow { Go, Stop };

QString drivesRootOf(QChar letter)
{
    // The drive letter is lowercased and looked up as a folder under the current drives root; for
    // example, D becomes "<drives root>/d".
    return QDir::cleanPath(paths::current().drivesRoot) + QLatin1Char('/') + letter.toLower();
}

// The root folder as a path the program can resolve: a relative one is
// taken inside the program's current folder.
QString anchoredRoot(const Context& ctx, const QString& root)
{
    if (paths::isDrivePath(root) || root.startsWith(QLatin1Char('/')) || root.startsWith(QLatin1Char('\\')))
        return root;
    // For example, a root of "out" with no current folder set becomes the program folder plus
    // "\out".
    const QString base = ctx.state().currentFolder.isEmpty() ? paths::programDir() : ctx.state().currentFolder;
    return base + QLatin1Char('\\') + root;
}

// Makes the root the program's current folder: its drive must exist, and
// the root itself.
void enterRoot(Context& ctx, const QString& root)
{
    if (root.isEmpty())
        raise(err::PathNotFound);
    // The drive is checked before the folder, so a missing drive reports DeviceUnavailable rather
    // than PathNotFound.
    if (paths::isDrivePath(root) && !QFileInfo(drivesRootOf(root[0])).isDir())
        raise(err::DeviceUnavailable);
    const QString anchored = anchoredRoot(ctx, root);
    if (!QFileInfo(paths::resolve(anchored)).isDir())
        raise(err::PathNotFound);
    // The anchored root stays as the current folder, and later calls anchor a relative root
    // against it.
    ctx.state().currentFolder = anchored;
}

void makeFolder(const QString& folder)
{
    const QString real = paths::resolve(folder);
    // An existing entry raises PathFileAccess, which onFailure turns into the overwrite question;
    // a missing parent raises PathNotFound.
    if (QFileInfo::exists(real))
        raise(err::PathFileAccess);
    if (!QFileInfo(QFileInfo(real).absolutePath()).isDir())
        raise(err::PathNotFound);
    if (!QDir().mkdir(real))
        raise(err::PathFileAccess);
}

Flow onFailure(Context& ctx, const RunError& e, const QString& root)
{
    Ui& ui = ctx.ui();
    // Go is returned only when the user agrees to write into an existing folder; every other error
    // stops the run after its message.
    switch (e.number()) {
    case err::DeviceUnavailable:
        ui.message(QStringLiteral("保存的目录名或驱动器错误！！！"), QStringLiteral("提示"), Icon::Critical);
        return Flow::Stop;
    case err::PathFileAccess:
        return ui.message(QStringLiteral("目录或许已存在！检查是否有点名重复。是否覆盖？"), QStringLiteral("警告"),
                          Icon::Critical, Buttons::YesNo)
                       == Answer::Yes
                   ? Flow::Go
                   : Flow::Stop;
    case err::PathNotFound:
        ui.message(QStringLiteral("目录没有找到或无法创建目录,检查是否建立了[") + root + QStringLiteral("]。"),
                   QStringLiteral("提示"), Icon::Critical);
        return Flow::Stop;
    default:
        ui.message(QStringLiteral("未知错误") + QString::number(e.number()), QString(), Icon::None, Buttons::OK);
        return Flow::Stop;
    }
}

} // namespace

void Command12_Click(Context& ctx)
{
    TraverseSheet* sheet = ctx.sheet();
    if (!sheet)
        return;
    const bool toFolder = ctx.state().exportToFolder;
    const QString root = TrimBlanks(ctx.state().exportFolder);

    // Rows are hidden before rowsInUse is counted; n is at least 1, so row 0 is written even from
    // a sheet with no rows in use.
    sheet->hideRowsFromFirstBlankName(2);
    const int n = std::max(1, sheet->rowsInUse());
    // The traverse name is the name cell of row index 1, the second row, taken untrimmed for the
    // folder and file names.
    const QString name = sheet->stationText(stationCell(1, Column::Name));

    const QString commaCell = cellWithComma(*sheet, n);
    if (!commaCell.isEmpty()) {
        ctx.ui().message(QStringLiteral("[") + commaCell +
                             QStringLiteral("]中含有逗号“,”，会使Quelt数据文件错位，请改正后再转换。"),
                         QStringLiteral("提示"), Icon::Critical);
        return;
    }
    if (toFolder && !isUsableFolderName(name)) {
        ctx.ui().message(QStringLiteral("导线名（第二行点名）[") + name +
                             QStringLiteral("]不能用作目录名：不能为空或为“..”，也不能含有 \\ / : * ? \" < > | 等字符。"),
                         QStringLiteral("提示"), Icon::Critical);
        return;
    }

    const QString scratchFile = paths::programDir() + QStringLiteral("/read.tmp");
    // values already holds the trimmed cells, so a run that goes on past a failed scratch round
    // trip still has a value for every cell.
    QStringList values = rowValues(*sheet, n);
    QString planePath;
    QString heightPath;
    QString planeShown;
    QString heightShown;
    // In folder mode the names shown use the root as typed, while the paths actually written are
    // set only once the root has been entered.
    if (toFolder) {
        planeShown = root + QLatin1Char('\\') + name + QLatin1Char('\\') + name + QStringLiteral(".IN");
        heightShown = root + QLatin1Char('\\') + name + QLatin1Char('\\') + name + QStringLiteral("G.IN");
    } else {
        planePath = planeShown = paths::programDir() + QStringLiteral("/PM.tmp");
        heightPath = heightShown = paths::programDir() + QStringLiteral("/GC.tmp");
    }

    const std::function<void()> steps[] = {
        // The row values pass through a scratch list of padded cells.
        [&] {
            TextWriter w(scratchFile);
            for (int k = 0; k < n * traverse::StationColumns; ++k)
                w.writeLine(PadRight(cell(*sheet, k), 10));
            w.commit();
            TextReader r = TextReader::unchecked(scratchFile); // the list written just above
            for (int k = 0; k < n * traverse::StationColumns; ++k)
                values[k] = TrimBlanks(r.readLine());
        },
        [&] {
            if (!toFolder)
                return;
            enterRoot(ctx, root);
            const QString folder = ctx.state().currentFolder + QLatin1Char('\\') + name;
            // Both paths are set before makeFolder, so when the folder already exists and the user
            // agrees to overwrite, the write steps that follow still have their targets.
            planePath = folder + QLatin1Char('\\') + name + QStringLiteral(".IN");
            heightPath = folder + QLatin1Char('\\') + name + QStringLiteral("G.IN");
            makeFolder(folder);
        },
        [&] { writeTextLines(planePath, planeLines(*sheet, values, n)); },
        [&] { writeTextLines(heightPath, heightLines(*sheet, values, n)); },
        [&] { removeFile(paths::resolve(scratchFile)); }, // a read-only one stays
    };
    // Each step gets its own try, so a step that onFailure lets go on does not skip the steps
    // after it.
    for (const auto& step : steps) {
        try {
            step();
        } catch (const RunError& e) {
            if (onFailure(ctx, e, root) == Flow::Stop)
                return;
        }
    }

    const QString question =
        toFolder ? QStringLiteral("已经生成") + planeShown + QStringLiteral("、") + heightShown +
                       QStringLiteral("文件,需要查看吗？")
                 : QStringLiteral("已经生成在本程序目录下的PM.tmp、GC.tmp数据文件,需要查看吗？");
    // The second button is the default; both files open only on Yes.
    if (ctx.ui().message(question, QStringLiteral("程序处理结果"), Icon::Information, Buttons::YesNo, 2) == Answer::Yes) {
        ctx.ui().openTextWindow(planePath);
        ctx.ui().openTextWindow(heightPath);
    }
}

} // namespace kelvor::quelt
