#pragma once
#include "cad/model/geom_boundary.h"

#include <functional>
#include <vector>

namespace kelvor::cad {
class Document;
}

namespace kelvor::cad::geom {

// The region around p that the boundary curves of model space taken by use
// enclose, as enclosingOutline finds it among all of them. The search reads
// the curves near p first and widens until the region found lies inside
// what it read; it ends at once when p lies on a curve or can see past
// every curve along an axis (then no region holds it). Its tolerance
// follows the extents of all the boundary curves, used or not, as the
// drawing keeps them (Document::curveExtents).
std::vector<Vertex> regionAround(Document& doc, const Pt2& p, const std::function<bool(const Entity&)>& use);

} // namespace kelvor::cad::geom
