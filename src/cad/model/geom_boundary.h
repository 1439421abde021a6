#pragma once
#include "cad/model/geom_curve.h"

#include <functional>
#include <vector>

namespace kelvor::cad {
class Document;
}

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

// The region around p that the boundary curves of model space taken by use
// enclose, as enclosingOutline finds it among all of them. The search reads
// the curves near p first and widens until the region found lies inside
// what it read; it ends at once when p lies on a curve or can see past
// every curve along an axis (then no region holds it). Its tolerance
// follows the extents of all the boundary curves, used or not, as the
// drawing keeps them (Document::curveExtents).
std::vector<Vertex> regionAround(Document& doc, const Pt2& p, const std::function<bool(const Entity&)>& use);

// Signed area of a closed outline of bulged vertices (positive counter-clockwise).
double outlineArea(const std::vector<Vertex>& v);
// The same outline run the other way, from the same first vertex.
void reverseOutline(std::vector<Vertex>& v);

} // namespace kelvor::cad::geom
