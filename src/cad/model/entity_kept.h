#pragma once
// Reading the groups of kinds kept as read (hatches, splines, faces ...):
// what their rows share to draw and bound them from the groups as the file
// holds them.
#include "cad/model/entity_kinds.h"
#include "cad/model/kept_plane.h"

#include <limits>
#include <optional>
#include <vector>

namespace kelvor::cad::kept {

constexpr double kDeg = M_PI / 180.0;

// A count, flags or a kind the file gives as a number: nothing when it lies
// outside int, so that it is refused where it is read, like a missing group.
inline std::optional<int> wholeOf(double v)
{
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return int(v);
    return std::nullopt;
}

// The points of groups x (code) and y (code + 10) in file order, of
// groups as read or packed.
template <class Groups>
std::vector<Pt2> points(const Groups& g, int code)
{
    std::vector<Pt2> out;
    std::optional<double> x;
    for (const auto& k : g) {
        if (x && k.code == code + 10)
            if (const auto y = keptNumber(k))
                out.push_back({*x, *y});
        x = k.code == code ? keptNumber(k) : std::nullopt;
    }
    return out;
}
// Points of an elliptic arc from parameter t0 to t1 (radians, t1 > t0);
// minor points ratio times the major axis, a quarter turn on. Its points
// furthest left, right, down and up are among them, so that its box is
// its own.
std::vector<Pt2> ellipsePoints(const Pt2& c, const Pt2& major, double ratio, double t0, double t1);
// A bulged piece's points after a, as an arc's.
void appendBulge(std::vector<Pt2>& out, const Pt2& a, const Pt2& b, double bulge);

// A kind's own plane (its object coordinates, by its extrusion 210 ... 230
// read before `before`, the CAD program's arbitrary axis) seen from above:
// where a point of that plane lands in the drawing.
struct Ocs {
    Pt2 x{1, 0}, y{0, 1};
    bool plain() const { return x.x == 1 && x.y == 0 && y.x == 0 && y.y == 1; }
    // Seen from below: the plane's x runs the other way.
    bool flipped() const { return x.x == -1 && x.y == 0 && y.x == 0 && y.y == 1; }
    Pt2 at(const Pt2& p) const { return {x.x * p.x + y.x * p.y, x.y * p.x + y.y * p.y}; }
};
template <class Groups>
Ocs ocsOf(const Groups& g, int before);
// The plane of the extrusion n (scaled to a unit here).
Ocs ocsOfNormal(double n[3]);

template <class Groups>
Ocs ocsOf(const Groups& g, int before)
{
    double n[3] = {0, 0, 1};
    for (const auto& k : g) {
        if (k.code == before)
            break;
        if (k.code == 210 || k.code == 220 || k.code == 230)
            n[(k.code - 210) / 10] = keptNumber(k).value_or(n[(k.code - 210) / 10]);
    }
    return ocsOfNormal(n);
}

// Where a kept kind keeps plain points and directions: every x group of
// `points` with its y ten codes on is a place (its z twenty on a height),
// of `directions` a direction, of `units` a direction kept a unit;
// `uneven`: it takes an uneven scale.
struct PlainForm {
    std::vector<int> points, directions, units;
    bool uneven = true;
};
// Whether a kind of that form takes the transform: one without parts, and
// an uneven scale where the form allows it.
bool plainTakes(const PlainForm& form, const Entity::Data& d, const Affine& t);
// Its groups of that form rewritten by the transform (entity_foreign_transform.cpp).
void transformPlain(const PlainForm& form, KeptGroups& g, const Affine& t);
void transformPlain(const PlainForm& form, PackedGroups& g, const Affine& t);
// An attribute definition's line as a text of its groups sets it, in its
// own plane: its tag, or the value given (an attribute made of it); none
// without a tag, a point or a height.
std::optional<TextLine> attDefLine(const Entity& e, const QString* value = nullptr);

// A hatch's paths, pattern and elevation: its walk over them must reach
// their end.
bool hatchTakes(const Entity::Data& d, const Affine& t);
void hatchTransform(EntityKind, Entity::Data& d, const Affine& t);
// An ellipse's centre and axes; under an uneven scale it is fitted again
// (its axes those of the mapped conjugate half diameters), and a
// reflection runs its parameters the other way.
void ellipseTransform(EntityKind, Entity::Data& d, const Affine& t);
// One in a plane tilted from the drawing's takes only an even map.
bool tiltedEllipse(const Entity::Data& d);

} // namespace kelvor::cad::kept
