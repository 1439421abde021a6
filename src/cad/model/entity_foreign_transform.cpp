// What a transform does to a kind kept as read: the groups its
// coordinates stand in are rewritten where the transform changes them;
// every other byte stays as read. The kept kinds' rows call on it with
// their forms (a hatch's paths and pattern, an ellipse's axes, a leader's
// vertices).
#include "cad/model/entity_kept.h"

#include "cad/model/geom_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace kelvor::cad {

namespace {

constexpr double kDeg = M_PI / 180.0;

std::optional<double> number(const KeptGroup& g)
{
    return keptNumber(g);
}

void setNumber(KeptGroup& g, double v)
{
    g.value = groupReal(v);
}

// A flag group turned over, as wide as it stood.
void setFlag(KeptGroup& g, bool on)
{
    const QByteArray digit = on ? "1" : "0";
    g.value = digit.rightJustified(g.value.size(), ' ');
}

// A walk through the groups in their order; a group out of place stops it
// (ok false), so that a surprise leaves the kind unable rather than half
// moved.
struct Walk {
    KeptGroups& g;
    const Affine& t;
    size_t i = 0;
    bool ok = true;

    bool at(int code) const { return ok && i < g.size() && g[i].code == code; }
    KeptGroup* take(int code)
    {
        if (!at(code) || !number(g[i])) {
            ok = false;
            return nullptr;
        }
        return &g[i++];
    }
    double value(int code)
    {
        const KeptGroup* k = take(code);
        return k ? *number(*k) : 0;
    }
    // one outside int is refused where it is read, as a missing group is
    int count(int code)
    {
        const std::optional<int> n = kept::wholeOf(value(code));
        ok = ok && n;
        return n.value_or(0);
    }
    void skip(int code) { take(code); }
    void skipIf(int code)
    {
        if (at(code))
            ++i;
    }
    // x at xCode, y at yCode: a place, or a direction when not placed
    void point(int xCode, int yCode, bool placed = true)
    {
        KeptGroup* x = take(xCode);
        KeptGroup* y = take(yCode);
        if (!ok)
            return;
        const Pt2 p{*number(*x), *number(*y)};
        const Pt2 q = placed ? t.apply(p) : t.linear(p.x, p.y);
        setNumber(*x, q.x);
        setNumber(*y, q.y);
    }
    void length(int code)
    {
        if (KeptGroup* k = take(code))
            setNumber(*k, *number(*k) * t.lengthScale());
    }
    // an angle of a direction; returns the factor lengths along it take
    double degrees(int code)
    {
        KeptGroup* k = take(code);
        if (!k)
            return 0;
        const double a = *number(*k) * kDeg;
        if (t.even()) {
            setNumber(*k, turnedAngle(t, a) / kDeg);
            return t.lengthScale();
        }
        setNumber(*k, t.direction(a) / kDeg);
        const Pt2 d = t.linear(std::cos(a), std::sin(a));
        return std::hypot(d.x, d.y);
    }
    void length(int code, double factor)
    {
        if (KeptGroup* k = take(code))
            setNumber(*k, *number(*k) * factor);
    }
};

bool listed(const std::vector<int>& codes, int code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

void kept::transformPlain(const PlainForm& form, KeptGroups& g, const Affine& t)
{
    for (size_t i = 0; i + 1 < g.size(); ++i) {
        const int code = g[i].code;
        const bool place = listed(form.points, code), unit = listed(form.units, code);
        if (!place && !unit && !listed(form.directions, code))
            continue;
        const auto x = number(g[i]), y = number(g[i + 1]);
        if (g[i + 1].code != code + 10 || !x || !y)
            continue;
        Pt2 q = place ? t.apply(Pt2{*x, *y}) : t.linear(*x, *y);
        if (unit) {
            const double n = std::hypot(q.x, q.y);
            q = {q.x / n, q.y / n};
        }
        setNumber(g[i], q.x);
        setNumber(g[i + 1], q.y);
        if (place && (t.tz != 0 || t.zz != 1) && i + 2 < g.size() && g[i + 2].code == code + 20)
            if (const auto z = number(g[i + 2]))
                setNumber(g[i + 2], t.height(*z));
    }
}

void kept::transformPlain(const PlainForm& form, PackedGroups& g, const Affine& t)
{
    g.edit([&](KeptGroups& groups) { transformPlain(form, groups, t); });
}

namespace {

using kept::transformPlain;

// A reflection runs an ellipse's parameters the other way.
void reflectEllipse(KeptGroups& g)
{
    KeptGroup* start = nullptr;
    KeptGroup* end = nullptr;
    for (KeptGroup& k : g) {
        if (k.code == 41 && !start)
            start = &k;
        else if (k.code == 42 && !end)
            end = &k;
    }
    const double t0 = start ? number(*start).value_or(0) : 0, t1 = end ? number(*end).value_or(2 * M_PI) : 2 * M_PI;
    double s0 = 2 * M_PI - t1, s1 = 2 * M_PI - t0;
    if (s0 < 0) {
        s0 += 2 * M_PI;
        s1 += 2 * M_PI;
    }
    if (start)
        setNumber(*start, s0);
    if (end)
        setNumber(*end, s1);
}

// An arc edge keeps its angles counted its own way round: a reflection
// turns the way over and the angles with it.
void hatchArc(Walk& w, bool ellipse)
{
    KeptGroup* a0 = w.take(50);
    KeptGroup* a1 = w.take(51);
    KeptGroup* ccw = w.take(73);
    if (!w.ok)
        return;
    const bool wasCcw = *number(*ccw) != 0;
    if (ellipse) { // the angles stand from its major axis, which moved with it
        if (w.t.reflects())
            setFlag(*ccw, !wasCcw);
        return;
    }
    const double theta = turnedAngle(w.t, 0) / kDeg;
    const double s = *number(*a0), e = *number(*a1);
    if (w.t.reflects()) {
        setNumber(*a0, wasCcw ? s - theta : s + theta);
        setNumber(*a1, wasCcw ? e - theta : e + theta);
        setFlag(*ccw, !wasCcw);
    } else {
        setNumber(*a0, wasCcw ? s + theta : s - theta);
        setNumber(*a1, wasCcw ? e + theta : e - theta);
    }
}

void hatchEdge(Walk& w)
{
    switch (w.count(72)) {
    case 1:
        w.point(10, 20);
        w.point(11, 21);
        break;
    case 2:
        w.point(10, 20);
        w.length(40);
        hatchArc(w, false);
        break;
    case 3:
        w.point(10, 20);
        w.point(11, 21, false);
        w.skip(40);
        hatchArc(w, true);
        break;
    case 4: {
        w.skip(94);
        w.skip(73);
        w.skip(74);
        const int knots = w.count(95), controls = w.count(96);
        for (int k = 0; k < knots && w.ok; ++k)
            w.skip(40);
        for (int k = 0; k < controls && w.ok; ++k) {
            w.point(10, 20);
            w.skipIf(42);
        }
        if (w.at(97))
            for (int k = w.count(97); k > 0 && w.ok; --k)
                w.point(11, 21);
        if (w.at(12))
            w.point(12, 22, false);
        if (w.at(13))
            w.point(13, 23, false);
        break;
    }
    default:
        w.ok = false;
    }
}

void hatchPath(Walk& w)
{
    const int flags = w.count(92);
    if (flags & 2) {
        const bool bulged = w.count(72) != 0;
        w.skip(73);
        for (int k = w.count(93); k > 0 && w.ok; --k) {
            w.point(10, 20);
            if (bulged && w.at(42)) {
                KeptGroup* b = w.take(42);
                if (w.t.reflects() && *number(*b) != 0)
                    setNumber(*b, -*number(*b));
            }
        }
    } else {
        for (int k = w.count(93); k > 0 && w.ok; --k)
            hatchEdge(w);
    }
    for (int k = w.count(97); k > 0 && w.ok; --k)
        if (w.at(330))
            ++w.i;
        else
            w.ok = false;
}

// The pattern turns, scales and moves with its boundary; the seeds move.
void hatchPattern(Walk& w)
{
    while (w.ok && w.i < w.g.size()) {
        switch (w.g[w.i].code) {
        case 52: w.degrees(52); break;
        case 41: w.length(41); break;
        case 78:
            for (int k = w.count(78); k > 0 && w.ok; --k) {
                const double along = w.degrees(53);
                w.point(43, 44);
                w.point(45, 46, false);
                for (int n = w.count(79); n > 0 && w.ok; --n)
                    w.length(49, along);
            }
            break;
        case 98:
            for (int k = w.count(98); k > 0 && w.ok; --k)
                w.point(10, 20);
            break;
        default: ++w.i;
        }
    }
}

// Under an uneven scale a hatch's arcs become elliptic, as ezdxf has them:
// a bulged polyline path is written as edges, an arc edge as an ellipse
// edge; lines, splines, the pattern's lines and the seeds map point by
// point. The boundary is written afresh, the rest in place.
struct Rewrite {
    const KeptGroups& in;
    const Affine& t;
    KeptGroups out;
    size_t i = 0;
    bool ok = true;

    bool at(int code) const { return ok && i < in.size() && in[i].code == code; }
    double take(int code)
    {
        if (!at(code) || !number(in[i])) {
            ok = false;
            return 0;
        }
        return *number(in[i++]);
    }
    void put(int code, double v) { out.push_back({code, groupReal(v)}); }
    void putCount(int code, int n) { out.push_back({code, QByteArray::number(n)}); }
    void keep(int code)
    {
        if (at(code))
            out.push_back(in[i++]);
        else
            ok = false;
    }
    void putPoint(int code, const Pt2& p)
    {
        put(code, p.x);
        put(code + 10, p.y);
    }
    Pt2 readPoint(int code)
    {
        const double x = take(code);
        return {x, take(code + 10)};
    }
    void point(int code, bool placed = true)
    {
        const Pt2 p = readPoint(code);
        putPoint(code, placed ? t.apply(p) : t.linear(p.x, p.y));
    }
};

// An elliptic edge of centre c and conjugate half diameters first and
// second, running from parameter b0 to b1 counter-clockwise (forward) or
// back, mapped. Its angles are measured in its own axes, as the file keeps
// them; a clockwise edge keeps them negated.
void ellipseEdge(Rewrite& w, const Pt2& c, const Pt2& first, const Pt2& second, double b0, double b1, bool forward)
{
    const Pt2 f = w.t.linear(first.x, first.y), s = w.t.linear(second.x, second.y);
    const EllipseAxes axes = ellipseAxes(f, s);
    const bool whole = b1 - b0 >= 2 * M_PI - 1e-12;
    auto angle = [&](double p) {
        const double q = axes.param({f.x * std::cos(p) + s.x * std::sin(p), f.y * std::cos(p) + s.y * std::sin(p)});
        return std::atan2(axes.ratio * std::sin(q), std::cos(q)) / kDeg;
    };
    double a0 = whole ? 0 : angle(b0), a1 = whole ? 360 : angle(b1);
    if (w.t.reflects()) {
        std::swap(a0, a1);
        forward = !forward;
    }
    if (!whole)
        while (a1 <= a0)
            a1 += 360;
    w.putCount(72, 3);
    w.putPoint(10, w.t.apply(c));
    w.putPoint(11, axes.major);
    w.put(40, axes.ratio);
    w.put(50, forward ? a0 : -a1);
    w.put(51, forward ? a1 : -a0);
    w.putCount(73, forward ? 1 : 0);
}

void unevenEdge(Rewrite& w)
{
    const int type = int(w.take(72));
    if (type == 1) {
        w.putCount(72, 1);
        w.point(10);
        w.point(11);
    } else if (type == 2 || type == 3) {
        const Pt2 c = w.readPoint(10);
        const Pt2 major = type == 3 ? w.readPoint(11) : Pt2{0, 0};
        const double r = w.take(40), s = w.take(50) * kDeg, e = w.take(51) * kDeg;
        const bool ccw = w.take(73) != 0;
        // an ellipse edge's angles stand in its axes: their parameters
        auto param = [&](double a) { return type == 2 ? a : std::atan2(std::sin(a) / r, std::cos(a)); };
        double b0 = ccw ? param(s) : param(-e), b1 = ccw ? param(e) : param(-s);
        const bool whole = std::abs(e - s) >= 2 * M_PI - 1e-12;
        if (whole)
            b1 = b0 + 2 * M_PI;
        while (b1 <= b0)
            b1 += 2 * M_PI;
        const Pt2 first = type == 2 ? Pt2{r, 0} : major;
        const Pt2 second = type == 2 ? Pt2{0, r} : Pt2{-major.y * r, major.x * r};
        ellipseEdge(w, c, first, second, b0, b1, ccw);
    } else if (type == 4) {
        w.putCount(72, 4);
        w.keep(94);
        w.keep(73);
        w.keep(74);
        const int knots = int(w.take(95)), controls = int(w.take(96));
        w.putCount(95, knots);
        w.putCount(96, controls);
        for (int k = 0; k < knots && w.ok; ++k)
            w.keep(40);
        for (int k = 0; k < controls && w.ok; ++k) {
            w.point(10);
            if (w.at(42))
                w.keep(42);
        }
        if (w.at(97)) {
            const int fit = int(w.take(97));
            w.putCount(97, fit);
            for (int k = 0; k < fit && w.ok; ++k)
                w.point(11);
        }
        for (int code : {12, 13})
            if (w.at(code))
                w.point(code, false);
    } else {
        w.ok = false;
    }
}

// A polyline path with an arc becomes an edge path of lines and arcs.
void unevenPolylinePath(Rewrite& w, int flags)
{
    const bool bulged = w.take(72) != 0;
    const bool closed = w.take(73) != 0;
    const int n = int(w.take(93));
    std::vector<geom::Seg> segs;
    std::vector<Vertex> v;
    for (int k = 0; k < n && w.ok; ++k) {
        const Pt2 p = w.readPoint(10);
        v.push_back({p.x, p.y, 0, bulged && w.at(42) ? w.take(42) : 0});
    }
    if (!w.ok)
        return;
    if (!hasBulges(v)) {
        w.putCount(92, flags);
        w.putCount(72, bulged ? 1 : 0);
        w.putCount(73, closed ? 1 : 0);
        w.putCount(93, n);
        for (const Vertex& x : v) {
            w.putPoint(10, w.t.apply(Pt2{x.x, x.y}));
            if (bulged)
                w.put(42, 0);
        }
        return;
    }
    const size_t pieces = closed ? v.size() : v.size() - 1;
    w.putCount(92, flags & ~2);
    w.putCount(93, int(pieces));
    for (size_t k = 0; k < pieces; ++k) {
        const Vertex& a = v[k];
        const Vertex& b = v[(k + 1) % v.size()];
        if (a.bulge == 0) {
            w.putCount(72, 1);
            w.putPoint(10, w.t.apply(Pt2{a.x, a.y}));
            w.putPoint(11, w.t.apply(Pt2{b.x, b.y}));
            continue;
        }
        const geom::ArcInfo arc = geom::arcOf(geom::Seg{{a.x, a.y}, {b.x, b.y}, a.bulge});
        const double b0 = arc.sweep > 0 ? arc.a0 : arc.a0 + arc.sweep;
        ellipseEdge(w, arc.c, {arc.r, 0}, {0, arc.r}, b0, b0 + std::abs(arc.sweep), arc.sweep > 0);
    }
}

bool transformHatchUneven(KeptGroups& g, const Affine& t)
{
    Rewrite w{g, t, {}};
    while (w.i < g.size() && g[w.i].code != 91) {
        if (g[w.i].code == 30 && (t.tz != 0 || t.zz != 1))
            w.put(30, t.height(number(g[w.i]).value_or(0)));
        else
            w.out.push_back(g[w.i]);
        ++w.i;
    }
    const int paths = int(w.take(91));
    w.putCount(91, paths);
    for (int p = 0; p < paths && w.ok; ++p) {
        const int flags = int(w.take(92));
        if (flags & 2) {
            unevenPolylinePath(w, flags);
        } else {
            w.putCount(92, flags);
            const int edges = int(w.take(93));
            w.putCount(93, edges);
            for (int k = 0; k < edges && w.ok; ++k)
                unevenEdge(w);
        }
        const int sources = int(w.take(97));
        w.putCount(97, sources);
        for (int k = 0; k < sources && w.ok; ++k)
            w.keep(330);
    }
    if (!w.ok)
        return false;
    KeptGroups rest(g.begin() + long(w.i), g.end());
    Walk pattern{rest, t};
    hatchPattern(pattern);
    if (!pattern.ok)
        return false;
    w.out.insert(w.out.end(), rest.begin(), rest.end());
    g = std::move(w.out);
    return true;
}

bool transformHatch(KeptGroups& g, const Affine& t)
{
    if (!t.even())
        return transformHatchUneven(g, t);
    Walk w{g, t};
    while (w.i < g.size() && g[w.i].code != 91) {
        if (g[w.i].code == 30 && (t.tz != 0 || t.zz != 1)) // the elevation
            setNumber(g[w.i], t.height(number(g[w.i]).value_or(0)));
        ++w.i;
    }
    for (int p = w.count(91); p > 0 && w.ok; --p)
        hatchPath(w);
    hatchPattern(w);
    return w.ok;
}

KeptGroup* firstOf(KeptGroups& g, int code)
{
    for (KeptGroup& k : g)
        if (k.code == code)
            return &k;
    return nullptr;
}

// Under an uneven scale its axes are those of its mapped conjugate half
// diameters, its ends the mapped ends' parameters; it is then seen from
// above.
void refitEllipse(KeptGroups& g, const Affine& t)
{
    KeptGroup *mx = firstOf(g, 11), *my = firstOf(g, 21), *ratio = firstOf(g, 40);
    KeptGroup *start = firstOf(g, 41), *end = firstOf(g, 42), *up = firstOf(g, 230);
    if (!mx || !my || !ratio)
        return;
    const Pt2 m{number(*mx).value_or(0), number(*my).value_or(0)};
    const double r = number(*ratio).value_or(1) * (up && number(*up).value_or(1) < 0 ? -1 : 1);
    const Pt2 first = t.linear(m.x, m.y), second = t.linear(-m.y * r, m.x * r);
    const EllipseAxes axes = ellipseAxes(first, second);
    auto param = [&](double p) {
        return axes.param({first.x * std::cos(p) + second.x * std::sin(p), first.y * std::cos(p) + second.y * std::sin(p)});
    };
    const double t0 = start ? number(*start).value_or(0) : 0, t1 = end ? number(*end).value_or(2 * M_PI) : 2 * M_PI;
    const bool turned = first.x * second.y - first.y * second.x < 0;
    if (t1 - t0 < 2 * M_PI - 1e-9 && start && end) {
        setNumber(*start, param(turned ? t1 : t0));
        setNumber(*end, param(turned ? t0 : t1));
    }
    setNumber(*mx, axes.major.x);
    setNumber(*my, axes.major.y);
    setNumber(*ratio, axes.ratio);
    if (up)
        setNumber(*up, 1);
}

} // namespace

bool kept::plainTakes(const PlainForm& form, const Entity::Data& d, const Affine& t)
{
    return d.rare().parts().foreignParts.empty() && (form.uneven || t.even());
}

// A hatch's walk must reach its end.
bool kept::hatchTakes(const Entity::Data& d, const Affine& t)
{
    KeptGroups copy = d.rare().foreignBody.unpacked();
    return d.rare().parts().foreignParts.empty() && transformHatch(copy, t);
}

void kept::hatchTransform(EntityKind, Entity::Data& d, const Affine& t)
{
    d.rareMut().foreignBody.edit([&](KeptGroups& g) { transformHatch(g, t); });
}

bool kept::tiltedEllipse(const Entity::Data& d)
{
    const Ocs ocs = ocsOf(d.rare().foreignBody, 0);
    return !ocs.plain() && !ocs.flipped();
}

namespace {

using kept::PlainForm;

void transformEllipse(KeptGroups& g, bool tilted, const Affine& t)
{
    if (tilted) {
        // centre and major axis move in space; the extrusion turns with the
        // axes (over, under a mirror, as ezdxf turns it) and the parameters stay
        transformPlain(PlainForm{{10}, {11}, {}, true}, g, t);
        double n[3] = {0, 0, 1};
        for (KeptGroup& k : g)
            if (k.code == 31)
                setNumber(k, number(k).value_or(0) * t.zz);
            else if (k.code == 210 || k.code == 220 || k.code == 230)
                n[(k.code - 210) / 10] = number(k).value_or(0);
        const double m[3] = {t.a * n[0] + t.b * n[1], t.c * n[0] + t.d * n[1], t.zz * n[2]};
        const double len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]) * (t.det() * t.zz < 0 ? -1 : 1);
        for (KeptGroup& k : g)
            if (k.code == 210 || k.code == 220 || k.code == 230)
                setNumber(k, m[(k.code - 210) / 10] / len);
        return;
    }
    if (!t.even())
        refitEllipse(g, t);
    transformPlain(PlainForm{{10}, t.even() ? std::vector<int>{11} : std::vector<int>{}, {}, true}, g, t);
    if (t.even() && t.reflects())
        reflectEllipse(g);
}

} // namespace

void kept::ellipseTransform(EntityKind, Entity::Data& d, const Affine& t)
{
    const bool tilted = tiltedEllipse(d);
    d.rareMut().foreignBody.edit([&](KeptGroups& g) { transformEllipse(g, tilted, t); });
}

} // namespace kelvor::cad
