/*
 * Builds a coordinate table from a plane result file and a height result file, matching points by
 * name, and at the same time writes a script file listing the points. Outputs owns every file
 * opened for writing. The script is opened first, then watch.txt, then the table beside the plane
 * result, and each table line goes to both of those last two through one helper. Success commits
 * every output and shows the table; a refused input closes them with what they hold, while a
 * number too large for a double leaves them uncommitted.
 */
#include "coordinate_table.h"

#include "result_files.h"

#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

#include <QFileInfo>
#include <cmath>
#include <memory>
#include <vector>

namespace kelvor::quelt {

namespace {

// Padded to 10 characters; a longer name is kept whole with nothing after it.
QString paddedName(const QString& name)
{
    // For example, "AB" becomes "AB" followed by eight spaces.
    return name.size() < 10 ? name + QString(10 - name.size(), QLatin1Char(' ')) : name;
}

int decimals(Context& ctx, const QString& key)
{
    // The setting text is parsed strictly and rounded to the nearest integer in the current
    // rounding mode, so "2.5" gives 2 under the default round-half-to-even.
    return int(std::lround(std::nearbyint(StrictNumber(ctx.setting(key)))));
}

QString row(Context& ctx, const ResultPoint& p, const QString& height)
{
    // Both decimal counts are read from the settings again for every row; X and Y share the plane
    // count, and the height uses its own.
    const int pm = decimals(ctx, setting::QW_PM);
    const int gc = decimals(ctx, setting::QW_GC);
    return paddedName(p.name) + FormatFixed(p.x, pm) + QStringLiteral("     ") + FormatFixed(p.y, pm) +
           QStringLiteral("     ") + FormatFixed(height, gc);
}

// The open output files; on any end they are closed with what they hold.
class Outputs {
public:
    TextWriter& add(const QString& path)
    {
        // Each writer sits behind a unique_ptr, so the reference returned stays valid when the
        // vector grows on later adds.
        files_.push_back(std::make_unique<TextWriter>(path));
        return *files_.back();
    }
    // Closes every file; a failure to write one is raised.
    void commitAll()
    {
        // No failure is caught here, so the first commit that raises stops the loop and leaves the
        // later files to the caller.
        for (auto& f : files_)
            f->commit();
    }
    // Closes every file as far as it can, on the way out of a failure.
    void closeAll()
    {
        // Each failure is swallowed so that one unwritable file does not keep the rest from being
        // closed.
        for (auto& f : files_) {
            try {
                f->commit();
            } catch (const RunError&) {
            }
        }
    }

private:
    std::vector<std::unique_ptr<TextWriter>> files_;
};

const QString kOrientationQuestion = QStringLiteral(
    "此选项在导线成果表中会出现已知定向点坐标,对成果表的输出没有用处。\r"
    "如需用此文件展点则建议,并请在以下的问答中选择 <否> 。\r"
    "提示：由于Quelt中的处理点号有错误,定向点点号可能错误，但本导线定向的坐标是对的。\r"
    "是否生成定向点的数据！！！(不推荐)");
const QString kNotPlaneResult = QStringLiteral("系统检测到该文件不是正确的导线文件，请核准！！");
const QString kNotHeightResult = QStringLiteral("系统检测到该文件不是正确的高程数据文件，请核准！！");

} // namespace

QString coordinateTablePath(const QString& planeResult)
{
    // sep is -1 when the path has no separator, which leaves the folder empty; a dot in the folder
    // part is never taken for the extension, so "D:\a.b\T1.ou" gives "D:\a.b\T1.XYH" while
    // "D:\a.b\T1" is refused.
    const qsizetype sep = std::max(planeResult.lastIndexOf(QLatin1Char('\\')), planeResult.lastIndexOf(QLatin1Char('/')));
    const QString folder = planeResult.left(sep + 1);
    const QString file = planeResult.mid(sep + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        raise(err::InvalidArgument);
    return folder + file.left(dot) + QStringLiteral(".XYH");
}

void makeCoordinateTable(Context& ctx, const QString& planeResult, const QString& heightResult)
{
    Ui& ui = ctx.ui();
    const QString plane = TrimBlanks(planeResult);
    Outputs out;
    // The script is opened before the name check, so even an empty name leaves ZD.scr holding just
    // "pline".
    TextWriter& script = out.add(paths::programDir() + QStringLiteral("/ZD.scr"));
    script.writeLine(QStringLiteral("pline"));
    if (plane.isEmpty()) {
        out.closeAll();
        ui.message(QStringLiteral("文件名不能为空！"), QStringLiteral("提示"), Icon::Critical);
        return;
    }

    QString reading;
    try {
        const QString tablePath = coordinateTablePath(plane);
        // The table's folder must already exist; if it does not, the generic wrong-file message
        // below is shown.
        if (!QFileInfo(QFileInfo(paths::resolve(tablePath)).absolutePath()).isDir())
            raise(err::PathNotFound);
        TextWriter& watch = out.add(paths::scratch(QStringLiteral("watch.txt")));
        TextWriter& table = out.add(tablePath);
        const auto both = [&](const QString& line) {
            watch.writeLine(line);
            table.writeLine(line);
        };

        const bool orientation = ui.message(kOrientationQuestion, QStringLiteral("定向点"), Icon::Exclamation,
                                            Buttons::YesNo, 2) == Answer::Yes;
        if (ui.message(QStringLiteral("是否要坐标表的表头！！"), QStringLiteral("表头"), Icon::Exclamation,
                       Buttons::YesNo) == Answer::Yes)
            both(QStringLiteral(" 点名          X坐标         Y坐标          H高程"));

        // reading names the file being read, so that a junk figure is reported against the right
        // file.
        reading = plane;
        const QStringList planeLines = readDataLines(plane);
        NamePair names;
        NamePair xs;
        NamePair ys;
        if (orientation) {
            if (planeLines.size() < 12)
                raise(err::InputPastEnd);
            names = orientationNames(planeLines[9]);
            xs = orientationX(planeLines[10]);
            ys = orientationY(planeLines[11]);
            for (const QString& v : {xs.start, xs.end, ys.start, ys.end})
                FigureOf(v);
            both(names.start + QStringLiteral("    ") + xs.start + QStringLiteral("   ") + ys.start +
                 QStringLiteral(" (定向点)"));
        }

        ResultPointReader points(planeLines);
        // Any header or orientation line already written stays in the closed outputs.
        if (!points.looksLikePlaneResult()) {
            out.closeAll();
            ui.message(kNotPlaneResult, QStringLiteral("重要提示"), Icon::Information);
            return;
        }

        const QString heightPath = TrimBlanks(heightResult);
        reading = heightPath;
        const QStringList heightLines = readDataLines(heightPath);
        // Values are copied on as the files write them: one too large for a double is junk of its file.
        const auto checkedRow = [&](const ResultPoint& p, const QString& height) {
            reading = plane;
            FigureOf(p.x);
            FigureOf(p.y);
            reading = heightPath;
            FigureOf(height);
            return row(ctx, p, height);
        };
        // Only the first point may lack a height, in which case it gets an empty height field; it
        // is not put in the script or the labels.
        const ResultPoint first = *points.next();
        both(checkedRow(first, heightOf(heightLines, first.name).value_or(QString())));

        QStringList labels;
        // Any later point whose name has no height ends the run and keeps the rows written so far;
        // each of these points goes to the script as "y,x" and adds a five-line TEXt entry ending
        // in its padded name.
        while (const auto p = points.next()) {
            const auto h = heightOf(heightLines, p->name);
            if (!h) {
                out.closeAll();
                ui.message(kNotHeightResult, QStringLiteral("重要提示"), Icon::Information);
                return;
            }
            both(checkedRow(*p, *h));
            const QString at = p->y + QLatin1Char(',') + p->x;
            script.writeLine(at);
            labels << QStringLiteral("TEXt") << at << QStringLiteral("10") << QStringLiteral("0") << paddedName(p->name);
        }

        if (orientation)
            both(names.end + QStringLiteral("    ") + xs.end + QStringLiteral("     ") + ys.end +
                 QStringLiteral("      (定向点)"));
        // The labels follow the vertex lines after one blank line, in point order.
        script.writeLine();
        for (const QString& l : labels)
            script.writeLine(l);
        out.commitAll();
        ui.openTextWindow(tablePath);
    } catch (const RunError& e) {
        if (e.number() == err::BadFileFormat) {
            // Junk is refused before any output changes: the outputs are dropped, not closed.
            ui.message(reading == plane ? kNotPlaneResult : kNotHeightResult, QStringLiteral("重要提示"),
                       Icon::Information);
            return;
        }
        // Any other failure, including a missing table folder, closes the outputs with what they
        // hold.
        out.closeAll();
        ui.message(QStringLiteral("错误的文件或文件名！"), QStringLiteral("提示"), Icon::Critical);
    }
}

} // namespace kelvor::quelt
