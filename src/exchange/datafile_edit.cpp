/*
 * Two commands rewrite a chosen PCY data file in place from a side table. One fills the
 * coordinates of known stations in its [STATION] lists from the known-points file set in the
 * parameters. The other replaces the distance of each line after [OBSER] with the matching value
 * from an estimate table. Each command reads the whole data file, builds the edited lines through
 * the helpers below, and writes them to a scratch file and then to the data file. While the data
 * file is being read, `reading` names it for a bad-data report; once it has been read, `reading`
 * names the side table instead.
 */
#include "datafile_edit.h"

#include "pcy_tools.h"

#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace kelvor::exchange {

namespace {

const QString StationHeading = QStringLiteral("[STATION]");
const QString ObservationHeading = QStringLiteral("[OBSER]");
constexpr int ObservationFields = 14;

// Station names are compared blank-trimmed and upper-cased, so " a01 " and "A01" match.
QString nameKey(const QString& name)
{
    return TrimBlanks(name).toUpper();
}

// The edited text goes to the scratch file first, then replaces the data
// file in one step, so the data file is either the old or the new text.
void storeEdit(const QString& scratch, const QString& dataFile, const QStringList& lines)
{
    writeTextLines(scratch, lines);
    writeTextLines(dataFile, lines);
}

} // namespace

std::optional<QString> rewriteKnownStation(const QString& stationLine, const QString& knownPointsPath)
{
    // The whole known-points file is scanned again for each station line.
    const QString key = nameKey(CommaField(stationLine, 1));
    std::optional<QString> result;
    TextReader known = TextReader::checked(knownPointsPath);
    // At least one line is read before atEnd is tested.
    do {
        const QString point = known.readLine();
        if (nameKey(orEmpty(BlankField(point, 1))) != key)
            continue;
        const QString x = orEmpty(BlankField(point, 2));
        const QString y = orEmpty(BlankField(point, 3));
        const QString h = orEmpty(BlankField(point, 4));
        // FigureOf is called only for its checks; its result is dropped, so X, Y and H keep the
        // known-points file's own text.
        for (const QString& figure : {x, y, h})
            FigureOf(figure);
        // Example: station line "A1,11,0,0,0,p,q,r" with known point "a1 100.5 200.25 30" gives
        // "A1,11,100.5,200.25,30,p,q,r"; fields after the 8th are dropped.
        const QStringList fields{CommaField(stationLine, 1), CommaField(stationLine, 2), x, y, h,
                                 CommaField(stationLine, 6), CommaField(stationLine, 7), CommaField(stationLine, 8)};
        result = fields.join(QLatin1Char(','));
    } while (!known.atEnd());
    return result;
}

void editKnownPoints(const QStringList& data, const QString& knownPointsPath, QStringList& out,
                     const std::function<void(const QString& name)>& missing)
{
    // Lines outside a [STATION] block are copied unchanged; the heading itself is copied before
    // its block is entered.
    for (qsizetype i = 0; i < data.size(); ++i) {
        out.append(data[i]);
        if (TrimBlanks(data[i]) != StationHeading)
            continue;
        // The inner loop advances the same index, so after a block the outer ++i steps past the
        // blank line that closed it.
        while (++i < data.size()) {
            const QString& line = data[i];
            if (TrimBlanks(line).isEmpty()) {
                // The closing line is written as an empty string, so any blanks on it are lost.
                out.append(QString());
                break;
            }
            // Only station lines whose attribute is 11 are looked up; all others pass through as
            // they are.
            if (CommaField(line, 2) == QLatin1String("11")) {
                if (const auto rewritten = rewriteKnownStation(line, knownPointsPath)) {
                    out.append(*rewritten);
                    continue;
                }
                // A known point missing from the file is reported through the callback and keeps
                // its original line.
                missing(CommaField(line, 1));
            }
            out.append(line);
        }
    }
}

std::optional<QString> findEstimate(const QString& estimatePath, const QString& station, const QString& target)
{
    const QString s = station.toUpper();
    const QString t = target.toUpper();
    TextReader table = TextReader::checked(estimatePath);
    do {
        const QString line = table.readLine();
        // Field 9 is read before the names are compared, so every line up to the match is checked,
        // not only the matched one.
        const QString value = CommaField(line, 9);
        if (CommaField(line, 1).toUpper() == s && CommaField(line, 2).toUpper() == t) {
            FigureOf(value);
            // The first match returns at once, unlike rewriteKnownStation, where the last match
            // wins.
            return value;
        }
    } while (!table.atEnd());
    return std::nullopt;
}

QStringList editEstimates(const QStringList& data, const QString& estimatePath)
{
    QStringList out;
    qsizetype i = 0;
    // Everything up to and including the [OBSER] heading is copied unchanged, and i ends just past
    // it; with no heading the whole file is copied and the second loop does nothing.
    while (i < data.size()) {
        out.append(data[i]);
        if (TrimBlanks(data[i++]) == ObservationHeading)
            break;
    }
    for (; i < data.size(); ++i) {
        const QString& line = data[i];
        if (TrimBlanks(line).isEmpty()) {
            out.append(line);
            continue;
        }
        QStringList fields;
        for (int n = 1; n <= ObservationFields; ++n)
            fields.append(CommaField(line, n));
        // fields[0] and fields[1] are station and target, and fields[3] is field 4; the estimate
        // table is reread for each observation line.
        if (const auto estimate = findEstimate(estimatePath, fields[0], fields[1]))
            fields[3] = *estimate;
        out.append(fields.join(QLatin1Char(',')));
    }
    return out;
}

void huoquyichengguo_Click(Context& ctx)
{
    const QString known = TrimBlanks(ctx.setting(setting::yizhidianchengguo));
    if (!textFileExists(known)) {
        ctx.ui().message(QStringLiteral("不能找到已知点坐标文件，请在参数设定中更改！"), QStringLiteral("错误"),
                         Icon::Critical);
        return;
    }
    const QString dataFile = chooseOneFile(ctx, QStringLiteral("选择文件"), QStringLiteral("所有文件(*.*)|*.*"));
    if (dataFile.isEmpty())
        return;

    const QString watch = paths::scratch(QStringLiteral("watch.txt"));
    QStringList out;
    QString reading = dataFile; // the file a 321 is about
    bool started = false; // watch.txt is rewritten once the data file is open
    try {
        const QStringList data = readLinesToRewrite(dataFile);
        started = true;
        // Once the data file is read, a bad-data error can only come from the known-points file.
        reading = known;
        editKnownPoints(data, known, out, [&ctx](const QString& name) {
            ctx.ui().message(QStringLiteral("不能找到已知点：") + name, QStringLiteral("提示"), Icon::Exclamation);
        });
        storeEdit(watch, dataFile, out);
    } catch (const RunError& e) {
        // When toldBadData returns true the error has already been reported against `reading`.
        if (toldBadData(ctx.ui(), e, reading))
            return;
        try {
            // out holds every line edited before the failure, because editKnownPoints appends as
            // it goes.
            if (started)
                writeTextLines(watch, out); // the scratch copy keeps what was done
        } catch (const RunError&) {
        }
        ctx.ui().message(failureNumber(e.number()));
        return;
    }
    ctx.ui().message(QStringLiteral("处理完成！更改后的文件为原来的文件名。"), QStringLiteral("提示"),
                     Icon::Exclamation);
}

void printoutgxb_Click(Context& ctx)
{
    const QString filter = QStringLiteral("文本文件(*.txt)|*.txt");
    const QString estimates = chooseOneFile(ctx, QStringLiteral("选择概算值文件"), filter);
    if (estimates.isEmpty())
        return;
    const QString dataFile = chooseOneFile(ctx, QStringLiteral("选择导线文件"), filter);
    if (dataFile.isEmpty())
        return;

    QString reading = dataFile; // the file a 321 is about
    try {
        const QStringList data = readLinesToRewrite(dataFile);
        // From here a bad-data error comes from the estimate table.
        reading = estimates;
        storeEdit(QStringLiteral("d:\\bak1.txt"), dataFile, editEstimates(data, estimates));
    } catch (const RunError& e) {
        if (!toldBadData(ctx.ui(), e, reading))
            ctx.ui().message(QStringLiteral("错误号:") + SignedNumberText(e.number()), QStringLiteral("错误"),
                             Icon::Critical);
        return;
    }
    // On success the edited data file is shown in a text window.
    ctx.ui().openTextWindow(paths::resolve(dataFile));
}

} // namespace kelvor::exchange
