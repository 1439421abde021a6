#pragma once
// Where the letters of a text stand: one layout that the box, picking,
// extents and the window's drawing all read, so that none of them can
// disagree about where a text is.
#include "cad/model/geometry.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace kelvor::cad {

// A plane affine map: x' = a x + b y + tx, y' = c x + d y + ty.
struct PlaneMap {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Pt2 at(double x, double y) const { return {a * x + b * y + tx, c * x + d * y + ty}; }
    PlaneMap then(const PlaneMap& inner) const // this after inner
    {
        PlaneMap m;
        m.a = a * inner.a + b * inner.c;
        m.b = a * inner.b + b * inner.d;
        m.c = c * inner.a + d * inner.c;
        m.d = c * inner.b + d * inner.d;
        m.tx = a * inner.tx + b * inner.ty + tx;
        m.ty = c * inner.tx + d * inner.ty + ty;
        return m;
    }
    double lengthScale() const;
};

// Width of a text line in heights: a character beyond U+10FF (CJK and
// other full-width scripts) counts 1, any other character 0.6.
double textUnits(const QString& s);

// Mtext as plain lines: paragraph breaks split, format codes dropped.
QStringList mtextLines(const QString& raw);

// One line of text: its box, w by h, stands with its lower left at (x0, y0)
// from ref along a baseline turned by rotation.
struct TextLine {
    QString text;
    Pt2 ref;
    double rotation = 0, x0 = 0, y0 = 0, w = 0, h = 0, oblique = 0;
    // The line's own units (u along the baseline from the box's lower left,
    // v up, leaning by the oblique angle) onto the drawing.
    PlaneMap frame() const;
    // The upright box's corners, counter-clockwise from its lower left; the
    // lean of oblique letters is left out.
    std::array<Pt2, 4> corners() const;
};

// A single-line text (and an attribute) by its groups: the insertion and
// alignment points, height, width factor, angles (radians) and the
// horizontal (0-5) and vertical (0-3) alignment codes. Each character is
// 0.6 of the height wide (1 when full-width) times the width factor; an
// aligned or fitted text runs from its insertion to its alignment point.
TextLine layText(const QString& text, const Pt2& insertion, const Pt2& alignment, double height,
                 double widthFactor, double rotation, double oblique, int hAlign, int vAlign);

// A multi-line text's lines: 1.5 heights apart, each as wide as its plain
// characters, within a box as wide as `boxWidth` (the widest line when 0)
// that stands at the insertion point by its attachment (1-9, rows from the
// top, columns from the left).
std::vector<TextLine> layMText(const QString& raw, const Pt2& insertion, double height, double boxWidth,
                               int attachment, double rotation);
// The box those lines stand in, as the corners of a TextLine.
TextLine mtextBox(const QString& raw, const Pt2& insertion, double height, double boxWidth, int attachment,
                  double rotation);

} // namespace kelvor::cad
