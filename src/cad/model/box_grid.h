#pragma once
#include "cad/model/geometry.h"

#include <atomic>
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
//
// A grid filled whole (fill()) keeps those boxes in one packed array, cell
// after cell, as a drawing's first query needs them at once; a box filed or
// taken out later leaves its packed places unread and, when filed again,
// goes to its cells' own lists. The packed places never grow, so what a
// query meets stays what lies near its area however many changes came.
class BoxGrid {
public:
    // Cells of side `cell` from extent's lower left, at most maxSide a side
    // (widened to cover the extent); a box over more than bigCells cells
    // goes to the list. An invalid or unmeasurable extent gives one cell.
    void reset(const Box& extent, double cell, int maxSide, long long bigCells);
    // The cell side for about perCell boxes a cell when count boxes are
    // spread over extent, as the spatial index and the boundary search lay it.
    static double squareCell(const Box& extent, double count);

    // Files boxes[i] as id i, right after reset(), into the packed array.
    void fill(std::vector<Box> boxes);
    void insert(uint32_t id, const Box& b); // an id held already is moved
    void erase(uint32_t id);
    bool holds(uint32_t id) const { return id < flags_.size() && (flags_[id] & Held); }
    const Box& box(uint32_t id) const { return boxes_[id]; }
    size_t size() const { return held_; }
    // Boxes filed since reset() that reach beyond its extent.
    size_t outside() const { return outside_; }
    int nx() const { return nx_; }
    int ny() const { return ny_; }
    int cellX(double x) const { return cellOf(x, ox_, nx_); }
    int cellY(double y) const { return cellOf(y, oy_, ny_); }

    // f(id) for each held box meeting area, once: cell by cell, row by row,
    // each cell's packed boxes, then those filed later in the order they
    // were, then the listed ones.
    template <class F>
    void query(const Box& area, F&& f) const
    {
        if (!area.valid())
            return;
        const int x0 = cellX(area.minX), x1 = cellX(area.maxX), y0 = cellY(area.minY), y1 = cellY(area.maxY);
        uint64_t looked = 0;
        // each box once: from the first of its cells the area covers
        const auto meet = [&](uint32_t id, int x, int y) {
            ++looked;
            const Box& b = boxes_[id];
            if (b.intersects(area) && x == std::max(cellX(b.minX), x0) && y == std::max(cellY(b.minY), y0))
                f(id);
        };
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const size_t c = size_t(y) * nx_ + x;
                if (!packedStart_.empty())
                    for (uint32_t p = packedStart_[c]; p < packedStart_[c + 1]; ++p)
                        if (flags_[packed_[p]] & Packed)
                            meet(packed_[p], x, y);
                if (!cells_.empty())
                    for (uint32_t id : cells_[c])
                        meet(id, x, y);
            }
        for (uint32_t id : big_)
            if (boxes_[id].intersects(area))
                f(id);
        lookedAt_.fetch_add(looked + big_.size(), std::memory_order_relaxed);
    }
    // Test seam: boxes the queries of every grid of this process have
    // looked at, so a test can see what a query costs without timing it.
    static uint64_t boxesLookedAt() { return lookedAt_.load(std::memory_order_relaxed); }
    // f(x, y, ids) for every cell, row by row, then f(-1, -1, big) for the list.
    template <class F>
    void forEachCell(F&& f) const
    {
        static const std::vector<uint32_t> none;
        std::vector<uint32_t> both;
        for (int y = 0; y < ny_; ++y)
            for (int x = 0; x < nx_; ++x) {
                const size_t c = size_t(y) * nx_ + x;
                const std::vector<uint32_t>& later = cells_.empty() ? none : cells_[c];
                if (packedStart_.empty() || packedStart_[c] == packedStart_[c + 1]) {
                    f(x, y, later);
                    continue;
                }
                both.clear();
                for (uint32_t p = packedStart_[c]; p < packedStart_[c + 1]; ++p)
                    if (flags_[packed_[p]] & Packed)
                        both.push_back(packed_[p]);
                both.insert(both.end(), later.begin(), later.end());
                f(x, y, both);
            }
        f(-1, -1, big_);
    }
    // The first cell of a filed box (its lower left); -1 when it is listed.
    int firstX(uint32_t id) const { return flags_[id] & Big ? -1 : cellX(boxes_[id].minX); }
    int firstY(uint32_t id) const { return flags_[id] & Big ? -1 : cellY(boxes_[id].minY); }

private:
    enum : uint8_t { Held = 1, Big = 2, Packed = 4 };
    // The cell of a place along one side; beyond the grid, or not a number
    // at all, the edge cell (a double of any size never reaches the
    // conversion). Inline and without floor(), a call of its own: a fill
    // and a query ask it for every box. Cut short, a place of 1 or more
    // cells is its floor, and below count - 1 when its floor is.
    int cellOf(double at, double origin, int count) const
    {
        const double c = (at - origin) / cell_;
        if (!(c >= 1))
            return 0;
        return c < count - 1 ? int(c) : count - 1;
    }

    double ox_ = 0, oy_ = 0, cell_ = 1;
    int nx_ = 1, ny_ = 1;
    long long bigCells_ = 64;
    Box extent_;
    std::vector<Box> boxes_;      // by id
    std::vector<uint8_t> flags_;  // by id
    std::vector<uint32_t> packedStart_; // per cell (row by row), where its ids start in packed_; empty unfilled
    std::vector<uint32_t> packed_;
    std::vector<std::vector<uint32_t>> cells_; // per cell, the boxes filed one by one; empty until the first
    std::vector<uint32_t> big_;
    size_t held_ = 0, outside_ = 0;
    static std::atomic<uint64_t> lookedAt_;
};

} // namespace kelvor::cad
