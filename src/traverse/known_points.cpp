/*
 * Fills the coordinate cells of the sheet's four known points from a results file whose path comes
 * from the settings. Each line holds a name, X, Y and height separated by blanks. A line whose
 * trimmed, upper-cased name equals a known point's name cell overwrites that point's X and Y
 * cells, and its H cell where it has one. Reading stops at the first blank line or at the end of
 * the file. A missing file or path gets a message explaining the expected file; any other run
 * error gets a generic one.
 */
#include "known_points.h"

#include "sheet.h"

#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/text_file.h"

namespace kelvor::traverse {

namespace {

// p.h < 0 marks the two orientation points, which have no height cell, so their H field is neither
// checked nor written.
constexpr KnownPointCells Points[] = {StartOrientation, StartStation, EndOrientation, EndStation};

QString matchKey(const QString& name)
{
    return TrimBlanks(name).toUpper();
}

void applyLine(TraverseSheet& sheet, const QString& line)
{
    const QString name = orEmpty(BlankField(line, 1));
    const QString x = orEmpty(BlankField(line, 2));
    const QString y = orEmpty(BlankField(line, 3));
    const QString h = orEmpty(BlankField(line, 4));
    const QString key = matchKey(name);
    for (const KnownPointCells& p : Points) {
        // No break after a match: when several known points carry the same name, each of them is
        // set from the line.
        if (key != matchKey(sheet.knownText(p.name)))
            continue;
        // All fields go through FigureOf before any cell is written, so if it raises, this point's
        // cells stay as they were, though points set from earlier lines keep their new values.
        FigureOf(x);
        FigureOf(y);
        if (p.h >= 0)
            FigureOf(h);
        sheet.setKnownText(p.x, x);
        sheet.setKnownText(p.y, y);
        if (p.h >= 0)
            sheet.setKnownText(p.h, h);
    }
}

} // namespace

void Label39_DblClick(Context& ctx)
{
    TraverseSheet* sheet = ctx.sheet();
    if (!sheet)
        return;
    const QString path = TrimBlanks(ctx.setting(setting::yizhidianchengguo));
    try {
        TextReader reader = TextReader::checked(path);
        // The first line is always read; a blank line ends reading, so any lines after it are
        // ignored.
        do {
            const QString line = reader.readLine();
            if (TrimBlanks(line).isEmpty())
                break;
            applyLine(*sheet, line);
        } while (!reader.atEnd());
    } catch (const RunError& e) {
        if (e.number() == err::FileNotFound || e.number() == err::PathNotFound) {
            ctx.ui().message(QStringLiteral("不能找到 ") + path +
                                 QStringLiteral("的成果文件！请在系统设定中设定已知点成果表的目录。") +
                                 QLatin1Char('\r') +
                                 QStringLiteral("如果要让程序自动录入坐标和高程，请建立以上文件。") +
                                 QLatin1Char('\r') + QStringLiteral("文件的格式为 点名 X坐标 Y坐标 高程"),
                             QStringLiteral("错误"), Icon::Critical);
        } else {
            ctx.ui().message(QStringLiteral("未知的致命错误！！"), QStringLiteral("错误"), Icon::Critical);
        }
    }
}

void tiquyizhidianshuiju_Click(Context& ctx)
{
    Label39_DblClick(ctx);
}

} // namespace kelvor::traverse
