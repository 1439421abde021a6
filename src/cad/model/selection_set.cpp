/*
 * Holds named selections as entity handles and resolves them through the document on every read,
 * so members the document no longer finds drop out of Count, Item and the rest. Every selection
 * mode ends in take. Select turns window and crossing corners into a rectangle for
 * SelectByPolygon, which asks the document's spatial candidates and tests each shape. entityAt
 * reuses a temporary crossing selection and adds texts hit anywhere inside their outline.
 */
#include "cad/model/selection_set.h"

#include "cad/model/document.h"

#include <algorithm>

namespace kelvor::cad {

namespace {

std::vector<Entity*> inCreationOrder(std::vector<Entity*> v)
{
    // Candidates arrive in spatial-index order; sorting by sequence puts them in creation order.
    std::sort(v.begin(), v.end(), [](Entity* a, Entity* b) { return a->sequence() < b->sequence(); });
    return v;
}

std::vector<Pt2> polygonOf(const std::vector<double>& flat)
{
    // The size is checked before the loop. Each triple then gives x and y, and z is dropped.
    if (flat.size() % 3 != 0)
        fault(fail::Failed, QStringLiteral("a polygon needs three numbers per point"));
    std::vector<Pt2> poly;
    for (size_t i = 0; i + 2 < flat.size(); i += 3)
        poly.push_back({flat[i], flat[i + 1]});
    return poly;
}

} // namespace

int SelectionSet::Count() const
{
    // Resolves every handle on each call, so the cost grows with the set's size.
    return int(entities().size());
}

std::vector<Entity*> SelectionSet::entities() const
{
    std::vector<Entity*> out;
    out.reserve(members_.size());
    // Handles the document no longer resolves are skipped, so indexes count only the members that
    // resolve.
    for (quint64 h : members_)
        if (Entity* e = doc_->findHandle(h))
            out.push_back(e);
    return out;
}

Entity* SelectionSet::Item(int index) const
{
    const auto list = entities();
    if (index < 0 || index >= int(list.size()))
        fault(fail::NotFound, QStringLiteral("no entity at index %1 of the selection set").arg(index));
    return list[index];
}

void SelectionSet::Clear()
{
    members_.clear();
}

void SelectionSet::Delete()
{
    // The call destroys this object, so nothing of it may be used afterwards.
    doc_->SelectionSets().remove(this); // destroys this
}

void SelectionSet::take(const std::vector<Entity*>& found)
{
    appendNewHandles(members_, found);
}

void SelectionSet::AddItems(const std::vector<Entity*>& list)
{
    // Every entry is checked before any is added.
    for (Entity* e : list)
        if (!e || e->isErased())
            fault(fail::Erased, QStringLiteral("the entity was deleted"));
    take(list);
}

void SelectionSet::RemoveItems(const std::vector<Entity*>& list)
{
    for (Entity* e : list)
        std::erase(members_, e->handleValue());
}

void SelectionSet::Erase()
{
    // Members are resolved before any deletion, and the handle list is emptied afterwards.
    for (Entity* e : entities())
        e->Delete();
    members_.clear();
}

void SelectionSet::Highlight(bool on)
{
    for (Entity* e : entities())
        e->Highlight(on);
}

void SelectionSet::Select(int mode, const Point& c1, const Point& c2, const SelectionFilter& filter)
{
    std::vector<Entity*> found;
    if (mode == SelectAll) {
        take(allSelectable(*doc_, filter));
        return;
    }
    if (mode == SelectLast) {
        // The last item of model space is taken only if the filter matches; an empty model space
        // adds nothing.
        const int n = doc_->ModelSpace().Count();
        if (n > 0) {
            Entity* e = doc_->ModelSpace().Item(n - 1);
            if (filterMatches(*e, filter))
                take({e});
        }
        return;
    }
    // SelectFence and SelectPrevious are not handled here and are reported through fault.
    if (mode != SelectWindow && mode != SelectCrossing)
        fault(fail::Failed, QStringLiteral("selection mode %1 is not available here").arg(mode));
    // Corners are ordered first, so either diagonal gives the same rectangle. For example, (5,1)
    // and (2,4) give x from 2 to 5 and y from 1 to 4, as four points with z = 0.
    const double x0 = std::min(c1.x, c2.x), x1 = std::max(c1.x, c2.x);
    const double y0 = std::min(c1.y, c2.y), y1 = std::max(c1.y, c2.y);
    std::vector<double> poly{x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
    SelectByPolygon(mode == SelectWindow ? SelectWindowPolygon : SelectCrossingPolygon, poly, filter);
}

void SelectionSet::SelectByPolygon(int mode, const std::vector<double>& points, const SelectionFilter& filter)
{
    const std::vector<Pt2> poly = polygonOf(points);
    const bool fence = mode == SelectFence;
    // A fence needs two points and a polygon three; the count is checked before the mode.
    if (fence ? poly.size() < 2 : poly.size() < 3)
        fault(fail::Failed, QStringLiteral("too few points for the selection"));
    if (mode != SelectFence && mode != SelectWindowPolygon && mode != SelectCrossingPolygon)
        fault(fail::Failed, QStringLiteral("selection mode %1 is not a polygon mode").arg(mode));
    // The polygon's bounding box only narrows the candidates; each one is then tested against the
    // polygon itself.
    Box area;
    for (const Pt2& p : poly)
        area.add(p.x, p.y);
    std::vector<Entity*> found;
    const QStringList frozen = frozenLayers(*doc_);
    for (Entity* e : doc_->modelCandidates(area)) {
        if (e->isErased() || !onSelectableLayer(*e, frozen))
            continue;
        bool hit = false;
        if (e->kind() == EntityKind::Foreign) {
            // only its box is known: taken when that lies wholly inside
            const Box b = e->box();
            // A fence never takes an entity of this kind, since only its box is known.
            hit = mode != SelectFence && b.valid()
                && shapeInsidePolygon({Chain{{{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}}, true}},
                                      poly);
            if (hit && filterMatches(*e, filter))
                found.push_back(e);
            continue;
        }
        const Shape s = e->shape();
        // Window needs the whole shape inside, crossing any part inside or touching, and fence any
        // part meeting the open line.
        if (mode == SelectWindowPolygon)
            hit = shapeInsidePolygon(s, poly);
        else if (mode == SelectCrossingPolygon)
            hit = shapeMeetsPolygon(s, poly);
        else
            hit = shapeMeetsFence(s, poly);
        if (hit && filterMatches(*e, filter))
            found.push_back(e);
    }
    take(inCreationOrder(found));
}

Entity* entityAt(Document& doc, const Point& p, double reach)
{
    // Flooring the reach keeps a zero or negative reach from collapsing the box; the box is a
    // square of side 2r centred on p.
    const double r = std::max(reach, 1e-9);
    const Point from{p.x - r, p.y - r, 0}, to{p.x + r, p.y + r, 0};
    // Built directly rather than through the document's SelectionSets, as a local scratch set.
    SelectionSet near(&doc, QString());
    near.Select(SelectCrossing, from, to);
    std::vector<Entity*> hits = near.entities();
    // a text is hit anywhere in its box, as a click finds it: the pick box
    // may lie inside a large one and meet none of its edges
    Box area;
    area.add(from.x, from.y);
    area.add(to.x, to.y);
    const QStringList frozen = frozenLayers(doc);
    for (Entity* e : doc.modelCandidates(area)) {
        if ((e->kind() != EntityKind::Text && e->kind() != EntityKind::MText) || e->isErased()
            || !onSelectableLayer(*e, frozen))
            continue;
        // an mtext shows a box for each run of its lines
        const Shape outline = e->shape();
        // Only closed outlines can contain p; a text already found by the crossing may be added
        // twice, which does not change the newest.
        if (std::any_of(outline.begin(), outline.end(),
                        [&](const Chain& c) { return c.closed && pointInPolygon({p.x, p.y}, c.pts); }))
            hits.push_back(e);
    }
    if (hits.empty())
        return nullptr;
    // the newest is drawn on top
    return *std::max_element(hits.begin(), hits.end(), [](Entity* a, Entity* b) { return a->sequence() < b->sequence(); });
}

} // namespace kelvor::cad
