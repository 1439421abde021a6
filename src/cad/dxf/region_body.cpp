// The SAT text of a region written here has the records a planar face
// needs and no more: body, lump, shell, face, plane surface, loop, then per
// edge its coedge, edge, start vertex and point, and straight or ellipse
// curve. Pointers ("$n") are record numbers from 0; "I I" an unbounded
// interval. Lines run as straight curves from the start point along the
// unit direction (parameters 0 to the length), arcs as circles about +z
// (or -z when they turn clockwise) from the start point (0 to the sweep).
#include "cad/dxf/region_body.h"

#include "cad/model/geom_boundary.h"
#include "cad/model/geom_curve.h"

#include <QStringList>
#include <cmath>
#include <map>

namespace kelvor::cad {

namespace {

QString num(double v)
{
    if (std::abs(v) < 1e-14)
        v = 0;
    return QString::number(v, 'g', 17);
}

QString ptr(int i)
{
    return QStringLiteral("$%1").arg(i);
}

struct Record {
    QString type;
    QStringList fields;
};

} // namespace

QString satEncode(const QString& line)
{
    QString out;
    for (QChar ch : line) {
        const ushort c = ch.unicode();
        if (c == ' ')
            out += QLatin1Char(' ');
        else if (c == '_')
            out += QLatin1Char('@');
        else if (c == '@')
            out += QLatin1Char('_');
        else if (c >= 0x41 && c <= 0x5E)
            out += QChar(ushort(0x5E - (c - 0x41))); // 'A' becomes '^', which the file escapes as "^ "
        else
            out += QChar(ushort(c ^ 0x5F));
    }
    return out;
}

QString satDecode(const QString& line)
{
    QString out;
    for (QChar ch : line) {
        const ushort c = ch.unicode();
        if (c == ' ')
            out += QLatin1Char(' ');
        else if (c == 0x40)
            out += QLatin1Char('_');
        else if (c == 0x5F)
            out += QLatin1Char('@');
        else if (c >= 0x41 && c <= 0x5E)
            out += QChar(ushort(0x41 + (0x5E - c)));
        else
            out += QChar(ushort(c ^ 0x5F));
    }
    return out;
}

QStringList regionBodyLines(const std::vector<RegionLoop>& loops)
{
    std::vector<Record> r;
    auto add = [&](const QString& type) {
        r.push_back({type, {}});
        return int(r.size()) - 1;
    };
    const int body = add(QStringLiteral("body")), lump = add(QStringLiteral("lump")),
              shell = add(QStringLiteral("shell")), face = add(QStringLiteral("face")),
              surface = add(QStringLiteral("plane-surface"));
    std::vector<int> loopIds;
    for (size_t i = 0; i < loops.size(); ++i)
        loopIds.push_back(add(QStringLiteral("loop")));
    r[body].fields = {ptr(-1), QStringLiteral("-1"), ptr(-1), ptr(lump), ptr(-1), ptr(-1)};
    r[lump].fields = {ptr(-1), QStringLiteral("-1"), ptr(-1), ptr(-1), ptr(shell), ptr(body)};
    r[shell].fields = {ptr(-1), QStringLiteral("-1"), ptr(-1), ptr(-1), ptr(-1), ptr(face), ptr(-1), ptr(lump)};
    r[face].fields = {ptr(-1), QStringLiteral("-1"), ptr(-1), ptr(-1), ptr(loopIds.empty() ? -1 : loopIds[0]),
                      ptr(shell), ptr(-1), ptr(surface), QStringLiteral("forward"), QStringLiteral("double"),
                      QStringLiteral("out")};
    r[surface].fields = {ptr(-1), QStringLiteral("-1"), ptr(-1), QStringLiteral("0 0 0 0 0 1 1 0 0 forward_v I I I I")};
    for (size_t l = 0; l < loops.size(); ++l) {
        const RegionLoop& v = loops[l];
        const size_t n = v.size();
        const int first = int(r.size());
        // five records per edge: coedge, edge, vertex, point, curve
        for (size_t i = 0; i < n; ++i) {
            const int base = first + int(i) * 5;
            const int next = first + int((i + 1) % n) * 5, prev = first + int((i + n - 1) % n) * 5;
            const Vertex &a = v[i], &b = v[(i + 1) % n];
            const geom::Seg s{{a.x, a.y}, {b.x, b.y}, a.bulge};
            double len = 0;
            QString curve;
            if (geom::isArc(s)) {
                const geom::ArcInfo arc = geom::arcOf(s);
                len = std::abs(arc.sweep);
                curve = QStringLiteral("ellipse-curve");
                r.push_back({QStringLiteral("coedge"), {}});
                r.push_back({QStringLiteral("edge"), {}});
                r.push_back({QStringLiteral("vertex"), {}});
                r.push_back({QStringLiteral("point"), {}});
                r.push_back({curve, {ptr(-1), QStringLiteral("-1"), ptr(-1),
                                     QStringLiteral("%1 %2 0 0 0 %3 %4 %5 0 1 I I")
                                         .arg(num(arc.c.x), num(arc.c.y), arc.sweep > 0 ? QStringLiteral("1") : QStringLiteral("-1"),
                                              num(a.x - arc.c.x), num(a.y - arc.c.y))}});
            } else {
                len = geom::distance(s.a, s.b);
                const double dx = len > 0 ? (b.x - a.x) / len : 1, dy = len > 0 ? (b.y - a.y) / len : 0;
                r.push_back({QStringLiteral("coedge"), {}});
                r.push_back({QStringLiteral("edge"), {}});
                r.push_back({QStringLiteral("vertex"), {}});
                r.push_back({QStringLiteral("point"), {}});
                r.push_back({QStringLiteral("straight-curve"),
                             {ptr(-1), QStringLiteral("-1"), ptr(-1),
                              QStringLiteral("%1 %2 0 %3 %4 0 I I").arg(num(a.x), num(a.y), num(dx), num(dy))}});
            }
            r[base].fields = {ptr(-1), QStringLiteral("-1"), ptr(-1), ptr(next), ptr(prev), ptr(-1), ptr(base + 1),
                              QStringLiteral("forward"), ptr(loopIds[l]), ptr(-1)};
            r[base + 1].fields = {ptr(-1), QStringLiteral("-1"), ptr(-1), ptr(base + 2), QStringLiteral("0"),
                                  ptr(next + 2), num(len), ptr(base), ptr(base + 4), QStringLiteral("forward"),
                                  QStringLiteral("@7 unknown")};
            r[base + 2].fields = {ptr(-1), QStringLiteral("-1"), ptr(-1), ptr(base + 1), ptr(base + 3)};
            r[base + 3].fields = {ptr(-1), QStringLiteral("-1"), ptr(-1), QStringLiteral("%1 %2 0").arg(num(a.x), num(a.y))};
        }
        r[loopIds[l]].fields = {ptr(-1), QStringLiteral("-1"), ptr(-1),
                                ptr(l + 1 < loops.size() ? loopIds[l + 1] : -1), ptr(n ? first : -1), ptr(face)};
    }
    const QString product = QStringLiteral("Kelvor CAD");
    QStringList out{QStringLiteral("700 0 1 0 "),
                    QStringLiteral("@%1 %2 @8 ACIS 7.0 @24 Thu Jan 01 00:00:00 2000 ").arg(product.size()).arg(product),
                    QStringLiteral("1 9.9999999999999995e-007 1e-010 ")};
    for (const Record& x : r)
        out << x.type + QLatin1Char(' ') + x.fields.join(QLatin1Char(' ')) + QStringLiteral(" #");
    out << QStringLiteral("End-of-ACIS-data");
    return out;
}

RawGroups satGroups(const QStringList& plain)
{
    RawGroups out;
    for (const QString& p : plain) {
        const QString line = satEncode(p);
        out.push_back({1, line.left(255)});
        for (qsizetype at = 255; at < line.size(); at += 255)
            out.push_back({3, line.mid(at, 255)});
    }
    return out;
}

// Records lay out alike from ACIS 400 on, save for what came in later:
// from 500 an edge holds its vertices' parameters, from 700 every record
// its id and pattern after its attribute, and an ASM version (21200 on) a
// vertex count among a vertex's words. So a vertex's point is its last
// word, a point's place its last three, and the rest counts from the
// first word a record's own.
std::vector<RegionLoop> regionLoopsOf(const QStringList& storedLines)
{
    // the records, each its type and its words, in file order
    QString all;
    int version = 0;
    int at = 0;
    for (const QString& l : storedLines) {
        const QString plain = satDecode(l);
        if (at++ == 0)
            version = plain.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toInt();
        if (at <= 3)
            continue; // the header: version, product, tolerances
        all += plain + QLatin1Char(' ');
    }
    if (version < 400)
        return {};
    const int own = version >= 700 ? 4 : 2; // a record's first word of its own
    const bool params = version >= 500;
    std::vector<QStringList> rec;
    for (const QString& r : all.split(QLatin1Char('#'), Qt::SkipEmptyParts)) {
        QStringList w = r.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!w.isEmpty() && !w.front().startsWith(QLatin1String("End-of-")))
            rec.push_back(w);
    }
    auto ref = [&](const QString& w) { return w.startsWith(QLatin1Char('$')) ? w.mid(1).toInt() : -1; };
    auto valid = [&](int i) { return i >= 0 && i < int(rec.size()); };
    auto is = [&](int i, const char* type, qsizetype words) {
        return valid(i) && rec[i].size() >= words && rec[i][0] == QLatin1String(type);
    };
    // The body's own placement: a shift and an even scale are taken, a turn
    // is not (its outline is then kept, not drawn).
    double scale = 1, shiftX = 0, shiftY = 0;
    for (const QStringList& b : rec) {
        if (b[0] != QLatin1String("body"))
            continue;
        if (b.size() < own + 3)
            return {};
        const int t = ref(b[own + 2]);
        if (t < 0)
            break;
        // its last words: the matrix's nine, the shift's three, the scale, three flags
        if (!is(t, "transform", 17))
            return {};
        const QStringList& w = rec[t];
        const qsizetype m = w.size() - 16;
        for (int i = 0; i < 9; ++i)
            if (std::abs(w[m + i].toDouble() - (i % 4 == 0 ? 1 : 0)) > 1e-12)
                return {};
        shiftX = w[m + 9].toDouble();
        shiftY = w[m + 10].toDouble();
        scale = w[m + 12].toDouble();
        if (!(scale > 0))
            return {};
        break;
    }
    auto pointOf = [&](int vertex, Pt2& p) {
        if (!is(vertex, "vertex", own + 2))
            return false;
        const int pt = ref(rec[vertex].back());
        if (!is(pt, "point", own + 3))
            return false;
        const QStringList& w = rec[pt];
        p = {w[w.size() - 3].toDouble() * scale + shiftX, w[w.size() - 2].toDouble() * scale + shiftY};
        return true;
    };
    // Every face bounded by a loop lies in one plane, not seen edge on:
    // its outline is what a plan of it shows. A solid's faces are not.
    double normal[3] = {0, 0, 0};
    const auto inPlane = [&](int face) {
        if (!is(face, "face", own + 5))
            return false;
        const int surface = ref(rec[face][own + 4]);
        if (!is(surface, "plane-surface", own + 6))
            return false;
        const QStringList& w = rec[surface];
        const double n[3] = {w[own + 3].toDouble(), w[own + 4].toDouble(), w[own + 5].toDouble()};
        const double size = std::hypot(n[0], n[1], n[2]);
        if (!(size > 0) || std::abs(n[2]) < 1e-9 * size)
            return false;
        if (normal[0] == 0 && normal[1] == 0 && normal[2] == 0)
            std::copy(n, n + 3, normal);
        const double cx = normal[1] * n[2] - normal[2] * n[1], cy = normal[2] * n[0] - normal[0] * n[2],
                     cz = normal[0] * n[1] - normal[1] * n[0];
        return std::hypot(cx, cy, cz) <= 1e-9 * size * std::hypot(normal[0], normal[1], normal[2]);
    };
    std::vector<RegionLoop> loops;
    std::vector<int> faces; // of each loop
    for (const QStringList& l : rec) {
        if (l[0] != QLatin1String("loop") || l.size() < own + 3)
            continue;
        const int face = ref(l[own + 2]);
        if (!inPlane(face))
            return {};
        RegionLoop loop;
        const int start = ref(l[own + 1]);
        int c = start;
        for (int guard = 0; valid(c) && guard < int(rec.size()); ++guard) {
            if (!is(c, "coedge", own + 5))
                return {};
            const QStringList& co = rec[c];
            const int e = ref(co[own + 3]);
            const bool coReversed = co[own + 4] == QLatin1String("reversed");
            const int curveAt = own + (params ? 5 : 3);
            if (!is(e, "edge", curveAt + 2))
                return {};
            const QStringList& ed = rec[e];
            const bool edgeReversed = ed[curveAt + 1] == QLatin1String("reversed");
            Pt2 p0, p1;
            if (!pointOf(ref(ed[own]), p0) || !pointOf(ref(ed[own + (params ? 2 : 1)]), p1))
                return {};
            // the angle the edge runs through along its curve
            const auto sweepOf = [&](const Pt2& centre, double nz) {
                if (params)
                    return std::abs(ed[own + 3].toDouble() - ed[own + 1].toDouble());
                const Pt2 a = edgeReversed ? p1 : p0, b = edgeReversed ? p0 : p1;
                const double ax = a.x - centre.x, ay = a.y - centre.y, bx = b.x - centre.x, by = b.y - centre.y;
                double t = std::atan2(ax * by - ay * bx, ax * bx + ay * by) * (nz < 0 ? -1 : 1);
                if (t <= 0)
                    t += 2 * M_PI;
                return t;
            };
            const bool reversed = coReversed != edgeReversed;
            if (reversed)
                std::swap(p0, p1);
            const int cu = ref(ed[curveAt]);
            if (is(cu, "ellipse-curve", own + 10)) {
                const QStringList& k = rec[cu];
                const double nx = k[own + 3].toDouble(), ny = k[own + 4].toDouble();
                if (std::abs(k[own + 9].toDouble() - 1) > 1e-9 || std::hypot(nx, ny) > 1e-9 * std::abs(k[own + 5].toDouble()))
                    return {}; // a true ellipse, or a circle a plan shows as one: kept as read, not drawn
                const Pt2 centre{k[own].toDouble() * scale + shiftX, k[own + 1].toDouble() * scale + shiftY};
                const double nz = k[own + 5].toDouble();
                const double sweep = sweepOf(centre, nz);
                const double turn = (nz < 0 ? -1 : 1) * (reversed ? -1 : 1);
                if (sweep > 2 * M_PI - 1e-9) { // a whole circle: two halves
                    loop.push_back(Vertex{p0.x, p0.y, 0, turn});
                    loop.push_back(Vertex{2 * centre.x - p0.x, 2 * centre.y - p0.y, 0, turn});
                } else {
                    loop.push_back(Vertex{p0.x, p0.y, 0, std::tan(sweep / 4) * turn});
                }
            } else if (is(cu, "straight-curve", own)) {
                loop.push_back(Vertex{p0.x, p0.y, 0, 0});
            } else {
                return {}; // other edge kinds: kept as read, not drawn
            }
            c = ref(co[own]);
            if (c == start)
                break;
        }
        if (loop.size() >= 2) {
            loops.push_back(std::move(loop));
            faces.push_back(face);
        }
    }
    // A face's outline runs counter-clockwise as a plan shows it, its holes
    // the other way, whichever way the face looks.
    std::map<int, std::vector<size_t>> byFace;
    for (size_t i = 0; i < loops.size(); ++i)
        byFace[faces[i]].push_back(i);
    for (const auto& [face, members] : byFace) {
        double outline = 0;
        for (size_t i : members)
            if (const double a = geom::outlineArea(loops[i]); std::abs(a) > std::abs(outline))
                outline = a;
        if (outline < 0)
            for (size_t i : members)
                geom::reverseOutline(loops[i]);
    }
    return loops;
}

} // namespace kelvor::cad
