#pragma once
#include "cad/model/geometry.h"

#include <optional>
#include <utility>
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

// A NURBS curve of the plane: its degree, knots, control points and
// weights (none: all 1), over the domain [knots[degree], knots[controls]].
struct Nurbs {
    int degree = 3;
    std::vector<double> knots;
    std::vector<Pt2> controls;
    std::vector<double> weights;
    // Whether it is a curve: knots = controls + degree + 1, never falling,
    // a domain longer than a point, and every weight positive.
    bool valid() const;
};

// The points of a NURBS curve of the given degree over its knots, control
// points and weights (none: all 1), evaluated by de Boor's algorithm in
// homogeneous coordinates, segsPerSpan pieces to each non-empty knot span,
// over the whole domain [knots[degree], knots[controls]]. Empty when the
// counts do not fit (knots = controls + degree + 1, weights positive).
std::vector<Pt2> nurbsPoints(int degree, const std::vector<double>& knots, const std::vector<Pt2>& controls,
                             const std::vector<double>& weights, int segsPerSpan);
std::vector<Pt2> nurbsPoints(const Nurbs& c, int segsPerSpan);

// Points of the curve, appended to out, whose chords stay within tol of it
// (as a CAD program regenerates a curve for a view: tol is a fraction of
// the view's pixel), from its first point to its last. Each knot span is
// taken as its Bezier piece, halved until its control polygon, which holds
// it, lies that near a chord; chords run on over pieces while one line
// passes near them all, so a straight run is two points whatever its
// knots. Outside `sharp`, when valid, a run of pieces is its chord however
// it bends: no view of that area sees it. Nothing for a curve not valid().
// The curve's box (curveBox) is added to box when given.
void flatten(const Nurbs& c, double tol, const Box& sharp, std::vector<Pt2>& out, Box* box = nullptr);

// The curve's first and last points; none for a curve not valid().
std::optional<std::pair<Pt2, Pt2>> curveEnds(const Nurbs& c);

// The curve's own box, to its extremes (which its control points overreach);
// invalid for a curve not valid().
Box curveBox(const Nurbs& c);

// The cubic through the fit points as the CAD program makes it: chord-length
// parameters, the parameters themselves as the inner knots, and the end
// tangents given (their directions; a zero vector: none) or else estimated
// from the first and last three points (Bessel's end condition); the
// tangents' lengths are the chords' total. Global interpolation as Piegl
// and Tiller's The NURBS Book (2nd ed., 9.2.2) sets it out, solved as the
// banded system it is. Two points give their line.
std::vector<Pt2> splineThrough(const std::vector<Pt2>& fit, const Pt2& startTangent, const Pt2& endTangent,
                               int segsPerSpan);
// That cubic itself; none where splineThrough gives the fit points back.
std::optional<Nurbs> curveThrough(const std::vector<Pt2>& fit, const Pt2& startTangent, const Pt2& endTangent);

} // namespace kelvor::cad::geom
