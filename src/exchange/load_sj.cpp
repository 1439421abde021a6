/*
 * Loads a traverse record file into the traverse sheet through three separate scans over the same
 * lines. The station scan takes names, rounded angles and the start and end orientations from CE
 * ZHEN blocks. The instrument scan takes vertical angles and instrument and target heights from YI
 * QI blocks, and the distance scan takes distances from QI YA blocks. Each scan finds its own
 * marker line and reads fixed offsets after it, so a block cut short by the end of the file yields
 * empty cells rather than a failure. The command empties the sheet before filling it.
 */
#include "load_sj.h"

#include "loader_steps.h"
#include "pcy_tools.h"

#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/text_file.h"
#include "traverse/sheet.h"

#include <optional>

namespace kelvor::exchange {

namespace {

using traverse::Column;
using traverse::stationCell;
using traverse::TraverseSheet;

// The rounded angle; a text the rounding gives nothing for (or cannot
// treat) leaves the cell empty.
QString rounded(const std::optional<QString>& angle)
{
    if (!angle)
        return QString();
    try {
        // jjobj may throw on text it cannot treat, and orEmpty turns a result of none into empty
        // text, so either way the cell is written empty rather than left as it was.
        return orEmpty(jjobj(*angle));
    } catch (const RunError&) {
        return QString();
    }
}

// The `count` characters after the first occurrence of label, trimmed;
// empty when the line lacks the label.
QString afterLabel(const QString& line, const QString& label, int count)
{
    const qsizetype at = line.indexOf(label);
    if (at < 0)
        return QString();
    // Example: for the line "AB D=12.345" and the label "D=", at is 3, so up to count characters
    // are taken from index 5 and trimmed to "12.345"; a count longer than the rest of the line
    // just takes the rest.
    return TrimBlanks(line.mid(at + label.size(), count));
}

// Keeps the file's lines twice, as read and trimmed, under the same indices; the scans use the
// trimmed copy, and the instrument scan reads its vertical-angle line from the copy as read.
class Record {
public:
    explicit Record(const QStringList& lines)
        : raw_(lines)
    {
        for (const QString& l : lines)
            t_.append(TrimBlanks(l));
    }

    qsizetype size() const { return t_.size(); }
    const QString& trimmed(qsizetype i) const { return t_[i]; }
    // Line i + n of the file when it has it; the record is cut short otherwise.
    std::optional<QString> at(qsizetype i) const
    {
        return i < t_.size() ? std::optional<QString>(t_[i]) : std::nullopt;
    }
    std::optional<QString> rawAt(qsizetype i) const
    {
        return i < raw_.size() ? std::optional<QString>(raw_[i]) : std::nullopt;
    }

private:
    QStringList raw_;
    QStringList t_;
};

// t is already trimmed, so the mark is looked for at characters 2 to 11 of the trimmed text, and
// that slice is trimmed again before the comparison.
bool isStation(const QString& t)
{
    return TrimBlanks(t.mid(2, 10)) == QLatin1String("CE ZHEN:");
}

int stations(TraverseSheet& sheet, const Record& rec)
{
    int k = 0;
    std::optional<QString> foreSight;
    qsizetype i = 0;
    // A station block is twelve lines from its mark: the angle is on line i + 7, the start
    // orientation on i + 10 (first block only) and the fore sight on i + 11; the scan then resumes
    // at i + 12 without looking inside the block.
    while (i < rec.size()) {
        if (!isStation(rec.trimmed(i))) {
            ++i;
            continue;
        }
        // The name is the last seven characters of the mark line.
        const QString name = TrimBlanks(rec.trimmed(i).right(7));
        sheet.setStationText(stationCell(k, Column::Name), name);
        if (k == 0)
            sheet.setKnownText(traverse::StartStation.name, name);
        const std::optional<QString> angle = rec.at(i + 7);
        sheet.setStationText(stationCell(k, Column::Angle),
                             rounded(angle ? std::optional<QString>(TrimBlanks(angle->right(10))) : std::nullopt));
        if (k == 0) {
            if (const std::optional<QString> back = rec.at(i + 10))
                sheet.setKnownText(traverse::StartOrientation.name, afterLabel(*back, QStringLiteral("U 1"), 10));
        }
        ++k;
        // Only the last block's fore sight survives the loop and becomes the end orientation; a
        // last block cut short before i + 11 makes it empty.
        foreSight = rec.at(i + 11);
        i += 12;
    }
    // When no station block is found, the end orientation is still written, as empty text.
    sheet.setKnownText(traverse::EndOrientation.name, foreSight ? TrimBlanks(foreSight->mid(1, 8)) : QString());
    return k;
}

void instruments(TraverseSheet& sheet, const Record& rec)
{
    int j = 0;
    qsizetype i = 0;
    // An instrument block is four lines: the marker line carries both heights after K= and a=, and
    // the line three below ends in the vertical angle.
    while (i < rec.size()) {
        const QString& line = rec.trimmed(i);
        if (!line.contains(QLatin1String("YI QI"))) {
            ++i;
            continue;
        }
        const QString instrument = afterLabel(line, QStringLiteral("K="), 8);
        const QString target = afterLabel(line, QStringLiteral("a="), 8);
        const std::optional<QString> third = rec.rawAt(i + 3);
        const QString vertical = rounded(third ? std::optional<QString>(TrimBlanks(third->right(10))) : std::nullopt);
        ++j;
        // Odd records are sights forward from a leg's first station, even
        // ones sights back from its second.
        const bool fore = j % 2 == 1;
        // Example: j = 1 fills the fore cells of row 0, j = 2 the back cells of row 0, j = 3 the
        // fore cells of row 1 and j = 4 the back cells of row 1.
        const int row = fore ? (j - 1) / 2 : j / 2 - 1;
        sheet.setStationText(stationCell(row, fore ? Column::ForeVertical : Column::BackVertical), vertical);
        sheet.setStationText(stationCell(row, fore ? Column::ForeInstrument : Column::BackInstrument), instrument);
        sheet.setStationText(stationCell(row, fore ? Column::ForeTarget : Column::BackTarget), target);
        i += 4;
    }
}

void distances(TraverseSheet& sheet, const Record& rec)
{
    int k = 0;
    qsizetype i = 0;
    // A distance block is seven lines. D= is looked for only in the last 15 characters of the line
    // six below the marker, and the k-th block fills the Distance of row k whatever the station
    // count.
    while (i < rec.size()) {
        if (!rec.trimmed(i).startsWith(QLatin1String("QI YA"))) {
            ++i;
            continue;
        }
        const std::optional<QString> line = rec.at(i + 6);
        const QString distance = line ? afterLabel(line->right(15), QStringLiteral("D="), 15) : QString();
        sheet.setStationText(stationCell(k, Column::Distance), distance);
        ++k;
        i += 7;
    }
}

} // namespace

// Clears every known and station cell, so cells the record does not reach end up empty instead of
// keeping a previous load's text.
void emptySheetForRecord(TraverseSheet& sheet)
{
    for (int i = 0; i < traverse::KnownCells; ++i)
        sheet.setKnownText(i, QString());
    for (int i = 0; i < traverse::StationCells; ++i)
        sheet.setStationText(i, QString());
    sheet.showAllRows();
}

int fillSheetFromRecord(TraverseSheet& sheet, const QStringList& lines)
{
    const Record rec(lines);
    const int k = stations(sheet, rec);
    // This call must come after the station scan and before the end station is read, because it is
    // what puts the last station's name into the last-station cell that the end station copies.
    moveToLastStation(sheet, k);
    sheet.setKnownText(traverse::EndStation.name, TrimBlanks(sheet.stationText(traverse::LastStationName)));
    // The instrument and distance scans count their own blocks and write their rows independently
    // of k.
    instruments(sheet, rec);
    distances(sheet, rec);
    return k;
}

void outcordnumber_Click(Context& ctx)
{
    const QString path =
        chooseOneFile(ctx, QStringLiteral("选择导线数据记录文件"), QStringLiteral("导线数据记录文件(*.SJ)|*.SJ"));
    if (path.isEmpty())
        return;
    // With no sheet nothing is read, but the known-point lookup still runs.
    if (TraverseSheet* sheet = ctx.sheet()) {
        QStringList lines;
        try {
            lines = readDataLines(path);
        } catch (const RunError& e) {
            // An unreadable record leaves the emptied sheet; junk is refused
            // before anything changes.
            if (toldBadData(ctx.ui(), e, path))
                return;
        }
        // The sheet is emptied only after the file has been read; a junk file returns earlier and
        // so leaves the sheet as it was.
        emptySheetForRecord(*sheet);
        try {
            BusyCursor busy(ctx.ui());
            // A failure partway through leaves the cells filled so far; it is swallowed, and the
            // lookup runs all the same.
            fillSheetFromRecord(*sheet, lines);
        } catch (const RunError&) {
        }
    }
    runKnownPointLookup(ctx);
}

} // namespace kelvor::exchange
