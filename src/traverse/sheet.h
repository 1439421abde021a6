#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>

namespace kelvor::traverse {

// The sheet's layout. Known points and stations are cells addressed by
// index, as the loaders, files and the window exchange them; these names are
// the one place that says which cell holds what. On the window the known
// points are the boxes Text1(i) and the station cells Text5(k).

// The known-point cells, 0..13. The traverse runs from the orientation
// point A to the first station B, through the station rows, to the last
// station C and on to the orientation point D.
struct KnownPointCells {
    int name;
    int x; // northing
    int y; // easting
    int h; // -1: an orientation point carries no height
};
inline constexpr KnownPointCells StartOrientation{0, 1, 2, -1}; // A
inline constexpr KnownPointCells StartStation{3, 4, 5, 6};      // B
inline constexpr KnownPointCells EndOrientation{7, 8, 9, -1};   // D
inline constexpr KnownPointCells EndStation{10, 11, 12, 13};    // C
inline constexpr int KnownCells = 14;

// The columns of a station row. A row's sights concern the leg from its
// station to the next one (the next row's, or the last station).
enum class Column : int {
    Name,           // station name
    Angle,          // horizontal (left) angle, D.MMSS
    Distance,       // horizontal distance to the next station, m
    ForeVertical,   // vertical angle from this station to the next, D.MMSS
    ForeInstrument, // instrument height here for that sight, m
    ForeTarget,     // target height at the next station, m
    BackVertical,   // vertical angle from the next station back here
    BackInstrument, // instrument height at the next station, m
    BackTarget,     // target height here, m
};

// The station cells, 0..109: twelve rows of nine columns (row r, column c is
// cell 9r + c), then the name and angle of the last station, which has no
// row of its own.
inline constexpr int StationRows = 12;
inline constexpr int StationColumns = 9;
inline constexpr int GridCells = StationRows * StationColumns; // 108
inline constexpr int LastStationName = GridCells;
inline constexpr int LastStationAngle = GridCells + 1;
inline constexpr int StationCells = GridCells + 2;

constexpr int stationCell(int row, Column column)
{
    return row * StationColumns + int(column);
}

// Row and column of a grid cell (0..107).
constexpr int rowOf(int cell)
{
    return cell / StationColumns;
}

constexpr Column columnOf(int cell)
{
    return Column(cell % StationColumns);
}

// The traverse sheet of the main window as a model: every cell holds the
// text as typed. Windows draw it and tests drive it; the loaders of other
// subsystems fill it and the adjustment reads it.
//   Combo1: the grade; Combo2: the contour interval.
//   Label5(1..12): row labels "1".."12"; Label5(0): "13", the last station.
class TraverseSheet : public QObject {
    Q_OBJECT
public:
    explicit TraverseSheet(QObject* parent = nullptr);

    // A known-point cell (0..13) and a station cell (0..109); an index
    // outside reads empty and writes nothing.
    QString knownText(int index) const;
    void setKnownText(int index, const QString& text);
    QString stationText(int index) const;
    void setStationText(int index, const QString& text);

    // Rows 0..R-1 are shown; row 0 always is.
    bool rowVisible(int row) const;
    void setRowVisible(int row, bool visible);
    int shownRows() const;
    // Whether station cell k is shown; the last station always is.
    bool cellVisible(int index) const;
    // F: the first hidden grid cell, GridCells when every row is shown.
    int firstHiddenCell() const;
    // R = F / 9, the rows every writer of the sheet takes.
    int rowsInUse() const { return rowOf(firstHiddenCell()); }
    // N = R + 1: the rows in use and the last station.
    int stationCount() const { return rowsInUse() + 1; }
    void showAllRows();
    // From firstRow on, the first row whose trimmed name is empty and every
    // row after it are hidden; rows hidden before stay hidden.
    void hideRowsFromFirstBlankName(int firstRow);

    // ClearSheet: every known-point and station cell emptied, all rows shown, no
    // row label red. The grade and contour boxes stay.
    void clearSheet();

    // The row label painted red (Label5 index 1..12, 0 for the last
    // station's line), -1 when none is. Label5(1) starts red.
    int redLabel() const { return redLabel_; }
    void setRedLabel(int label);

    // A station cell whose text is painted red until it next loses the focus
    // (the distances the projection correction changed).
    bool cellRed(int index) const;
    void setCellRed(int index, bool red);

    QString grade() const { return grade_; }                     // Combo1 text
    void setGrade(const QString& text);
    QString contourInterval() const { return contourInterval_; } // Combo2 text
    void setContourInterval(const QString& text);
    QStringList gradeList() const { return gradeList_; }
    void setGradeList(const QStringList& items);
    QStringList contourList() const { return contourList_; }
    void setContourList(const QStringList& items);

signals:
    void changed();

private:
    std::array<QString, KnownCells> known_;
    std::array<QString, StationCells> stations_;
    std::array<bool, StationRows> rowVisible_{};
    int redLabel_ = 1;
    std::array<bool, StationCells> cellRed_{};
    QString grade_;
    QString contourInterval_;
    QStringList gradeList_;
    QStringList contourList_;
};

} // namespace kelvor::traverse
