/*
 * Keeps the sheet's cell texts, row visibility and red markings in fixed arrays behind index
 * checks. Most setters emit changed() only when the stored value really differs; the two list
 * setters and clearSheet always emit. Row visibility feeds the derived counts: shownRows and
 * firstHiddenCell both measure the leading run of shown rows, which the key rules and the scratch
 * file build on.
 */
#include "sheet.h"

#include "routines/routines.h"

#include <algorithm>

namespace kelvor::traverse {

TraverseSheet::TraverseSheet(QObject* parent)
    : QObject(parent)
{
    // The header zero-initialises rowVisible_ to false, so without this fill a new sheet would
    // show no rows at all.
    rowVisible_.fill(true);
}

QString TraverseSheet::knownText(int index) const
{
    return index >= 0 && index < KnownCells ? known_[size_t(index)] : QString();
}

void TraverseSheet::setKnownText(int index, const QString& text)
{
    if (index < 0 || index >= KnownCells || known_[size_t(index)] == text)
        return;
    known_[size_t(index)] = text;
    emit changed();
}

QString TraverseSheet::stationText(int index) const
{
    return index >= 0 && index < StationCells ? stations_[size_t(index)] : QString();
}

void TraverseSheet::setStationText(int index, const QString& text)
{
    if (index < 0 || index >= StationCells || stations_[size_t(index)] == text)
        return;
    stations_[size_t(index)] = text;
    emit changed();
}

bool TraverseSheet::rowVisible(int row) const
{
    // A row outside 0..11 reads as hidden.
    return row >= 0 && row < StationRows && rowVisible_[size_t(row)];
}

void TraverseSheet::setRowVisible(int row, bool visible)
{
    if (row < 0 || row >= StationRows || rowVisible_[size_t(row)] == visible)
        return;
    rowVisible_[size_t(row)] = visible;
    emit changed();
}

int TraverseSheet::shownRows() const
{
    int n = 0;
    // Only the leading run counts: with row 4 and row 7 hidden this gives 4, whatever rows 5 and 6
    // are.
    while (n < StationRows && rowVisible_[size_t(n)])
        ++n;
    return n;
}

bool TraverseSheet::cellVisible(int index) const
{
    // Cells 108 and 109, the last station's name and angle, are always shown; 110 and above are
    // not, and neither is a negative index.
    if (index >= GridCells)
        return index < StationCells;
    return index >= 0 && rowVisible(rowOf(index));
}

int TraverseSheet::firstHiddenCell() const
{
    // Returns the Name cell of the first hidden row, e.g. row 4 hidden gives 36, which rowsInUse
    // divides back to 4.
    for (int r = 0; r < StationRows; ++r)
        if (!rowVisible_[size_t(r)])
            return stationCell(r, Column::Name);
    return GridCells;
}

void TraverseSheet::showAllRows()
{
    bool any = false;
    // any records whether some row was hidden, so changed() fires only when a row actually becomes
    // shown.
    for (bool& v : rowVisible_) {
        any = any || !v;
        v = true;
    }
    if (any)
        emit changed();
}

void TraverseSheet::hideRowsFromFirstBlankName(int firstRow)
{
    int from = -1;
    // firstRow is clamped to 0, and the loop stops at the first blank name; callers passing 1 keep
    // row 0 shown.
    for (int r = std::max(firstRow, 0); r < StationRows && from < 0; ++r)
        if (TrimBlanks(stations_[size_t(stationCell(r, Column::Name))]).isEmpty())
            from = r;
    if (from < 0)
        return;
    bool any = false;
    // Rows already hidden stay hidden; any turns true only when a shown row is hidden here.
    for (int r = from; r < StationRows; ++r) {
        any = any || rowVisible_[size_t(r)];
        rowVisible_[size_t(r)] = false;
    }
    if (any)
        emit changed();
}

void TraverseSheet::clearSheet()
{
    for (QString& t : known_)
        t.clear();
    for (QString& t : stations_)
        t.clear();
    rowVisible_.fill(true);
    // Construction starts with label 1, a cleared sheet with none. The cellRed_ flags and the
    // grade and contour fields are left untouched.
    redLabel_ = -1;
    emit changed();
}

void TraverseSheet::setRedLabel(int label)
{
    // Valid labels are -1..12; any other value, e.g. 13, is stored as -1.
    if (label < -1 || label > StationRows)
        label = -1;
    if (redLabel_ == label)
        return;
    redLabel_ = label;
    emit changed();
}

void TraverseSheet::setGrade(const QString& text)
{
    if (grade_ == text)
        return;
    grade_ = text;
    emit changed();
}

void TraverseSheet::setContourInterval(const QString& text)
{
    if (contourInterval_ == text)
        return;
    contourInterval_ = text;
    emit changed();
}

void TraverseSheet::setGradeList(const QStringList& items)
{
    // Emits even when the list is unchanged.
    gradeList_ = items;
    emit changed();
}

void TraverseSheet::setContourList(const QStringList& items)
{
    contourList_ = items;
    emit changed();
}

bool TraverseSheet::cellRed(int index) const
{
    return index >= 0 && index < StationCells && cellRed_[size_t(index)];
}

void TraverseSheet::setCellRed(int index, bool red)
{
    if (index < 0 || index >= StationCells || cellRed_[size_t(index)] == red)
        return;
    cellRed_[size_t(index)] = red;
    emit changed();
}

} // namespace kelvor::traverse
