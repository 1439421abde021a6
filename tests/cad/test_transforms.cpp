// Every kind under a move, a turn, an even and an uneven scale and a
// reflection, with where it snaps and what EXPLODE makes of it after; the
// modify commands that change all they can or nothing; EXPLODE of mirrored
// and unevenly scaled references.
#include "cad/cad.h"
#include "cad/model/entity_access.h"
#include "cad/model/entity_kinds.h"
#include "cad/model/geom_curve.h"
#include "cad/model/geom_snap.h"
#include "cad/model/text_layout.h"
#include "cad_host.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>

using namespace kelvor;
using namespace kelvor::cad;

namespace {

using Points = std::vector<Pt2>;

Pt2 p2v(const Point& p)
{
    return {p.x, p.y};
}

Pt2 at(const Pt2& c, double r, double ang)
{
    return {c.x + r * std::cos(ang), c.y + r * std::sin(ang)};
}

// A foreign entity of type with the groups after the common ones.
Entity* foreign(Block& b, const char* type, const std::vector<std::pair<int, const char*>>& groups)
{
    Entity* e = b.create(EntityKind::Foreign);
    EntityAccess().setKeptType(e, type);
    KeptGroups body;
    for (const auto& [code, value] : groups)
        body.push_back({code, value});
    e->data().rareMut().foreignBody = body;
    b.document().entityChanged(e);
    return e;
}

// An old-style mesh kept as read: its flags and VERTEX records (their 70
// flags, place and, for a polyface's faces, corner numbers), as a file
// holds them.
Entity* mesh(Block& b, const char* flags, const std::vector<std::vector<std::pair<int, const char*>>>& vertices,
             const std::vector<std::pair<int, const char*>>& head = {})
{
    std::vector<std::pair<int, const char*>> body{{100, "AcDbPolyFaceMesh"}, {66, "1"}, {10, "0.0"},
                                                  {20, "0.0"},               {30, "0.0"}, {70, flags}};
    body.insert(body.end(), head.begin(), head.end());
    Entity* e = foreign(b, "POLYLINE", body);
    for (const auto& v : vertices) {
        KeptRecord r{"VERTEX", {{8, "0"}}};
        for (const auto& [code, value] : v)
            r.groups.push_back({code, value});
        e->data().rareMut().partsMut().foreignParts.push_back(r);
    }
    e->data().rareMut().partsMut().foreignParts.push_back(KeptRecord{"SEQEND", {{8, "0"}}});
    b.document().entityChanged(e);
    return e;
}

// The places of a mesh's vertices (flag 64), in order.
Points meshPlaces(const Entity& e)
{
    Points out;
    for (const KeptRecord& r : e.data().rare().parts().foreignParts) {
        double x = 0, y = 0;
        int flags = 0;
        for (const KeptGroup& g : r.groups) {
            if (g.code == 10)
                x = g.value.toDouble();
            else if (g.code == 20)
                y = g.value.toDouble();
            else if (g.code == 70)
                flags = g.value.toInt();
        }
        if (r.type == "VERTEX" && (flags & 64))
            out.push_back({x, y});
    }
    return out;
}

// The numbers of a foreign entity's groups of one code, in order.
std::vector<double> groups(const Entity& e, int code)
{
    std::vector<double> out;
    for (const KeptView& g : e.data().rare().foreignBody)
        if (g.code == code)
            out.push_back(g.value.trimmed().toDouble());
    return out;
}

Points pairs(const Entity& e, int code)
{
    const std::vector<double> x = groups(e, code), y = groups(e, code + 10);
    Points out;
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        out.push_back({x[i], y[i]});
    return out;
}

// The middle of a bulged piece from a to b.
Pt2 bulgeMiddle(const Pt2& a, const Pt2& b, double bulge)
{
    return {(a.x + b.x) / 2 + bulge / 2 * (b.y - a.y), (a.y + b.y) / 2 - bulge / 2 * (b.x - a.x)};
}

Points polylinePoints(const Entity& e)
{
    Points out;
    const auto& v = e.vertices();
    for (size_t i = 0; i < v.size(); ++i) {
        out.push_back({v[i].x, v[i].y});
        if (v[i].bulge != 0 && i + 1 < v.size())
            out.push_back(bulgeMiddle({v[i].x, v[i].y}, {v[i + 1].x, v[i + 1].y}, v[i].bulge));
    }
    return out;
}

// An arc's centre, ends and middle: a reflection that left it running the
// old way round would move its middle to the far side.
Points arcPoints3(const Pt2& c, double r, double a0, double a1)
{
    double sweep = std::fmod(a1 - a0, 2 * M_PI);
    if (sweep <= 0)
        sweep += 2 * M_PI;
    return {c, at(c, r, a0), at(c, r, a0 + sweep / 2), at(c, r, a0 + sweep)};
}

Points textCorners(const Entity& e)
{
    const Shape s = e.shape();
    return s.empty() ? Points{} : s[0].pts;
}

// An mtext's frame: the box its lines wrap in (no part of what it shows), which a transform carries
// whole (its letters keep their proportions under an uneven scale).
Points mtextFrame(const Entity& e)
{
    const auto q = mtextBox(e.TextString(), p2v(e.InsertionPoint()), e.Height(), e.Width(), e.AttachmentPoint(),
                            e.Rotation()).corners();
    return {q.begin(), q.end()};
}

Points ellipsePoints(const Entity& e)
{
    const Pt2 c = pairs(e, 10).at(0), m = pairs(e, 11).at(0);
    const double ratio = groups(e, 40).at(0), t0 = groups(e, 41).at(0), t1 = groups(e, 42).at(0);
    // its ends: where it runs between them the ezdxf check sees
    Points out{c};
    for (double t : {t0, t1})
        out.push_back({c.x + m.x * std::cos(t) - ratio * m.y * std::sin(t),
                       c.y + m.y * std::cos(t) + ratio * m.x * std::sin(t)});
    return out;
}

// A hatch of a bulged polyline path and an edge path of a line and an arc
// (counter-clockwise), with one pattern line; `up` its extrusion's z.
Entity* hatch(Block& b, const char* up = "1.0")
{
    return foreign(b, "HATCH",
                   {{100, "AcDbHatch"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {210, "0.0"}, {220, "0.0"},
                    {230, up}, {2, "ANSI31"}, {70, "0"}, {71, "0"}, {91, "2"},
                    {92, "2"}, {72, "1"}, {73, "1"}, {93, "3"}, {10, "0.0"}, {20, "0.0"}, {42, "0.5"}, {10, "4.0"},
                    {20, "0.0"}, {42, "0.0"}, {10, "4.0"}, {20, "3.0"}, {42, "0.0"}, {97, "0"},
                    {92, "1"}, {93, "2"}, {72, "1"}, {10, "10.0"}, {20, "0.0"}, {11, "12.0"}, {21, "0.0"},
                    {72, "2"}, {10, "11.0"}, {20, "0.0"}, {40, "1.0"}, {50, "0.0"}, {51, "180.0"}, {73, "1"},
                    {97, "0"}, {75, "1"}, {76, "1"}, {52, "0.0"}, {41, "1.0"}, {77, "0"}, {78, "1"}, {53, "45.0"},
                    {43, "1.0"}, {44, "2.0"}, {45, "-0.5"}, {46, "0.5"}, {79, "0"}, {98, "1"}, {10, "1.0"},
                    {20, "1.0"}});
}

// The points a hatch's groups define, read on their own whatever form its
// paths take (an uneven scale writes bulged paths and arcs as elliptic
// edges): first those off its paths, the pattern's base point and the
// seed; then each vertex, each end of an edge and the middle of each arc
// or bulged piece, once.
Points hatchPoints(const Entity& e)
{
    const KeptGroups g = e.data().rare().foreignBody.unpacked();
    size_t i = 0;
    while (i < g.size() && g[i].code != 91)
        ++i;
    auto num = [&](int code) {
        EXPECT_TRUE(i < g.size() && g[i].code == code) << "group " << code << " expected at " << i;
        return i < g.size() ? g[i++].value.trimmed().toDouble() : 0.0;
    };
    auto pt = [&](int code) {
        const double x = num(code);
        return Pt2{x, num(code + 10)};
    };
    Points on;
    for (int p = int(num(91)); p > 0; --p) {
        if (int(num(92)) & 2) {
            const bool bulged = num(72) != 0;
            num(73);
            Points v;
            std::vector<double> b;
            for (int k = int(num(93)); k > 0; --k) {
                v.push_back(pt(10));
                b.push_back(bulged && g[i].code == 42 ? num(42) : 0);
            }
            for (size_t k = 0; k < v.size(); ++k) {
                on.push_back(v[k]);
                if (b[k] != 0)
                    on.push_back(bulgeMiddle(v[k], v[(k + 1) % v.size()], b[k]));
            }
        } else {
            for (int k = int(num(93)); k > 0; --k) {
                const int type = int(num(72));
                if (type == 1) {
                    on.push_back(pt(10));
                    on.push_back(pt(11));
                    continue;
                }
                const Pt2 c = pt(10), m = type == 3 ? pt(11) : Pt2{1, 0};
                const double r = num(40);
                double a0 = num(50) * M_PI / 180, a1 = num(51) * M_PI / 180;
                if (num(73) == 0) { // clockwise: its angles counted clockwise
                    std::swap(a0, a1);
                    a0 = -a0;
                    a1 = -a1;
                }
                // an arc of radius r; an ellipse of half axes m and r times m
                // turned a quarter, its angles standing in those axes
                const Pt2 f = type == 3 ? m : Pt2{r, 0}, s = type == 3 ? Pt2{-m.y * r, m.x * r} : Pt2{0, r};
                auto param = [&](double a) { return type == 3 ? std::atan2(std::sin(a) / r, std::cos(a)) : a; };
                const double t0 = param(a0);
                double t1 = param(a1);
                while (t1 <= t0)
                    t1 += 2 * M_PI;
                for (double t : {t0, (t0 + t1) / 2, t1})
                    on.push_back({c.x + f.x * std::cos(t) + s.x * std::sin(t), c.y + f.y * std::cos(t) + s.y * std::sin(t)});
            }
        }
        for (int k = int(num(97)); k > 0; --k)
            ++i;
    }
    while (i < g.size() && g[i].code != 98)
        ++i;
    num(98);
    Points out{{groups(e, 43).at(0), groups(e, 44).at(0)}, pt(10)};
    for (const Pt2& q : on)
        if (std::none_of(out.begin() + 2, out.end(), [&](const Pt2& o) { return std::hypot(o.x - q.x, o.y - q.y) < 1e-9; }))
            out.push_back(q);
    return out;
}

Entity* spline(Block& b)
{
    return foreign(b, "SPLINE", {{100, "AcDbSpline"}, {70, "8"}, {71, "3"}, {72, "8"}, {73, "4"}, {74, "0"},
                                 {40, "0"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"},
                                 {40, "1"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {10, "1.0"}, {20, "2.0"},
                                 {30, "0.0"}, {10, "3.0"}, {20, "2.0"}, {30, "0.0"}, {10, "4.0"}, {20, "0.0"},
                                 {30, "0.0"}});
}

// Where a snap lands, by the bit of OSMODE that finds it.
struct SnapAt {
    int mode;
    Pt2 p;
};
using Snaps = std::vector<SnapAt>;

struct Kind {
    const char* what;
    std::function<Entity*(Block&)> make;
    std::function<Points(const Entity&)> points;
    bool uneven = true; // takes an uneven scale
    size_t off = 0;     // points first that are not on it (a centre); 100: it has no box (a ray)
    std::function<double(const Entity&)> size = nullptr; // a length a transform scales (a radius)
    // Its snaps as made, which a transform carries along; empty: none of
    // any kind. Null: not asked here.
    std::function<Snaps(const Entity&)> snaps = nullptr;
    int pieces = -1; // the pieces EXPLODE makes of it, 0: it stays whole; -1: not asked here
    // Mirrored in place to stay readable: its snaps read off it as it stands.
    bool upright = false;
    const char* piece = "LINE"; // what EXPLODE makes of it
};

// The snaps of a kind that has them at fixed points.
std::function<Snaps(const Entity&)> snapsAt(Snaps s)
{
    return [s](const Entity&) { return s; };
}

const Kind kinds[] = {
    {"line", [](Block& b) { return b.AddLine({1, 2, 0}, {5, 3, 0}); },
     [](const Entity& e) { return Points{p2v(e.StartPoint()), p2v(e.EndPoint())}; }},
    {"point", [](Block& b) { return b.AddPoint({3, 4, 0}); },
     [](const Entity& e) { return Points{p2v(e.Coordinate3())}; }},
    {"circle", [](Block& b) { return b.AddCircle({2, 2, 0}, 1.5); },
     [](const Entity& e) { return Points{p2v(e.Center())}; }, false, 1,
     [](const Entity& e) { return e.Radius(); }},
    {"arc", [](Block& b) { return b.AddArc({2, 2, 0}, 1.5, 0.3, 2.0); },
     [](const Entity& e) { return arcPoints3(p2v(e.Center()), e.Radius(), e.StartAngle(), e.EndAngle()); }, false, 1},
    {"text", [](Block& b) { return b.AddText(QStringLiteral("AB"), {1, 1, 0}, 2); }, textCorners},
    {"mtext", [](Block& b) { return b.AddMText({1, 5, 0}, 6, QStringLiteral("AB")); }, mtextFrame, true, 4, nullptr,
     [](const Entity& e) { return Snaps{{64, p2v(e.InsertionPoint())}}; }, 1, true, "TEXT"},
    {"lightweight polyline with an arc",
     [](Block& b) { return test::lw(b, {0, 0, 4, 0, 4, 3}, false, {0.5}); }, polylinePoints, false},
    {"lightweight polyline of lines", [](Block& b) { return test::lw(b, {0, 0, 4, 0, 4, 3}); }, polylinePoints},
    {"2D polyline", [](Block& b) { return b.AddPolyline({0, 0, 0, 4, 0, 0, 4, 3, 0}); }, polylinePoints},
    {"3D polyline", [](Block& b) { return b.Add3DPoly({0, 0, 1, 4, 0, 2, 4, 3, 3}); }, polylinePoints},
    {"block reference",
     [](Block& b) {
         b.document().BlocksAdd({0, 0, 0}, QStringLiteral("flag")).AddLine({0, 0, 0}, {1, 0.5, 0});
         return b.InsertBlock({2, 1, 0}, QStringLiteral("flag"), 2, 1, 1, 0);
     },
     [](const Entity& e) {
         // the ends of the block's line as the reference places them
         const Pt2 o = p2v(e.InsertionPoint());
         const double r = e.Rotation(), x = e.XScaleFactor(), y = e.YScaleFactor() * 0.5;
         return Points{o, {o.x + x * std::cos(r) - y * std::sin(r), o.y + x * std::sin(r) + y * std::cos(r)}};
     }},
    {"region",
     [](Block& b) {
         Entity* outline = test::lw(b, {0, 0, 4, 0, 4, 3}, true, {0, 0.4});
         Entity* r = b.AddRegion({outline}).front();
         outline->Delete();
         return r;
     },
     [](const Entity& e) {
         Points out;
         const auto& loop = e.data().rare().region().regionLoops.at(0);
         for (size_t i = 0; i < loop.size(); ++i) {
             const Vertex &a = loop[i], &b = loop[(i + 1) % loop.size()];
             out.push_back({a.x, a.y});
             if (a.bulge != 0)
                 out.push_back(bulgeMiddle({a.x, a.y}, {b.x, b.y}, a.bulge));
         }
         return out;
     },
     false},
    {"image", [](Block& b) { return b.AddRaster(QStringLiteral("a.png"), {1, 1, 0}, 2, 0.2); },
     [](const Entity& e) {
         const RareImage& r = e.data().rare().image();
         const Pt2 o{e.data().v[0].x, e.data().v[0].y};
         return Points{o, {o.x + r.u.x * r.pixelsW, o.y + r.u.y * r.pixelsW},
                       {o.x + r.vv.x * r.pixelsH, o.y + r.vv.y * r.pixelsH}};
     },
     true, 0, nullptr,
     [](const Entity& e) {
         // its insertion point and its frame's corners
         const RareImage& r = e.data().rare().image();
         const Pt2 o{e.data().v[0].x, e.data().v[0].y}, u{r.u.x * r.pixelsW, r.u.y * r.pixelsW},
                   v{r.vv.x * r.pixelsH, r.vv.y * r.pixelsH};
         return Snaps{{64, o}, {1, o}, {1, {o.x + u.x, o.y + u.y}}, {1, {o.x + u.x + v.x, o.y + u.y + v.y}},
                      {1, {o.x + v.x, o.y + v.y}}};
     },
     0},
    {"spline", spline, [](const Entity& e) { return pairs(e, 10); }, true, 0, nullptr,
     snapsAt({{1, {0, 0}}, {1, {4, 0}}}), 0},
    {"ellipse",
     [](Block& b) {
         return foreign(b, "ELLIPSE", {{100, "AcDbEllipse"}, {10, "2.0"}, {20, "1.0"}, {30, "0.0"}, {11, "3.0"},
                                       {21, "1.0"}, {31, "0.0"}, {210, "0.0"}, {220, "0.0"}, {230, "1.0"},
                                       {40, "0.5"}, {41, "0.5"}, {42, "2.5"}});
     },
     ellipsePoints, true, 1, nullptr,
     [](const Entity& e) {
         // its centre and the ends of its arc (its quadrants move off its axes under an uneven scale)
         const Points p = ellipsePoints(e);
         return Snaps{{4, p[0]}, {1, p[1]}, {1, p[2]}};
     },
     0},
    {"ray",
     [](Block& b) {
         return foreign(b, "RAY", {{100, "AcDbRay"}, {10, "1.0"}, {20, "2.0"}, {30, "0.0"}, {11, "0.6"},
                                   {21, "0.8"}, {31, "0.0"}});
     },
     [](const Entity& e) {
         const Pt2 o = pairs(e, 10).at(0), d = pairs(e, 11).at(0);
         EXPECT_NEAR(std::hypot(d.x, d.y), 1, 1e-12) << "a ray's direction stays a unit";
         return Points{o};
     },
     true, 100, nullptr, snapsAt({{1, {1, 2}}}), 0},
    {"solid",
     [](Block& b) {
         return foreign(b, "SOLID", {{100, "AcDbTrace"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {11, "2.0"},
                                     {21, "0.0"}, {31, "0.0"}, {12, "0.0"}, {22, "1.0"}, {32, "0.0"}, {13, "2.0"},
                                     {23, "1.0"}, {33, "0.0"}});
     },
     [](const Entity& e) {
         Points out;
         for (int code : {10, 11, 12, 13})
             out.push_back(pairs(e, code).at(0));
         return out;
     },
     true, 0, nullptr, snapsAt({{1, {0, 0}}, {1, {2, 0}}, {1, {0, 1}}, {1, {2, 1}}}), 0},
    {"construction line",
     [](Block& b) {
         return foreign(b, "XLINE", {{100, "AcDbXline"}, {10, "1.0"}, {20, "2.0"}, {30, "0.0"}, {11, "0.6"},
                                     {21, "0.8"}, {31, "0.0"}});
     },
     [](const Entity& e) {
         const Pt2 o = pairs(e, 10).at(0), d = pairs(e, 11).at(0);
         EXPECT_NEAR(std::hypot(d.x, d.y), 1, 1e-12) << "its direction stays a unit";
         return Points{o};
     },
     true, 100, nullptr, snapsAt({{2, {1, 2}}}), 0},
    {"trace",
     [](Block& b) {
         return foreign(b, "TRACE", {{100, "AcDbTrace"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {11, "2.0"},
                                     {21, "0.0"}, {31, "0.0"}, {12, "0.0"}, {22, "1.0"}, {32, "0.0"}, {13, "2.0"},
                                     {23, "1.0"}, {33, "0.0"}});
     },
     [](const Entity& e) { return Points{pairs(e, 10)[0], pairs(e, 11)[0], pairs(e, 12)[0], pairs(e, 13)[0]}; },
     true, 0, nullptr, snapsAt({{1, {0, 0}}, {1, {2, 0}}, {1, {0, 1}}, {1, {2, 1}}}), 0},
    {"3D face",
     [](Block& b) {
         return foreign(b, "3DFACE", {{100, "AcDbFace"}, {10, "0.0"}, {20, "0.0"}, {30, "1.0"}, {11, "2.0"},
                                      {21, "0.0"}, {31, "2.0"}, {12, "2.0"}, {22, "1.0"}, {32, "3.0"}, {13, "0.0"},
                                      {23, "1.0"}, {33, "4.0"}});
     },
     [](const Entity& e) { return Points{pairs(e, 10)[0], pairs(e, 11)[0], pairs(e, 12)[0], pairs(e, 13)[0]}; },
     true, 0, nullptr, snapsAt({{1, {0, 0}}, {1, {2, 0}}, {1, {2, 1}}, {1, {0, 1}}}), 0},
    {"leader",
     [](Block& b) {
         return foreign(b, "LEADER", {{100, "AcDbLeader"}, {3, "STANDARD"}, {71, "1"}, {72, "0"}, {73, "3"},
                                      {74, "0"}, {75, "0"}, {40, "0.0"}, {41, "0.0"}, {76, "3"}, {10, "0.0"},
                                      {20, "0.0"}, {30, "0.0"}, {10, "2.0"}, {20, "1.0"}, {30, "0.0"}, {10, "3.0"},
                                      {20, "1.0"}, {30, "0.0"}, {210, "0.0"}, {220, "0.0"}, {230, "1.0"},
                                      {211, "1.0"}, {221, "0.0"}, {231, "0.0"}});
     },
     [](const Entity& e) { return pairs(e, 10); }, false, 0, nullptr,
     snapsAt({{1, {0, 0}}, {1, {2, 1}}, {1, {3, 1}}, {2, {1, 0.5}}, {2, {2.5, 1}}}), 2},
    {"hatch", [](Block& b) { return hatch(b); }, hatchPoints, true, 2, nullptr, snapsAt({}), 0},
    {"hatch seen from below", [](Block& b) { return hatch(b, "-1.0"); },
     [](const Entity& e) {
         // its groups stand in its own plane, whose x runs the other way
         // while it is seen from below (a mirror turns it over)
         Points p = hatchPoints(e);
         const KeptGroups g = e.data().rare().foreignBody.unpacked();
         const bool below = std::any_of(g.begin(), g.end(), [](const KeptGroup& k) {
             return k.code == 230 && k.value.trimmed().toDouble() < 0;
         });
         for (Pt2& q : p)
             q.x = below ? -q.x : q.x;
         return p;
     },
     true, 2, nullptr, snapsAt({}), 0},
    {"polyface mesh",
     [](Block& b) {
         // two corners and a face over them and a third; the face record has no place of its own
         return mesh(b, "64",
                     {{{100, "AcDbVertex"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {70, "192"}},
                      {{100, "AcDbVertex"}, {10, "3.0"}, {20, "1.0"}, {30, "0.0"}, {70, "192"}},
                      {{100, "AcDbVertex"}, {10, "1.0"}, {20, "4.0"}, {30, "2.0"}, {70, "192"}},
                      {{100, "AcDbVertex"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {70, "128"}, {71, "1"},
                       {72, "2"}, {73, "-3"}}},
                     {{71, "3"}, {72, "1"}});
     },
     meshPlaces, true, 0, nullptr, snapsAt({{1, {0, 0}}, {1, {3, 1}}, {1, {1, 4}}}), 1, false, "3DFACE"},
    {"polygon mesh",
     [](Block& b) {
         return mesh(b, "16",
                     {{{10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {70, "64"}},
                      {{10, "2.0"}, {20, "0.5"}, {30, "0.0"}, {70, "64"}},
                      {{10, "0.5"}, {20, "2.0"}, {30, "1.0"}, {70, "64"}},
                      {{10, "2.5"}, {20, "2.5"}, {30, "1.0"}, {70, "64"}}},
                     {{71, "2"}, {72, "2"}});
     },
     meshPlaces, true, 0, nullptr, snapsAt({{1, {0, 0}}, {1, {2, 0.5}}, {1, {0.5, 2}}, {1, {2.5, 2.5}}}), 1, false,
     "3DFACE"},
    {"wipeout",
     [](Block& b) {
         return foreign(b, "WIPEOUT", {{100, "AcDbRasterImage"}, {90, "0"}, {10, "1.0"}, {20, "1.0"}, {30, "0.0"},
                                       {11, "0.5"}, {21, "0.0"}, {31, "0.0"}, {12, "0.0"}, {22, "0.25"}, {32, "0.0"},
                                       {13, "4.0"}, {23, "4.0"}, {280, "1"}, {71, "1"}, {91, "2"}, {14, "-0.5"},
                                       {24, "-0.5"}, {14, "3.5"}, {24, "3.5"}});
     },
     [](const Entity& e) {
         const Pt2 o = pairs(e, 10).at(0), u = pairs(e, 11).at(0), v = pairs(e, 12).at(0);
         EXPECT_EQ(pairs(e, 14).at(1).x, 3.5) << "its clip stays in pixels";
         return Points{o, {o.x + 4 * u.x, o.y + 4 * u.y}, {o.x + 4 * v.x, o.y + 4 * v.y}};
     },
     true, 0, nullptr, snapsAt({{1, {1, 1}}, {1, {3, 1}}, {1, {3, 2}}, {1, {1, 2}}}), 0},
};

struct Move {
    const char* what;
    Affine t;
    bool uneven;
};

Affine uneven()
{
    Affine t;
    t.a = 2;
    t.d = 0.5;
    t.tx = -1;
    t.ty = 0.5;
    return t;
}

const Move moves[] = {
    {"translation", Affine::translation(3.5, -2, 0), false},
    {"rotation", Affine::rotation({1, 2, 0}, 0.7), false},
    {"scale", Affine::scaling({1, 2, 0}, 2.5), false},
    {"uneven scale", uneven(), true},
    {"reflection", Affine::reflection({0, 1, 0}, {2, 3, 0}), false},
};

bool near(const Pt2& a, const Pt2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y) < 1e-9 * (1 + std::hypot(a.x, a.y));
}

// Each point of want among got, and as many.
void expectSamePoints(const Points& got, const Points& want, const std::string& where)
{
    ASSERT_EQ(got.size(), want.size()) << where;
    for (const Pt2& w : want)
        EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const Pt2& g) { return near(g, w); }))
            << where << ": (" << w.x << ", " << w.y << ") missing";
}

// Every snap a kind's row gives for the bits asked.
struct SnapList final : SnapSink {
    Snaps got;
    void see(int mode, const Pt2& p, double) override { got.push_back({mode, p}); }
};

// Its snaps after the transform are those it had, carried along (as it
// stands: the identity); the window's snap finds the first of them.
void expectSnaps(Document& doc, const Entity& e, const Snaps& before, const Affine& t, bool bounded,
                 const std::string& where)
{
    int osmode = 0;
    for (const SnapAt& s : before)
        osmode |= s.mode;
    SnapList list;
    const std::optional<geom::Curve> c = geom::curveOf(e);
    if (const auto snaps = rowOf(e).snaps)
        snaps(e, c ? &*c : nullptr, osmode ? osmode : kSnapBits, list);
    ASSERT_EQ(list.got.size(), before.size()) << where << ": its snaps";
    for (const SnapAt& s : before) {
        const Pt2 w = t.apply(s.p);
        EXPECT_TRUE(std::any_of(list.got.begin(), list.got.end(),
                                [&](const SnapAt& g) { return g.mode == s.mode && near(g.p, w); }))
            << where << ": snap " << s.mode << " at (" << w.x << ", " << w.y << ") missing";
    }
    if (before.empty() || !bounded)
        return;
    const Pt2 w = t.apply(before[0].p);
    const Snap found = findSnap(doc, {w.x + 1e-4, w.y, 0}, before[0].mode, 1e-3);
    EXPECT_EQ(found.mode, before[0].mode) << where << ": the snap near it";
    EXPECT_TRUE(near({found.p.x, found.p.y}, w)) << where << ": the snap near it at " << found.p.x << ", " << found.p.y;
}

// The points that place a piece EXPLODE made: a line's ends, a text's
// insertion point, a 3D face's corners.
Points piecePoints(const Entity& e)
{
    if (e.kind() == EntityKind::Line)
        return {p2v(e.StartPoint()), p2v(e.EndPoint())};
    if (e.kind() == EntityKind::Text)
        return {p2v(e.InsertionPoint())};
    return {pairs(e, 10).at(0), pairs(e, 11).at(0), pairs(e, 12).at(0), pairs(e, 13).at(0)};
}

// EXPLODE leaves it whole, or makes pieces of one kind placed at its points.
void expectExplode(test::CadHost& h, Entity* e, int pieces, const char* piece, const Points& points,
                   const std::string& where)
{
    h.app.runCommandText(h.doc(), QStringLiteral("EXPLODE\rALL\r\r"));
    if (pieces == 0) {
        EXPECT_FALSE(e->isErased()) << where << ": it stays whole";
        EXPECT_TRUE(h.app.transcript().contains(QStringLiteral("1 个对象无法分解。"))) << where;
        return;
    }
    EXPECT_TRUE(e->isErased()) << where << ": exploded";
    int made = 0;
    for (Entity* x : h.ms().entities()) {
        if (x->isErased())
            continue;
        EXPECT_EQ(x->dxfName(), QString::fromLatin1(piece)) << where;
        if (x->dxfName() != QString::fromLatin1(piece))
            continue;
        ++made;
        for (const Pt2& at : piecePoints(*x))
            EXPECT_TRUE(std::any_of(points.begin(), points.end(), [&](const Pt2& p) { return near(p, at); }))
                << where << ": a piece at (" << at.x << ", " << at.y << "), none of its points";
    }
    EXPECT_EQ(made, pieces) << where;
}

} // namespace

TEST(CadTransforms, EveryKindTakesTheTransformOrSaysItCannot)
{
    for (const Kind& k : kinds) {
        for (const Move& m : moves) {
            test::CadHost h;
            Entity* e = k.make(h.ms());
            const std::string where = std::string(k.what) + " under " + m.what;
            const Points before = k.points(*e);
            const Snaps snapsBefore = k.snaps ? k.snaps(*e) : Snaps{};
            if (m.uneven && !k.uneven) {
                EXPECT_EQ(e->fits(m.t), Entity::Fit::Unable) << where;
                EXPECT_EQ(test::errorOf([&] { e->TransformBy(m.t); }), int(fail::NoMember)) << where;
                expectSamePoints(k.points(*e), before, where + " (left as it was)");
                continue;
            }
            ASSERT_EQ(e->fits(m.t), Entity::Fit::Fine) << where;
            e->TransformBy(m.t);
            Points want;
            for (const Pt2& p : before)
                want.push_back(m.t.apply(p));
            const Points got = k.points(*e);
            expectSamePoints(got, want, where);
            if (k.size) {
                EXPECT_NEAR(k.size(*e), k.size(*k.make(h.ms())) * m.t.lengthScale(), 1e-12) << where;
            }
            if (k.snaps && k.upright && m.t.reflects())
                expectSnaps(h.doc(), *e, k.snaps(*e), Affine{}, k.off < 100, where);
            else if (k.snaps)
                expectSnaps(h.doc(), *e, snapsBefore, m.t, k.off < 100, where);
            if (k.off >= 100) {
                EXPECT_FALSE(e->box().valid()) << where << ": it runs without end, so the extents leave it out";
                if (k.pieces >= 0)
                    expectExplode(h, e, k.pieces, k.piece, got, where);
                continue;
            }
            Point lo, hi;
            e->GetBoundingBox(lo, hi);
            const Box box{lo.x, lo.y, hi.x, hi.y};
            for (size_t i = k.off; i < got.size(); ++i)
                EXPECT_TRUE(got[i].x >= box.minX - 1e-9 && got[i].x <= box.maxX + 1e-9
                            && got[i].y >= box.minY - 1e-9 && got[i].y <= box.maxY + 1e-9)
                    << where << ": (" << got[i].x << ", " << got[i].y << ") outside its box " << box.minX << "," << box.minY << " " << box.maxX << "," << box.maxY;
            if (k.pieces >= 0)
                expectExplode(h, e, k.pieces, k.piece, got, where);
        }
    }
}

// A copy answers as the kind it copies: its number, its box, what it
// takes.
TEST(CadTransforms, ACopyOfEveryKindAnswersAsItsKind)
{
    const Affine squashed = uneven();
    for (const Kind& k : kinds) {
        test::CadHost h;
        Entity* e = k.make(h.ms());
        const Entity* c = e->Copy();
        EXPECT_EQ(c->EntityType(), e->EntityType()) << k.what;
        EXPECT_EQ(c->ObjectName(), e->ObjectName()) << k.what;
        const Box a = e->box(), b = c->box();
        EXPECT_EQ(std::vector<double>({b.minX, b.minY, b.maxX, b.maxY}),
                  std::vector<double>({a.minX, a.minY, a.maxX, a.maxY}))
            << k.what;
        EXPECT_EQ(c->fits(squashed), e->fits(squashed)) << k.what;
    }
}

// A hatch path of a spline edge and a line: the curve stays within its
// control points, and the edge after it is read.
TEST(CadTransforms, AHatchIsBoundedByItsSplineEdge)
{
    test::CadHost h;
    Entity* e = foreign(h.ms(), "HATCH",
                        {{100, "AcDbHatch"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {2, "SOLID"}, {70, "1"},
                         {71, "0"}, {91, "1"}, {92, "1"}, {93, "2"}, {72, "4"}, {94, "3"}, {73, "0"}, {74, "0"},
                         {95, "8"}, {96, "4"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"},
                         {40, "1"}, {40, "1"}, {10, "0.0"}, {20, "0.0"}, {10, "1.0"}, {20, "2.0"}, {10, "3.0"},
                         {20, "2.0"}, {10, "4.0"}, {20, "0.0"}, {72, "1"}, {10, "4.0"}, {20, "0.0"}, {11, "-1.0"},
                         {21, "0.0"}, {97, "0"}, {75, "0"}, {76, "1"}, {98, "0"}});
    const Box b = e->box();
    EXPECT_EQ(std::vector<double>({b.minX, b.minY, b.maxX, b.maxY}), std::vector<double>({-1, 0, 4, 2}));
}

TEST(CadTransforms, MirroredTextReadsForwardsInTheMirroredBox)
{
    const struct {
        const char* what;
        Point a, b;
        double rotation; // wanted after
    } cases[] = {
        {"about a vertical line", {0, 0, 0}, {0, 1, 0}, 0},
        {"about a horizontal line", {0, 0, 0}, {1, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        test::CadHost h;
        Entity* t = h.ms().AddText(QStringLiteral("AB"), {1, 1, 0}, 2);
        const Points before = textCorners(*t);
        const Affine m = Affine::reflection(c.a, c.b);
        t->TransformBy(m);
        EXPECT_NEAR(t->Rotation(), c.rotation, 1e-12) << c.what;
        Points want;
        for (const Pt2& p : before)
            want.push_back(m.apply(p));
        expectSamePoints(textCorners(*t), want, c.what);
    }
}

// The kinds kept as read whose groups the host does not understand well
// enough to change them: a dimension (its block drawn for it), a
// multiline, a shape, a tolerance, an attribute definition, a solid of the
// modeller and a polyface mesh (its vertices in records of their own).
TEST(CadTransforms, AKindThatCannotMoveIsReportedBeforeAnythingChanges)
{
    using Groups = std::vector<std::pair<int, const char*>>;
    const struct {
        const char* type;
        Groups groups;
    } unable[] = {
        {"DIMENSION", {{100, "AcDbDimension"}, {2, "*D1"}, {10, "1.0"}, {20, "1.0"}, {30, "0.0"}}},
        {"MLINE", {{100, "AcDbMline"}, {2, "STANDARD"}, {40, "1.0"}, {70, "0"}, {71, "1"}, {72, "2"}, {73, "2"},
                   {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {210, "0.0"}, {220, "0.0"}, {230, "1.0"}, {11, "0.0"},
                   {21, "0.0"}, {31, "0.0"}, {12, "1.0"}, {22, "0.0"}, {32, "0.0"}, {13, "0.0"}, {23, "1.0"},
                   {33, "0.0"}, {11, "4.0"}, {21, "0.0"}, {31, "0.0"}, {12, "1.0"}, {22, "0.0"}, {32, "0.0"},
                   {13, "0.0"}, {23, "1.0"}, {33, "0.0"}}},
        {"SHAPE", {{100, "AcDbShape"}, {10, "1.0"}, {20, "1.0"}, {30, "0.0"}, {40, "2.0"}, {2, "BOX"}}},
        {"TOLERANCE", {{100, "AcDbFcf"}, {3, "STANDARD"}, {10, "1.0"}, {20, "1.0"}, {30, "0.0"}, {1, "{\\Fgdt;j}"},
                       {11, "1.0"}, {21, "0.0"}, {31, "0.0"}}},
        {"ATTDEF", {{100, "AcDbText"}, {10, "1.0"}, {20, "1.0"}, {30, "0.0"}, {40, "2.0"}, {1, "X"},
                    {100, "AcDbAttributeDefinition"}, {3, "PROMPT"}, {2, "TAG"}, {70, "0"}}},
        {"3DSOLID", {{100, "AcDbModelerGeometry"}, {70, "1"}, {1, "acis"}}},
    };
    for (const auto& u : unable) {
        for (const Move& m : moves) {
            test::CadHost h;
            Entity* e = foreign(h.ms(), u.type, u.groups);
            const std::string where = std::string(u.type) + " under " + m.what;
            const KeptGroups body = e->data().rare().foreignBody.unpacked();
            EXPECT_EQ(e->fits(m.t), Entity::Fit::Unable) << where;
            EXPECT_EQ(test::errorOf([&] { e->TransformBy(m.t); }), int(fail::NoMember)) << where;
            const KeptGroups after = e->data().rare().foreignBody.unpacked();
            ASSERT_EQ(after.size(), body.size()) << where;
            for (size_t i = 0; i < body.size(); ++i)
                EXPECT_EQ(after[i].value, body[i].value) << where << ", group " << i;
        }
    }
}

TEST(CadTransforms, AResultPastTheLargestRealChangesNothing)
{
    test::CadHost h;
    // a result past the largest real changes nothing, a kind kept as read too
    Entity* far = h.ms().AddCircle({1e308, 0, 0}, 1);
    EXPECT_EQ(far->fits(Affine::translation(1e308, 0, 0)), Entity::Fit::Overflow);
    EXPECT_THROW(far->Move({0, 0, 0}, {1e308, 0, 0}), RunError);
    EXPECT_EQ(far->Center(), (Point{1e308, 0, 0}));
    Entity* curve = foreign(h.ms(), "RAY", {{100, "AcDbRay"}, {10, "1e308"}, {20, "0.0"}, {11, "1.0"}, {21, "0.0"}});
    EXPECT_EQ(curve->fits(Affine::translation(1e308, 0, 0)), Entity::Fit::Overflow);
    EXPECT_THROW(curve->Move({0, 0, 0}, {1e308, 0, 0}), RunError);
    EXPECT_EQ(groups(*curve, 10), std::vector<double>{1e308});
}

// The modify commands at the command line over a line, a hatch, a
// dimension (which cannot move), a spline and a line.
struct Sheet : test::CadHost {
    std::vector<Entity*> all;
    Sheet()
    {
        all = {ms().AddLine({0, 0, 0}, {1, 0, 0}), hatch(ms()),
               foreign(ms(), "DIMENSION", {{100, "AcDbDimension"}, {10, "1.0"}, {20, "1.0"}, {30, "0.0"}}),
               spline(ms()), ms().AddLine({0, 1, 0}, {1, 1, 0})};
    }
    Points seen(int i) const
    {
        const Entity& e = *all[size_t(i)];
        return e.kind() == EntityKind::Line ? Points{p2v(e.StartPoint()), p2v(e.EndPoint())}
               : i == 1                     ? hatchPoints(e)
                                            : pairs(e, 10);
    }
};

TEST(CadTransforms, ModifyCommandsChangeAllTheyCanAndSayWhich)
{
    const struct {
        const char* what;
        QString typed;
        Affine t;
        QString said;
        size_t count = 5; // entities after; the changed ones last when more
    } cases[] = {
        {"MOVE", QStringLiteral("MOVE\rALL\r\r0,0\r3.5,-2\r"), Affine::translation(3.5, -2, 0),
         QStringLiteral("1 个对象无法移动。")},
        {"ROTATE", QStringLiteral("ROTATE\rALL\r\r1,2\r40\r"), Affine::rotation({1, 2, 0}, 40 * M_PI / 180),
         QStringLiteral("1 个对象无法旋转。")},
        {"SCALE", QStringLiteral("SCALE\rALL\r\r1,1\r2.5\r"), Affine::scaling({1, 1, 0}, 2.5),
         QStringLiteral("1 个对象无法缩放。")},
        {"MIRROR erasing the sources", QStringLiteral("MIRROR\rALL\r\r0,1\r2,3\rY\r"),
         Affine::reflection({0, 1, 0}, {2, 3, 0}), QStringLiteral("1 个对象无法镜像。")},
        {"MIRROR keeping them", QStringLiteral("MIRROR\rALL\r\r0,1\r2,3\rN\r"),
         Affine::reflection({0, 1, 0}, {2, 3, 0}), QStringLiteral("1 个对象无法镜像。"), 9},
        {"COPY", QStringLiteral("COPY\rALL\r\r0,0\r3.5,-2\r\r"), Affine::translation(3.5, -2, 0),
         QStringLiteral("1 个对象无法复制。"), 9},
    };
    for (const auto& c : cases) {
        Sheet h;
        std::vector<Points> want;
        for (int i = 0; i < 5; ++i) {
            Points w;
            for (const Pt2& p : h.seen(i))
                w.push_back(i == 2 ? p : c.t.apply(p));
            want.push_back(w);
        }
        h.app.runCommandText(h.doc(), c.typed);
        EXPECT_TRUE(h.app.transcript().contains(c.said)) << c.what << "\n" << h.app.transcript().toStdString();
        // the changed ones: in place, or (COPY, MIRROR) the new ones after the sources
        const std::vector<Entity*> now = h.ms().entities();
        ASSERT_EQ(now.size(), c.count) << c.what;
        if (c.typed.startsWith(QLatin1String("COPY")) || c.typed.startsWith(QLatin1String("MIRROR"))) {
            const std::vector<Entity*> made(now.end() - 4, now.end());
            h.all = {made[0], made[1], h.all[2], made[2], made[3]};
        }
        for (int i = 0; i < 5; ++i)
            expectSamePoints(h.seen(i), want[size_t(i)], std::string(c.what) + " entity " + std::to_string(i));
    }
}

TEST(CadTransforms, AnOverflowChangesNothingAndAsksAgain)
{
    test::CadHost h;
    Entity* line = h.ms().AddLine({0, 0, 0}, {1, 0, 0});
    Entity* far = h.ms().AddCircle({1e308, 0, 0}, 1);
    h.app.runCommandText(h.doc(), QStringLiteral("MOVE\rALL\r\r0,0\r1e308,0\r5,0\r"));
    EXPECT_TRUE(h.app.transcript().contains(QStringLiteral("结果超出范围，未作更改。")))
        << h.app.transcript().toStdString();
    EXPECT_FALSE(h.app.transcript().contains(QStringLiteral("*取消*"))) << h.app.transcript().toStdString();
    // asked again: the second answer moved both
    EXPECT_EQ(line->StartPoint(), (Point{5, 0, 0}));
    EXPECT_EQ(far->Center(), (Point{1e308 + 5, 0, 0}));
}

TEST(CadTransforms, ExplodeShowsWhatTheReferenceShows)
{
    test::CadHost h;
    Block& def = h.doc().BlocksAdd({0, 0, 0}, QStringLiteral("parts"));
    def.AddArc({0, 0, 0}, 1, 0, M_PI / 2);
    def.AddCircle({0, 0, 0}, 1);
    Block& outer = h.doc().BlocksAdd({0, 0, 0}, QStringLiteral("outer"));
    outer.InsertBlock({10, 0, 0}, QStringLiteral("parts"), 1, 1, 1, 0);

    // Y scale -1: the arc runs 270°-360°, the circle stays a circle
    std::vector<Entity*> parts = h.ms().InsertBlock({0, 0, 0}, QStringLiteral("parts"), 1, -1, 1, 0)->Explode();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_NEAR(parts[0]->StartAngle(), 3 * M_PI / 2, 1e-12);
    EXPECT_NEAR(std::fmod(parts[0]->EndAngle(), 2 * M_PI), 0, 1e-12);
    EXPECT_EQ(parts[1]->kind(), EntityKind::Circle);

    // 4 by 1: the circle of radius 1 is an ellipse 8 by 2, the arc a quarter of it
    parts = h.ms().InsertBlock({0, 0, 0}, QStringLiteral("parts"), 4, 1, 1, 0)->Explode();
    ASSERT_EQ(parts.size(), 2u);
    for (Entity* e : parts) {
        ASSERT_EQ(e->dxfName(), QStringLiteral("ELLIPSE"));
        EXPECT_NEAR(std::hypot(pairs(*e, 11)[0].x, pairs(*e, 11)[0].y), 4, 1e-12);
        EXPECT_NEAR(groups(*e, 40)[0], 0.25, 1e-12);
    }
    const Points quarter = ellipsePoints(*parts[0]);
    expectSamePoints({quarter[1], quarter[2]}, {{4, 0}, {0, 1}}, "the arc's ends");

    // nested and mirrored: the inner reference keeps its parts, mirrored
    parts = h.ms().InsertBlock({0, 0, 0}, QStringLiteral("outer"), -1, 1, 1, 0)->Explode();
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_EQ(parts[0]->kind(), EntityKind::BlockReference);
    std::vector<Entity*> inner = parts[0]->Explode();
    ASSERT_EQ(inner.size(), 2u);
    const Point c = inner[0]->Center();
    EXPECT_NEAR(c.x, -10, 1e-12);
    // 0°-90° about x = -10 mirrored in x: 90°-180°
    EXPECT_NEAR(inner[0]->StartAngle(), M_PI / 2, 1e-12);
    EXPECT_NEAR(inner[0]->EndAngle(), M_PI, 1e-12);
}

// A multi-line text explodes into a text for each line that is not empty,
// each where the multi-line one drew that line, in its style (and the
// style's width), layer and colour; a polyface mesh into a face for each
// face record, its hidden edges kept.
TEST(CadTransforms, ExplodeMakesTextsWhereTheLinesStoodAndFacesWithTheirHiddenEdges)
{
    test::CadHost h;
    h.doc().Layers().Add(QStringLiteral("NOTES"));
    h.doc().TextStyles().Add(QStringLiteral("HZ")).widthFactor = 0.8;
    Entity* m = h.ms().AddMText({10, 20, 1}, 30, QStringLiteral("AB CD\\PEF\\P\\P{\\C1;GH}"));
    m->setHeight(2);
    m->setRotation(M_PI / 6);
    m->data().rareMut().attachment = 5;
    m->setLayer(QStringLiteral("NOTES"));
    m->setColor(5);
    m->setStyleName(QStringLiteral("HZ"));
    std::vector<TextLine> lines = layMText(m->TextString(), {10, 20}, 2, 30, 5, M_PI / 6);
    lines.erase(lines.begin() + 2); // the empty one
    Entity* face = mesh(h.ms(), "64",
                        {{{10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {70, "192"}},
                         {{10, "3.0"}, {20, "1.0"}, {30, "0.0"}, {70, "192"}},
                         {{10, "1.0"}, {20, "4.0"}, {30, "2.0"}, {70, "192"}},
                         {{10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {62, "4"}, {70, "128"}, {71, "1"}, {72, "-2"}, {73, "3"}}},
                        {{71, "3"}, {72, "1"}});
    h.app.runCommandText(h.doc(), QStringLiteral("EXPLODE\rALL\r\r"));
    EXPECT_TRUE(m->isErased() && face->isErased());
    std::vector<Entity*> texts, faces;
    for (Entity* e : h.ms().entities())
        (e->kind() == EntityKind::Text ? texts : faces).push_back(e);
    ASSERT_EQ(texts.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "line " + std::to_string(i);
        EXPECT_EQ(texts[i]->TextString(), lines[i].text) << where;
        EXPECT_EQ(texts[i]->Height(), 2) << where;
        EXPECT_NEAR(texts[i]->Rotation(), M_PI / 6, 1e-12) << where;
        EXPECT_EQ(texts[i]->StyleName(), QStringLiteral("HZ")) << where;
        EXPECT_EQ(texts[i]->ScaleFactor(), 0.8) << where;
        EXPECT_EQ(texts[i]->Layer(), QStringLiteral("NOTES")) << where;
        EXPECT_EQ(texts[i]->Color(), 5) << where;
        EXPECT_EQ(texts[i]->InsertionPoint().z, 1) << where;
        expectSamePoints({p2v(texts[i]->InsertionPoint())}, {lines[i].corners()[0]}, where);
    }
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0]->dxfName(), QStringLiteral("3DFACE"));
    EXPECT_EQ(groups(*faces[0], 70), std::vector<double>{2}) << "its second edge hidden";
    EXPECT_EQ(groups(*faces[0], 33), std::vector<double>{2}) << "a triangle's last corner twice";
    EXPECT_EQ(faces[0]->Color(), 4) << "its record's colour";
}

// EXPLODE says how many of a block's entities it left out because they
// cannot take the reference's placement: a dimension under any, a region
// under an uneven scale.
TEST(CadTransforms, ExplodeCountsThePartsItLeavesOut)
{
    test::CadHost h;
    Block& def = h.doc().BlocksAdd({0, 0, 0}, QStringLiteral("sheet"));
    def.AddLine({0, 0, 0}, {1, 0, 0});
    Entity* outline = test::lw(def, {0, 0, 4, 0, 4, 3}, true, {0.4});
    def.AddRegion({outline});
    outline->Delete();
    foreign(def, "DIMENSION", {{100, "AcDbDimension"}, {10, "1.0"}, {20, "1.0"}, {30, "0.0"}});
    h.ms().InsertBlock({0, 0, 0}, QStringLiteral("sheet"), -1, 1, 1, 0);
    h.ms().InsertBlock({0, 10, 0}, QStringLiteral("sheet"), 4, 1, 1, 0);
    h.app.runCommandText(h.doc(), QStringLiteral("EXPLODE\rALL\r\r"));
    EXPECT_TRUE(h.app.transcript().contains(QStringLiteral("3 个块内对象无法随块参照变换，已略去。")))
        << h.app.transcript().toStdString();
    std::vector<QString> kinds;
    for (Entity* e : h.ms().entities())
        kinds.push_back(e->dxfName());
    EXPECT_EQ(kinds, (std::vector<QString>{QStringLiteral("LINE"), QStringLiteral("REGION"), QStringLiteral("LINE")}));
}

// Run by check_transforms.py: the drawing it made, each command typed on it
// and the result saved, for ezdxf to compare with its own transforms.
TEST(CadTransforms, CommandsForIndependentCheck)
{
    const QByteArray dir = qgetenv("KELVOR_CAD_EXPORT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "run by check_transforms.py";
    const QDir work(QString::fromLocal8Bit(dir));
    QFile jobs(work.filePath(QStringLiteral("jobs.json")));
    ASSERT_TRUE(jobs.open(QIODevice::ReadOnly));
    for (const QJsonValue& v : QJsonDocument::fromJson(jobs.readAll()).array()) {
        const QJsonObject job = v.toObject();
        test::CadHost h;
        Document& d = h.app.DocumentsOpen(work.filePath(job[QStringLiteral("drawing")].toString()));
        h.app.runCommandText(d, job[QStringLiteral("typed")].toString());
        d.SaveAs(work.filePath(job[QStringLiteral("name")].toString() + QStringLiteral(".dxf")));
        QFile said(work.filePath(job[QStringLiteral("name")].toString() + QStringLiteral(".txt")));
        ASSERT_TRUE(said.open(QIODevice::WriteOnly));
        said.write(h.app.transcript().toUtf8());
    }
}
