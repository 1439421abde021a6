/*
 * A pointer-following preview of a command's point request: a line from the base point to the
 * pointer, the selection's outlines moved, turned or scaled about that base, and a separately
 * given sketch. setGhost copies the entities' outlines once, falling back to their joint box when
 * there are too many entities or points. paint then maps each copied point through one affine map
 * chosen by the ghost kind. Nothing but the sketch is drawn until a base is set.
 */
#include "cad/ui/drag_feedback.h"

#include <QPainter>
#include <QPolygonF>
#include <cmath>

namespace kelvor {

using cad::GhostKind;

void DragFeedback::setGhost(cad::GhostKind kind, const std::vector<cad::Entity*>& entities)
{
    kind_ = kind;
    ghost_.clear();
    size_t points = 0;
    // Past the entity limit the loop still runs, but only to collect the joint box.
    boxOnly_ = entities.size() > kMaxGhostEntities;
    cad::Box box;
    for (const cad::Entity* e : entities) {
        if (!e || e->isErased())
            continue;
        if (const cad::Box b = e->box(); b.valid()) {
            box.add(b.minX, b.minY);
            box.add(b.maxX, b.maxY);
        }
        if (boxOnly_)
            continue;
        for (cad::Chain& c : e->shape()) {
            points += c.pts.size();
            ghost_.push_back(std::move(c));
        }
        // Once the running point count passes the limit, the copied outlines are dropped, and each
        // later entity only widens the box.
        if (points > kMaxGhostPoints) {
            boxOnly_ = true;
            ghost_.clear();
        }
    }
    // A closed four-corner chain; if every entity was null or erased, the box stays invalid and
    // the ghost stays empty.
    if (boxOnly_ && box.valid())
        ghost_ = {cad::Chain{{{box.minX, box.minY}, {box.maxX, box.minY}, {box.maxX, box.maxY}, {box.minX, box.maxY}}, true}};
}

void DragFeedback::paintSketch(QPainter& p, const std::function<QPointF(double, double)>& toScreen) const
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 0)); // as the drawing's own white lines
    for (const cad::Chain& c : sketch_) {
        QPolygonF poly;
        for (const cad::Pt2& q : c.pts)
            poly << toScreen(q.x, q.y);
        if (c.closed && poly.size() > 2)
            poly << poly.front();
        if (poly.size() > 1)
            p.drawPolyline(poly);
    }
}

void DragFeedback::paint(QPainter& p, const cad::Point& at, const std::function<QPointF(double, double)>& toScreen) const
{
    // With no base, or with a pointer that is not finite, nothing is drawn, not even the rubber
    // band.
    if (!base_ || !std::isfinite(at.x) || !std::isfinite(at.y))
        return;
    const cad::Point base = *base_;
    const double dx = at.x - base.x, dy = at.y - base.y;
    // where a point of the selection would land for the pointer at `at`
    double a = 1, b = 0, tx = 0, ty = 0;
    switch (kind_) {
    case GhostKind::Move:
        tx = dx;
        ty = dy;
        break;
    case GhostKind::Rotate: {
        // A pointer straight above the base gives 90 degrees, so a is 0 and b is 1.
        const double angle = std::atan2(dy, dx);
        a = std::cos(angle);
        b = std::sin(angle);
        break;
    }
    case GhostKind::Scale:
        // A pointer 3 units from the base gives a = 3 with b = 0, a uniform scale by three.
        a = std::hypot(dx, dy); // the pointer's distance is the factor, as a typed one would be
        break;
    default:
        break;
    }
    const auto land = [&](const cad::Pt2& q) {
        const double x = q.x - base.x, y = q.y - base.y;
        return toScreen(base.x + a * x - b * y + tx, base.y + b * x + a * y + ty);
    };
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(160, 160, 160), 0, Qt::DashLine));
    // Kind None draws no ghost, but still draws the rubber band.
    if (kind_ != GhostKind::None)
        for (const cad::Chain& c : ghost_) {
            QPolygonF poly;
            poly.reserve(qsizetype(c.pts.size()) + 1);
            for (const cad::Pt2& q : c.pts)
                poly << land(q);
            if (c.closed && !poly.isEmpty())
                poly << poly.front();
            p.drawPolyline(poly);
        }
    p.setPen(QPen(QColor(230, 230, 230), 0));
    p.drawLine(toScreen(base.x, base.y), toScreen(at.x, at.y));
}

} // namespace kelvor
