#pragma once
#include "cad/model/geom_curve.h"

#include <vector>

namespace kelvor::cad::geom {

// The smallest closed region around p that the curves enclose, the curves
// cut where they cross or touch (open or closed, in any mix; pieces that
// lead nowhere are dropped). The outline comes back counter-clockwise as
// one vertex per piece (x, y and the bulge of the piece it starts), straight
// pieces in one line joined. Empty when p lies on a curve (within tol) or
// in no closed region. Islands inside the region are not part of it.
std::vector<Vertex> enclosingOutline(const std::vector<Curve>& curves, const Pt2& p, double tol);

// The curve kinds a boundary is traced from: lines, arcs, circles and polylines.
bool boundaryKind(EntityKind k);

// How far the curve of e reaches past e's box (0 for a line, or a box that
// overflows): entity boxes draw arcs by chords.
double reachPastBox(const Entity& e);

// One vertex per piece of a closed chain, as enclosingOutline gives it.
std::vector<Vertex> outlineOf(const std::vector<Seg>& segs, double tol);

// The smallest counter-clockwise face around p of the pieces (each longer
// than tol), and its area; empty when none holds p.
std::vector<Seg> smallestFace(const std::vector<Seg>& segs, const Pt2& p, double tol, double& bestArea);

// Signed area of a closed outline of bulged vertices (positive counter-clockwise).
double outlineArea(const std::vector<Vertex>& v);
// The same outline run the other way, from the same first vertex.
void reverseOutline(std::vector<Vertex>& v);

} // namespace kelvor::cad::geom
