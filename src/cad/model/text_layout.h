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

// Mtext as plain lines: paragraph breaks split, format codes dropped.
QStringList mtextLines(const QString& raw);

// Width of letters in heights, as a proportional sans font (DejaVu Sans,
// which ezdxf's drawing add-on draws texts with) sets them: each printable
// ASCII character its own advance over the capital height, a character
// beyond U+10FF 1, any other 0.87. Every text is drawn, bounded, picked and
// aligned by these widths, and notes wrap by them.
double textUnits(QStringView s);

// A colour a piece of text takes from its format codes: none (the
// entity's), an index (0 ByBlock, 256 ByLayer), or a true colour 0xRRGGBB.
struct TextColour {
    int aci = -1;
    qint32 rgb = -1;
    bool own() const { return aci < 0 && rgb < 0; }
    bool operator==(const TextColour&) const = default;
};

// One line of text: its box, w by h, stands with its lower left at (x0, y0)
// from ref along a baseline turned by rotation.
// A backward line (text generation 2) is mirrored across the way up
// through ref, one upside down (4) across its baseline through ref.
struct TextLine {
    QString text;
    Pt2 ref;
    double rotation = 0, x0 = 0, y0 = 0, w = 0, h = 0, oblique = 0;
    TextColour colour;
    bool backward = false, upsideDown = false;
    // The line's own units (u along the baseline from the box's lower left,
    // v up, leaning by the oblique angle) onto the drawing.
    PlaneMap frame() const;
    // The box's corners from its lower left, counter-clockwise unless the
    // line is mirrored; the lean of oblique letters is left out.
    std::array<Pt2, 4> corners() const;
};

// A single-line text (and an attribute) by its groups: the insertion and
// alignment points, height, width factor, angles (radians) and the
// horizontal (0-5) and vertical (0-3) alignment codes. Its letters are
// as wide as textUnits says, times the width factor; an aligned or fitted
// text runs from its insertion to its alignment point,
// a fitted one at its height, an aligned one as high as its width factor
// lets it be there.
TextLine layText(const QString& text, const Pt2& insertion, const Pt2& alignment, double height,
                 double widthFactor, double rotation, double oblique, int hAlign, int vAlign);

// How a multi-line text is set: its letters' height, its box's width (0:
// as wide as its widest line, no wrapping), its attachment (1-9, rows from
// the top, columns from the left), its rotation (radians) and its line
// spacing factor (group 44).
struct MTextForm {
    double height = 1, boxWidth = 0;
    int attachment = 1;
    double rotation = 0, spacing = 1;
};

// An mtext laid out as the CAD program sets it. Paragraphs (\P, \N) wrap
// at the box's width between words, and between Chinese characters (on
// either side of one next to Latin text) save before a closing mark or
// after an opening one. Each line is as tall as its tallest
// part and stands on its baseline at its foot; the next line's top is 5/3
// of that height times the spacing factor below its top. Format codes change what follows
// up to the end of their {} group: \H height (a factor with x), \W width,
// \C index and \c true colour, \L \O \K under-, over- and strike-through
// lines, \A a run's place in its line (0 bottom, 1 middle, 2 top), \Q lean;
// \f \F fonts, \T tracking and \p paragraph forms are read and not used.
// \S stacks a fraction (a^b, a/b with its bar, a#b slanted) of two parts of
// the height, 1.2 times their heights tall; %%d %%p %%c are the degree,
// plus-minus and diameter signs.
struct MTextLayout {
    std::vector<TextLine> runs; // each of one form, in reading order; an empty line is an empty run
    struct Rule {
        Pt2 a, b;
        TextColour colour;
    };
    std::vector<Rule> rules; // under-, over- and strike-through lines, fraction bars
    TextLine box;            // the box they stand in (its corners; no text)
};
MTextLayout layMTextWhole(const QString& raw, const Pt2& insertion, const MTextForm& form);

// Its runs alone, and its box alone.
std::vector<TextLine> layMText(const QString& raw, const Pt2& insertion, double height, double boxWidth,
                               int attachment, double rotation, double spacing = 1);
TextLine mtextBox(const QString& raw, const Pt2& insertion, double height, double boxWidth, int attachment,
                  double rotation, double spacing = 1);

} // namespace kelvor::cad
