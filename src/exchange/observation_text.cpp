/*
 * Works on observation text files whose station lines start, after trimming, with the station
 * mark. It counts those lines, lists stations repeated on adjacent station lines, and builds the
 * path of a sequence line's observation file. Three commands use these helpers: one joins the
 * files a sequence names from a chosen folder into watch.txt and reports the station total, one
 * counts the stations in a single file and opens it, and one writes a file's repeated stations to
 * watch.txt.
 */
#include "observation_text.h"

#include "pcy_tools.h"

#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

#include <QFileInfo>

#include <optional>

namespace kelvor::exchange {

namespace {

const QString StationMark = QStringLiteral("测站：");
const QString DataFilter = QStringLiteral("数据文件(*.txt)");

QString watchPath()
{
    return paths::scratch(QStringLiteral("watch.txt"));
}

} // namespace

bool isStationLine(const QString& line)
{
    return TrimBlanks(line).startsWith(StationMark);
}

QString stationName(const QString& line)
{
    const QString t = TrimBlanks(line);
    // The untrimmed line's length picks the case, while the name is cut from the trimmed text: at
    // 30 characters or more it is the ten characters after the three-character mark, otherwise
    // everything after the mark.
    if (line.size() >= 30)
        return TrimBlanks(t.mid(3, 10));
    return TrimBlanks(t.mid(3));
}

int countStations(const QStringList& lines)
{
    int n = 0;
    for (const QString& l : lines) {
        if (isStationLine(l))
            ++n;
    }
    return n;
}

QString stationCountMessage(int count)
{
    return QStringLiteral("总测站") + QString::number(count) + QStringLiteral("个");
}

QStringList repeatedStations(const QStringList& lines)
{
    QStringList out;
    std::optional<QString> previous; // none before the first station
    for (const QString& l : lines) {
        if (!isStationLine(l))
            continue;
        const QString name = stationName(l);
        // Only adjacent station lines are compared, and other lines between them are ignored; each
        // hit is numbered by its place in the list. Example: stations A, A, B, B give "1A重站" and
        // "2B重站", while A, B, A give nothing.
        if (previous && TrimBlanks(name) == TrimBlanks(*previous))
            out.append(QString::number(out.size() + 1) + name + QStringLiteral("重站"));
        previous = name;
    }
    return out;
}

QString observationTextPath(const QString& folder, const QString& sequenceLine)
{
    // The sequence line is used untrimmed: the folder "D:\obs" and the line "L1" give
    // "D:\obs\L1gc.txt".
    return folder + QLatin1Char('\\') + sequenceLine + QStringLiteral("gc.txt");
}

void hubinggcsj_Click(Context& ctx)
{
    const QString sequence = chooseOneFile(ctx, QStringLiteral("观测数据合并"), DataFilter);
    if (sequence.isEmpty())
        return;
    const QString folder = ctx.ui().pickFolder(QStringLiteral("请选择要操作的目录"));
    if (folder.isEmpty())
        return;

    const QString watch = watchPath();
    TextWriter out(watch);
    int stations = 0;
    QString reading;
    // A missing file ends the join; a file that cannot be read otherwise
    // (a folder the sequence names among them) adds nothing and the join
    // goes on; junk ends it before watch.txt is touched.
    auto readOrSkip = [&reading](const QString& path, bool named) {
        // reading names the file being read, so that a failure is reported against that file.
        reading = path;
        if (named && QFileInfo(paths::resolve(path)).isDir())
            return QStringList();
        try {
            return readDataLines(path);
        } catch (const RunError& e) {
            if (e.number() == err::FileNotFound || e.number() == err::BadFileFormat)
                throw;
            return QStringList();
        }
    };
    try {
        // The sequence file itself is read with named set to false, so only the files it names get
        // the folder check.
        for (const QString& name : readOrSkip(sequence, false)) {
            const QStringList lines = readOrSkip(observationTextPath(folder, name), true);
            for (const QString& l : lines)
                out.writeLine(l);
            stations += countStations(lines);
        }
    } catch (const RunError& e) {
        // When toldBadData does not take the failure, the partial join is committed and the
        // command ends without a message.
        if (toldBadData(ctx.ui(), e, reading))
            return;
        try {
            out.commit(); // what was copied stays in watch.txt
        } catch (const RunError&) {
        }
        return;
    }
    try {
        out.commit();
    } catch (const RunError&) {
        showUnwritten(ctx.ui(), watch);
        return;
    }
    ctx.ui().message(stationCountMessage(stations));
    ctx.ui().openTextWindow(watch);
}

void huoqucezhanshu_Click(Context& ctx)
{
    const QString path = chooseOneFile(ctx, QStringLiteral("观测数据合并"), DataFilter);
    if (path.isEmpty())
        return;
    QStringList lines;
    try {
        lines = readDataLines(path);
    } catch (const RunError& e) {
        toldBadData(ctx.ui(), e, path);
        return;
    }
    ctx.ui().message(stationCountMessage(countStations(lines)));
    // The count shown comes from the lines read, while the window opens the file itself by its
    // resolved path.
    ctx.ui().openTextWindow(paths::resolve(path));
}

void findchongfucezhan_Click(Context& ctx)
{
    const QString path = chooseOneFile(ctx, QStringLiteral("观测数据"), DataFilter);
    if (path.isEmpty())
        return;
    const QString watch = watchPath();
    try {
        TextReader in = TextReader::checked(path);
        TextWriter out(watch);
        // The text is read to its end after a first line: an empty text
        // reads past its end (62) and leaves watch.txt emptied.
        QStringList lines;
        try {
            do
                lines.append(in.readLine());
            while (!in.atEnd());
        } catch (const RunError&) {
            out.commit();
            throw;
        }
        for (const QString& line : repeatedStations(lines))
            out.writeLine(line);
        out.commit();
    } catch (const RunError& e) {
        // A missing file ends the command without a message; any other failure that toldBadData
        // does not report shows its number.
        if (!toldBadData(ctx.ui(), e, path) && e.number() != err::FileNotFound)
            ctx.ui().message(failureNumber(e.number()));
        return;
    }
    ctx.ui().openTextWindow(watch);
}

} // namespace kelvor::exchange
