// What a transform does to a kind kept as read: the groups its
// coordinates stand in are rewritten where the transform changes them;
// every other byte stays as read. A kind whose groups are not understood
// here (a dimension with its block, a mesh with its vertices) takes none.
#include "cad/model/entity_kinds.h"

#include <algorithm>
#include <cmath>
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
    int count(int code) { return int(value(code)); }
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
    void degrees(int code)
    {
        if (KeptGroup* k = take(code))
            setNumber(*k, turnedAngle(t, *number(*k) * kDeg) / kDeg);
    }
};

// Where a foreign kind keeps plain points and directions: every x group of
// `points` with its y ten codes on is a place, of `directions` a direction.
struct Plain {
    const char* type;
    std::vector<int> points, directions, units;
    bool uneven; // takes an uneven scale
};

const Plain kPlain[] = {
    {"SPLINE", {10, 11}, {12, 13}, {}, true},
    {"RAY", {10}, {}, {11}, true},
    {"XLINE", {10}, {}, {11}, true},
    {"SOLID", {10, 11, 12, 13}, {}, {}, true},
    {"TRACE", {10, 11, 12, 13}, {}, {}, true},
    {"3DFACE", {10, 11, 12, 13}, {}, {}, true},
    {"LEADER", {10}, {212, 213}, {211}, false},
    {"ELLIPSE", {10}, {11}, {}, true},
    // its clip stands in its own pixels, which the vectors carry along
    {"WIPEOUT", {10}, {11, 12}, {}, true},
};

const Plain* plainOf(const QByteArray& type)
{
    for (const Plain& p : kPlain)
        if (type == p.type)
            return &p;
    return nullptr;
}

bool listed(const std::vector<int>& codes, int code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

void transformPlain(const Plain& form, KeptGroups& g, const Affine& t)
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
                w.degrees(53);
                w.point(43, 44);
                w.point(45, 46, false);
                for (int n = w.count(79); n > 0 && w.ok; --n)
                    w.length(49);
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

bool transformHatch(KeptGroups& g, const Affine& t)
{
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

bool transformBody(const QByteArray& type, KeptGroups& g, const Affine& t)
{
    if (type == "HATCH")
        return transformHatch(g, t);
    if (type == "ELLIPSE" && !t.even()) {
        refitEllipse(g, t);
        transformPlain(Plain{"ELLIPSE", {10}, {}, {}, true}, g, t);
        return true;
    }
    const Plain* form = plainOf(type);
    if (!form)
        return false;
    transformPlain(*form, g, t);
    if (type == "ELLIPSE" && t.reflects())
        reflectEllipse(g);
    return true;
}

} // namespace

// The kinds whose groups are understood take what they can hold; a hatch's
// walk must reach its end. Parts (a polyface mesh's vertices) are not.
bool foreignTakes(const Entity::Data& d, const Affine& t)
{
    const EntityRare& r = d.rare();
    if (!r.foreignParts.empty())
        return false;
    if (r.foreignType == "HATCH") {
        KeptGroups copy = r.foreignBody;
        return t.even() && transformHatch(copy, t);
    }
    const Plain* form = plainOf(r.foreignType);
    return form && (form->uneven || t.even());
}

void foreignTransform(EntityKind, Entity::Data& d, const Affine& t)
{
    EntityRare& r = d.rareMut();
    transformBody(r.foreignType, r.foreignBody, t);
}

} // namespace kelvor::cad
