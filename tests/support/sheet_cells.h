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

} // namespace kelvor::test
