/*
 * Reads and writes the .dx traverse data file. The file holds one line per known station with its
 * orientation point, one line per station with a leg, a last-station line with name and angle,
 * then "EOF". ReadTraverseDataFile reads it in two passes, first counting lines to find N and then
 * reading the fields. traverseDataLines builds the same layout from the sheet, and savedx writes
 * it to read.dx for the adjustment.
 */
#include "data_file.h"

#include "sheet.h"

#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace kelvor::traverse {

namespace {

QString field(const QString& line, int n)
{
    return selecttx(line, n);
}

DataKnownPoint knownPoint(const QString& line, int first, bool withHeight)
{
    DataKnownPoint p;
    p.name = field(line, first);
    p.x = field(line, first + 1);
    p.y = field(line, first + 2);
    if (withHeight)
        p.h = field(line, first + 3);
    return p;
}

// A line cut short: not blank, yet fewer fields than its role needs.
bool missingFields(const QString& line, int fields)
{
    // Only commas are counted: a station line needs at least eight commas for nine fields, while a
    // blank line passes.
    return !TrimBlanks(line).isEmpty() && line.count(QLatin1Char(',')) < fields - 1;
}

} // namespace

TraverseData ReadTraverseDataFile(const QString& path)
{
    // First pass: the count of lines up to and with the end line.
    int count = 0;
    {
        TextReader reader = TextReader::checked(path);
        if (reader.atEnd())
            raise(err::InputPastEnd);
        bool ended = false;
        while (!reader.atEnd()) {
            ++count;
            if (TrimBlanks(reader.readLine()) == QLatin1String("EOF")) {
                ended = true;
                break;
            }
        }
        // A file that lost its end marker after whole lines still keeps its
        // last station; one that ends inside a line was cut short.
        if (!ended) {
            if (!reader.endsWithLineEnd())
                raise(err::TypeMismatch);
            // The missing end marker is counted as if it were there, so N comes out the same as
            // with it.
            ++count;
        }
    }

    TraverseData data;
    // The file holds two known lines, N−1 station lines, the last line and EOF, so count = N + 3.
    // Seven lines give N = 4 and three station lines.
    data.N = count - 3;

    TextReader reader = TextReader::checked(path);
    const QString line1 = reader.readLine();
    // Fields 1–4 are the start station with its height and fields 5–7 its orientation point; the
    // end line has the same layout.
    data.startStation = knownPoint(line1, 1, true);
    data.startOrientation = knownPoint(line1, 5, false);
    const QString line2 = reader.readLine();
    data.endStation = knownPoint(line2, 1, true);
    data.endOrientation = knownPoint(line2, 5, false);

    for (int i = 1; i <= data.N - 1; ++i) {
        const QString line = reader.readLine();
        if (missingFields(line, 9))
            raise(err::TypeMismatch);
        DataStation s;
        s.name = field(line, 1);
        s.angle = field(line, 2);
        s.distance = field(line, 3);
        s.foreVertical = field(line, 4);
        s.foreInstrument = field(line, 5);
        s.foreTarget = field(line, 6);
        s.backVertical = field(line, 7);
        s.backInstrument = field(line, 8);
        s.backTarget = field(line, 9);
        data.stations.push_back(s);
    }
    // The last station has only a name and an angle, so its line needs at least one comma.
    const QString lastLine = reader.readLine();
    if (missingFields(lastLine, 2))
        raise(err::TypeMismatch);
    data.last.name = field(lastLine, 1);
    data.last.angle = field(lastLine, 2);
    return data;
}

QStringList traverseDataLines(const TraverseSheet& sheet, bool trimLastStation)
{
    // A station's name, X, Y, H, then its orientation point's name, X, Y.
    const auto known = [&](const KnownPointCells& station, const KnownPointCells& orientation) {
        QStringList f;
        // Fields are written in the order the reader takes them, so the file reads back as
        // written.
        for (int i : {station.name, station.x, station.y, station.h, orientation.name, orientation.x, orientation.y})
            f << sheet.knownText(i);
        return f.join(QLatin1Char(','));
    };
    QStringList lines;
    lines << known(StartStation, StartOrientation);
    lines << known(EndStation, EndOrientation);
    const int rows = sheet.rowsInUse();
    for (int r = 0; r < rows; ++r) {
        QStringList f;
        for (int c = 0; c < StationColumns; ++c)
            f << sheet.stationText(stationCell(r, Column(c)));
        lines << f.join(QLatin1Char(','));
    }
    QString name = sheet.stationText(LastStationName);
    QString angle = sheet.stationText(LastStationAngle);
    // Trimming applies only to the last station's two fields.
    if (trimLastStation) {
        name = TrimBlanks(name);
        angle = TrimBlanks(angle);
    }
    lines << name + QLatin1Char(',') + angle;
    lines << QStringLiteral("EOF");
    return lines;
}

QString scratchDataFilePath()
{
    return paths::scratch(QStringLiteral("read.dx"));
}

bool writeTraverseDataFile(const TraverseSheet& sheet, const QString& path, bool trimLastStation)
{
    // A write error becomes false, so callers decide how to report it.
    try {
        writeTextLines(path, traverseDataLines(sheet, trimLastStation));
        return true;
    } catch (const RunError&) {
        return false;
    }
}

bool savedx(const TraverseSheet& sheet, Ui& ui)
{
    if (writeTraverseDataFile(sheet, scratchDataFilePath()))
        return true;
    showUnwritten(ui, scratchDataFilePath());
    return false;
}

bool savedx(Context& ctx)
{
    // No sheet means nothing to write, which counts as success.
    return !ctx.sheet() || savedx(*ctx.sheet(), ctx.ui());
}

void printsj_Click(Context& ctx)
{
    const QString path = scratchDataFilePath();
    // A write that failed is said as its number, never as done.
    if (ctx.sheet()) {
        try {
            writeTextLines(path, traverseDataLines(*ctx.sheet(), true));
        } catch (const RunError& e) {
            ctx.ui().message(QString::number(e.number()));
            return;
        }
    }
    ctx.ui().message(QStringLiteral("已经生成") + path + QStringLiteral("数据文件"));
    ctx.ui().openTextWindow(path);
}

} // namespace kelvor::traverse
