#pragma once
// Where the letters of a text stand: one layout that the box, picking,
// extents and the window's drawing all read, so that none of them can
// disagree about where a text is.
#include "cad/model/geometry.h"

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <memory>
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
    // The same from the cosine and sine of its rotation and the tangent of
    // its oblique angle, which the lines of a note share.
    PlaneMap frame(double cs, double sn, double k) const;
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

class NoteLayout;
// One more holder of a note's layout, and one fewer: the last gives it
// back. None is nothing.
const NoteLayout* shareNoteLayout(const NoteLayout* layout) noexcept;
void freeNoteLayout(const NoteLayout* layout) noexcept;

// An mtext laid out in its own frame (its insertion at the origin, its
// baseline along x) and kept in one block: what a note holds while its text
// and form stay, wherever it is placed and however turned, so that its box,
// its picture and its picks read one layout. Its runs' letters are pieces
// of one text, the note's own when it holds no code. The layout reads no
// text style: every note's letters take the sans font's widths.
class NoteLayout {
public:
    struct Form {
        double h, oblique;
        TextColour colour;
    };
    struct Run { // from x0, y0 below the insertion, w wide, of letters from..to
        double x0, y0, w;
        quint32 from, to;
    };
    struct Rule {
        double x0, y0, x1, y1;
        TextColour colour;
    };
    struct Free {
        void operator()(const NoteLayout* p) const noexcept;
    };
    friend const NoteLayout* shareNoteLayout(const NoteLayout* layout) noexcept;
    friend void freeNoteLayout(const NoteLayout* layout) noexcept;
    using Ptr = std::unique_ptr<const NoteLayout, Free>;

    // Laid out anew, and counted; the form's rotation is left to placing.
    static Ptr make(const QString& raw, const MTextForm& form);
    // How many notes have been laid out in this process (whatever thread).
    static quint64 made();
    // Whether it was laid out from this text and form, its rotation aside.
    bool madeFrom(const QString& raw, const MTextForm& form) const;

    size_t runCount() const { return runs_; }
    size_t ruleCount() const { return rules_; }
    bool shows(size_t run) const { return runsAt()[run].to > runsAt()[run].from; } // a letter
    // A run's letters, kept in the layout or in the text it was made from.
    QStringView letters(size_t run) const;
    // The text it was made from, and whether every run's letters are a
    // piece of it (none kept in the layout).
    const QString& text() const { return raw_; }
    bool lettersInText() const { return letters_ < 0; }
    // Its parts placed at insertion and turned by rotation: a run (its
    // letters only when asked for), a rule, its box, or all of them.
    TextLine run(size_t i, const Pt2& insertion, double rotation, bool letters = true) const;
    MTextLayout::Rule rule(size_t i, const Pt2& insertion, double rotation) const;
    TextLine box(const Pt2& insertion, double rotation) const;
    MTextLayout placed(const Pt2& insertion, double rotation) const;

    NoteLayout(const NoteLayout&) = delete;
    NoteLayout& operator=(const NoteLayout&) = delete;

private:
    NoteLayout() = default;
    ~NoteLayout() = default;
    // What follows it in its block: its forms, runs and rules, each run's
    // form when it has more than one, and its letters when not the note's.
    const Form* formsAt() const { return reinterpret_cast<const Form*>(this + 1); }
    const Run* runsAt() const { return reinterpret_cast<const Run*>(formsAt() + forms_); }
    const Rule* rulesAt() const { return reinterpret_cast<const Rule*>(runsAt() + runs_); }
    const quint32* runFormsAt() const { return reinterpret_cast<const quint32*>(rulesAt() + rules_); }
    const char16_t* lettersAt() const
    {
        return reinterpret_cast<const char16_t*>(runFormsAt() + (forms_ > 1 ? runs_ : 0));
    }
    static size_t tail(size_t forms, size_t runs, size_t rules, qsizetype letters);
    Pt2 hung() const; // where its box's top left stands from the insertion, negated

    mutable std::atomic<quint32> holders_{1}; // copies of a note share it
    qint32 attachment_ = 0;
    quint32 forms_ = 0, runs_ = 0, rules_ = 0;
    qint32 letters_ = -1; // its own letters' count; -1: the note's
    double height_ = 0, width_ = 0, spacing_ = 0;
    double tall_ = 0, boxWidth_ = 0;
    QString raw_; // what it was laid out from
};
static_assert(sizeof(NoteLayout) % alignof(double) == 0 && sizeof(NoteLayout::Form) % alignof(double) == 0
              && sizeof(NoteLayout::Run) % alignof(double) == 0 && sizeof(NoteLayout::Rule) % alignof(double) == 0);

// Its runs alone, and its box alone.
std::vector<TextLine> layMText(const QString& raw, const Pt2& insertion, double height, double boxWidth,
                               int attachment, double rotation, double spacing = 1);
TextLine mtextBox(const QString& raw, const Pt2& insertion, double height, double boxWidth, int attachment,
                  double rotation, double spacing = 1);

} // namespace kelvor::cad
