// Hatches: their boundary paths as loops, filled when solid, else drawn
// in their pattern's lines: those the hatch carries, else those of our
// table of common patterns by its name, else its outline, said once.
#include "cad/model/entity_kept.h"

#include "cad/model/document.h"
#include "cad/model/entity_draw.h"
#include "cad/model/geom_hatch.h"
#include "cad/model/geom_spline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace kelvor::cad {

namespace {

using namespace kept;

// A hatch's groups as held, walked by their places.
using Groups = std::vector<PackedGroups::Held>;

Groups groupsOf(const Entity& e)
{
    Groups g;
    e.data().rare().foreignBody.heldGroups(g);
    return g;
}

// A hatch's groups read in order; any surprise ends the reading.
struct Cursor {
    const Groups& g;
    size_t i = 0;
    bool ok = true;
    double take(int code)
    {
        if (!ok || i >= g.size() || g[i].code != code) {
            ok = false;
            return 0;
        }
        const auto v = keptNumber(g[i++]);
        ok = v.has_value();
        return v.value_or(0);
    }
    // A whole number the file gives (a count, flags, a kind): one outside
    // int is refused here, where it is read, like a missing group.
    int whole(int code)
    {
        const std::optional<int> n = kept::wholeOf(take(code));
        ok = ok && n;
        return n.value_or(0);
    }
    bool at(int code) const { return ok && i < g.size() && g[i].code == code; }
};

// A spline edge's curve, and its control points in `hull` (its curve stays
// within them).
std::vector<Pt2> splineEdge(Cursor& c, std::vector<Pt2>* hull)
{
    const int degree = c.whole(94);
    const bool rational = c.take(73) != 0;
    c.take(74);
    const int knots = c.whole(95), controls = c.whole(96);
    std::vector<double> knot, weight;
    for (int k = 0; k < knots && c.ok; ++k)
        knot.push_back(c.take(40));
    std::vector<Pt2> ctrl;
    for (int k = 0; k < controls && c.ok; ++k) {
        const double x = c.take(10), y = c.take(20);
        ctrl.push_back({x, y});
        if (c.at(42))
            weight.push_back(c.take(42));
    }
    std::vector<Pt2> fit;
    if (c.at(97))
        for (int k = c.whole(97); k > 0 && c.ok; --k) {
            const double x = c.take(11), y = c.take(21);
            fit.push_back({x, y});
        }
    Pt2 tangent[2] = {{0, 0}, {0, 0}};
    for (int code : {12, 13})
        if (c.at(code)) {
            const double x = c.take(code), y = c.take(code + 10);
            tangent[code - 12] = {x, y};
        }
    if (hull)
        hull->insert(hull->end(), ctrl.begin(), ctrl.end());
    if (!rational || weight.size() != ctrl.size())
        weight.clear();
    std::vector<Pt2> pts = geom::nurbsPoints(degree, knot, ctrl, weight, 16);
    if (pts.empty() && fit.size() > 1)
        pts = geom::splineThrough(fit, tangent[0], tangent[1], 16);
    return pts.empty() ? ctrl : pts;
}

// Points b (and its piece's) onto a loop being joined, without repeating a
// corner two edges share.
void joinPiece(std::vector<Pt2>& loop, const std::vector<Pt2>& piece)
{
    for (const Pt2& p : piece)
        if (loop.empty() || loop.back().x != p.x || loop.back().y != p.y)
            loop.push_back(p);
}

// Its boundary paths as closed loops, each edge path's edges joined in
// order; `hull` takes the control points of the spline edges.
void hatchPaths(const Groups& g, Shape& out, std::vector<Pt2>* hull = nullptr)
{
    Cursor c{g};
    while (c.i < g.size() && g[c.i].code != 91)
        ++c.i;
    const int paths = c.whole(91);
    for (int p = 0; p < paths && c.ok; ++p) {
        const int flags = c.whole(92);
        if (flags & 2) { // a polyline
            const bool bulged = c.take(72) != 0;
            const bool closed = c.take(73) != 0;
            const int n = c.whole(93);
            // each vertex joined to the last by the last's bulge, as it is read
            Chain chain{{}, true};
            chain.pts.reserve(std::min(g.size(), size_t(std::max(0, n))));
            Pt2 last{0, 0};
            double lastBulge = 0;
            for (int k = 0; k < n && c.ok; ++k) {
                const double x = c.take(10), y = c.take(20);
                const double b = bulged && c.at(42) ? c.take(42) : 0;
                if (k == 0)
                    chain.pts.push_back({x, y});
                else
                    appendBulge(chain.pts, last, {x, y}, lastBulge);
                last = {x, y};
                lastBulge = b;
            }
            if (!c.ok || chain.pts.empty())
                return;
            if (closed && lastBulge != 0) {
                appendBulge(chain.pts, last, chain.pts.front(), lastBulge);
                chain.pts.pop_back();
            }
            out.push_back(std::move(chain));
        } else {
            const int edges = c.whole(93);
            Chain loop{{}, true};
            for (int k = 0; k < edges && c.ok; ++k) {
                const int type = c.whole(72);
                if (type == 1) {
                    const double x0 = c.take(10), y0 = c.take(20), x1 = c.take(11), y1 = c.take(21);
                    if (c.ok)
                        joinPiece(loop.pts, {{x0, y0}, {x1, y1}});
                } else if (type == 2 || type == 3) {
                    const Pt2 centre{c.take(10), c.take(20)};
                    Pt2 major{0, 0};
                    if (type == 3)
                        major = {c.take(11), c.take(21)};
                    const double r = c.take(40);
                    double a0 = c.take(50) * kDeg, a1 = c.take(51) * kDeg;
                    const bool ccw = c.take(73) != 0;
                    if (!c.ok)
                        return;
                    // clockwise edges give their angles counted clockwise
                    if (!ccw) {
                        std::swap(a0, a1);
                        a0 = -a0;
                        a1 = -a1;
                    }
                    const bool whole = a1 - a0 >= 2 * M_PI - 1e-12;
                    if (type == 3) { // an ellipse edge's angles stand in its axes: their parameters
                        a0 = std::atan2(std::sin(a0) / r, std::cos(a0));
                        a1 = whole ? a0 + 2 * M_PI : std::atan2(std::sin(a1) / r, std::cos(a1));
                    }
                    while (a1 <= a0)
                        a1 += 2 * M_PI;
                    std::vector<Pt2> pts = type == 2 ? ellipsePoints(centre, {r, 0}, 1, a0, a1)
                                                     : ellipsePoints(centre, major, r, a0, a1);
                    if (!ccw)
                        std::reverse(pts.begin(), pts.end());
                    joinPiece(loop.pts, pts);
                } else if (type == 4) {
                    const std::vector<Pt2> pts = splineEdge(c, hull);
                    if (!c.ok)
                        return;
                    joinPiece(loop.pts, pts);
                } else {
                    return;
                }
            }
            if (loop.pts.size() > 1 && loop.pts.front().x == loop.pts.back().x
                && loop.pts.front().y == loop.pts.back().y)
                loop.pts.pop_back();
            if (!loop.pts.empty())
                out.push_back(std::move(loop));
        }
        const int sources = c.whole(97);
        for (int k = 0; k < sources && c.ok; ++k)
            if (c.at(330))
                ++c.i;
            else
                c.ok = false;
    }
}

// A hatch's fill as its groups hold it: solid (70), or the pattern lines it
// carries (78 and the 53 ... 49 after it), else its name (2) with its angle
// (52), scale (41) and doubling (77) for our table.
struct HatchFill {
    bool solid = false;
    QByteArray name;
    double angle = 0, scale = 1;
    bool doubled = false;
    std::vector<geom::PatternLine> lines;
};

HatchFill hatchFill(const Groups& g)
{
    HatchFill f;
    size_t i = 0;
    for (; i < g.size() && g[i].code != 91; ++i) {
        if (char room[32]; g[i].code == 2)
            f.name = g[i].text(room).trimmed().toByteArray();
        else if (g[i].code == 70)
            f.solid = keptNumber(g[i]).value_or(0) != 0;
    }
    bool seen = false;
    for (; i < g.size(); ++i) {
        const int code = g[i].code;
        if (!(code == 52 || code == 41 || code == 77 || code == 78 || (seen && code >= 43 && code <= 53)
              || (seen && code == 79)))
            continue;
        const double v = keptNumber(g[i]).value_or(0);
        switch (code) {
        case 52: f.angle = v; break;
        case 41: f.scale = v; break;
        case 77: f.doubled = v != 0; break;
        case 78: seen = true; break;
        case 53:
            if (seen)
                f.lines.push_back(geom::PatternLine{v, {0, 0}, {0, 0}, {}});
            break;
        default:
            if (!seen || f.lines.empty())
                break;
            geom::PatternLine& l = f.lines.back();
            switch (g[i].code) {
            case 43: l.base.x = v; break;
            case 44: l.base.y = v; break;
            case 45: l.offset.x = v; break;
            case 46: l.offset.y = v; break;
            case 49: l.dashes.push_back(v); break;
            default: break;
            }
        }
    }
    return f;
}

// The lines of a pattern of our table by the hatch's name, angle, scale
// and doubling, in millimetres unless the drawing says it is in inches.
// Hatches of one pattern follow each other: the last one made is kept.
const std::vector<geom::PatternLine>& namedPattern(const Document& doc, const HatchFill& f)
{
    const auto& vars = doc.variables();
    const auto m = vars.find(QStringLiteral("MEASUREMENT"));
    const bool metric = m == vars.end() || m->second.toInt() != 0;
    const double scale = f.scale > 0 ? f.scale : 1;
    thread_local struct {
        QByteArray name;
        double scale = 0, angle = 0;
        bool metric = false, doubled = false, made = false;
        std::vector<geom::PatternLine> lines;
    } last;
    if (last.made && last.name == f.name && last.scale == scale && last.angle == f.angle && last.metric == metric
        && last.doubled == f.doubled)
        return last.lines;
    const QString name = QString::fromLatin1(f.name);
    last.lines = geom::commonPattern(name, scale, f.angle, metric);
    if (f.doubled)
        for (const geom::PatternLine& l : geom::commonPattern(name, scale, f.angle + 90, metric))
            last.lines.push_back(l);
    last.name = f.name;
    last.scale = scale;
    last.angle = f.angle;
    last.metric = metric;
    last.doubled = f.doubled;
    last.made = true;
    return last.lines;
}

// A hatch filled, patterned, or, when its pattern is neither carried nor
// in our table, outlined (and said). Its paths and pattern stand in its own
// plane, which the sink places (objectPlane).
void drawHatch(const Entity& e, DrawSink& s)
{
    const Groups g = groupsOf(e);
    Shape loops;
    hatchPaths(g, loops);
    const HatchFill f = hatchFill(g);
    if (f.solid) {
        s.fill(loops);
        return;
    }
    const std::vector<geom::PatternLine>& lines = f.lines.empty() ? namedPattern(e.document(), f) : f.lines;
    if (lines.empty()) {
        s.unknownPattern(QString::fromLatin1(f.name));
        s.chains(loops);
        return;
    }
    if (s.patternLater(loops))
        return;
    // a pattern too fine to draw shows as its outline
    constexpr size_t kStrokeBudget = 200000;
    thread_local std::vector<Pt2> ends, dots; // kept from one hatch to the next: no allocation for each
    ends.clear();
    dots.clear();
    if (!geom::patternStrokes(loops, lines, kStrokeBudget, ends, dots)) {
        s.chains(loops);
        return;
    }
    s.strokes(ends, dots);
}

// Bounded by its paths and the control points of its spline edges, in its
// own plane.
Box hatchBox(const Entity& e)
{
    const Groups g = groupsOf(e);
    Shape paths;
    std::vector<Pt2> hull;
    hatchPaths(g, paths, &hull);
    Box b = shapeBox(paths);
    for (const Pt2& p : hull)
        b.add(p.x, p.y);
    return b;
}

} // namespace

const KindRow kHatchRow{.kind = EntityKind::Foreign, .dxfName = "HATCH", .objectName = "AcDbHatch",
                        .automation = 17, .has = 0, .box = hatchBox, .draw = drawHatch,
                        // its groups stand in its own plane: the transform comes as that plane takes it
                        .takes = hatchTakes, .transform = hatchTransform, .planeInBody = true};

void addHatchRows(KindRows& rows)
{
    rows.add(kHatchRow);
}

} // namespace kelvor::cad
