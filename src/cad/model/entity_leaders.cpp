// Leaders and wipeouts kept as read. A leader is its vertices joined (a
// curve through them when its path is a spline) with its arrowhead at the
// first when it has one, bounded by its vertices, snapped
// at its vertices and the middles of its pieces, and exploded into lines. A
// wipeout is its clip's outline, in pixels from the top left as an
// image's (entity_images.cpp), or its whole picture, hiding what was drawn
// before it; it snaps at its corners. A multileader is its leaders' lines
// with their arrowheads and landings, and its note or its block with the
// values of the block's attributes.
#include "cad/model/entity_kept.h"

#include "cad/model/document.h"
#include "cad/model/entity_access.h"
#include "cad/model/entity_draw.h"
#include "cad/model/geom_snap.h"
#include "cad/model/geom_spline.h"
#include "platform/text_file.h"

#include <algorithm>
#include <cmath>

namespace kelvor::cad {

namespace {

using namespace kept;

// Its vertices with their heights, in order.
std::vector<Point> leaderVertices(const KeptGroups& g)
{
    std::vector<Point> out;
    for (size_t i = 0; i + 1 < g.size(); ++i)
        if (g[i].code == 10 && g[i + 1].code == 20) {
            const auto x = keptNumber(g[i]), y = keptNumber(g[i + 1]);
            if (!x || !y)
                continue;
            const auto z = i + 2 < g.size() && g[i + 2].code == 30 ? keptNumber(g[i + 2]) : std::nullopt;
            out.push_back({*x, *y, z.value_or(0)});
        }
    return out;
}

bool splinePath(const KeptGroups& g)
{
    return first(g, 72, 0) == 1;
}

// The first group of code as written, without its padding.
QByteArray firstText(const KeptGroups& g, int code)
{
    for (const KeptGroup& k : g)
        if (k.code == code)
            return k.value.trimmed();
    return {};
}

// What its dimension style (group 3), then the overrides of its own
// extended data (ACAD's "DSTYLE" list of code and value pairs), say of it:
// DIMASZ, DIMSCALE, DIMGAP and DIMTAD (0.18, 1, 0.09 and 0 unless said);
// a DIMSCALE of 0 counts as 1.
struct LeaderStyle {
    double size = 0.18, scale = 1, gap = 0.09, above = 0;
    double arrow() const { return size * (scale == 0 ? 1 : scale); }
};

LeaderStyle leaderStyle(const Entity& e)
{
    LeaderStyle s;
    auto take = [&s](int code, double v) {
        switch (code) {
        case 41: s.size = v; break;
        case 40: s.scale = v; break;
        case 147: s.gap = v; break;
        case 77: s.above = v; break;
        default: break;
        }
    };
    const QByteArray style = firstText(e.data().rare().foreignBody.unpacked(), 3);
    const auto& tables = e.document().kept().tableRecords;
    if (const auto it = tables.find(QStringLiteral("DIMSTYLE")); it != tables.end())
        for (const KeptRecord& r : it->second) {
            if (firstText(r.groups, 2).compare(style, Qt::CaseInsensitive) != 0)
                continue;
            for (const KeptGroup& g : r.groups)
                if (const auto v = keptNumber(g))
                    take(g.code, *v);
            break;
        }
    const XData x = e.GetXData(QStringLiteral("ACAD"));
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].code != 1000 || x[i].value.toString() != QLatin1String("DSTYLE"))
            continue;
        // pairs of a variable's code (1070) and its value, within braces
        for (size_t k = i + 1; k + 1 < x.size() && !(x[k].code == 1002 && x[k].value.toString() == QLatin1String("}"));) {
            if (x[k].code != 1070) {
                ++k;
                continue;
            }
            take(x[k].value.toInt(), x[k + 1].value.toDouble());
            k += 2;
        }
        break;
    }
    return s;
}

// The CAD program's closed filled arrow: its tip at the first vertex, as
// long as the size along the first piece and a third of it wide.
Shape arrowhead(const Entity& e, const std::vector<Pt2>& v)
{
    if (v.size() < 2 || first(e.data().rare().foreignBody, 71, 1) != 1)
        return {};
    const double dx = v[1].x - v[0].x, dy = v[1].y - v[0].y, len = std::hypot(dx, dy);
    const double size = leaderStyle(e).arrow();
    if (!(len > 0) || !(size > 0) || !std::isfinite(size))
        return {};
    const Pt2 along{dx / len * size, dy / len * size}, across{-along.y / 6, along.x / 6};
    const Pt2 base{v[0].x + along.x, v[0].y + along.y};
    return {Chain{{v[0], {base.x + across.x, base.y + across.y}, {base.x - across.x, base.y - across.y}}, true}};
}

// Its vertices and, when it has a hook line (75, unless said) to a note
// (73 = 0) set above it (DIMTAD), the line that runs on under the note:
// its gap and width (41) long, along its "horizontal" direction (211), or
// against it (74 = 1, as unless said). The CAD program keeps the hook
// itself among the vertices; this line is not kept (ezdxf and GDAL draw
// it so).
std::vector<Pt2> leaderPath(const Entity& e, const KeptGroups& g)
{
    std::vector<Pt2> pts;
    for (const Point& p : leaderVertices(g))
        pts.push_back({p.x, p.y});
    const double width = first(g, 41, 0);
    if (pts.size() < 2 || first(g, 73, 3) != 0 || first(g, 75, 1) != 1 || !(width > 0))
        return pts;
    const LeaderStyle style = leaderStyle(e);
    if (style.above == 0)
        return pts;
    const std::vector<Pt2> given = points(g, 211);
    Pt2 way = given.empty() ? Pt2{1, 0} : given[0];
    const double len = std::hypot(way.x, way.y), reach = (style.gap * (style.scale == 0 ? 1 : style.scale) + width)
        * (first(g, 74, 1) == 1 ? -1 : 1) / len;
    if (len > 0 && std::isfinite(reach))
        pts.push_back({pts.back().x + way.x * reach, pts.back().y + way.y * reach});
    return pts;
}

void drawLeader(const Entity& e, DrawSink& s)
{
    const KeptGroups g = e.data().rare().foreignBody.unpacked();
    std::vector<Pt2> pts = leaderPath(e, g);
    const Shape arrow = arrowhead(e, pts);
    if (pts.size() > 2 && splinePath(g)) {
        // it leaves its first vertex and reaches its last along their pieces
        const size_t n = pts.size();
        const Pt2 from{pts[1].x - pts[0].x, pts[1].y - pts[0].y};
        const Pt2 to{pts[n - 1].x - pts[n - 2].x, pts[n - 1].y - pts[n - 2].y};
        std::vector<Pt2> curve = geom::splineThrough(pts, from, to, 16);
        if (!curve.empty())
            pts = std::move(curve);
    }
    s.path(pts, false);
    if (!arrow.empty())
        s.fill(arrow);
}

Box leaderBox(const Entity& e)
{
    Box b;
    for (const Pt2& p : leaderPath(e, e.data().rare().foreignBody.unpacked()))
        b.add(p.x, p.y);
    return b;
}

void leaderSnaps(const Entity& e, const geom::Curve*, int osmode, SnapSink& out)
{
    const std::vector<Point> v = leaderVertices(e.data().rare().foreignBody.unpacked());
    if (osmode & 1)
        for (const Point& p : v)
            out.see(1, {p.x, p.y}, p.z);
    if ((osmode & 2) && !splinePath(e.data().rare().foreignBody.unpacked()))
        for (size_t i = 0; i + 1 < v.size(); ++i)
            out.see(2, {(v[i].x + v[i + 1].x) / 2, (v[i].y + v[i + 1].y) / 2}, (v[i].z + v[i + 1].z) / 2);
}

// Its pieces as lines (the CAD program's arrowhead and annotation are
// their own).
std::vector<Entity*> explodeLeader(const Entity& e, int&)
{
    const std::vector<Point> v = leaderVertices(e.data().rare().foreignBody.unpacked());
    std::vector<Entity*> out;
    EntityAccess access;
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        Entity* line = access.sibling(e, EntityKind::Line, *e.owner());
        line->data().v = {Vertex{v[i].x, v[i].y, v[i].z}, Vertex{v[i + 1].x, v[i + 1].y, v[i + 1].z}};
        e.document().entityChanged(line);
        out.push_back(line);
    }
    return out;
}

// Its vertices and its block's offset move, its direction turns and stays
// a unit; its arrowhead and text would not follow an uneven scale.
const PlainForm kLeaderForm{{10}, {212, 213}, {211}, false};

// Its clip stands in its own pixels, which the vectors carry along.
const PlainForm kWipeoutForm{{10}, {11, 12}, {}, true};

// The corners of its clip, or of its whole picture.
std::vector<Pt2> wipeoutCorners(const KeptGroups& g)
{
    const std::vector<Pt2> o = points(g, 10), u = points(g, 11), v = points(g, 12), size = points(g, 13);
    if (o.empty() || u.empty() || v.empty() || size.empty())
        return {};
    const double h = size[0].y;
    auto at = [&](double a, double c) {
        return Pt2{o[0].x + u[0].x * a + v[0].x * c, o[0].y + u[0].y * a + v[0].y * c};
    };
    std::vector<Pt2> clip = points(g, 14);
    if (clip.size() == 2) // a rectangle by two corners
        clip = {clip[0], {clip[1].x, clip[0].y}, clip[1], {clip[0].x, clip[1].y}};
    std::vector<Pt2> corners;
    for (const Pt2& q : clip)
        corners.push_back(at(q.x + 0.5, h - q.y - 0.5));
    if (corners.size() < 3)
        corners = {at(0, 0), at(size[0].x, 0), at(size[0].x, h), at(0, h)};
    return corners;
}

Box wipeoutBox(const Entity& e)
{
    Box b;
    for (const Pt2& p : wipeoutCorners(e.data().rare().foreignBody.unpacked()))
        b.add(p.x, p.y);
    return b;
}

// It hides what lies under it, its frame shown (the CAD program's
// WIPEOUTFRAME as it starts).
void drawWipeout(const Entity& e, DrawSink& s)
{
    const std::vector<Pt2> corners = wipeoutCorners(e.data().rare().foreignBody.unpacked());
    s.mask(corners);
    s.path(corners, true);
}

void wipeoutSnaps(const Entity& e, const geom::Curve*, int osmode, SnapSink& out)
{
    if (osmode & 1)
        for (const Pt2& p : wipeoutCorners(e.data().rare().foreignBody.unpacked()))
            out.see(1, p, first(e.data().rare().foreignBody, 30, 0));
}

// A multileader as its context data holds it: each leader's lines (their
// vertices, ending at the leader's landing point), the landing's dogleg,
// the arrowheads' size, and its note: an mtext's text, where and how it
// is set; or its block: the block's record, where it is placed, its
// scales and rotation, and the values its attributes take, by the handle
// of each one's definition in the block.
struct MLeader {
    std::vector<std::vector<Pt2>> lines;
    std::vector<std::pair<Pt2, Pt2>> doglegs;
    double arrow = 0;
    bool shown = true, dogleg = true;
    QString text;
    Pt2 at, way{1, 0};
    MTextForm form;
    bool hasBlock = false;
    quint64 block = 0;
    Pt2 blockAt, blockScale{1, 1};
    double blockRotation = 0;
    std::vector<std::pair<quint64, QString>> values;
};

MLeader mleaderOf(const KeptGroups& g)
{
    MLeader m;
    int depth = 0; // 1 in the context data, 2 in a leader, 3 in one of its lines
    Pt2 landing, direction{1, 0};
    double doglegLength = 0;
    const auto number = [](const KeptGroup& k) { return keptNumber(k).value_or(0); };
    for (size_t i = 0; i < g.size(); ++i) {
        const KeptGroup& k = g[i];
        const QByteArray v = k.value.trimmed();
        const double y = i + 1 < g.size() && g[i + 1].code == k.code + 10 ? number(g[i + 1]) : 0;
        if (k.code == 300 && v == "CONTEXT_DATA{")
            depth = 1;
        else if (k.code == 302 && v == "LEADER{") {
            depth = 2;
            doglegLength = 0;
        } else if (k.code == 304 && v == "LEADER_LINE{") {
            depth = 3;
            m.lines.emplace_back();
        } else if (depth == 3 && k.code == 305) {
            m.lines.back().push_back(landing);
            depth = 2;
        } else if (depth == 2 && k.code == 303) {
            const Pt2 end{landing.x + direction.x * doglegLength, landing.y + direction.y * doglegLength};
            if (doglegLength != 0)
                m.doglegs.push_back({landing, end});
            depth = 1;
        } else if (depth == 1 && k.code == 301)
            depth = 0;
        else if (depth == 3 && k.code == 10)
            m.lines.back().push_back({number(k), y});
        else if (depth == 2 && k.code == 10)
            landing = {number(k), y};
        else if (depth == 2 && k.code == 11)
            direction = {number(k), y};
        else if (depth == 2 && k.code == 40)
            doglegLength = number(k);
        else if (depth == 1 && k.code == 304)
            m.text = decodeGbk(v);
        else if (depth == 1 && k.code == 12)
            m.at = {number(k), y};
        else if (depth == 1 && k.code == 13)
            m.way = {number(k), y};
        else if (depth == 1 && k.code == 41)
            m.form.height = number(k);
        else if (depth == 1 && k.code == 43)
            m.form.boxWidth = number(k);
        else if (depth == 1 && k.code == 45)
            m.form.spacing = number(k) > 0 ? number(k) : 1;
        else if (depth == 1 && k.code == 171)
            m.form.attachment = std::clamp(wholeOf(number(k)).value_or(1), 1, 9);
        else if (depth == 1 && k.code == 140)
            m.arrow = number(k);
        else if (depth == 0 && k.code == 170)
            m.shown = number(k) != 0; // 0: its leaders are not shown
        else if (depth == 0 && k.code == 291)
            m.dogleg = number(k) != 0;
        else if (depth == 1 && k.code == 296)
            m.hasBlock = number(k) != 0;
        else if (depth == 1 && k.code == 341)
            m.block = v.toULongLong(nullptr, 16);
        else if (depth == 1 && k.code == 15)
            m.blockAt = {number(k), y};
        else if (depth == 1 && k.code == 16)
            m.blockScale = {number(k), y};
        else if (depth == 1 && k.code == 46)
            m.blockRotation = number(k);
        else if (depth == 0 && k.code == 330)
            m.values.push_back({v.toULongLong(nullptr, 16), QString()});
        else if (depth == 0 && k.code == 302 && !m.values.empty())
            m.values.back().second = decodeGbk(v);
    }
    m.form.rotation = std::atan2(m.way.y, m.way.x);
    return m;
}

// The block of its content, none when it has none or the drawing lacks
// it; where it places that block.
const Block* contentBlock(const Entity& e, const MLeader& m)
{
    if (!m.hasBlock || !m.block)
        return nullptr;
    for (const Block* b : e.document().blocks())
        if (b->recordHandle == m.block)
            return b;
    return nullptr;
}

Affine contentPlacement(const MLeader& m, const Block& def)
{
    const double cs = std::cos(m.blockRotation), sn = std::sin(m.blockRotation);
    Affine t;
    t.a = cs * m.blockScale.x;
    t.b = -sn * m.blockScale.y;
    t.c = sn * m.blockScale.x;
    t.d = cs * m.blockScale.y;
    const Point o = def.Origin();
    t.tx = m.blockAt.x - (t.a * o.x + t.b * o.y);
    t.ty = m.blockAt.y - (t.c * o.x + t.d * o.y);
    return t;
}

// The block placed, as a reference places it, and each value where its
// attribute's definition stands in the block, as an attribute made of it.
void drawContentBlock(const Entity& e, const MLeader& m, DrawSink& s)
{
    const Block* def = contentBlock(e, m);
    if (!def || def->isModelSpace())
        return;
    const Affine t = contentPlacement(m, *def);
    s.reference(*def, t);
    const PlaneMap placed{t.a, t.b, t.c, t.d, t.tx, t.ty};
    for (const auto& [handle, value] : m.values)
        for (const Entity* a : def->entities())
            if (a->handleValue() == handle) {
                if (const std::optional<TextLine> l = attDefLine(*a, &value))
                    s.attribute(*l, a->Layer(), a->Color(), placed.then(objectPlane(*a).value_or(PlaneMap{})));
                break;
            }
}

void drawMLeader(const Entity& e, DrawSink& s)
{
    const MLeader m = mleaderOf(e.data().rare().foreignBody.unpacked());
    drawContentBlock(e, m, s);
    if (m.shown) {
        for (const std::vector<Pt2>& line : m.lines) {
            s.path(line, false);
            if (line.size() < 2 || !(m.arrow > 0))
                continue;
            // the closed filled arrow, its tip at the line's first vertex
            const double dx = line[1].x - line[0].x, dy = line[1].y - line[0].y, len = std::hypot(dx, dy);
            if (!(len > 0))
                continue;
            const Pt2 along{dx / len * m.arrow, dy / len * m.arrow}, across{-along.y / 6, along.x / 6};
            const Pt2 base{line[0].x + along.x, line[0].y + along.y};
            const Pt2 left{base.x + across.x, base.y + across.y}, right{base.x - across.x, base.y - across.y};
            s.fill({Chain{{line[0], left, right}, true}});
        }
        if (m.dogleg)
            for (const auto& [a, b] : m.doglegs)
                s.path({a, b}, false);
    }
    if (m.text.isEmpty() || !(m.form.height > 0))
        return;
    const MTextLayout l = layMTextWhole(m.text, m.at, m.form);
    for (const TextLine& run : l.runs)
        s.text(run);
    for (const MTextLayout::Rule& r : l.rules)
        s.rule(r.a, r.b, r.colour);
}

Box mleaderBox(const Entity& e)
{
    const MLeader m = mleaderOf(e.data().rare().foreignBody.unpacked());
    Box b;
    for (const std::vector<Pt2>& line : m.lines)
        for (const Pt2& p : line)
            b.add(p.x, p.y);
    for (const auto& [a, c] : m.doglegs) {
        b.add(a.x, a.y);
        b.add(c.x, c.y);
    }
    if (!m.text.isEmpty() && m.form.height > 0)
        for (const Pt2& p : layMTextWhole(m.text, m.at, m.form).box.corners())
            b.add(p.x, p.y);
    if (const Block* def = contentBlock(e, m); def && !def->isModelSpace())
        if (const Box inner = def->extents(); inner.valid()) {
            const Affine t = contentPlacement(m, *def);
            for (const Pt2& p : {Pt2{inner.minX, inner.minY}, Pt2{inner.maxX, inner.minY}, Pt2{inner.maxX, inner.maxY},
                                 Pt2{inner.minX, inner.maxY}}) {
                const Pt2 q = t.apply(p);
                b.add(q.x, q.y);
            }
        }
    return b;
}

} // namespace

const KindRow kLeaderRow{.kind = EntityKind::Foreign, .dxfName = "LEADER", .objectName = "AcDbLeader",
                         .automation = 18, .has = 0, .box = leaderBox, .draw = drawLeader, .snaps = leaderSnaps,
                         .takes = [](const Entity::Data& d, const Affine& t) { return plainTakes(kLeaderForm, d, t); },
                         .transform = [](EntityKind, Entity::Data& d,
                                         const Affine& t) { transformPlain(kLeaderForm, d.rareMut().foreignBody, t); },
                         .explode = explodeLeader};
const KindRow kWipeoutRow{.kind = EntityKind::Foreign, .dxfName = "WIPEOUT", .objectName = "AcDbWipeout",
                          .automation = 0, .has = 0, .box = wipeoutBox, .draw = drawWipeout, .snaps = wipeoutSnaps,
                          .takes = [](const Entity::Data& d, const Affine& t) { return plainTakes(kWipeoutForm, d, t); },
                          .transform = [](EntityKind, Entity::Data& d,
                                          const Affine& t) { transformPlain(kWipeoutForm, d.rareMut().foreignBody, t); }};

// Its groups are not understood well enough to rewrite.
const KindRow kMLeaderRow{.kind = EntityKind::Foreign, .dxfName = "MULTILEADER", .objectName = "AcDbMLeader",
                          .automation = 0, .has = 0, .box = mleaderBox, .draw = drawMLeader,
                          .takes = [](const Entity::Data&, const Affine&) { return false; }};

void addLeaderRows(KindRows& rows)
{
    rows.add(kMLeaderRow);
    rows.add(kLeaderRow);
    rows.add(kWipeoutRow);
}

} // namespace kelvor::cad
