/*
 * Turns a height-difference result file into the input file of a height adjustment.
 * buildHeightAdjustmentInput scans for record lines holding ">" and reads the eight lines after
 * each. It appends one comma-separated line per record between "A" and "B", and closes with the
 * given first and last heights. Command7_Click asks for the source file, writes the lines as built
 * to a scratch file, then writes them to a file beside the source with the returned count in front
 * of the first record line.
 */
#include "height_input.h"

#include "accuracy_stats.h"
#include "result_files.h"

#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace kelvor::quelt {

namespace {

// 1-based cut: length characters from start; a start below 1 or a negative
// length cannot be cut.
QString cut(const QString& s, int start, int length)
{
    if (start < 1 || length < 0)
        raise(err::InvalidArgument);
    // For example, cut("abcdef", 2, 3) gives "bcd".
    return s.mid(start - 1, length);
}

QString dropTrailing(const QString& s, int count)
{
    // For example, dropTrailing("T1G", 1) gives "T1".
    return s.left(s.size() - count);
}

// A figure too large for a double is junk of the file, whichever way the
// field is read.
const QString& finite(const QString& field)
{
    FigureOf(field);
    return field;
}

} // namespace

int buildHeightAdjustmentInput(TextReader& source, const QString& firstHeight, const QString& lastHeight,
                               QStringList& lines)
{
    const QString comma = QStringLiteral(",");
    lines.append(QStringLiteral("A"));
    int records = 0;
    // lastFull follows only the last record, which decides the closing line and the count.
    bool lastFull = true;
    QString closing; // the name after the last record's ">"
    while (!source.atEnd()) {
        const QString line = source.readLine();
        // Lines without ">" are skipped; a marker line consumes the eight lines after it, of which
        // only the second and the eighth are read.
        if (!TrimBlanks(line).contains(QLatin1Char('>')))
            continue;
        ++records;
        QString record[8];
        for (QString& l : record)
            l = source.readLine();

        const QString r = TrimBlanks(line);
        const int n = int(r.size());
        const int from = n / 2;
        const qsizetype dash = r.indexOf(QLatin1Char('-'));
        // The first name is the text before the first '-', or the whole line when it has none.
        const QString f = TrimBlanks(dash < 0 ? r : r.left(dash));
        if (from < 1)
            raise(err::InvalidArgument);
        // p is the 1-based position of the first '>' at or after 0-based index from - 1, or n + 1
        // when there is none; the cut then runs for p - from - 3 characters. For example, n = 20
        // with '>' at index 15 gives p = 16 and a length of 3, while a '>' nearer the middle makes
        // the length negative and is refused.
        qsizetype p = r.indexOf(QLatin1Char('>'), from - 1) + 1;
        if (p == 0)
            p = n + 1;
        const QString m = TrimBlanks(cut(r, halfOf(n), int(p) - from - 3));

        const QString line2 = TrimBlanks(record[1]);
        // The ends of the second line are read strictly, while the ends of the eighth line take
        // only a leading number.
        const double a2 = StrictNumber(finite(line2.left(9)));
        const double b2 = StrictNumber(finite(line2.right(9)));
        const QString line8 = TrimBlanks(record[7]);
        const double a8 = LeadingNumber(finite(line8.left(10)));
        const double b8 = LeadingNumber(finite(line8.right(10)));

        // A middle field of "0" gives a short line whose last field is the text after the first
        // '>' within the first 30 characters, and it is refused when there is none.
        if (m != QLatin1String("0")) {
            lines.append(QStringList{f, NumberText(a8), NumberText(a2), m, NumberText(b8), NumberText(b2)}.join(comma));
            lastFull = true;
        } else {
            const QString head = TrimBlanks(r.left(30));
            const qsizetype gt = head.indexOf(QLatin1Char('>'));
            if (gt < 0)
                raise(err::InvalidArgument);
            const QString z = TrimBlanks(head.mid(gt + 1));
            lines.append(QStringList{f, NumberText(a8), NumberText(a2), z}.join(comma));
            lastFull = false;
        }
        // Set again for every record, so only the last record's value reaches the closing line.
        closing = TrimBlanks(r.mid(p));
    }
    if (records == 0)
        raise(err::InvalidArgument);

    const QString first = TrimBlanks(firstHeight);
    const QString last = TrimBlanks(lastHeight);
    if (lastFull) {
        lines.append(QStringList{closing, first, last}.join(comma));
    } else {
        lines.append(QStringList{first, last}.join(comma));
    }
    lines.append(QStringLiteral("B"));
    // For example, three records give 7 when the last one is full and 6 when it is short.
    return lastFull ? 2 * records + 1 : 2 * records;
}

QString heightAdjustmentInputPath(const QString& chosen)
{
    const qsizetype sep = std::max(chosen.lastIndexOf(QLatin1Char('\\')), chosen.lastIndexOf(QLatin1Char('/')));
    const QString file = chosen.mid(sep + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // dot < 1 refuses a name with no dot or one that starts with it; for example, "D:\T1\T1G.ou"
    // gives "D:\T1\T1H.IN", with the last character of the stem replaced by "H".
    if (dot < 1)
        raise(err::InvalidArgument);
    return chosen.left(sep + 1) + dropTrailing(file.left(dot), 1) + QStringLiteral("H.IN");
}

QString heightInputScratch()
{
    return paths::scratch(QStringLiteral("quelt_hin.tmp"));
}

void Command7_Click(Context& ctx, FileDialogRequest& dialog, const QString& firstHeight, const QString& lastHeight)
{
    Ui& ui = ctx.ui();
    dialog.filter = QStringLiteral("高差计算结果文件(*.ou)|*.ou");
    dialog.multiSelect = false;
    const QString chosen = TrimBlanks(ui.openFile(dialog));
    // The dialog keeps the trimmed choice as its file name, even when it is blank.
    dialog.fileName = chosen;
    if (chosen.isEmpty())
        return;

    QStringList lines;
    bool scratchWritten = false;
    try {
        TextReader source = openInFolder(chosen);
        const int count = buildHeightAdjustmentInput(source, firstHeight, lastHeight, lines);
        writeTextLines(heightInputScratch(), lines);
        scratchWritten = true;

        const QString target = heightAdjustmentInputPath(chosen);
        // lines[0] is "A", so the count goes in front of the first record line, and only in the
        // target; the scratch copy has no count.
        lines[1] = QString::number(count) + QLatin1Char(',') + lines[1];
        writeTextLines(target, lines);
        ui.message(QStringLiteral("已经生成文件：") + target, QStringLiteral("提醒"), Icon::Exclamation);
    } catch (const RunError& e) {
        // the lines made so far are kept, but never those of a file of junk
        if (!scratchWritten && !lines.isEmpty() && e.number() != err::BadFileFormat) {
            try {
                writeTextLines(heightInputScratch(), lines); // what was made so far
            } catch (const RunError&) {
            }
        }
        if (e.number() == err::PathNotFound)
            ui.message(QStringLiteral("路径没找到！可能是目录名与导线第一个点名不相符！！"), QStringLiteral("错误"),
                       Icon::Critical);
        else
            ui.message(QStringLiteral("数据结构不对或其它。"), QStringLiteral("错误"), Icon::Critical);
    }
}

} // namespace kelvor::quelt
