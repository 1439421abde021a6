// The scene's items: made once for the shown block, made again one by one
// as entities change, filed in a grid by their boxes. How an item is built,
// painted and picked lives beside it (scene_build, scene_paint, scene_pick).
#include "cad/ui/cad_scene.h"

#include "cad/model/document.h"
#include "cad/model/entity.h"
#include "cad/ui/scene_build.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelvor {

using cad::Box;
using cad::Entity;
using cad::EntityKind;
using cad::Point;
using cad::Pt2;

cad::Box ViewTransform::visible() const
{
    Box b;
    b.add(cx - width / 2.0 / scale, cy - height / 2.0 / scale);
    b.add(cx + width / 2.0 / scale, cy + height / 2.0 / scale);
    return b;
}

void ViewTransform::fit(const cad::Box& box, int margin)
{
    if (!box.valid())
        return;
    cx = (box.minX + box.maxX) / 2;
    cy = (box.minY + box.maxY) / 2;
    const double w = box.maxX - box.minX, h = box.maxY - box.minY;
    if (w <= 0 && h <= 0)
        return;
    const double inW = std::max(1, width - 2 * margin), inH = std::max(1, height - 2 * margin);
    const double sx = w > 0 ? inW / w : HUGE_VAL, sy = h > 0 ? inH / h : HUGE_VAL;
    scale = std::min(sx, sy);
}

DrawingScene::DrawingScene() = default;
DrawingScene::~DrawingScene() = default;

void DrawingScene::setDocument(cad::Document* doc, cad::Block* space)
{
    if (doc != doc_ || space != space_) {
        if (doc != doc_)
            said_.clear();
        doc_ = doc;
        space_ = space;
        stale_ = true;
    }
}

cad::Block& DrawingScene::space() const
{
    return space_ ? *space_ : doc_->ModelSpace();
}

void DrawingScene::entityChanged(Entity* e, bool gone)
{
    if (stale_)
        return;
    if (!e->owner() || e->owner() != &space()) {
        // a block's contents: block references may show it
        if (e->owner() && !e->owner()->isModelSpace() && e->owner() != &doc_->PaperSpace())
            stale_ = true;
        return;
    }
    if (gone) {
        auto it = slot_.find(e);
        if (it != slot_.end()) {
            unfile(it->second);
            endless_.erase(it->second);
            if (items_[it->second].box.onEdgeOf(extents_))
                extentsKnown_ = false;
            items_[it->second] = Item{};
            slot_.erase(it);
        }
        dirty_.erase(e);
        return;
    }
    dirty_.insert(e);
}

void DrawingScene::file(int index)
{
    const Item& it = items_[index];
    if (it.live && it.box.valid())
        grid_.insert(uint32_t(index), it.box);
}

void DrawingScene::unfile(int index)
{
    grid_.erase(uint32_t(index));
}

// About four items a cell, at most 1024 cells a side.
void DrawingScene::layGrid(const Box& extent)
{
    Box ext = extent;
    if (!ext.valid())
        ext.add(0, 0);
    const double w = std::max(ext.maxX - ext.minX, 1e-6), h = std::max(ext.maxY - ext.minY, 1e-6);
    const double cells = std::clamp(double(items_.size()) / 4.0, 1.0, 1024.0 * 1024.0);
    grid_.reset(ext, std::max(std::sqrt(w) * std::sqrt(h / cells), std::max(w, h) / 1024.0), 1024, 64);
    // filed all at once, so each cell's room is counted before it is laid
    std::vector<Box> boxes(items_.size());
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].live)
            boxes[i] = items_[i].box;
    grid_.fill(std::move(boxes));
}

// After an item is built. Painting a whole drawing turns most items into
// dots: what that needs is kept in the item, so as not to visit its entity
// or its parts.
void DrawingScene::settle(Item& item)
{
    item.live = !item.prims.empty();
    item.lit = item.entity->Highlighted();
    if (!item.live)
        return;
    item.markFirst = item.prims.front().kind == Prim::Mark;
    item.endless = std::any_of(item.prims.begin(), item.prims.end(), [](const Prim& p) { return p.kind == Prim::Endless; });
    item.firstColour = item.prims.front().colour;
}

// The items among these whose strokes were left for later, made now; each
// keeps the box it is filed by (its loops', which holds its strokes), and
// one whose pattern misses its loops still shows as a dot while small.
void DrawingScene::develop(const std::vector<int>& indexes)
{
    std::optional<scene::Layers> layers;
    for (int i : indexes) {
        Item& item = items_[size_t(i)];
        if (!item.later)
            continue;
        if (!layers)
            layers.emplace(*doc_);
        const Box box = item.box;
        const QRgb colour = item.firstColour;
        Entity* e = item.entity;
        item = Item{};
        item.entity = e;
        scene::buildItem(*doc_, *layers, item, e, said_, false);
        settle(item);
        item.box = box;
        if (!item.live) {
            item.live = true;
            item.firstColour = colour;
        }
    }
}

void DrawingScene::rebuild()
{
    items_.clear();
    endless_.clear();
    slot_.clear();
    dirty_.clear();
    stale_ = false;
    extentsKnown_ = false;
    if (!doc_)
        return;
    layerPrint_ = scene::layerFingerprint(*doc_);
    const scene::Layers layers(*doc_);
    const std::vector<Entity*> all = space().entities();
    items_.resize(all.size());
    slot_.reserve(all.size());
    Box ext;
    for (size_t i = 0; i < all.size(); ++i) {
        Item& item = items_[i];
        item.entity = all[i];
        scene::buildItem(*doc_, layers, item, all[i], said_, true);
        settle(item);
        if (item.live) {
            slot_[all[i]] = int(i);
            if (item.endless)
                endless_.insert(int(i));
            ext.add(item.box);
        }
    }
    extents_ = ext;
    extentsKnown_ = true;
    layGrid(ext);
}

void DrawingScene::ensure()
{
    if (!stale_ && doc_ && scene::layerFingerprint(*doc_) != layerPrint_)
        stale_ = true;
    if (stale_) {
        rebuild();
        return;
    }
    if (dirty_.empty())
        return;
    if (dirty_.size() > items_.size() / 4 + 1000) {
        rebuild();
        return;
    }
    const scene::Layers layers(*doc_);
    // new entities take new slots in creation order: the order they are drawn and selected in
    std::vector<Entity*> changed(dirty_.begin(), dirty_.end());
    std::sort(changed.begin(), changed.end(), [](Entity* a, Entity* b) { return a->sequence() < b->sequence(); });
    for (Entity* e : changed) {
        int index;
        auto it = slot_.find(e);
        if (it != slot_.end()) {
            index = it->second;
            unfile(index);
            endless_.erase(index);
        } else {
            index = int(items_.size());
            items_.emplace_back();
        }
        Item& item = items_[index];
        if (item.live && item.box.onEdgeOf(extents_))
            extentsKnown_ = false;
        item = Item{};
        item.entity = e;
        if (!e->isErased() && e->owner() == &space()) {
            scene::buildItem(*doc_, layers, item, e, said_, true);
        }
        settle(item);
        if (item.live) {
            extents_.add(item.box);
            slot_[e] = index;
            file(index);
            if (item.endless)
                endless_.insert(index);
        } else {
            slot_.erase(e);
        }
    }
    dirty_.clear();
    if (grid_.outside() > items_.size() / 4 + 1000) { // the drawing has grown past the grid
        Box ext;
        for (const Item& it : items_)
            if (it.live)
                ext.add(it.box);
        layGrid(ext);
    }
}

// The live items whose box meets area, in drawing order.
std::vector<int> DrawingScene::near(const Box& area)
{
    std::vector<int> out;
    if (!area.valid())
        return out;
    const long long touched = (long long)(grid_.cellX(area.maxX) - grid_.cellX(area.minX) + 1)
        * (grid_.cellY(area.maxY) - grid_.cellY(area.minY) + 1);
    if (touched * 3 > (long long)grid_.nx() * grid_.ny()) {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].live && (items_[i].endless || items_[i].box.intersects(area)))
                out.push_back(int(i));
        return out;
    }
    grid_.query(area, [&](uint32_t i) {
        if (items_[i].live)
            out.push_back(int(i));
    });
    // lines without end cross views their boxes do not meet
    out.insert(out.end(), endless_.begin(), endless_.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int DrawingScene::itemCount()
{
    ensure();
    return int(slot_.size());
}

Box DrawingScene::extents()
{
    ensure();
    if (!extentsKnown_) {
        extents_ = Box{};
        for (const Item& it : items_)
            if (it.live)
                extents_.add(it.box);
        extentsKnown_ = true;
    }
    return extents_;
}

} // namespace kelvor
