#pragma once
// Reading the groups of kinds kept as read (hatches, splines, faces ...):
// what their rows share to draw and bound them from the groups as the file
// holds them.
#include "cad/model/entity_kinds.h"

#include <vector>

namespace kelvor::cad::kept {

constexpr double kDeg = M_PI / 180.0;

// The points of groups x (code) and y (code + 10) in file order.
std::vector<Pt2> points(const KeptGroups& g, int code);
// The first group code's number; otherwise when none holds one.
double first(const KeptGroups& g, int code, double otherwise);
// Points of an elliptic arc from parameter t0 to t1 (radians, t1 > t0);
// minor points ratio times the major axis, a quarter turn on. Its points
// furthest left, right, down and up are among them, so that its box is
// its own.
std::vector<Pt2> ellipsePoints(const Pt2& c, const Pt2& major, double ratio, double t0, double t1);
// A bulged piece's points after a, as an arc's.
void appendBulge(std::vector<Pt2>& out, const Pt2& a, const Pt2& b, double bulge);
// The box of the chains' points.
Box boxOf(const Shape& shape);

} // namespace kelvor::cad::kept
