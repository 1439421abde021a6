// An entity's members that answer through its kind's row: names, transforms, measures.
#include "cad/model/entity.h"

#include "cad/model/entity_kinds.h"
#include "cad/model/geom_curve.h"

#include <algorithm>

namespace kelvor::cad {

QString Entity::ObjectName() const
{
    // One Foreign kind stands for many object kinds (spline and ellipse rows both use it), so its
    // names come from its own data and not from kindRow(kind_).
    if (kind_ == EntityKind::Foreign)
        return foreignObjectName(*dat());
    return QString::fromLatin1(kindRow(kind_).objectName);
}

QString Entity::dxfName() const
{
    if (kind_ == EntityKind::Foreign)
        return foreignDxfName(*dat());
    return QString::fromLatin1(kindRow(kind_).dxfName);
}

int Entity::EntityType() const
{
    if (kind_ == EntityKind::Foreign)
        return foreignAutomation(rowOf(*this), *dat());
    return kindRow(kind_).automation;
}

double Entity::Thickness() const
{
    need(kindHas(kind_, HasThickness),
         "Thickness");
    return dat()->thickness;
}

void Entity::setThickness(double t)
{
    // Called for its check alone: it faults when the kind has no thickness, before the value is
    // checked or anything is written.
    Thickness();
    needFinite({t});
    writable();
    dat()->thickness = t;
    changed();
}

void Entity::Move(const Point& from, const Point& to)
{
    transformBy(Affine::translation(to.x - from.x, to.y - from.y, to.z - from.z), "Move");
}

void Entity::Rotate(const Point& base, double angle)
{
    alive();
    const Affine t = Affine::rotation(base, angle);
    need(takesTransform(rowOf(*this), *dat(), t), "Rotate");
    needAngle({angle});
    writable();
    transform(t);
}

void Entity::ScaleEntity(const Point& base, double factor)
{
    alive();
    // A non-positive factor is replaced by 1 only so that takesTransform can be asked; the fault
    // below still rejects it.
    const Affine t = Affine::scaling(base, factor > 0 ? factor : 1);
    need(takesTransform(rowOf(*this), *dat(), t), "ScaleEntity");
    needFinite({factor});
    writable();
    if (!(factor > 0))
        fault(fail::Failed, QStringLiteral("the scale factor must be positive"));
    transform(t);
}

Entity::Fit Entity::fits(const Affine& t) const
{
    alive();
    // Unable when the kind cannot take t; else the result is worked out on a copy, and a RunError
    // while doing so means Overflow. Nothing is written either way.
    if (!takesTransform(rowOf(*this), *dat(), t))
        return Fit::Unable;
    try {
        transformed(rowOf(*this), *dat(), t);
    } catch (const RunError&) {
        return Fit::Overflow;
    }
    return Fit::Fine;
}

void Entity::transformBy(const Affine& t, const char* member)
{
    alive();
    need(takesTransform(rowOf(*this), *dat(), t), member); // its coordinates are not understood
    writable();
    transform(t);
}

void Entity::transform(const Affine& t)
{
    // worked on a copy: a result that overflows leaves the entity as it was
    *dat() = transformed(rowOf(*this), *dat(), t);
    changed();
}

void Entity::GetBoundingBox(Point& minPoint, Point& maxPoint) const
{
    alive();
    const Box b = geom::exactBox(*this);
    if (!b.valid())
        fault(fail::Failed, QStringLiteral("the extents of this %1 are not known").arg(dxfName()));
    // The z range comes from the vertices; with no vertices, both ends stay 0.
    double zmin = 0, zmax = 0;
    bool first = true;
    for (const Vertex& v : dat()->v) {
        zmin = first ? v.z : std::min(zmin, v.z);
        zmax = first ? v.z : std::max(zmax, v.z);
        first = false;
    }
    // A lightweight polyline stands at its elevation, so its z range is that single value,
    // whatever its vertices hold.
    if (kind_ == EntityKind::LwPolyline)
        zmin = zmax = dat()->elevation;
    minPoint = {b.minX, b.minY, zmin};
    maxPoint = {b.maxX, b.maxY, zmax};
}

double Entity::Length() const
{
    need(kindHas(kind_, HasLength), "Length");
    return kindRow(kind_).length(*this);
}

double Entity::Area() const
{
    need(kindHas(kind_, HasArea), "Area");
    return kindRow(kind_).area(*this);
}

} // namespace kelvor::cad
