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
// 4 centre, 8 node, 32 intersection, 64 insertion, 128 perpendicular (the
// foot of a line from `base`, the point the answer is measured from; none
// without one), 512 nearest; 16384 switches them off. The pick lands on the
// candidate nearest to it within reach, an endpoint or intersection winning
// a tie, and takes the object's height there; `mode` names the bit that
// found it, 0 when none did.
struct Snap {
    Point p;
    int mode = 0;
};
Snap findSnap(Document& doc, const Point& pick, int osmode, double reach, const Point* base = nullptr);

// An object snap typed at a point or entity question, for the next pick
// alone: three or more leading letters of its name in any case ("_"
// before it aside) — ENDpoint, MIDpoint, CENter, NODe, INTersection,
// INSertion, PERpendicular, NEArest give its OSMODE bit, NONe 0 (no snap);
// none for any other text.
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
