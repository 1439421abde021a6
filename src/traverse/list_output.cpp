/*
 * Writes a fixed-width listing of the sheet's station table to watch.txt in the scratch folder and
 * then opens it. The listing is a header, one line per row in use padded column by column, and a
 * closing line with the last station's name and angle. The user's answer decides whether the
 * listing is appended to the file or replaces it.
 */
#include "list_output.h"

#include "sheet.h"

#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace kelvor::traverse {

QString listHeader()
{
    return QStringLiteral("点名        水平角     距离        垂直角   仪器高  觇标高   垂直角   仪器高  觇标高");
}

QStringList listOutputLines(const TraverseSheet& sheet)
{
    // One width per station column, in sheet order, giving an 86-character row: 10 + 12 + 12 + 10
    // + 8 + 8 + 10 + 8 + 8.
    static constexpr int Widths[StationColumns] = {10, 12, 12, 10, 8, 8, 10, 8, 8};
    QStringList lines;
    lines << listHeader();
    const int rows = sheet.rowsInUse();
    for (int r = 0; r < rows; ++r) {
        QString line;
        for (int c = 0; c < StationColumns; ++c)
            line += PadRight(sheet.stationText(stationCell(r, Column(c))), Widths[c]);
        lines << line;
    }
    // The last station has only a name and an angle, each padded to 10.
    lines << PadRight(sheet.stationText(LastStationName), 10) + PadRight(sheet.stationText(LastStationAngle), 10);
    return lines;
}

void Command34_Click(Context& ctx)
{
    TraverseSheet* sheet = ctx.sheet();
    if (!sheet)
        return;
    const Answer a = ctx.ui().message(QStringLiteral("是否在原有的文件(Watch.txt)中添加以下的坐标内容！"),
                                      QStringLiteral("添加"), Icon::Exclamation, Buttons::YesNo);
    const QString path = paths::scratch(QStringLiteral("watch.txt"));
    try {
        // Yes appends to the existing watch.txt; No, or a closed dialog, replaces it.
        TextWriter out(path, a == Answer::Yes ? TextWriter::Append : TextWriter::Replace);
        for (const QString& line : listOutputLines(*sheet))
            out.writeLine(line);
        out.commit();
    } catch (const RunError&) {
        // Whatever watch.txt held stays whole; there is nothing to show.
        ctx.ui().message(QStringLiteral("错误！！"), QString(), Icon::Critical);
        return;
    }
    ctx.ui().openTextWindow(path);
}

} // namespace kelvor::traverse
