// The scene's items: made once for the shown block, made again one by one
// as entities change, filed in a grid by their boxes. How an item is built,
// painted and picked lives beside it (scene_build, scene_paint, scene_pick).
#include "cad/ui/cad_scene.h"

#include "cad/model/document.h"
#include "cad/model/entity.h"
#include "cad/ui/scene_build.h"
#include "platform/heap.h"

#include <algorithm>
#include <cmath>
#include <numeric>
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

DrawingScene::DrawingScene()
{
    keepHeap(); // a big drawing's scene, made and dropped whole, is made again in pages already faulted in
}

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
        auto it = slotMap().find(e);
        if (it != slot_.end()) {
            const int index = *it;
            unfile(index);
            endless_.erase(index);
            if (items_[index].box.onEdgeOf(extents_))
                extentsKnown_ = false;
            items_[index] = Item{};
            whole_ = false;
            slot_.erase(it);
            --live_;
        }
        dirty_.erase(e);
        return;
    }
    dirty_.insert(e);
}

void DrawingScene::movedRigidly(const std::vector<Entity*>& entities, const cad::Affine& motion)
{
    if (stale_)
        return;
    if (entities.size() < followFrom_) {
        for (Entity* e : entities)
            entityChanged(e, false);
        return;
    }
    moves_.push_back({entities, cad::PlaneMap{motion.a, motion.b, motion.c, motion.d, motion.tx, motion.ty}});
}

namespace {

Pt2 at(const cad::PlaneMap& m, const Pt2& p)
{
    return m.at(p.x, p.y);
}

void carryMap(double (&m)[6], const cad::PlaneMap& motion)
{
    const cad::PlaneMap was{m[0], m[1], m[2], m[3], m[4], m[5]};
    const cad::PlaneMap now = motion.then(was);
    const double to[6] = {now.a, now.b, now.c, now.d, now.tx, now.ty};
    std::copy(std::begin(to), std::end(to), std::begin(m));
}

// The box the builder gives an item of these parts: its points, a text's
// or a picture's corners, a wide path's half width beyond what came before
// it, an endless line's base alone.
Box boxOf(const scene::Item& item)
{
    Box box;
    const auto add = [&](const auto& pts, size_t first, size_t count) {
        for (size_t i = first; i < first + count; ++i)
            box.add(pts[i].x, pts[i].y);
    };
    for (const scene::Prim& p : item.prims) {
        switch (p.kind) {
        case scene::Prim::Text: {
            const scene::TextRun& r = item.texts[size_t(p.text)];
            const cad::PlaneMap m{r.m[0], r.m[1], r.m[2], r.m[3], r.m[4], r.m[5]};
            for (auto [u, v] : {std::pair{0.0, 0.0}, {r.w, 0.0}, {r.w, r.h}, {0.0, r.h}}) {
                const Pt2 q = m.at(u, v);
                box.add(q.x, q.y);
            }
            break;
        }
        case scene::Prim::Image: {
            const scene::ImageRun& r = item.rare->images[size_t(p.text)];
            if (!r.clip.empty()) {
                add(r.clip, 0, r.clip.size());
                break;
            }
            const cad::PlaneMap m{r.m[0], r.m[1], r.m[2], r.m[3], r.m[4], r.m[5]};
            const double w = r.image.width(), h = r.image.height();
            for (auto [u, v] : {std::pair{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}}) {
                const Pt2 q = m.at(u, v);
                box.add(q.x, q.y);
            }
            break;
        }
        case scene::Prim::Endless: add(item.pts, p.first, 1); break;
        case scene::Prim::WidePath: {
            add(item.pts, p.first, p.count);
            const double half = p.width / 2;
            const Box b = box;
            box.add(b.minX - half, b.minY - half);
            box.add(b.maxX + half, b.maxY + half);
            break;
        }
        default: add(item.pts, p.first, p.count); break;
        }
    }
    return box;
}

// Whether the item's box is its points' box alone: no text, picture or
// wide path widens it.
bool pointsAlone(const scene::Item& item)
{
    return std::none_of(item.prims.begin(), item.prims.end(), [](const scene::Prim& p) {
        return p.kind == scene::Prim::Text || p.kind == scene::Prim::Image || p.kind == scene::Prim::WidePath;
    });
}

} // namespace

// Every part moves as its entity did; the builder's map of a text or a
// picture takes the motion in front. Under a shift alone, points and a box
// of points alone move by the shift: x + 0 y + t is x + t to the bit, and a
// rounded sum keeps the order of what is summed, so the box moved is the
// box of the points moved.
void DrawingScene::carry(Item& item, const cad::PlaneMap& motion)
{
    const bool shift = motion.a == 1 && motion.b == 0 && motion.c == 0 && motion.d == 1;
    const bool pictured = item.rare && !item.rare->images.empty();
    if (shift && item.texts.empty() && !pictured && pointsAlone(item) && item.box.valid()) {
        for (Pt2& p : item.pts) {
            p.x += motion.tx;
            p.y += motion.ty;
        }
        Box& b = item.box;
        b = {b.minX + motion.tx, b.minY + motion.ty, b.maxX + motion.tx, b.maxY + motion.ty};
        return;
    }
    for (Pt2& p : item.pts)
        p = at(motion, p);
    for (TextRun& r : item.texts)
        carryMap(r.m, motion);
    if (item.rare)
        for (ImageRun& r : item.rare->images) {
            carryMap(r.m, motion);
            for (Pt2& p : r.clip)
                p = at(motion, p);
        }
    item.box = boxOf(item);
}

// The sets told moved since the items were last brought up to date,
// carried along in the order they moved; an entity changed otherwise too
// is made again (it is dirty), and so is one whose item does not follow.
// Filed again one by one; when most of the drawing moved, the grid is laid
// anew when next asked for (see near()), so that a run of U and REDO, or a
// paint of the whole drawing, does not lay it for nothing.
void DrawingScene::follow()
{
    // A set moves in drawing order, or in its reverse when U takes it back:
    // the item beside the last one found is tried before the table, whose
    // look-ups each wait on memory.
    size_t last = items_.size();
    const auto slotOf = [&](const Entity* e) {
        for (const size_t i : {last - 1, last + 1})
            if (i < items_.size() && items_[i].entity == e && items_[i].live)
                return last = i;
        const auto it = slotMap().find(e);
        return it == slot_.end() ? items_.size() : (last = size_t(*it));
    };
    std::vector<int> carried;
    for (const Move& move : moves_) {
        const auto each = [&](Entity* e) {
            const size_t slot = slotOf(e);
            if (slot == items_.size()) {
                if (!stale_ && e->owner() != &space()) // a block's contents, told as any change
                    entityChanged(e, false);
                return;
            }
            if (!dirty_.empty() && dirty_.count(e))
                return;
            Item& item = items_[slot];
            // a curve is flattened where it now lies, as a scene made afresh flattens it
            if (item.fixed || item.curved) {
                dirty_.insert(e);
                return;
            }
            if (item.box.onEdgeOf(extents_))
                extentsKnown_ = false;
            carry(item, move.motion);
            keepWhole(item);
            extents_.add(item.box);
            carried.push_back(int(slot));
        };
        // Walked up the items whichever way the set lists them (U lists it
        // from its end): their parts lie in memory in that order.
        const std::vector<Entity*>& es = move.entities;
        if (es.size() > 1 && slotOf(es.back()) < slotOf(es.front()))
            std::for_each(es.rbegin(), es.rend(), each);
        else
            std::for_each(es.begin(), es.end(), each);
    }
    moves_.clear();
    if (carried.size() > items_.size() / 4 + 1000) {
        gridLaid_ = false;
        return;
    }
    for (int i : carried)
        file(i); // moved where it was held
    regridIfOutgrown();
}

void DrawingScene::file(int index)
{
    if (!gridLaid_)
        return; // it is filed with the rest when the grid is laid
    const Item& it = items_[index];
    if (it.live && it.box.valid())
        grid_.insert(uint32_t(index), it.box);
}

void DrawingScene::unfile(int index)
{
    if (gridLaid_)
        grid_.erase(uint32_t(index));
}

// Every live item filed over the extents of them all, which it returns;
// about four items a cell, at most 1024 cells a side.
Box DrawingScene::layGrid()
{
    // filed all at once, so each cell's room is counted before it is laid
    std::vector<Box> boxes(items_.size());
    Box extent;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].live) {
            boxes[i] = items_[i].box;
            extent.add(boxes[i]);
        }
    return layGrid(std::move(boxes), extent);
}

Box DrawingScene::layGrid(std::vector<Box> boxes, const Box& extent)
{
    shapeGrid(extent);
    grid_.fill(std::move(boxes));
    gridLaid_ = true;
    return extent;
}

// The grid's cells over the extent, empty: enough for near() to tell how
// much of the drawing a view covers before the grid is laid.
void DrawingScene::shapeGrid(const Box& extent)
{
    Box ext = extent;
    if (!ext.valid())
        ext.add(0, 0);
    const double w = std::max(ext.maxX - ext.minX, 1e-6), h = std::max(ext.maxY - ext.minY, 1e-6);
    const double cells = std::clamp(double(items_.size()) / 4.0, 1.0, 1024.0 * 1024.0);
    grid_.reset(ext, std::max(std::sqrt(w) * std::sqrt(h / cells), std::max(w, h) / 1024.0), 1024, 64);
    gridLaid_ = false;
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

// These items made now, their strokes left for later or their curves
// flattened as finely as asked; each keeps the box it is filed by (its
// loops', which holds its strokes; its curves' extremes, as before), and
// one whose pattern misses its loops still shows as a dot while small.
//
// A loose item stays loose unless it may show as a dot, which stands at
// the middle of its box: then it is measured. Its points lie on its curves,
// within their extremes; a view's pixel is less than eight times the
// tolerance, so points as far apart as twelve show it larger than a dot.
void DrawingScene::develop(const std::vector<int>& indexes, const scene::Fineness& fineness)
{
    std::optional<scene::Layers> layers;
    const double small = fineness.seen ? 12 * fineness.tol() : 0;
    const auto across = [](const Box& b) { return std::max(b.maxX - b.minX, b.maxY - b.minY); };
    for (int i : indexes) {
        Item& item = items_[size_t(i)];
        if (!item.later && !item.curved)
            continue;
        if (!layers)
            layers.emplace(*doc_, paper_);
        const Box box = item.box;
        const QRgb colour = item.firstColour;
        const bool loose = item.loose;
        Entity* e = item.entity;
        bool measured = loose && across(box) < small;
        for (;;) {
            item = Item{};
            item.entity = e;
            scene::buildItem(*doc_, *layers, item, e, said_, false, fineness, measured ? nullptr : &box);
            if (!loose || measured)
                break;
            Box drawn;
            for (const Pt2& p : item.pts)
                drawn.add(p.x, p.y);
            if (across(drawn) >= small)
                break;
            measured = true;
        }
        settle(item);
        if (!measured || !item.box.valid()) {
            item.box = box;
            item.loose = loose;
        }
        if (!item.live) {
            item.live = true;
            item.firstColour = colour;
        }
        keepWhole(item);
        if (measured && !item.box.inside(box))
            file(i); // past the box it was filed by, in rounding
    }
}

void DrawingScene::rebuild()
{
    items_.clear();
    endless_.clear();
    slot_.clear();
    slotted_ = false;
    live_ = 0;
    dirty_.clear();
    moves_.clear();
    stale_ = false;
    extentsKnown_ = false;
    loose_ = false;
    gridLaid_ = false;
    whole_ = true;
    if (!doc_)
        return;
    const scene::Layers layers(*doc_, paper_);
    layerPrint_ = layers.print;
    // not copied: a build changes no block, and a copy of a big drawing's
    // list is one more thing that pushes its items out of the cache
    const std::vector<Entity*>& all = space().listed();
    // each item made where it stays and its extent taken while at hand: a
    // sheet larger than the cache is walked once, not twice
    items_.reserve(all.size());
    Box extent;
    for (size_t i = 0; i < all.size(); ++i) {
        Item& item = items_.emplace_back();
        item.entity = all[i];
        scene::buildItem(*doc_, layers, item, all[i], said_, true, fineness_, nullptr, true);
        settle(item);
        keepWhole(item);
        if (item.live) {
            ++live_;
            loose_ = loose_ || item.loose;
            if (item.endless)
                endless_.insert(int(i));
            extent.add(item.box);
        }
    }
    // The grid is laid when a view first needs it (see near()): a first
    // paint of the whole drawing walks every item and never queries it.
    shapeGrid(extent);
    extents_ = extent;
    extentsKnown_ = !loose_;
}

// The live items' extents. A loose item is measured only when its box
// reaches out of what the others make: on a sheet of curves, those at its
// edges. The furthest each way go first, so that the rest mostly lie
// within them whatever order the drawing holds them in.
Box DrawingScene::measureExtents()
{
    Box exact;
    std::vector<int> loose;
    for (size_t i = 0; i < items_.size(); ++i)
        if (const Item& it = items_[i]; it.live && it.loose)
            loose.push_back(int(i));
        else if (it.live)
            exact.add(it.box);
    loose_ = !loose.empty();
    if (!loose_)
        return exact;
    const scene::Layers layers(*doc_, paper_);
    const auto furthest = [&](auto reach) {
        return *std::max_element(loose.begin(), loose.end(),
                                 [&](int a, int b) { return reach(items_[size_t(a)].box) < reach(items_[size_t(b)].box); });
    };
    const int seeds[] = {furthest([](const Box& b) { return -b.minX; }), furthest([](const Box& b) { return -b.minY; }),
                         furthest([](const Box& b) { return b.maxX; }), furthest([](const Box& b) { return b.maxY; })};
    for (int i : seeds)
        if (items_[size_t(i)].loose) {
            measure(i, layers, fineness_);
            exact.add(items_[size_t(i)].box);
        }
    for (int i : loose) {
        const Item& it = items_[size_t(i)];
        if (it.loose && !it.box.inside(exact)) {
            measure(i, layers, fineness_);
            exact.add(items_[size_t(i)].box);
        }
    }
    return exact;
}

// Loose items too small to show but as dots, measured for their dots'
// places, their curves not flattened: a dot needs none.
void DrawingScene::measureDots(const std::vector<int>& indexes)
{
    if (indexes.empty())
        return;
    const scene::Layers layers(*doc_, paper_);
    for (int i : indexes)
        measure(i, layers, scene::Fineness{});
}

// A loose item built again to the extremes of its curves, flattened as
// finely as asked (if at all); the box it was filed by holds them.
void DrawingScene::measure(int index, const scene::Layers& layers, const scene::Fineness& fineness)
{
    Item& item = items_[size_t(index)];
    Entity* e = item.entity;
    const bool was = item.live;
    const Box filed = item.box;
    item = Item{};
    item.entity = e;
    scene::buildItem(*doc_, layers, item, e, said_, true, fineness);
    settle(item);
    keepWhole(item);
    live_ += int(item.live) - int(was);
    if (!item.live)
        unfile(index);
    else if (!item.box.inside(filed))
        file(index); // past the box it was filed by, in rounding
}

void DrawingScene::ensure()
{
    if (!stale_ && doc_)
        stale_ = scene::layerFingerprint(*doc_) != layerPrint_;
    if (stale_) {
        rebuild();
        return;
    }
    if (dirty_.empty() && moves_.empty())
        return;
    if (dirty_.size() > items_.size() / 4 + 1000) {
        rebuild();
        return;
    }
    if (!moves_.empty())
        follow();
    if (stale_) { // a moved block's contents
        rebuild();
        return;
    }
    if (dirty_.empty())
        return;
    if (dirty_.size() > items_.size() / 4 + 1000) { // items that do not follow a motion
        rebuild();
        return;
    }
    const scene::Layers layers(*doc_, paper_);
    // new entities take new slots in creation order: the order they are drawn and selected in
    std::vector<Entity*> changed(dirty_.begin(), dirty_.end());
    std::sort(changed.begin(), changed.end(), [](Entity* a, Entity* b) { return a->sequence() < b->sequence(); });
    for (Entity* e : changed) {
        int index;
        auto it = slotMap().find(e);
        if (it != slot_.end()) {
            index = *it;
            unfile(index);
            endless_.erase(index);
        } else {
            index = int(items_.size());
            items_.emplace_back();
        }
        Item& item = items_[index];
        if (item.live && item.box.onEdgeOf(extents_))
            extentsKnown_ = false;
        live_ -= int(item.live);
        item = Item{};
        item.entity = e;
        if (!e->isErased() && e->owner() == &space()) {
            scene::buildItem(*doc_, layers, item, e, said_, true, fineness_);
        }
        settle(item);
        keepWhole(item);
        live_ += int(item.live);
        if (item.live) {
            extents_.add(item.box);
            slot_[e] = index;
            file(index);
            if (item.endless)
                endless_.insert(index);
        } else {
            slot_.remove(e);
        }
    }
    dirty_.clear();
    regridIfOutgrown();
}

void DrawingScene::regridIfOutgrown()
{
    if (!gridLaid_ || grid_.outside() <= items_.size() / 4 + 1000)
        return;
    layGrid(); // the drawing has grown past the grid
}

// The live items whose box meets area, in drawing order: every item when
// the area holds the extents of them all, each of them live and bounded; a
// walk over them all when the area covers much of the grid, else the grid's
// cells, laid first when not laid since the build or a big motion (its
// cells' shape alone tells how much the area covers).
std::vector<int> DrawingScene::near(const Box& area)
{
    std::vector<int> out;
    if (!area.valid())
        return out;
    if (whole_ && extentsKnown_ && extents_.inside(area)) {
        // a big drawing's items, read again here, have left the cache
        out.resize(items_.size());
        std::iota(out.begin(), out.end(), 0);
        return out;
    }
    const auto most = [&] {
        const long long touched = (long long)(grid_.cellX(area.maxX) - grid_.cellX(area.minX) + 1)
            * (grid_.cellY(area.maxY) - grid_.cellY(area.minY) + 1);
        return touched * 3 > (long long)grid_.nx() * grid_.ny();
    };
    if (!gridLaid_ && !most()) {
        const Box extent = layGrid();
        if (!extentsKnown_ && !loose_) {
            extents_ = extent;
            extentsKnown_ = true;
        }
    }
    if (most()) {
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
    return live_;
}

// Made when first asked for after a build: a first paint never needs it,
// and its look-ups, each at a place of its own in a table larger than the
// cache, cost a build of many items more than all else it does for each.
QHash<const Entity*, int>& DrawingScene::slotMap()
{
    if (!slotted_) {
        slot_.reserve(live_);
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].live)
                slot_[items_[i].entity] = int(i);
        slotted_ = true;
    }
    return slot_;
}

Box DrawingScene::extents()
{
    ensure();
    if (!extentsKnown_) {
        extents_ = measureExtents();
        extentsKnown_ = true;
    }
    return extents_;
}

} // namespace kelvor
