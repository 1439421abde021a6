#pragma once
#include "cad/model/geometry.h"

#include <QString>
#include <optional>

namespace kelvor::cad {

class Document;
class Entity;
namespace geom {
struct Curve;
}

// Running object snaps (the system variable OSMODE): 1 endpoint, 2 midpoint,
// 4 centre, 8 node, 16 quadrant, 32 intersection, 64 insertion, 128
// perpendicular and 256 tangent (the foot of a line from `base`, or where
// a line from it touches an arc: the point the answer is measured from;
// none without one), 512 nearest; 16384 switches them off. The snap takes
// the candidate nearest the pick among those of the objects the pick
// reaches within `reach`, wherever they lie on them (the nearer end of the
// piece picked, the centre of the circle whose edge is picked), and those
// within `reach` of the pick on any other object (a centre pointed at), an
// endpoint or intersection winning a tie; it takes the object's height
// there. `mode` names the bit that found it, 0 when none did (the pick
// itself is then `p`).
struct Snap {
    Point p;
    int mode = 0;
};
constexpr int kSnapBits = 1 | 2 | 4 | 8 | 16 | 32 | 64 | 128 | 256 | 512;
Snap findSnap(Document& doc, const Point& pick, int osmode, double reach, const Point* base = nullptr);

// An object snap typed at a point or entity question, for the next pick
// alone: three or more leading letters of its name in any case ("_"
// before it aside) — ENDpoint, MIDpoint, CENter, NODe, QUAdrant,
// INTersection, INSertion, PERpendicular, TANgent, NEArest give its OSMODE
// bit, NONe 0 (no snap); none for any other text.
std::optional<int> snapOverride(const QString& typed);

// Where a snap may land, told one candidate at a time: `mode` is the bit
// of OSMODE that finds it, z the object's height there. Each kind's row
// tells its own (entity_kinds.h, `snaps`); the nearest point and the
// crossings are found on every curve alike.
class SnapSink {
public:
    virtual void see(int mode, const Pt2& p, double z) = 0;

protected:
    ~SnapSink() = default;
};

// Snaps two or more kinds share, as their rows take them: a chain's ends,
// the midpoints of its pieces and the centres of its arcs (a line, a
// polyline); an insertion point (a text, a block reference).
void chainSnaps(const Entity& e, const geom::Curve* c, int osmode, SnapSink& out);
void insertionSnaps(const Entity& e, const geom::Curve* c, int osmode, SnapSink& out);

// findSnap's point, with the reach of snapAperture when reach is 0.
Point snapPoint(Document& doc, const Point& pick, int osmode, double reach = 0);

// How far from the pick the snap looks, in drawing units: APERTURE pixels
// (default 10) of an 800-pixel view of the host's current view, or of the
// drawing's extents before any zoom. A window passes its own pixels.
double snapAperture(Document& doc);

} // namespace kelvor::cad
