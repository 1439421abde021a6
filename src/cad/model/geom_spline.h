#pragma once
#include "cad/model/geometry.h"

#include <vector>

namespace kelvor::cad::geom {

// The points of a spline-fit polyline: the uniform B-spline of the given
// degree (2 quadratic, 3 cubic; lowered when the frame has too few
// vertices) over the frame's vertices as control points, sampled with
// segsPerSpan pieces per frame side. An open frame is clamped, so the curve
// starts and ends at its end vertices; a closed one runs round without
// repeating its first point. Fewer than three vertices give the frame back.
std::vector<Pt2> splineFit(const std::vector<Pt2>& frame, bool closed, int degree, int segsPerSpan);

} // namespace kelvor::cad::geom

namespace kelvor::cad::geom {

// The points of a NURBS curve of the given degree over its knots, control
// points and weights (none: all 1), evaluated by de Boor's algorithm in
// homogeneous coordinates, segsPerSpan pieces to each non-empty knot span,
// over the whole domain [knots[degree], knots[controls]]. Empty when the
// counts do not fit (knots = controls + degree + 1, weights positive).
std::vector<Pt2> nurbsPoints(int degree, const std::vector<double>& knots, const std::vector<Pt2>& controls,
                             const std::vector<double>& weights, int segsPerSpan);

// The cubic through the fit points as the CAD program makes it: chord-length
// parameters, the parameters themselves as the inner knots, and the end
// tangents given (their directions; a zero vector: none) or else estimated
// from the first and last three points (Bessel's end condition); the
// tangents' lengths are the chords' total. Global interpolation as Piegl
// and Tiller's The NURBS Book (2nd ed., 9.2.2) sets it out, solved as the
// banded system it is. Two points give their line.
std::vector<Pt2> splineThrough(const std::vector<Pt2>& fit, const Pt2& startTangent, const Pt2& endTangent,
                               int segsPerSpan);

} // namespace kelvor::cad::geom
