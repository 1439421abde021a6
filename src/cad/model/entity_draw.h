#pragma once
// How an entity is drawn, told to whatever draws it. Each kind's row says
// what its entity is made of in these primitives (entity_kinds.h, `draw`);
// the sink places them, colours them, runs linetypes along them and decides
// what is too small or too much to draw. The window's scene is one sink.
#include "cad/model/entity.h"
#include "cad/model/geom_spline.h"
#include "cad/model/text_layout.h"

#include <vector>

namespace kelvor::cad {

class Block;

// A raster image as drawn, in the entity's coordinates: where the picture's
// corners stand (its pixel (0, 0) at topLeft, rows running towards
// bottomLeft), the outline it shows in (its frame, or its clip), and what
// a sink without the picture shows instead: the file's name, a twelfth of
// `side` high, along the picture's rows turned by `angle`.
struct ImageDraw {
    QString file;
    Pt2 topLeft, topRight, bottomLeft;
    std::vector<Pt2> outline;
    bool clipped = false;
    bool shown = true;       // display flag 1
    bool transparent = false; // display flag 8
    double side = 0;         // the picture's height
    double angle = 0;
};

// Coordinates are the entity's own, in its own plane: the sink maps them
// by objectPlane and, inside a block, by the references that place it.
// Colour and linetype are the entity's as the sink resolves them.
class DrawSink {
public:
    // Points joined in order, back to the first when closed; one point is a dot.
    virtual void path(const std::vector<Pt2>& pts, bool closed) = 0;
    // A curve (valid()), drawn as a path as finely as the sink shows it.
    virtual void curve(const geom::Nurbs& c) = 0;
    // A point entity: its style's mark at the point, turned by angle.
    virtual void mark(const Pt2& at, double angle) = 0;
    // A line of text in the entity's colour, or in the one its codes gave.
    virtual void text(const TextLine& line) = 0;
    // A text's under- or overline or a fraction's bar, in its text's colour.
    virtual void rule(const Pt2& a, const Pt2& b, const TextColour& colour) = 0;
    // A note's layout placed at `at`, turned by rotation: its runs as texts
    // and its rules, taken whole so that room for them is made at once.
    virtual void note(const NoteLayout& layout, const Pt2& at, double rotation) = 0;
    // A polyline's vertices with their bulges and widths (a plane one's;
    // a 3D polyline is straight and thin). A linetype's pattern starts
    // again at every vertex unless it runs on.
    virtual void polyline(const std::vector<Vertex>& v, bool closed, bool plane, bool patternRunsOn) = 0;
    // A block's entities placed by a reference, each drawn by its own row;
    // those ByBlock take the reference's colour and linetype.
    virtual void reference(const Block& def, const Affine& placement) = 0;
    // An attribute of a reference: a text line on its own layer in its own
    // colour (ColorByLayer, ColorByBlock for the reference's, or an index),
    // in its own plane: `plane` takes its coordinates to the drawing's in
    // place of the entity's plane (the identity: the drawing's own).
    virtual void attribute(const TextLine& line, const QString& layer, int aci, const PlaneMap& plane) = 0;
    // A dimension's block, drawn where it stands; ByBlock colour is the
    // dimension's, and no linetype is handed down.
    virtual void dimension(const Block& def) = 0;
    virtual void image(const ImageDraw& image) = 0;
    // Areas filled: each loop closed, by the even-odd rule (a loop inside
    // another is a hole); where fills are off, their outlines.
    virtual void fill(const Shape& loops) = 0;
    // An area that hides what was drawn before it (a wipeout): filled with
    // the background, whatever the fill setting.
    virtual void mask(const std::vector<Pt2>& outline) = 0;
    // A hatch pattern's strokes (pairs of ends) and dots: drawn whole, the
    // entity's linetype is not run along them.
    virtual void strokes(const std::vector<Pt2>& ends, const std::vector<Pt2>& dots) = 0;
    // A line without end from base along dir (both ways when bothWays),
    // drawn to the edges of whatever view shows it.
    virtual void endless(const Pt2& base, const Pt2& dir, bool bothWays) = 0;
    // A pattern hatch's loops (closed, in the drawing's plane) before its
    // strokes are made, which are the most of its cost: a sink that makes
    // them only once it shows the hatch large enough takes the loops and
    // says true, and draws the entity again when it needs the strokes.
    virtual bool patternLater(const Shape& loops) = 0;
    // A curve known before it is read only by a box that holds it where the
    // entity stands (its own plane taken): a sink that bounds it so until
    // it is shown, and reads it then, says true and draws the entity again
    // when it needs the curve.
    virtual bool curveLater(const Box& holds) = 0;
    // A hatch drawn as its outline because its pattern is neither carried
    // nor known: told once for each name.
    virtual void unknownPattern(const QString& name) = 0;
    // Whether the entity stands inside a block being drawn.
    virtual bool nested() const = 0;
    // Whether nothing has been drawn yet: an entity that would show nothing
    // shows as a dot where it stands.
    virtual bool blank() const = 0;

    // A region's or an outline's chains.
    void chains(const Shape& shape)
    {
        for (const Chain& c : shape)
            path(c.pts, c.closed);
    }

protected:
    ~DrawSink() = default;
};

} // namespace kelvor::cad
