/*
 * Indexes boxes by id in a uniform grid over an extent, so a search near a place need not walk
 * every box. reset sets the origin, cell size and side counts and empties all stores. fill then
 * loads a whole batch into packed, counting-sorted cells, while insert and erase change single ids
 * afterwards through per-cell lists kept beside it. Boxes that are infinite, or would cover more
 * than bigCells_ cells, go to one big list instead of cells. Each id's flags record Held plus Big
 * or Packed; invalid boxes are held but placed nowhere. fill appends to big_ and leaves cells_
 * untouched, so reset must come first.
 */
#include "cad/model/box_grid.h"

#include <algorithm>
#include <cmath>

namespace kelvor::cad {

// One counter shared by every grid and thread.
std::atomic<uint64_t> BoxGrid::lookedAt_{0};

double BoxGrid::squareCell(const Box& extent, double count)
{
    const double span = extent.valid() ? std::max(extent.maxX - extent.minX, extent.maxY - extent.minY) : 1;
    // For example, a 100 by 40 extent with 200 boxes gives 100 / sqrt(100) = 10, about two boxes
    // per cell over the square of the longer side.
    return span > 0 ? span / std::max(1.0, std::sqrt(std::max(1.0, count) / 2)) : 1;
}

void BoxGrid::reset(const Box& extent, double cell, int maxSide, long long bigCells)
{
    // A non-finite extent becomes the empty box, which gives a one-cell grid at the origin.
    const Box ext = extent.finite() ? extent : Box{};
    // A cell that is zero, negative, NaN or infinite falls back to 1.
    cell_ = cell > 0 && std::isfinite(cell) ? cell : 1;
    ox_ = ext.valid() ? ext.minX : 0;
    oy_ = ext.valid() ? ext.minY : 0;
    const auto side = [&](double length) {
        // For example, a length of 100 with cell 10 gives floor(10)+1 = 11 cells.
        return int(std::clamp(std::floor(length / cell_) + 1, 1.0, double(maxSide)));
    };
    nx_ = ext.valid() ? side(ext.maxX - ext.minX) : 1;
    ny_ = ext.valid() ? side(ext.maxY - ext.minY) : 1;
    if (ext.valid()) // a grid capped at its side holds the far end too
        cell_ = std::max({cell_, (ext.maxX - ext.minX) / nx_, (ext.maxY - ext.minY) / ny_}) * (1 + 1e-12);
    bigCells_ = bigCells;
    extent_ = ext;
    boxes_.clear();
    flags_.clear();
    packedStart_.clear();
    packed_.clear();
    cells_.clear();
    big_.clear();
    held_ = outside_ = 0;
}

// A counting sort of the ids into their cells: the counts, then the places.
// Each box's cells are worked out once, in the counting pass.
void BoxGrid::fill(std::vector<Box> boxes)
{
    boxes_ = std::move(boxes);
    flags_.assign(boxes_.size(), Held);
    held_ = boxes_.size();
    // One slot more than there are cells: cell c's count goes to c+1, so the running sum leaves
    // each cell's start in place.
    packedStart_.assign(size_t(nx_) * ny_ + 1, 0);
    struct Span {
        uint32_t first = 0;    // its lower left cell
        uint16_t w = 0, h = 0; // cells across and up, less one
    };
    std::vector<Span> spans(boxes_.size());
    for (size_t i = 0; i < boxes_.size(); ++i) {
        const Box& b = boxes_[i];
        if (!b.valid())
            continue; // meets nothing
        if (b.finite() && !b.inside(extent_))
            ++outside_;
        const int x0 = cellX(b.minX), x1 = cellX(b.maxX), y0 = cellY(b.minY), y1 = cellY(b.maxY);
        // The product is formed in long long so a wide box cannot overflow int. For example, with
        // bigCells_ 16, a box over 5 by 4 cells (20) goes to big_.
        if (!b.finite() || 1LL * (x1 - x0 + 1) * (y1 - y0 + 1) > bigCells_) {
            flags_[i] |= Big;
            big_.push_back(uint32_t(i));
            continue;
        }
        flags_[i] |= Packed;
        spans[i] = {uint32_t(size_t(y0) * nx_ + x0), uint16_t(x1 - x0), uint16_t(y1 - y0)};
        for (int y = 0; y <= y1 - y0; ++y)
            for (int x = 0; x <= x1 - x0; ++x)
                ++packedStart_[spans[i].first + size_t(y) * nx_ + x + 1];
    }
    // After this pass packedStart_[c] is cell c's first slot, and back() is the total number of
    // placements.
    for (size_t c = 1; c < packedStart_.size(); ++c)
        packedStart_[c] += packedStart_[c - 1];
    packed_.resize(packedStart_.back());
    // A write cursor per cell, starting at each cell's first slot.
    std::vector<uint32_t> at(packedStart_.begin(), packedStart_.end() - 1);
    for (size_t i = 0; i < boxes_.size(); ++i) {
        if (!(flags_[i] & Packed))
            continue;
        const Span s = spans[i];
        for (size_t y = 0; y <= s.h; ++y)
            for (size_t x = 0; x <= s.w; ++x)
                packed_[at[s.first + y * nx_ + x]++] = uint32_t(i);
    }
}

void BoxGrid::insert(uint32_t id, const Box& b)
{
    // Inserting an id that is already held replaces its old entry.
    if (holds(id))
        erase(id);
    if (id >= boxes_.size()) {
        boxes_.resize(size_t(id) + 1);
        // Ids skipped by the resize get flag 0, so they are not held.
        flags_.resize(size_t(id) + 1, 0);
    }
    boxes_[id] = b;
    flags_[id] = Held;
    ++held_;
    if (!b.valid())
        return; // meets nothing
    if (b.finite() && !b.inside(extent_))
        ++outside_;
    const int x0 = cellX(b.minX), x1 = cellX(b.maxX), y0 = cellY(b.minY), y1 = cellY(b.maxY);
    if (!b.finite() || 1LL * (x1 - x0 + 1) * (y1 - y0 + 1) > bigCells_) {
        flags_[id] |= Big;
        big_.push_back(id);
        return;
    }
    // The per-cell lists are made on the first insert after reset, so a grid loaded only by fill
    // has none.
    if (cells_.empty())
        cells_.resize(size_t(nx_) * ny_);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            cells_[size_t(y) * nx_ + x].push_back(id);
}

void BoxGrid::erase(uint32_t id)
{
    if (!holds(id))
        return;
    const Box& b = boxes_[id];
    if (flags_[id] & Big) {
        std::erase(big_, id);
    } else if (!(flags_[id] & Packed) && b.valid()) { // a packed one's places are passed over from now on
        // The cells are worked out again from the stored box, giving the same cells insert used,
        // since reset is the only thing that changes the grid.
        const int x0 = cellX(b.minX), x1 = cellX(b.maxX), y0 = cellY(b.minY), y1 = cellY(b.maxY);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                std::erase(cells_[size_t(y) * nx_ + x], id);
    }
    boxes_[id] = Box{};
    flags_[id] = 0;
    --held_;
}

} // namespace kelvor::cad
