#pragma once
// Expected texts of traverse sheet cells, checked as a table.
#include "test_support.h"
#include "traverse/sheet.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvor::test {

struct Cell {
    bool known; // a known-point cell, else a station cell
    int index;
    QString text;
};

inline Cell knownIs(int i, const char* s)
{
    return {true, i, QString::fromUtf8(s)};
}

inline Cell stationIs(int cell, const char* s)
{
    return {false, cell, QString::fromUtf8(s)};
}

inline Cell stationIs(int row, traverse::Column column, const char* s)
{
    return stationIs(traverse::stationCell(row, column), s);
}

inline void expectCells(const traverse::TraverseSheet& sheet, const std::vector<Cell>& cells)
{
    for (const Cell& c : cells) {
        const QString actual = c.known ? sheet.knownText(c.index) : sheet.stationText(c.index);
        EXPECT_EQ(actual, c.text) << (c.known ? "known-point cell " : "station cell ") << c.index;
    }
}

// The sheet's layout and the cell checks by their bare names, for the
// loaders' tables: `using namespace kelvor::test::sheet_names;`.
namespace sheet_names {
using test::Cell;
using test::expectCells;
using test::knownIs;
using test::stationIs;
using traverse::TraverseSheet;
using enum traverse::Column;
using traverse::EndOrientation;
using traverse::EndStation;
using traverse::LastStationAngle;
using traverse::LastStationName;
using traverse::StartOrientation;
using traverse::StartStation;
using traverse::stationCell;
} // namespace sheet_names

} // namespace kelvor::test
