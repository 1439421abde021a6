#pragma once
#include "cad/model/geometry.h"

#include <cstdint>
#include <vector>

namespace kelvor::cad {

// A uniform grid of numbered boxes: what the spatial index, the window's
// scene and the boundary search file their boxes in. A box is filed in every
// cell it covers; one that covers too many cells, or cannot be measured, is
// kept in a list of its own and met by every query. Boxes are filed and
// taken out one by one, so a changed box costs its cells, not a rebuild; a
// box beyond the grid's extent lands in the edge cells, and the owner lays
// the grid anew once outside() says too many did.
class BoxGrid {
public:
    // Cells of side `cell` from extent's lower left, at most maxSide a side
    // (widened to cover the extent); a box over more than bigCells cells
    // goes to the list. An invalid or unmeasurable extent gives one cell.
    void reset(const Box& extent, double cell, int maxSide, long long bigCells);
    // The cell side for about perCell boxes a cell when count boxes are
    // spread over extent, as the spatial index and the boundary search lay it.
    static double squareCell(const Box& extent, double count);

    // Files boxes[i] as id i, right after reset(): each cell's room is
    // counted first, as a drawing's first query files every entity at once.
    void fill(const std::vector<Box>& boxes);
    void insert(uint32_t id, const Box& b); // an id held already is moved
    void erase(uint32_t id);
    bool holds(uint32_t id) const { return id < entries_.size() && entries_[id].held; }
    const Box& box(uint32_t id) const { return entries_[id].box; }
    size_t size() const { return held_; }
    // Boxes filed since reset() that reach beyond its extent.
    size_t outside() const { return outside_; }
    int nx() const { return nx_; }
    int ny() const { return ny_; }
    int cellX(double x) const { return cellOf(x, ox_, nx_); }
    int cellY(double y) const { return cellOf(y, oy_, ny_); }

    // f(id) for each held box meeting area, once: cell by cell, row by row,
    // each cell's boxes in the order they were filed, then the listed ones.
    template <class F>
    void query(const Box& area, F&& f) const
    {
        if (!area.valid())
            return;
        const int x0 = cellX(area.minX), x1 = cellX(area.maxX), y0 = cellY(area.minY), y1 = cellY(area.maxY);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (uint32_t id : cells_[size_t(y) * nx_ + x]) {
                    const Entry& e = entries_[id];
                    // each box once: from the first of its cells the area covers
                    if (e.box.intersects(area) && x == std::max(e.x0, x0) && y == std::max(e.y0, y0))
                        f(id);
                }
        for (uint32_t id : big_)
            if (entries_[id].box.intersects(area))
                f(id);
    }
    // f(x, y, ids) for every cell, row by row, then f(-1, -1, big) for the list.
    template <class F>
    void forEachCell(F&& f) const
    {
        for (int y = 0; y < ny_; ++y)
            for (int x = 0; x < nx_; ++x)
                f(x, y, cells_[size_t(y) * nx_ + x]);
        f(-1, -1, big_);
    }
    // The first cell of a filed box (its lower left); -1 when it is listed.
    int firstX(uint32_t id) const { return entries_[id].big ? -1 : entries_[id].x0; }
    int firstY(uint32_t id) const { return entries_[id].big ? -1 : entries_[id].y0; }

private:
    struct Entry {
        Box box;
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool held = false, big = false;
    };
    int cellOf(double at, double origin, int count) const;

    double ox_ = 0, oy_ = 0, cell_ = 1;
    int nx_ = 1, ny_ = 1;
    long long bigCells_ = 64;
    Box extent_;
    std::vector<std::vector<uint32_t>> cells_{1};
    std::vector<uint32_t> big_;
    std::vector<Entry> entries_;
    size_t held_ = 0, outside_ = 0;
};

} // namespace kelvor::cad
