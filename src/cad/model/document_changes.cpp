// How the drawing hears of its entities, added, changed, carried and
// erased: it tells its undo history, its spatial index, model space's kept
// extents and its host.
#include "cad/model/document.h"

#include "cad/model/geom_boundary.h"
#include "cad/model/spatial_index.h"
#include "cad/model/undo.h"

#include <algorithm>

namespace kelvor::cad {

void Document::registerEntity(Entity* e)
{
    byHandle_.set(e->handle_, e);
    history_->added(e);
    entityChanged(e);
}

void Document::entityChanging(Entity* e)
{
    if (motion_ && e != moving_)
        history_->breakMotion(); // more than the motion changed: U tells each
    history_->changing(e);
}

void Document::openMotion(const Affine& motion)
{
    motion_ = motion;
    moved_.clear();
}

void Document::closeMotion()
{
    moving_ = nullptr;
    if (!motion_)
        return;
    const Affine motion = *std::exchange(motion_, std::nullopt);
    std::vector<Entity*> moved = std::exchange(moved_, {});
    if (host_ && !moved.empty())
        host_->movedRigidly(*this, moved, motion);
}

Document::RigidMotion::RigidMotion(Document& doc, const Affine& motion)
    : doc_(doc)
{
    doc.openMotion(motion);
    doc.history_->beginMotion(motion);
}

Document::RigidMotion::~RigidMotion()
{
    doc_.history_->endMotion();
    doc_.closeMotion();
}

void Document::assignHandle(Entity* e, quint64 handle)
{
    byHandle_.erase(e->handle_);
    e->handle_ = handle;
    byHandle_.set(handle, e);
    reserveHandle(handle);
}

void Document::forgetEntity(Entity* e)
{
    changed_ = true;
    history_->erased(e);
    if (e->owner() == model_.get()) {
        keepExtents(e);
        index_->remove(e);
    }
    if (host_)
        host_->entityChanged(*this, e, true);
}

void Document::entityChanged(Entity* e)
{
    changed_ = true;
    if (e->owner() == model_.get())
        keepExtents(e);
    e->boxStamp_ = 0;
    if (e->owner() != model_.get() && e->owner() != paper_.get())
        blockContentChanged();
    if (e->owner() == model_.get())
        index_->markDirty(e);
    if (motion_ && e == moving_) {
        if (moved_.empty() || moved_.back() != e)
            moved_.push_back(e);
    } else if (host_) {
        host_->entityChanged(*this, e, false);
    }
}

std::vector<Entity*> Document::modelCandidates(const Box& area)
{
    return index_->query(area, [this] { return model_->entities(); });
}

// Called before e's box is forgotten. A box still measured is the one the
// kept extents hold (every box is measured when they settle, and only a
// change forgets it); when it reaches their edge, or a curve's reaches the
// edge of the curves', taking it away may shrink them. A box not measured
// belongs to a new entity or one already pending.
void Document::keepExtents(Entity* e)
{
    KeptExtents& k = extents_;
    if (k.known && k.stamp != geometryStamp()) { // measured again anyway
        k.known = false;
        k.pending.clear();
    }
    if (!k.known)
        return;
    const bool measured = e->boxStamp_ != 0;
    const bool onEdge = measured
        && (e->box_.onEdgeOf(k.box) || (geom::boundaryKind(e->kind()) && e->box_.onEdgeOf(k.curves)));
    // a long run of changes without a question: measuring again is cheaper than remembering them
    if (onEdge || k.pending.size() > 2 * model_->items_.size() + 1024) {
        k.known = false;
        k.pending.clear();
        return;
    }
    k.pending.push_back(e);
}

void Document::settleExtents()
{
    KeptExtents& k = extents_;
    const auto fold = [&k](Entity* e) {
        const Box b = e->box();
        k.box.add(b);
        if (geom::boundaryKind(e->kind())) {
            k.curves.add(b);
            if (k.reachKnown)
                k.reach = std::max(k.reach, geom::reachPastBox(*e));
        }
    };
    if (!k.known || k.stamp != geometryStamp()) {
        k.box = k.curves = Box{};
        k.reach = 0;
        k.reachKnown = false;
        for (Entity* e : model_->entities())
            fold(e);
        k.known = true;
        k.stamp = geometryStamp();
    } else {
        for (Entity* e : k.pending)
            if (!e->isErased())
                fold(e);
    }
    k.pending.clear();
}

Box Document::modelExtents()
{
    settleExtents();
    return extents_.box;
}

Document::CurveExtents Document::curveExtents()
{
    settleExtents();
    KeptExtents& k = extents_;
    if (!k.reachKnown) { // measured only for those who ask: it reads every curve
        for (Entity* e : model_->entities())
            if (geom::boundaryKind(e->kind()))
                k.reach = std::max(k.reach, geom::reachPastBox(*e));
        k.reachKnown = true;
    }
    return {k.curves, k.reach};
}

} // namespace kelvor::cad
