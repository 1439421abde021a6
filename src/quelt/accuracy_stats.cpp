/*
 * Gathers one accuracy figure per traverse into a scratch watch.txt. Command14_Click asks for a
 * sequence file of traverse names and an item from 1 to 9. For each name it reads name.ou, filling
 * figure slots 1 to 7 from its table, and nameH.ou, filling slots 8 and 9 from its route lines,
 * then writes a numbered line holding the chosen slot. Both readers clear their slots first, so a
 * file without its table or routes leaves them empty instead of carrying the previous traverse's
 * values. After a run error the lines written so far are kept, unless toldBadData handled the
 * error.
 */
#include "accuracy_stats.h"

#include "result_files.h"
#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <functional>
#include <memory>

namespace kelvor::quelt {

namespace {

// Matched exactly against trimmed lines.
const QString kTableHeader = QStringLiteral("[ 点  号 ]    [ 左 折 角 ]    [ 边  长 ]");
const QString kClosingLine = QStringLiteral("全长相对闭合差");
// At most this many lines after the header may be read while looking for the closing line.
constexpr int kTableLines = 23;

// For example, "12.3450000" with a count of 4 gives "12.345". A text shorter than count raises
// InvalidArgument.
QString dropTrailing(const QString& s, int count)
{
    if (s.size() < count)
        raise(err::InvalidArgument);
    return s.left(s.size() - count);
}

// Each occurrence of key in a route line: the trimmed 11 characters that
// begin `skip` characters after it.
void eachValueAfter(const QString& line, const QString& key, int skip, const std::function<void(const QString&)>& use)
{
    // The next search starts one character past the last match, and use is called once for each
    // match. For key "F=" found at 5 with skip 0, the value is the trimmed mid(7, 11).
    for (qsizetype p = line.indexOf(key); p >= 0; p = line.indexOf(key, p + 1))
        use(TrimBlanks(line.mid(p + key.size() + skip, 11)));
}

} // namespace

QString traverseFile(Context& ctx, const QString& name, const QString& suffix)
{
    const QString sep = QStringLiteral("\\");
    // For name "A1" and suffix ".ou" this gives "<save path>\A1\A1.ou".
    return ctx.setting(setting::MydxfileSavepath) + sep + name + sep + name + suffix;
}

TextReader openInFolder(const QString& path)
{
    const QFileInfo fi(paths::resolve(path));
    // A blank path skips the folder check. Otherwise a missing folder raises PathNotFound before
    // any open, which the caller reports as a wrong path.
    if (!TrimBlanks(path).isEmpty() && !fi.absoluteDir().exists())
        raise(err::PathNotFound);
    return TextReader::checked(path);
}

void readPlaneFigures(TextReader& plane, Figures& f)
{
    for (int i = 1; i <= 7; ++i)
        f[i].clear();
    bool found = false;
    // Lines are skipped up to the header. Without one, slots 1 to 7 stay empty.
    while (!found && !plane.atEnd())
        found = TrimBlanks(plane.readLine()) == kTableHeader;
    if (!found)
        return;

    // Table lines from 1; line 0 is an empty text, as the table the
    // statistics always had.
    std::array<QString, kTableLines + 1> t;
    int k = 0;
    for (;;) {
        if (k == kTableLines)
            raise(err::SubscriptOutOfRange);
        // k ends on the first line starting with kClosingLine. Reading 23 lines without finding it
        // raises SubscriptOutOfRange.
        t[++k] = TrimBlanks(plane.readLine());
        if (t[k].startsWith(kClosingLine))
            break;
    }
    const auto line = [&](int i) -> const QString& {
        if (i < 0 || i > kTableLines)
            raise(err::SubscriptOutOfRange);
        return t[i];
    };
    const auto name = [&](int i) { return TrimBlanks(line(i).left(11)); };
    // FigureOf is called only so that a text which is not a number raises. The text itself is
    // returned unchanged.
    const auto value = [](const QString& v) {
        FigureOf(v);
        return v;
    };

    f[1] = name(1) + QStringLiteral("→") + name(2) + QStringLiteral("…") + name(k - 10) + QStringLiteral("→") +
           name(k - 9);
    // The last 12 characters of line k - 5, less their last 4, times 1000.
    f[2] = SignedNumberText(FigureOf(dropTrailing(line(k - 5).right(12), 4)) * 1000);
    // The count of table lines, less the 10 that are not edges.
    f[3] = SignedNumberText(k - 10);
    f[4] = SignedNumberText(LeadingNumber(FormatFixed(value(dropTrailing(line(k - 4).right(11), 3)), 2)));
    f[5] = FormatFixed(value(dropTrailing(line(k - 7).right(8), 1)), 2, 1);
    f[6] = FormatFixed(value(line(k - 6).right(7)), 2);
    // The last 10 characters of the closing line itself.
    f[7] = line(k).right(10);
}

void readHeightFigures(TextReader& height, Figures& f)
{
    f[8].clear();
    f[9].clear();
    while (!height.atEnd()) {
        const QString t = TrimBlanks(height.readLine());
        // Only route lines, starting with "[路", are read.
        if (!t.startsWith(QStringLiteral("[路")))
            continue;
        eachValueAfter(t, QStringLiteral("F="), 0, [&](const QString& v) {
            // Each occurrence overwrites the slot, so the last route's value is kept.
            f[8] = FormatFixed(FigureOf(dropTrailing(v, 4)) * 10, 1, 1);
        });
        // The value starts 2 characters after "F允".
        eachValueAfter(t, QStringLiteral("F允"), 2, [&](const QString& v) {
            f[9] = QStringLiteral("±") + FormatFixed(FigureOf(dropTrailing(v, 4)) * 10, 1);
        });
    }
}

int chosenItem(const QString& answer)
{
    const double item = std::nearbyint(StrictNumber(answer)); // halves to even
    // For example, "9.4" gives 9, while "9.6" rounds to 10 and gives 0. The caller treats 0 as a
    // cancel.
    return item >= 1 && item <= 9 ? int(item) : 0;
}

QString chooseSequenceFile(Ui& ui, FileDialogRequest& dialog)
{
    dialog.title = QStringLiteral("打开导线目录数列文件");
    dialog.filter = QStringLiteral("数据序列文件(*.*)|*.*");
    dialog.multiSelect = false;
    const QString path = ui.openFile(dialog);
    // Kept in the request, so the next dialog starts at this file.
    dialog.fileName = path;
    return path;
}

void Command14_Click(Context& ctx, FileDialogRequest& dialog)
{
    Ui& ui = ctx.ui();
    const QString sequencePath = chooseSequenceFile(ui, dialog);
    if (TrimBlanks(sequencePath).isEmpty())
        return;

    // j, name and reading are declared outside the try so that the error message can name the
    // sequence line and file that failed.
    int j = 1;
    QString name;
    // It starts as the sequence file, so an error in opening that file reaches toldBadData with
    // its path.
    QString reading = sequencePath;
    std::unique_ptr<TextWriter> watch;
    try {
        const QString answer = ui.input(QStringLiteral("请输入输出的项目类型！\r"
                                                       "1-导线起闭点点名 2-导线总长 3-导线边数\r"
                                                       "4-平均边长 5-方位角闭合差 6-闭合差限差\r"
                                                       "7-相对闭合差 8-高程闭合差 9-闭合差限差"),
                                        QStringLiteral("生成的数据项"), QStringLiteral("1"));
        const int item = chosenItem(answer);
        if (item == 0)
            return;
        ui.processEvents();
        // The watch file is made only after an item is chosen, so a cancel leaves no watch file.
        watch = std::make_unique<TextWriter>(paths::scratch(QStringLiteral("watch.txt")));
        TextReader sequence = TextReader::checked(sequencePath);
        Figures figures;
        // j counts sequence lines from 1, one for each traverse read.
        for (; !sequence.atEnd(); ++j) {
            name = TrimBlanks(sequence.readLine());
            reading = traverseFile(ctx, name, QStringLiteral(".ou"));
            TextReader plane = openInFolder(reading);
            readPlaneFigures(plane, figures);
            reading = traverseFile(ctx, name, QStringLiteral("H.ou"));
            TextReader height = openInFolder(reading);
            readHeightFigures(height, figures);
            watch->writeLine(SignedNumberText(j) + QStringLiteral("   ") + figures[item]);
        }
        watch->commit();
    } catch (const RunError& e) {
        if (toldBadData(ui, e, reading))
            return; // nothing of junk reaches watch.txt
        const QString where = SignedNumberText(j) + QStringLiteral(" 行的") + name + QStringLiteral("。");
        if (e.number() == err::PathNotFound)
            ui.message(QStringLiteral("文件路径不正确！！发生在第") + where, QStringLiteral("错误"), Icon::Critical);
        else
            ui.message(QStringLiteral("处理时发生错误,请检查目录及文件名的正确性,发生在第") + where +
                           QStringLiteral("错误号：") + SignedNumberText(e.number()),
                       QStringLiteral("提示"), Icon::Critical);
        // watch is null when the error came before it was made.
        if (watch) {
            try {
                watch->commit(); // the lines written so far stay
            } catch (const RunError&) {
            }
        }
        return;
    }
    // The window opens only after a run with no error.
    ui.openTextWindow(paths::scratch(QStringLiteral("watch.txt")));
}

} // namespace kelvor::quelt
