#pragma once
// A hatch's pattern lines: families of parallel lines, each dashed or whole,
// cut to the inside of the hatch's boundary loops.
#include "cad/model/geometry.h"

#include <QString>
#include <vector>

namespace kelvor::cad::geom {

// One family of a pattern as a drawing file holds it: the angle of its lines
// (degrees), a point one of them runs through, the step from one line to the
// next (both in the drawing's units and axes) and its dashes (positive
// drawn, negative a gap, zero a dot; none: whole lines).
struct PatternLine {
    double angle = 0;
    Pt2 base, offset;
    std::vector<double> dashes;
};

// The families of a common pattern, at scale and turned by angle (degrees)
// as a hatch of that name would carry them; `metric` the millimetre sizes
// ($MEASUREMENT 1), else the inch ones. Empty for a name not in our table
// (ANSI31 ... ANSI38, NET, NET3, DOTS, LINE, SQUARE, BRICK, CROSS, ANGLE,
// EARTH, HONEY, AR-CONC, AR-SAND, AR-B816, STEEL).
std::vector<PatternLine> commonPattern(const QString& name, double scale, double angle, bool metric);

// The pattern's strokes inside the loops (each closed; one inside another a
// hole, by the even-odd rule) as pairs of ends, and its dots. False, with
// nothing made, when it would take more than `budget` strokes and dots.
bool patternStrokes(const Shape& loops, const std::vector<PatternLine>& pattern, size_t budget,
                    std::vector<Pt2>& ends, std::vector<Pt2>& dots);

} // namespace kelvor::cad::geom
