/*
 * Fills the traverse sheet from a text observation report. Loader trims every line once, then
 * makes passes over them in a fixed order: a repeat check, station names, horizontal angles,
 * distances, vertical angles, and finally the reduction of slope distances to horizontal. Each
 * pass finds its blocks by a marker line and reads fixed offsets after it, and later passes read
 * cells that earlier ones wrote. A pass that runs out of lines or cells throws Stop, which ends
 * the load, leaves the cells already written in place and shows the reason. The known-point lookup
 * runs only after a full load.
 */
#include "load_kzjl.h"

#include "loader_steps.h"
#include "pcy_tools.h"

#include "routines/routines.h"
#include "platform/context.h"
#include "platform/errors.h"
#include "platform/text_file.h"
#include "traverse/sheet.h"

#include <cmath>
#include <functional>
#include <optional>

namespace kelvor::exchange {

namespace {

using traverse::Column;
using traverse::stationCell;
using traverse::TraverseSheet;

// Index of the highest station cell; set and reduceRow refuse cells above it.
constexpr int LastCell = traverse::StationCells - 1;

// Ends the load early; what was written stays.
struct Stop {
    // Shown after a fixed prefix by kzjlStopMessage.
    QString reason;
};

// Characters from (counted from 1), as the report's columns are given.
QString columns(const QString& line, int from, int count)
{
    // mid is 0-based, so from − 1 turns the report's 1-based column into an index: columns(line,
    // 4, 10) takes characters 4 to 13.
    return TrimBlanks(line.mid(from - 1, count));
}

QString lastChars(const QString& line, int count)
{
    return TrimBlanks(line.right(count));
}

QString firstChars(const QString& line, int count)
{
    return TrimBlanks(line.left(count));
}

class Loader {
public:
    Loader(TraverseSheet& sheet, const QStringList& lines, Ui& ui)
        : sheet_(sheet), ui_(ui)
    {
        // Markers and fields are matched against trimmed lines, so columns are counted from each
        // line's first non-blank character.
        for (const QString& l : lines)
            t_.append(TrimBlanks(l));
    }

    bool checkRepeats();
    void names();
    void angles();
    void distances();
    void verticals();
    void reduce();

private:
    qsizetype size() const { return t_.size(); }
    bool has(qsizetype i) const { return i < t_.size(); }

    // Stops when a block starting at i lacks one of its lines up to i + last.
    void require(qsizetype i, int last, const QString& kind) const
    {
        // Example: require(i, 3, ...) needs lines i to i + 3, and the message gives the 1-based
        // line number i + 1.
        if (!has(i + last))
            throw Stop{QStringLiteral("第%1行的%2不完整").arg(i + 1).arg(kind)};
    }

    // A thirteenth station's name and angle land in the last station's
    // cells; anything further is beyond the sheet.
    void set(int cell, const QString& text, const QString& beyond)
    {
        if (cell < 0 || cell > LastCell)
            throw Stop{beyond};
        sheet_.setStationText(cell, text);
    }

    // Runs block(i) for every marker line; a block consumes `span` lines
    // after its marker.
    void scan(const std::function<bool(const QString&)>& marker, int span,
              const std::function<void(qsizetype)>& block)
    {
        qsizetype i = 0;
        while (i < size()) {
            if (marker(t_[i])) {
                block(i);
                // A block's lines are skipped after it runs, so a marker inside them does not
                // start a new block.
                i += span + 1;
            } else {
                ++i;
            }
        }
    }

    // A station block starts with a heavy box-drawing rule; its name is characters 4 to 13 of the
    // next line.
    static bool isStation(const QString& t) { return t.startsWith(QStringLiteral("━")); }
    QString stationName(qsizetype i) const
    {
        require(i, 1, QStringLiteral("测站记录"));
        return columns(t_[i + 1], 4, 10);
    }

    void reduceRow(int row, const QString& vertical);

    TraverseSheet& sheet_;
    Ui& ui_;
    QStringList t_;
};

bool Loader::checkRepeats()
{
    QString previous;
    bool go = true;
    // Only adjacent station blocks are compared; after a No answer the remaining blocks are
    // skipped and the load is declined.
    scan(isStation, 1, [&](qsizetype i) {
        if (!go)
            return;
        const QString name = stationName(i);
        if (name == previous) {
            const Answer a = ui_.message(QStringLiteral("发现重复测站：") + name + QStringLiteral("\r\n是否继续？"),
                                         QStringLiteral("提示"), Icon::Critical, Buttons::YesNo);
            go = a == Answer::Yes;
        }
        previous = name;
    });
    return go;
}

void Loader::names()
{
    int k = 0;
    scan(isStation, 1, [&](qsizetype i) {
        const QString name = stationName(i);
        set(stationCell(k, Column::Name), name, QStringLiteral("测站记录超过13个"));
        // The first station also becomes the start known point.
        if (k == 0)
            sheet_.setKnownText(traverse::StartStation.name, name);
        ++k;
    });
    if (k == 0)
        throw Stop{QStringLiteral("没有找到测站记录")};
    // With fewer than 13 stations, the last name read is moved out of its row into the
    // last-station cell, leaving that row's name empty; distances() looks for that empty name.
    if (k != 13) {
        const int cell = stationCell(k - 1, Column::Name);
        sheet_.setStationText(traverse::LastStationName, TrimBlanks(sheet_.stationText(cell)));
        sheet_.setStationText(cell, QString());
    }
    // The end known point takes the last-station name in either case.
    sheet_.setKnownText(traverse::EndStation.name, sheet_.stationText(traverse::LastStationName));
}

void Loader::angles()
{
    int k = 0;
    QString foreSight;
    const auto marker = [](const QString& t) { return t.startsWith(QStringLiteral("测回")); };
    // Line i + 2 holds the orientation target, characters 2 to 18, which is read only for the
    // first block; line i + 3 starts with the fore-sight name (first 10 characters) and ends with
    // the angle (last 11).
    scan(marker, 3, [&](qsizetype i) {
        require(i, 3, QStringLiteral("水平角观测记录"));
        set(stationCell(k, Column::Angle), lastChars(t_[i + 3], 11), QStringLiteral("水平角观测记录超过13个"));
        if (k == 0)
            sheet_.setKnownText(traverse::StartOrientation.name, columns(t_[i + 2], 2, 17));
        // Overwritten by each block, so the end orientation is the fore sight of the last block.
        foreSight = firstChars(t_[i + 3], 10);
        ++k;
    });
    if (k == 0)
        throw Stop{QStringLiteral("没有找到水平角观测记录")};
    // The same move to the last-station cell as in names().
    if (k != 13) {
        const int cell = stationCell(k - 1, Column::Angle);
        sheet_.setStationText(traverse::LastStationAngle, TrimBlanks(sheet_.stationText(cell)));
        sheet_.setStationText(cell, QString());
    }
    sheet_.setKnownText(traverse::EndOrientation.name, foreSight);
}

void Loader::distances()
{
    int k = 0;
    const QString beyond = QStringLiteral("距离超过12个");
    const auto marker = [](const QString& t) { return t == QStringLiteral("距 离 观 测 记 录"); };
    // Span 5 but require only 4: a second distance on line i + 5 is optional, taken when that line
    // exists and is not a station rule. Example: two blocks with two distances each fill rows 0 to
    // 3 and leave k at 4.
    scan(marker, 5, [&](qsizetype i) {
        require(i, 4, QStringLiteral("距离观测记录"));
        set(stationCell(k, Column::Distance), lastChars(t_[i + 4], 10), beyond);
        if (has(i + 5) && !isStation(t_[i + 5])) {
            ++k;
            set(stationCell(k, Column::Distance), lastChars(t_[i + 5], 10), beyond);
        }
        ++k;
    });
    if (k == 0)
        throw Stop{QStringLiteral("没有找到距离观测记录")};
    // The row whose name went to the last station has no leg of its own.
    if (k <= traverse::StationRows && TrimBlanks(sheet_.stationText(stationCell(k - 1, Column::Name))).isEmpty())
        sheet_.setStationText(stationCell(k - 1, Column::Distance), QString());
}

void Loader::verticals()
{
    int k = 0;
    const auto marker = [](const QString& t) { return t == QStringLiteral("垂 直 角 观 测 记 录"); };
    const auto angle = [](const QString& t) { return lastChars(t, 9); };
    const auto target = [](const QString& t) { return columns(t, 37, 12); };
    scan(marker, 6, [&](qsizetype i) {
        require(i, 5, QStringLiteral("垂直角观测记录"));
        // The instrument height, characters 36 to 40 of line i + 2, goes with both sights written
        // from this block.
        const QString instrument = columns(t_[i + 2], 36, 5);
        const QString& s5 = t_[i + 5];
        const auto sight = [&](int row, bool fore, const QString& line, const QString& beyond) {
            set(stationCell(row, fore ? Column::ForeVertical : Column::BackVertical), angle(line), beyond);
            set(stationCell(row, fore ? Column::ForeInstrument : Column::BackInstrument), instrument, beyond);
            set(stationCell(row, fore ? Column::ForeTarget : Column::BackTarget), target(line), beyond);
        };
        // The first block gives only row 0's fore sight, from line i + 5; each later block gives
        // the back sight of the row before from line i + 5, and its own row's fore sight from line
        // i + 6 when that row and line exist.
        if (k == 0) {
            sight(0, true, s5, QString());
        } else {
            const QString beyond = QStringLiteral("垂直角观测记录超过13个");
            sight(k - 1, false, s5, beyond);
            if (k < traverse::StationRows && has(i + 6))
                sight(k, true, t_[i + 6], beyond);
        }
        ++k;
    });
    if (k == 0)
        throw Stop{QStringLiteral("没有找到垂直角观测记录")};
    // The last station's sight to the end orientation point is not kept.
    if (k <= traverse::StationRows) {
        for (Column c : {Column::ForeVertical, Column::ForeInstrument, Column::ForeTarget})
            sheet_.setStationText(stationCell(k - 1, c), QString());
    }
}

void Loader::reduceRow(int row, const QString& vertical)
{
    const int cell = stationCell(row, Column::Distance);
    // A distance past the sheet stops the load rather than writing out of range.
    if (cell > LastCell)
        throw Stop{QStringLiteral("需改平的距离超过12个")};
    // The distance is the number at the start of the text distances() wrote; an unreadable
    // vertical angle counts as 0, which leaves the distance as it is.
    const double v = LeadingNumber(TrimBlanks(sheet_.stationText(cell)));
    const double d = orZero(DmsToDegrees(vertical, &ui_));
    // Example: 100.000 at 3°00'00" becomes 100 × cos 3° ≈ 99.863, written with three decimals.
    sheet_.setStationText(cell, FormatPattern(v * std::cos(d * kPi15 / 180), QStringLiteral("0.000")));
}

void Loader::reduce()
{
    static const QString header = QStringLiteral("照准点   测回   盘左读数   盘右读数");
    int k = 0;
    const auto marker = [](const QString& t) { return t.left(22) == header; };
    const auto name = [](const QString& t) { return firstChars(t, 8); };
    const auto angle = [](const QString& t) { return lastChars(t, 10); };
    // A block is the header plus up to nine lines: line i + 2 is the first target and i + 3 the
    // second, and line i + 8's target name (first 8 characters) decides which rows are reduced.
    scan(marker, 9, [&](qsizetype i) {
        const QString kind = QStringLiteral("照准点记录");
        require(i, 2, kind);
        if (has(i + 4))
            require(i, 7, kind);
        // Lines the file does not have take no part.
        const QString& s1 = t_[i + 2];
        const std::optional<QString> s2 = has(i + 3) ? std::optional<QString>(t_[i + 3]) : std::nullopt;
        const std::optional<QString> s8 = has(i + 8) ? std::optional<QString>(t_[i + 8]) : std::nullopt;
        // Without line i + 8 the block reduces nothing.
        if (!s8)
            return;
        // When the first target matches line i + 8, this row is reduced, and so is the next unless
        // the second line starts with 距; k then moves on two rows.
        if (name(s1) == name(*s8)) {
            reduceRow(k, angle(s1));
            if (s2 && !s2->startsWith(QStringLiteral("距")))
                reduceRow(k + 1, angle(*s2));
            k += 2;
        }
        // Compared after k may have moved, so a match on the second target reduces the row k now
        // points at.
        if (s2 && name(*s2) == name(*s8))
            reduceRow(k, angle(*s2));
    });
}

} // namespace

KzjlLoad fillSheetFromKzjl(TraverseSheet& sheet, const QStringList& lines, Ui& ui)
{
    Loader loader(sheet, lines, ui);
    try {
        // The repeat check writes nothing, so a declined load leaves the sheet untouched.
        if (!loader.checkRepeats())
            return {KzjlLoad::Declined, QString()};
        // The order matters: distances() reads the names that names() wrote, and reduce() reads
        // the distances.
        loader.names();
        loader.angles();
        loader.distances();
        loader.verticals();
        loader.reduce();
    } catch (const Stop& stop) {
        return {KzjlLoad::Stopped, stop.reason};
    }
    return {};
}

QString kzjlStopMessage(const QString& reason)
{
    return QStringLiteral("控制精灵数据没有全部调入：") + reason + QStringLiteral("。\r\n已调入的数据保留在表中。");
}

void callcassdxmenu_Click(Context& ctx)
{
    const QString path =
        chooseOneFile(ctx, QStringLiteral("选择南方控制精灵数据"), QStringLiteral("文本文件(*.txt)|*.txt"));
    if (path.isEmpty())
        return;
    TraverseSheet* sheet = ctx.sheet();
    if (!sheet)
        return;
    KzjlLoad load;
    try {
        const QStringList lines = [&] {
            // The busy cursor is scoped to this lambda, so it covers only the file read.
            BusyCursor busy(ctx.ui());
            return readDataLines(path);
        }();
        load = fillSheetFromKzjl(*sheet, lines, ctx.ui());
    } catch (const RunError& e) {
        if (toldBadData(ctx.ui(), e, path))
            return;
        // A read error that toldBadData did not report becomes a Stopped outcome naming the file.
        load = {KzjlLoad::Stopped, QStringLiteral("不能读取文件 ") + path};
    }
    switch (load.outcome) {
    case KzjlLoad::Loaded:
        // Only a full load goes on to the known-point lookup; a declined load shows nothing.
        runKnownPointLookup(ctx);
        break;
    case KzjlLoad::Stopped:
        ctx.ui().message(kzjlStopMessage(load.reason), QStringLiteral("错误"), Icon::Critical);
        break;
    case KzjlLoad::Declined:
        break;
    }
}

void removekzjlsj_Click(Context& ctx)
{
    // Both menu entries run the same load.
    callcassdxmenu_Click(ctx);
}

} // namespace kelvor::exchange
