// -PLOT at the command line, its questions in the order a detailed plot
// configuration asks them.
#include "cad/host/cmd_support.h"
#include "cad/model/layouts.h"
#include "cad/model/plot.h"
#include "cad/model/document.h"
#include "platform/errors.h"
#include "platform/paths.h"

#include <QDir>
#include <cmath>

namespace kelvor::cad::cmd {

namespace {

// A 是(Y)/否(N) question; Enter takes the fallback.
bool askYes(CommandInput& in, const QString& prompt, bool fallback)
{
    // An empty keyword, as Enter gives, returns the fallback; otherwise only the Yes keyword
    // counts as yes.
    const QString k = ask(in, Question::keyword(prompt, {QStringLiteral("Yes"), QStringLiteral("No")})).keyword;
    return k.isEmpty() ? fallback : k == QLatin1String("Yes");
}

// Plot-area keywords. They serve as the choices offered at the area question and as the list
// areaOf matches the answer against.
const QStringList kAreas{QStringLiteral("Display"), QStringLiteral("Extents"), QStringLiteral("Limits"),
                         QStringLiteral("View"), QStringLiteral("Window")};

// "Fit", a number of millimetres per drawing unit, or "a=b" / "a:b".
double scaleAnswer(const QString& answer)
{
    // A result of 0 stands for Fit, so an empty answer or Fit returns 0 before any number is read.
    const QString t = answer.trimmed();
    if (t.isEmpty() || matchKeyword(t, {QStringLiteral("Fit")}) == QLatin1String("Fit"))
        return 0;
    // '=' is tried before ':'. Only a split into exactly two parts counts as a ratio, so "1:100"
    // gives 1/100 = 0.01.
    for (QChar sep : {QLatin1Char('='), QLatin1Char(':')}) {
        const QStringList p = t.split(sep);
        if (p.size() == 2) {
            const double a = numberOf(p[0]).value_or(0), b = numberOf(p[1]).value_or(0);
            // Both sides must be positive, so "2=0" gives 0. isfinite turns an overflowing
            // quotient into 0, which means Fit.
            const double s = a > 0 && b > 0 ? a / b : 0;
            return std::isfinite(s) ? s : 0;
        }
    }
    // A bare number such as "0.5" is used as it is; zero, negative or unreadable text falls back
    // to 0, which means Fit.
    const double v = numberOf(t).value_or(0);
    return v > 0 ? v : 0;
}

Box areaOf(Document& doc, const QString& area, CommandInput& in, Layout& layout)
{
    const QString k = matchKeyword(area, kAreas);
    Box b;
    if (k == QLatin1String("Window")) {
        for (int i = 0; i < 2; ++i) {
            // Each corner defaults to 0,0. The box grows to hold both points, so the corners may
            // be given in either order.
            const Point p = *ask(in, Question::point(i == 0 ? QStringLiteral("指定窗口的左下角 <0,0>:")
                                                            : QStringLiteral("指定窗口的右上角 <0,0>:"))
                                         .asWord()
                                         .orElse(Point{})
                                         .askedOnce()
                                         .orFail())
                                .point;
            b.add(p.x, p.y);
        }
        // The window is stored on the layout itself, not only returned for the local page.
        layout.SetWindowToPlot({b.minX, b.minY}, {b.maxX, b.maxY});
        return b;
    }
    // Display, View or an empty answer use the host's shown view, but only in model space and only
    // when the host reports one. Every other case falls through to the empty box.
    if ((k.isEmpty() || k == QLatin1String("Display") || k == QLatin1String("View")) && doc.host()
        && layout.block().isModelSpace())
        if (const std::optional<Box> shown = doc.host()->shownView(doc))
            return *shown;
    return b; // the extents
}

// A plot file that cannot be written (a full disk, a read-only file) is
// named, and the command then ends as cancelled.
template <class Write>
auto writingPlot(DocumentHost& app, const QString& file, Write write)
{
    // The write's result is passed through unchanged. Only disk-full and access errors add a
    // transcript line, and every RunError is rethrown so the command still ends with it.
    try {
        return write();
    } catch (const RunError& e) {
        if (e.number() == err::DiskFull || e.number() == err::PathFileAccess)
            app.appendTranscript(QStringLiteral("无法写入:") + paths::shown(file) + QStringLiteral("\r\n"));
        throw;
    }
}

void plotCommand(CommandInput& in)
{
    Document& doc = in.document();
    DocumentHost& app = *doc.host();
    // Without the detailed form, only the page setup name is asked, and the paper, orientation,
    // area and scale questions are skipped.
    const bool detailed = askYes(in, QStringLiteral("是否需要详细打印配置？[是(Y)/否(N)] <否>:"), false);
    const QString layoutName = ask(in, Question::string(QStringLiteral("输入布局名或 [?] <模型>:"))).text.trimmed();
    Layout& layout = doc.Layouts().Item(layoutName.isEmpty() ? QStringLiteral("Model") : layoutName);
    // A local copy: the answers below change this page, not the layout's stored one.
    PlotPage page = layout.page();
    if (!detailed)
        ask(in, Question::string(QStringLiteral("输入页面设置名 <>:")));
    const QString device = ask(in, Question::string(QStringLiteral("输入输出设备的名称或 [?]:"))).text.trimmed();
    if (!device.isEmpty())
        page.device = device;
    if (detailed) {
        // Asked so that later answers, given one per line, meet their own questions; the answer is
        // not used here.
        ask(in, Question::string(QStringLiteral("输入图纸尺寸或 [?] <A4>:")));
        const bool inches = ask(in, Question::keyword(QStringLiteral("输入图纸单位 [英寸(I)/毫米(M)] <毫米>:"),
                                           {QStringLiteral("Inches"), QStringLiteral("Millimeters")})).keyword
            == QLatin1String("Inches");
        page.landscape = ask(in, Question::keyword(QStringLiteral("输入图形方向 [纵向(P)/横向(L)] <纵向>:"),
                                        {QStringLiteral("Portrait"), QStringLiteral("Landscape")})).keyword
            == QLatin1String("Landscape");
        askYes(in, QStringLiteral("是否反向打印？[是(Y)/否(N)] <否>:"), false);
        const QString area = ask(in,
            Question::keyword(
                QStringLiteral("输入打印区域 [显示(D)/范围(E)/图形界限(L)/视图(V)/窗口(W)] <显示>:"), kAreas))
                                 .keyword;
        page.window = areaOf(doc, area, in, layout);
        page.scale = scaleAnswer(
            ask(in, Question::keyword(QStringLiteral("输入打印比例 (打印的 毫米=图形单位) 或 [布满(F)] <布满>:"), {}))
                .text);
        // An inch-based scale becomes millimetres; for example "1=100" gives 0.01 × 25.4 = 0.254.
        // Fit stays 0.
        if (inches)
            page.scale *= 25.4;
        ask(in,
            Question::point(QStringLiteral("输入打印偏移 (x,y) 或 [居中打印(C)] <0.00,0.00>:")).asWord().askedOnce());
        askYes(in, QStringLiteral("是否按样式打印？[是(Y)/否(N)] <是>:"), true);
        ask(in, Question::string(QStringLiteral("输入打印样式表名称或 [?] (输入 . 表示无) <>:")));
        askYes(in, QStringLiteral("是否打印线宽？[是(Y)/否(N)] <是>:"), true);
        ask(in, Question::keyword(QStringLiteral("输入着色打印设置 <按显示>:"), {}));
    }
    if (askYes(in, QStringLiteral("是否打印到文件 [是(Y)/否(N)] <N>:"), false))
        page.file = ask(in, Question::string(QStringLiteral("输入文件名:"))).text.trimmed();
    askYes(in, QStringLiteral("是否保存对页面设置的修改 [是(Y)/否(N)]? <N>"), false);
    // Answering No ends the command with nothing written, and the local page changes are dropped.
    if (!askYes(in, QStringLiteral("是否继续打印？[是(Y)/否(N)] <Y>:"), true))
        return;
    if (!page.file.isEmpty()) {
        QString file = paths::resolve(page.file);
        // The plot extension is added unless the name already ends with it in any letter case.
        if (!file.endsWith(kPlotExtension, Qt::CaseInsensitive))
            file += kPlotExtension;
        page.file = file;
        // File output needs the plot devices; without them the command fails before anything is
        // written.
        if (!plotDevices())
            fault(fail::Failed, QStringLiteral("this program has no plot output"));
        writingPlot(app, file, [&] { plotDevices()->writePdf(doc, {page}, file); });
        app.plotted(doc, page);
        app.appendTranscript(QStringLiteral("打印文件已写入 %1。\r\n").arg(QDir::toNativeSeparators(file)));
        return;
    }
    QString pdf;
    // writingPlot binds its file name to pdf by reference, so a failure message names whatever
    // path plotPage stored there. An empty result means the page went to the printer.
    const QString written = writingPlot(app, pdf, [&] { return plotPage(doc, page, &pdf); });
    if (written.isEmpty())
        app.appendTranscript(QStringLiteral("已发送到打印机 %1。\r\n").arg(page.device));
    else
        app.appendTranscript(QStringLiteral("没有名为“%1”的打印机，打印文件已写入 %2。\r\n")
                                 .arg(page.device, QDir::toNativeSeparators(written)));
}

} // namespace

// PLOT and PRINT run the same command.
CommandRows plotRows()
{
    return {
        {QStringLiteral("PLOT"), QStringLiteral("打印出图（按提示回答）"),
         {}, plotCommand},
        {QStringLiteral("PRINT"), QStringLiteral("打印出图（按提示回答）"),
         {}, plotCommand},
    };
}

} // namespace kelvor::cad::cmd
