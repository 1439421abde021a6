// The members of a block that act on its drawing: a new entity takes its
// handle and the current layer, linetype and style from the drawing and is
// told it, and a block's extents follow the drawing's geometry stamp. They
// live with the drawing, which the block's own file does not know.
#include "cad/model/document.h"

#include "cad/model/entity_kinds.h"
#include "cad/model/geom_boundary.h"

#include <cmath>

namespace kelvor::cad {

namespace {

// Reads `flat` in runs of `per` numbers, one vertex per run. Integer division drops any leftover
// numbers. z is read only when `per` is 3. For example, {1,2,3,4} with per 2 gives (1,2) and
// (3,4).
std::vector<Vertex> vertsFrom(const std::vector<double>& flat, size_t per)
{
    std::vector<Vertex> v(flat.size() / per);
    for (size_t i = 0; i < v.size(); ++i) {
        v[i].x = flat[i * per];
        v[i].y = flat[i * per + 1];
        if (per == 3)
            v[i].z = flat[i * per + 2];
    }
    return v;
}

} // namespace

Box Block::extents() const
{
    // The kept box holds only while the drawing's geometry stamp is still the one recorded at the
    // last measure. Any geometry change moves the stamp and forces a new walk.
    if (extentsStamp_ == doc_->geometryStamp())
        return extents_;
    if (measuring_)
        return Box{}; // a reference to a block being measured: the block holds itself
    // The flag is set before the walk because an entity's box may ask for this same block's
    // extents again through a reference.
    measuring_ = true;
    Box b;
    for (Entity* e : entities())
        b.add(e->box());
    measuring_ = false;
    // The box and the stamp it was measured under are stored together, so the check above can
    // reuse the box.
    extents_ = b;
    extentsStamp_ = doc_->geometryStamp();
    return b;
}

Entity* Block::create(EntityKind kind, quint64 handle)
{
    auto owned = std::unique_ptr<Entity>(new Entity(kind, this));
    Entity* e = owned.get();
    // Only the content of a block definition counts as a block change here. Entities added to
    // model or paper space do not report one.
    if (this != doc_->model_.get() && this != doc_->paper_.get())
        doc_->blockContentChanged();
    // A fresh number is drawn even for a handle given: the handles the
    // drawing gives later, and those its file's entities without one take,
    // stay what they were when each took a fresh one first.
    const quint64 fresh = doc_->newHandle();
    e->handle_ = handle ? handle : fresh;
    if (handle)
        doc_->reserveHandle(handle);
    // The sequence number records the order of creation. When an erased entity returns, unerase
    // compares it with the last listed entity's number to decide whether it can go straight to the
    // end.
    e->seq_ = doc_->nextSequence();
    const Document::NewEntity& current = doc_->newEntity();
    e->layer_ = EntityName::of(current.layer);
    e->linetype_ = EntityName::of(current.linetype);
    e->color_ = current.color;
    // Sizes the vertex list to the kind's point count, so the Add methods can set slot 0 and 1
    // without growing it.
    e->dat()->v.resize(size_t(kindRow(kind).points));
    if (kind == EntityKind::Text || kind == EntityKind::MText)
        e->dat()->placedMut().style = current.style;
    // A block reference starts at scale 1 on each axis.
    if (kind == EntityKind::BlockReference)
        for (double& s : e->dat()->placedMut().scale)
            s = 1;
    if (kind == EntityKind::Polyline3d)
        e->dat()->polyFlags = 8;
    e->dat()->ltscale = current.ltscale;
    owned_.push_back(std::move(owned));
    // Erased entries stay until the list is next read (compaction keeps the
    // order), so erasing and adding by turns on a real sheet stays linear.
    items_.push_back(e);
    doc_->registerEntity(e);
    return e;
}

Entity* Block::copyOf(const Entity& src)
{
    // `create` gives the copy a new handle and sequence number, registers it, and fills in the
    // drawing's current layer and style. The source's attributes then overwrite those defaults.
    Entity* e = create(src.kind_);
    e->row_ = src.row_;
    e->layer_ = src.layer_;
    e->linetype_ = src.linetype_;
    e->color_ = src.color_;
    e->visible_ = src.visible_;
    e->setXDataList(src.xdata());
    *e->dat() = *src.dat();
    if (e->dat()->hasRare()) {
        EntityRare& r = e->dat()->rareMut();
        // Sub-handles are not carried over to the copy.
        if (!r.parts().subHandles.empty())
            r.partsMut().subHandles.clear();
        r.appGroups.clear(); // reactors and dictionaries belong to the original
        // Both image handles are zeroed, so the copy keeps no link to the source's image
        // definition or reactor.
        if (r.image().imageDefHandle || r.image().imageReactorHandle)
            r.imageMut().imageDefHandle = r.imageMut().imageReactorHandle = 0;
    }
    // A second change notice is needed because the data was overwritten after `create` had already
    // reported the entity.
    doc_->entityChanged(e);
    return e;
}

Entity* Block::AddLine(const Point& s, const Point& t)
{
    // Both points are checked before `create`, so a bad point faults before any entity is added.
    needFinite(s);
    needFinite(t);
    Entity* e = create(EntityKind::Line);
    e->dat()->v.set(0, {s.x, s.y, s.z});
    e->dat()->v.set(1, {t.x, t.y, t.z});
    doc_->entityChanged(e);
    return e;
}

Entity* Block::AddPoint(const Point& p)
{
    needFinite(p);
    Entity* e = create(EntityKind::Point);
    e->dat()->v.set(0, {p.x, p.y, p.z});
    doc_->entityChanged(e);
    return e;
}

Entity* Block::AddCircle(const Point& c, double r)
{
    needFinite(c);
    needFinite({r});
    // The test is written negated so that zero and negative radii fail.
    if (!(r > 0))
        fault(fail::Failed, QStringLiteral("the radius must be positive"));
    Entity* e = create(EntityKind::Circle);
    e->dat()->v.set(0, {c.x, c.y, c.z});
    e->dat()->placedMut().radius = r;
    doc_->entityChanged(e);
    return e;
}

Entity* Block::AddArc(const Point& c, double r, double a0, double a1)
{
    needFinite(c);
    needFinite({r});
    needAngle({a0, a1});
    if (!(r > 0))
        fault(fail::Failed, QStringLiteral("the radius must be positive"));
    Entity* e = create(EntityKind::Arc);
    e->dat()->v.set(0, {c.x, c.y, c.z});
    e->dat()->placedMut().radius = r;
    e->dat()->placedMut().startAngle = a0;
    e->dat()->placedMut().endAngle = a1;
    doc_->entityChanged(e);
    return e;
}

Entity* Block::AddText(const QString& text, const Point& p, double height)
{
    needFinite(p);
    needFinite({height});
    if (!(height > 0))
        fault(fail::Failed, QStringLiteral("the height must be positive"));
    Entity* e = create(EntityKind::Text);
    e->dat()->placedMut().textString() = text;
    e->dat()->v.set(0, {p.x, p.y, p.z});
    e->dat()->placedMut().height = height;
    // The width factor comes from the current style when the drawing has that style. Otherwise it
    // keeps its default.
    if (const TextStyle* st = std::as_const(doc_->TextStyles()).find(e->dat()->placed().style))
        e->dat()->placedMut().widthFactor = st->widthFactor;
    doc_->entityChanged(e);
    return e;
}

Entity* Block::AddMText(const Point& p, double width, const QString& text)
{
    needFinite(p);
    needFinite({width});
    Entity* e = create(EntityKind::MText);
    e->dat()->placedMut().textString() = text;
    e->dat()->v.set(0, {p.x, p.y, p.z});
    e->dat()->rareMut().mtextWidth = width;
    // The height comes from the TEXTSIZE variable, not from a parameter.
    e->dat()->placedMut().height = doc_->GetVariable(QStringLiteral("TEXTSIZE")).toDouble();
    doc_->entityChanged(e);
    return e;
}

Entity* Block::AddLightWeightPolyline(const std::vector<double>& xy)
{
    needFinite(xy);
    // Four numbers make two vertices. Three numbers, or five, fault.
    if (xy.size() % 2 != 0 || xy.size() < 4)
        fault(fail::Failed, QStringLiteral("a polyline needs two numbers per vertex and two vertices"));
    Entity* e = create(EntityKind::LwPolyline);
    e->dat()->v = vertsFrom(xy, 2);
    doc_->entityChanged(e);
    return e;
}

Entity* Block::AddPolyline(const std::vector<double>& xyz)
{
    needFinite(xyz);
    if (xyz.size() % 3 != 0 || xyz.size() < 6)
        fault(fail::Failed, QStringLiteral("a polyline needs three numbers per vertex and two vertices"));
    Entity* e = create(EntityKind::Polyline2d);
    e->dat()->v = vertsFrom(xyz, 3);
    // The elevation is taken from the first vertex's z.
    e->dat()->elevation = xyz[2];
    doc_->entityChanged(e);
    return e;
}

Entity* Block::Add3DPoly(const std::vector<double>& xyz)
{
    needFinite(xyz);
    if (xyz.size() % 3 != 0 || xyz.size() < 6)
        fault(fail::Failed, QStringLiteral("a polyline needs three numbers per vertex and two vertices"));
    Entity* e = create(EntityKind::Polyline3d);
    e->dat()->v = vertsFrom(xyz, 3);
    doc_->entityChanged(e);
    return e;
}

std::vector<Entity*> Block::AddRegion(const std::vector<Entity*>& outlines)
{
    // Every outline is checked in the first loop, before any region is created. A fault on one
    // outline therefore adds no region at all.
    if (outlines.empty())
        fault(fail::Failed, QStringLiteral("no outline given"));
    std::vector<Shape> shapes;
    std::vector<std::vector<Vertex>> loops;
    for (Entity* o : outlines) {
        if (!o || o->isErased())
            fault(fail::Erased, QStringLiteral("the entity was deleted"));
        const Shape s = o->shape();
        // A circle always counts as closed. A closed polyline needs three vertices, or two with a
        // bulge on the first, since two straight segments enclose no area. A 3D polyline has no
        // bulges, so it always needs three.
        const bool closed = o->kind() == EntityKind::Circle
            || ((o->kind() == EntityKind::LwPolyline || o->kind() == EntityKind::Polyline2d
                 || o->kind() == EntityKind::Polyline3d)
                && o->Closed()
                && (o->vertexCount() >= 3 || (o->vertexCount() == 2 && o->kind() != EntityKind::Polyline3d
                                              && std::abs(o->data().v[0].bulge) > 1e-12)));
        if (!closed || s.empty())
            fault(fail::Failed, QStringLiteral("the outline is not closed"));
        shapes.push_back(s);
        // the outline with its arcs, counter-clockwise, for the region's body
        std::vector<Vertex> loop;
        const Entity::Data& od = o->data();
        if (o->kind() == EntityKind::Circle) {
            // A circle becomes two vertices at the ends of its horizontal diameter, each with
            // bulge 1 (a half circle). Together they trace the circle counter-clockwise.
            loop = {Vertex{od.v[0].x + od.placed().radius, od.v[0].y, 0, 1}, Vertex{od.v[0].x - od.placed().radius, od.v[0].y, 0, 1}};
        } else {
            withPathVertices(od, [&](const auto& path) {
                for (const Vertex& x : path)
                    loop.push_back(Vertex{x.x, x.y, 0, o->kind() == EntityKind::Polyline3d ? 0 : x.bulge});
            });
            // A negative area means the loop runs clockwise, so it is reversed. Each bulge belongs
            // to the segment that starts at its vertex. The reversed vertex therefore takes the
            // negated bulge of its predecessor. For A(b0), B(b1), C(b2) this gives C(-b1), B(-b0),
            // A(-b2).
            if (geom::outlineArea(loop) < 0) {
                std::vector<Vertex> back;
                for (size_t i = loop.size(); i-- > 0;)
                    back.push_back(Vertex{loop[i].x, loop[i].y, 0, -loop[(i + loop.size() - 1) % loop.size()].bulge});
                loop = back;
            }
        }
        loops.push_back(loop);
    }
    std::vector<Entity*> out;
    // One region is made per outline, in the order the outlines were given.
    for (size_t k = 0; k < shapes.size(); ++k) {
        const Shape& s = shapes[k];
        Entity* e = create(EntityKind::Region);
        e->dat()->rareMut().regionMut().regionLoops = {loops[k]};
        e->dat()->rareMut().regionMut().regionShape = s;
        // Only the first piece of the stored shape is marked closed.
        e->dat()->rareMut().regionMut().regionShape.front().closed = true;
        doc_->entityChanged(e);
        out.push_back(e);
    }
    return out;
}

Entity* Block::AddRaster(const QString& imageFile, const Point& p, double scale, double rotation)
{
    needFinite(p);
    needAngle({rotation});
    // The scaled cosine and sine are checked too, so a scale whose direction vectors would
    // overflow faults before any entity exists.
    needFinite({scale, scale * std::cos(rotation), scale * std::sin(rotation)});
    if (!(scale > 0))
        fault(fail::Failed, QStringLiteral("the scale must be positive"));
    Entity* e = create(EntityKind::RasterImage);
    auto& d = *e->dat();
    d.placedMut().imageFile() = imageFile;
    d.v.set(0, {p.x, p.y, p.z});
    d.rareMut().imageMut().pixelsW = d.rareMut().imageMut().pixelsH = 1;
    // `u` runs along the rotation and `vv` is `u` turned a quarter turn counter-clockwise, both of
    // length `scale`. With scale 2 and rotation 0 this gives u=(2,0,0) and vv=(0,2,0).
    d.rareMut().imageMut().u = {scale * std::cos(rotation), scale * std::sin(rotation), 0};
    d.rareMut().imageMut().vv = {-scale * std::sin(rotation), scale * std::cos(rotation), 0};
    doc_->entityChanged(e);
    return e;
}

} // namespace kelvor::cad
