#include "cad/model/box_grid.h"

#include <algorithm>
#include <cmath>

namespace kelvor::cad {

// The cell of a place along one side; beyond the grid, or not a number at
// all, the edge cell (a double of any size never reaches the conversion).
int BoxGrid::cellOf(double at, double origin, int count) const
{
    const double c = std::floor((at - origin) / cell_);
    if (!(c > 0))
        return 0;
    return c < count - 1 ? int(c) : count - 1;
}

double BoxGrid::squareCell(const Box& extent, double count)
{
    const double span = extent.valid() ? std::max(extent.maxX - extent.minX, extent.maxY - extent.minY) : 1;
    return span > 0 ? span / std::max(1.0, std::sqrt(std::max(1.0, count) / 2)) : 1;
}

void BoxGrid::reset(const Box& extent, double cell, int maxSide, long long bigCells)
{
    const Box ext = extent.finite() ? extent : Box{};
    cell_ = cell > 0 && std::isfinite(cell) ? cell : 1;
    ox_ = ext.valid() ? ext.minX : 0;
    oy_ = ext.valid() ? ext.minY : 0;
    const auto side = [&](double length) {
        return int(std::clamp(std::floor(length / cell_) + 1, 1.0, double(maxSide)));
    };
    nx_ = ext.valid() ? side(ext.maxX - ext.minX) : 1;
    ny_ = ext.valid() ? side(ext.maxY - ext.minY) : 1;
    if (ext.valid()) // a grid capped at its side holds the far end too
        cell_ = std::max({cell_, (ext.maxX - ext.minX) / nx_, (ext.maxY - ext.minY) / ny_}) * (1 + 1e-12);
    bigCells_ = bigCells;
    extent_ = ext;
    cells_.assign(size_t(nx_) * ny_, {});
    big_.clear();
    entries_.clear();
    held_ = outside_ = 0;
}

void BoxGrid::fill(const std::vector<Box>& boxes)
{
    std::vector<uint32_t> room(cells_.size(), 0);
    for (const Box& b : boxes) {
        if (!b.finite())
            continue;
        const int x0 = cellX(b.minX), x1 = cellX(b.maxX), y0 = cellY(b.minY), y1 = cellY(b.maxY);
        if (1LL * (x1 - x0 + 1) * (y1 - y0 + 1) > bigCells_)
            continue;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                ++room[size_t(y) * nx_ + x];
    }
    for (size_t c = 0; c < cells_.size(); ++c)
        cells_[c].reserve(room[c]);
    entries_.reserve(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        insert(uint32_t(i), boxes[i]);
}

void BoxGrid::insert(uint32_t id, const Box& b)
{
    if (holds(id))
        erase(id);
    if (id >= entries_.size())
        entries_.resize(size_t(id) + 1);
    Entry& e = entries_[id];
    e = Entry{};
    e.box = b;
    e.held = true;
    ++held_;
    if (!b.valid())
        return; // meets nothing
    if (b.finite() && !b.inside(extent_))
        ++outside_;
    if (b.finite()) {
        e.x0 = cellX(b.minX);
        e.x1 = cellX(b.maxX);
        e.y0 = cellY(b.minY);
        e.y1 = cellY(b.maxY);
    }
    e.big = !b.finite() || 1LL * (e.x1 - e.x0 + 1) * (e.y1 - e.y0 + 1) > bigCells_;
    if (e.big) {
        big_.push_back(id);
        return;
    }
    for (int y = e.y0; y <= e.y1; ++y)
        for (int x = e.x0; x <= e.x1; ++x)
            cells_[size_t(y) * nx_ + x].push_back(id);
}

void BoxGrid::erase(uint32_t id)
{
    if (!holds(id))
        return;
    Entry& e = entries_[id];
    if (e.big)
        std::erase(big_, id);
    else if (e.box.valid())
        for (int y = e.y0; y <= e.y1; ++y)
            for (int x = e.x0; x <= e.x1; ++x)
                std::erase(cells_[size_t(y) * nx_ + x], id);
    e = Entry{};
    --held_;
}

} // namespace kelvor::cad
