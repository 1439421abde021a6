#pragma once
// What the window keeps of an entity to paint and pick it: its parts in
// drawing units, made by the scene's builder (scene_build) and walked by
// the scene (cad_scene).
#include "cad/model/geometry.h"

#include <QImage>
#include <QRgb>
#include <QString>
#include <memory>
#include <vector>

namespace kelvor {

namespace cad {
class Entity;
}

// The colour of an AutoCAD colour index on the host's black background.
QRgb aciColour(int aci);

namespace scene {

struct Prim {
    // Strokes: pairs of ends; Dot: each point; Endless: a point and a
    // step along the line (closed: both ways), drawn to the view's edges;
    // Mask: an outline filled with the background over what came before.
    enum Kind : quint8 { Path, WidePath, Fill, Dot, Text, Mark, Image, Strokes, Endless, Mask };
    // widest first, so that a part takes half a cache line
    double width = 0;             // wide path, drawing units; a point's angle (mark)
    QRgb colour = 0;
    quint32 first = 0, count = 0; // points of the item
    int text = -1;                // text run of the item; image run (image)
    int pattern = -1;             // linetype pattern of a path (item's patterns)
    Kind kind = Path;
    bool closed = false;
    bool sameArea = false; // a Fill loop filled with the Fill before it, as one area by the even-odd rule
};
static_assert(sizeof(Prim) == 32);
// A line of text: its box, width w and height h in its own units, mapped
// to drawing units by m (x = m0 u + m1 v + m4, y = m2 u + m3 v + m5), and
// its letters, size of them from `from` in its item's letters. Its letters
// held apart leave a sheet of notes' paint and its end only the geometry
// to read.
struct TextRun {
    double m[6] = {1, 0, 0, 1, 0, 0};
    double w = 0, h = 0;
    mutable double advance100 = -1; // the font's advance at 100 px, measured once
    quint32 from = 0, size = 0;
};
// A raster image: its picture, its pixel (column, row from the top)
// to drawing map as a text run's m, and its clip outline (drawing units).
struct ImageRun {
    QImage image;
    double m[6] = {1, 0, 0, 1, 0, 0};
    std::vector<cad::Pt2> clip;
};
// A complex linetype's text, standing at the end of its pattern element:
// offsets along and across the path, height (drawing units) and angle
// (radians; to the path unless absolute).
struct DashText {
    size_t element = 0;
    QString text;
    double height = 0, rotation = 0, dx = 0, dy = 0;
    bool absolute = false;
};
// How finely curves are flattened: to within 2^step drawing units (a part
// of a view's pixel), finely only where they meet `sharp` when it is valid.
// Both are steps, so that every view between two steps asks the same and a
// curve's points never depend on what views came before. No view known
// yet: `seen` false.
struct Fineness {
    bool seen = false;
    int step = 0;
    cad::Box sharp;
    double tol() const;
};

struct Item {
    cad::Entity* entity = nullptr;
    cad::Box box;
    // What a walk over every item reads (to file, find and paint it small)
    // stands first, beside its box; its parts after.
    bool live = false;
    bool lit = false; // highlighted by a command: read here, as painting must not visit every entity
    bool markFirst = false; // its first part is a point style
    bool endless = false;   // runs without end: drawn in every view
    // a pattern hatch shown by its loops until drawn large enough to show
    // its strokes, made then (develop); its box is its loops'
    bool later = false;
    // its parts do not follow a turn and shift of its entity (a point's
    // mark in a block, a hatch's pattern, a linetype's upright texts): made again
    bool fixed = false;
    // it holds curves, flattened to within 2^fineStep drawing units of
    // them; kUnflattened: only bounded, drawn as their ends until seen
    bool curved = false;
    // its box holds its curves but may reach past them, as they were
    // bounded before a view without being read: measured where that shows
    // (the extents, a dot's place)
    bool loose = false;
    static constexpr qint16 kUnflattened = -32768;
    qint16 fineStep = kUnflattened;
    QRgb firstColour = 0;   // of its first part: the dot it shows as when tiny
    std::vector<cad::Pt2> pts;
    std::vector<Prim> prims;
    std::vector<TextRun> texts;
    QString letters; // its texts', one after another
    QStringView lettersOf(const TextRun& r) const { return QStringView(letters).sliced(r.from, r.size); }
    // Few entities carry dashes or pictures: kept apart so that every
    // item of a big drawing stays small to make and to walk.
    struct Rare {
        std::vector<std::vector<double>> patterns; // dash lengths in drawing units (gaps negative)
        std::vector<std::vector<DashText>> patternTexts; // beside patterns, one list each
        std::vector<ImageRun> images;
        // the box its curves were flattened finely within when they leave
        // it (valid): outside it they are chords
        cad::Box sharp;
    };
    std::unique_ptr<Rare> rare;
    Rare& rareParts()
    {
        if (!rare)
            rare = std::make_unique<Rare>();
        return *rare;
    }
};

// How finely a view of that scale (pixels a drawing unit) showing
// `visible` asks for curves: sharp over the cells of a grid of powers of
// two at least twice its size that it meets, so that a pan within them
// asks the same.
Fineness finenessOf(double scale, const cad::Box& visible);
// Whether the item's curves are flattened otherwise than f asks, so that
// they are made again before it is shown or picked by them.
bool flattenedOtherwise(const Item& item, const Fineness& f);

} // namespace scene
} // namespace kelvor
