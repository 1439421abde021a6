/*
 * Turns .500 survey data into single-point files and plots them in the active drawing.
 * cassPlotPoint parses each line of a point file into a code letter and plane coordinates.
 * PlotCassSinglePoints then draws a point and its letter on a dedicated layer for each line whose
 * letter is not skipped. The one-key command chains conversion, copies of the converted data made
 * where possible, plotting, and a fixed set of host commands. attach must succeed before any
 * dialog appears, and bringForward raises the host only after a file has been chosen.
 */
#include "cass_plot.h"

#include "e500.h"
#include "file_failure.h"

#include "platform/common_dialog.h"
#include "routines/routines.h"
#include "cad/cad.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/text_file.h"

#include <QFile>
#include <utility>

namespace kelvor::coords {

namespace {

// The layer for every plotted point and letter; it is created on first use.
const QString PointLayer = QStringLiteral("ZDH");
const QString OneKeyCopy = QStringLiteral("展绘一键通数据.dat");

QString askFile(Context& ctx, const QString& title, const QString& filter)
{
    return CommonDialog(ctx).setTitle(title).setFilter(filter).setFilterIndex(1).setFileName(QString()).showOpen();
}

// Attached before any dialog; "操作AutoCAD无效！" when no host runs.
cad::Application* attach(Context& ctx)
{
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {}, cad::ConnectFailure::Silent);
    if (!app)
        cad::reportLaterCadError(ctx, cad::LaterCadError::Invalid);
    return app;
}

void bringForward(Context& ctx)
{
    cad::ConnectToAutoCAD(ctx, cad::kFullForward, cad::ConnectFailure::Silent);
}

// Sets the point style and size before plotting, so the new points show that way; errors from the
// plot go to the caller.
void plotInto(cad::Application& app, int pdmode, const QString& path, const QString& skipped)
{
    cad::Document& doc = app.ActiveDocument();
    doc.SetVariable(QStringLiteral("PDMODE"), pdmode);
    doc.SetVariable(QStringLiteral("PDSIZE"), 0.2);
    PlotCassSinglePoints(doc, path, skipped);
}

// The copies of the one-key data are best effort: a failed one is named on
// the command line and the plotting goes on.
void copyOneKeyData(cad::Application& app, const QString& dat)
{
    QString second = QStringLiteral("DEMO\\") + OneKeyCopy; // named so when the drawing has no folder
    bool secondKnown = false;
    cad::attempt([&] {
        const QString folder = paths::toWindows(app.ActiveDocument().Path());
        // A folder shorter than 6 characters keeps the relative default and leaves secondKnown
        // false, so that copy is reported as failed. Otherwise the folder loses its last 6
        // characters before "DEMO\" and the file name are appended.
        if (folder.size() >= 6) {
            second = folder.left(folder.size() - 6) + second;
            secondKnown = true;
        }
    });
    QFile source(paths::resolve(dat));
    const bool read = openRegularFile(source); // copied byte for byte, not read as text
    const QByteArray bytes = read ? source.readAll() : QByteArray();
    const QString first = QStringLiteral("d:\\") + OneKeyCopy;
    // The first copy always targets d:\; each target is written or reported on its own, so one
    // failed copy does not stop the other.
    for (const std::pair<QString, bool>& copy : {std::pair{first, true}, std::pair{second, secondKnown}}) {
        const QString& target = copy.first;
        cad::writeOrTell(app, target, [&] {
            // An unread source or an unknown second path raises PathFileAccess, so that
            // writeOrTell names the target on the command line.
            if (!copy.second || !read)
                raise(err::PathFileAccess);
            writeFileBytes(paths::resolve(target), bytes);
        });
    }
}

} // namespace

// Field 2's first character must be A to Z and not in skipped; otherwise the line is passed over.
// An empty code raises InvalidArgument, which ends the whole plot. A code "A3" gives letter A;
// "C7" is dropped when skipped is "CH"; "3A" and lower-case codes are dropped.
std::optional<CassPlotPoint> cassPlotPoint(const QString& line, const QString& skipped)
{
    const QString code = CommaField(line, 2);
    if (code.isEmpty())
        raise(err::InvalidArgument);
    const QChar c = code.at(0);
    if (c < QLatin1Char('A') || c > QLatin1Char('Z') || skipped.contains(c))
        return std::nullopt;
    CassPlotPoint p;
    p.letter = c;
    p.y = StrictNumber(CommaField(line, 3));
    p.x = StrictNumber(CommaField(line, 4));
    return p;
}

void PlotCassSinglePoints(cad::Document& doc, const QString& path, const QString& skipped)
{
    const QStringList lines = readDataLines(path);
    // An empty file is an error, raised before the layer is created.
    if (lines.isEmpty())
        raise(err::InputPastEnd);
    if (!doc.Layers().contains(PointLayer))
        doc.Layers().Add(PointLayer);
    for (const QString& line : lines) {
        const std::optional<CassPlotPoint> p = cassPlotPoint(line, skipped);
        if (!p)
            continue;
        cad::Block& ms = doc.ModelSpace();
        // The value read as y becomes the drawing x and x the drawing y, so field 3 lies along the
        // drawing's x axis.
        cad::Entity* point = ms.AddPoint({p->y, p->x, 0});
        cad::Entity* text = ms.AddText(QString(p->letter), {p->y, p->x, 0}, 0.3);
        for (cad::Entity* e : {point, text}) {
            e->setLayer(PointLayer);
            e->setColor(7);
        }
        point->Update();
    }
}

void zhuanhuanwyczwj_Click(Context& ctx)
{
    const QString input = askFile(ctx, QStringLiteral("打开E500数据文件"),
                                  QStringLiteral("E500数据文件(*.500)|*.500|所有文件(*.*)|*.*"));
    if (TrimBlanks(input).isEmpty())
        return;
    QString out;
    try {
        out = ConvertE500ToCass(input);
    } catch (const RunError& e) {
        reportFileFailure(ctx, e.number());
        return;
    }
    ctx.ui().message(QStringLiteral("已经转换完成！输出文件：") + out
                         + QStringLiteral("\r\n\r\n注意使用[展绘单点点位]对单点进行展点。"),
                     QStringLiteral("提示"), Icon::Exclamation);
}

void zhanhuidandianwei_Click(Context& ctx)
{
    cad::Application* app = attach(ctx);
    if (!app)
        return;
    const QString input = askFile(ctx, QStringLiteral("打开数据文件"), QStringLiteral("数据文件(*.DAT)|*.DAT"));
    if (TrimBlanks(input).isEmpty())
        return;
    bringForward(ctx);
    try {
        // Codes starting with C or H are not plotted here.
        plotInto(*app, 34, input, QStringLiteral("CH"));
    } catch (const RunError& e) {
        reportFileFailure(ctx, e.number());
    }
}

void shujujianhuiyijiantong_Click(Context& ctx)
{
    cad::Application* app = attach(ctx);
    if (!app)
        return;
    const QString input = askFile(ctx, QStringLiteral("打开E500碎部点数据文件"),
                                  QStringLiteral("E500数据文件(*.500)|*.500|所有文件(*.*)|*.*"));
    if (TrimBlanks(input).isEmpty())
        return;
    QString dat;
    try {
        dat = ConvertE500ToCass(input);
    } catch (const RunError& e) {
        reportFileFailure(ctx, e.number());
        return;
    }
    copyOneKeyData(*app, dat);
    bringForward(ctx);
    cad::attempt([&] { utilityOf(app->ActiveDocument()).Prompt(QStringLiteral("正在展绘单点，请等候...... ")); });
    try {
        // More letters are skipped here than in the single-point command: C, G, H, U and X.
        plotInto(*app, 2, dat, QStringLiteral("CGHUX"));
    } catch (const RunError& e) {
        reportFileFailure(ctx, e.number());
        return;
    }
    cad::attempt([&] { app->ZoomExtents(); });
    // Each string ends with a blank, which the command line takes as Enter; each is sent in its
    // own attempt, so one refusal does not stop the rest.
    for (const QString& command : {QStringLiteral("GBBLC1 "), QStringLiteral("BMSB "), QStringLiteral("linewidth jmd 1 0 ")})
        cad::attempt([&] { app->ActiveDocument().SendCommand(command); });
    cad::attempt([&] { utilityOf(app->ActiveDocument()).Prompt(QStringLiteral("一键通数据展绘完成！")); });
}

} // namespace kelvor::coords
