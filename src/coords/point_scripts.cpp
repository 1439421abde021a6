/*
 * Builds zd.scr scripts from a coordinate file and defines the point-symbol block in the connected
 * AutoCAD drawing. Each data line is split into blank-separated fields (name, X, Y, and H for
 * control points), and scriptPoint puts field 3 before field 2. outfilezb_Click and
 * djdaoxiao_Click both check every line with holdsFiniteFields before writing, and both write the
 * same zdScrPath file, so the last command run decides what a SCRIPT call replays. outfilezb_Click
 * can go on into jlblock_Click, which makes its own connection to AutoCAD.
 */
#include "point_scripts.h"

#include "platform/common_dialog.h"
#include "routines/routines.h"
#include "cad/cad.h"
#include "file_failure.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace kelvor::coords {

const QString kPointSymbol = QStringLiteral("点位符号");

namespace {

// A field the line does not have comes back as an empty string through orEmpty, so a short line
// gives blanks in the script.
QString field(const QString& line, int n)
{
    return orEmpty(BlankField(line, n));
}

// For the line "P1 100.5 200.25" this gives "200.25,100.5": Y then X, each exactly as typed, with
// no numeric reformatting.
QString scriptPoint(const QString& line)
{
    return field(line, 3) + QLatin1Char(',') + field(line, 2);
}

void emptyFile(Context& ctx)
{
    ctx.ui().message(QStringLiteral("文件为空或格式不对！"), QStringLiteral("错误"), Icon::Critical);
}

} // namespace

void definePointSymbol(cad::Document& doc)
{
    // The early return leaves an existing definition untouched, so a second call neither
    // duplicates nor redefines the block.
    if (doc.findBlock(kPointSymbol))
        return;
    cad::Block& b = doc.BlocksAdd({0, 0, 0}, kPointSymbol);
    b.AddLine({-2.5, 2.5, 0}, {2.5, 2.5, 0});
    b.AddLine({2.5, 2.5, 0}, {2.5, -2.5, 0});
    b.AddLine({2.5, -2.5, 0}, {-2.5, -2.5, 0});
    b.AddLine({-2.5, -2.5, 0}, {-2.5, 2.5, 0});
    b.AddPoint({0, 0, 0});
}

QStringList pointSymbolScript(const QString& line)
{
    // The TEXT and the INSERT use the same point string, so the label and the symbol share one
    // spot.
    const QString at = scriptPoint(line);
    return {QStringLiteral("text"), at, QStringLiteral("10"), QStringLiteral("0"), field(line, 1),
            QStringLiteral("insert"), kPointSymbol, at, QString(), QString(), QString()};
}

QString controlPointCode(int index)
{
    // Any index outside 0 to 2 gives an empty code, and djdaoxiao_Click then does nothing at all.
    switch (index) {
    case 0: return QStringLiteral("131500");
    case 1: return QStringLiteral("131800");
    case 2: return QStringLiteral("131700");
    default: return QString();
    }
}

QStringList controlPointScript(const QString& line, const QString& code)
{
    return {QStringLiteral("DD"), code, scriptPoint(line), field(line, 4), field(line, 1)};
}

bool prefixSelects(const QString& name, const QString& answer)
{
    if (answer == QStringLiteral("所有"))
        return true;
    // The answer is trimmed and upper-cased only after the exact "所有" test. The name is cut to the
    // prefix length, so a name shorter than the prefix never matches. For the answer " j1" and the
    // name "J12", both sides become "J1".
    const QString prefix = TrimBlanks(answer).toUpper();
    return name.left(prefix.size()).toUpper() == prefix;
}

bool holdsFiniteFields(const QStringList& lines)
{
    // FigureOf is called only for the RunError it may raise, and its value is discarded.
    try {
        for (const QString& line : lines)
            for (int n = 2; n <= 4; ++n)
                FigureOf(field(line, n));
    } catch (const RunError&) {
        // The first failing field ends the scan, and each caller reports it as an empty or
        // malformed file.
        return false;
    }
    return true;
}

QString zdScrPath()
{
    return paths::programDir() + QStringLiteral("/zd.scr");
}

void jlblock_Click(Context& ctx)
{
    // A null app ends the command before any drawing is touched.
    cad::Application* app = cad::ConnectToAutoCAD(ctx, {}, cad::ConnectFailure::SystemOrOther);
    if (!app)
        return;
    try {
        cad::Document& doc = app->ActiveDocument();
        // The system variable is set before the block is defined, so it stays changed even when
        // the definition then fails.
        doc.SetVariable(QStringLiteral("osmode"), 675);
        definePointSymbol(doc);
    } catch (const RunError&) {
        ctx.ui().message(QStringLiteral("创建“点位符号”内部块失败。"), QStringLiteral("提示"), Icon::Exclamation);
        return;
    }
    ctx.ui().message(QStringLiteral("已成功在CAD系统中创建了名为“点位符号”的内部块。"), QStringLiteral("提示"),
                     Icon::Information);
}

void outfilezb_Click(Context& ctx)
{
    const QString input = CommonDialog(ctx).setFilter(QStringLiteral("坐标文件(*.*)|*.*")).showOpen();
    if (TrimBlanks(input).isEmpty())
        return;
    try {
        const QStringList lines = readDataLines(input);
        // An empty read and an oversized number get the same message, and in both cases zd.scr is
        // left unwritten.
        if (lines.isEmpty() || !holdsFiniteFields(lines)) {
            emptyFile(ctx);
            return;
        }
        QStringList script;
        for (const QString& line : lines)
            script << pointSymbolScript(line);
        // When writing fails, any RunError other than BadFileFormat gets the generic unknown-error
        // message below.
        writeTextLines(zdScrPath(), script);
    } catch (const RunError& e) {
        if (e.number() == err::BadFileFormat) {
            emptyFile(ctx);
            return;
        }
        ctx.ui().message(QStringLiteral("未知的错误。"), QStringLiteral("错误"), Icon::Critical);
        return;
    }
    const Answer a = ctx.ui().message(QStringLiteral("已经生成在本程序目录下的[Zd.scr]展点文件！\r"
                                                     "请在Autocad系统命令行下用Script命令调用该文件。\r"
                                                     "展点时需要名为“点位符号”的内部块。\r"
                                                     "是否需要创建符号块？"),
                                      QStringLiteral("成果"), Icon::Information, Buttons::YesNo, 2);
    // On Yes, jlblock_Click connects to AutoCAD again and shows its own result message.
    if (a == Answer::Yes)
        jlblock_Click(ctx);
}

void djdaoxiao_Click(Context& ctx, int index)
{
    const QString code = controlPointCode(index);
    if (code.isEmpty())
        return;
    const QString input = CommonDialog(ctx)
                              .setTitle(QStringLiteral("打开坐标数据文件"))
                              .setFilter(QStringLiteral("坐标文件(*.*)|*.*"))
                              .setFileName(QString())
                              .showOpen();
    if (TrimBlanks(input).isEmpty())
        return;
    try {
        const QStringList lines = readDataLines(input);
        // The lines are checked before the prompt, but an empty file is reported only after the
        // person has answered it.
        if (!lines.isEmpty() && !holdsFiniteFields(lines)) {
            emptyFile(ctx);
            return;
        }
        const QString answer =
            ctx.ui().input(QStringLiteral("请输入要绘制的符号标识"), QStringLiteral("符号标识"), QStringLiteral("所有"));
        if (lines.isEmpty()) {
            emptyFile(ctx);
            return;
        }
        QStringList script;
        for (const QString& line : lines) {
            // Points that are not selected are left out, and the script is written even when no
            // point matches.
            if (prefixSelects(field(line, 1), answer))
                script << controlPointScript(line, code);
        }
        try {
            writeTextLines(zdScrPath(), script);
        } catch (const RunError&) {
            // said: the old script stays, and a person told nothing would run it as the new one
            showUnwritten(ctx.ui(), zdScrPath());
            return;
        }
    } catch (const RunError& e) {
        // Other error numbers go to showErrNumber. outfilezb_Click answers those with one generic
        // message instead.
        if (e.number() == err::BadFileFormat)
            emptyFile(ctx);
        else
            showErrNumber(ctx, e.number());
        return;
    }
    ctx.ui().message(QStringLiteral("已经生成在本程序目录下的[Zd.scr]展点文件！\r"
                                    "请在CASS系统下命令行下用Script命令调用该文件。\r"
                                    "同时需预先设定绘图比例尺。"),
                     QStringLiteral("CASS功能"), Icon::Information);
}

} // namespace kelvor::coords
