// Kinds the host does not model (hatches, splines, dimensions ...): kept as
// read and written back unchanged. Their names come from the record; what
// is simple about their coordinates gives them a box, and nothing else
// about them is understood (they do not move, and have no outline).
#include "cad/model/entity_kinds.h"

#include <algorithm>
#include <cmath>

namespace kelvor::cad {

namespace {

// The last subclass marker of a foreign entity names its class.
QString lastMarker(const Entity::Data& d)
{
    QString m;
    for (const KeptGroup& g : d.rare().foreignBody)
        if (g.code == 100)
            m = QString::fromLatin1(g.value.trimmed());
    return m;
}

// Where a foreign kind's plain coordinates are simple enough to bound it:
// points in the drawing's plane, by the x codes that carry them. Kinds not
// listed (hatches, meshes, proxies ...) have no box.
Box foreignBox(const Entity& e)
{
    const Entity::Data& d = e.data();
    const QByteArray& t = d.rare().foreignType;
    std::vector<int> codes;
    if (t == "SPLINE")
        codes = {10, 11};
    else if (t == "SOLID" || t == "TRACE" || t == "3DFACE")
        codes = {10, 11, 12, 13};
    else if (t == "LEADER" || t == "ATTDEF")
        codes = {10};
    else if (t == "DIMENSION")
        codes = {10, 13, 14, 15};
    else if (t != "ELLIPSE")
        return {};
    std::vector<std::pair<int, Pt2>> pts; // x code, point
    int pending = 0;
    double x = 0;
    for (const KeptGroup& g : d.rare().foreignBody) {
        bool ok = false;
        const double v = g.value.trimmed().toDouble(&ok);
        if (!ok)
            continue;
        if (g.code >= 10 && g.code <= 18) {
            pending = g.code;
            x = v;
        } else if (pending && g.code == pending + 10) {
            pts.push_back({pending, {x, v}});
            pending = 0;
        }
    }
    Box b;
    if (t == "ELLIPSE") { // centre and the end of the major axis, relative to it
        const Pt2* c = nullptr;
        const Pt2* axis = nullptr;
        for (const auto& [code, p] : pts) {
            if (code == 10 && !c)
                c = &p;
            else if (code == 11 && !axis)
                axis = &p;
        }
        if (c && axis) {
            const double r = std::hypot(axis->x, axis->y);
            b.add(c->x - r, c->y - r);
            b.add(c->x + r, c->y + r);
        }
        return b;
    }
    for (const auto& [code, p] : pts)
        if (std::find(codes.begin(), codes.end(), code) != codes.end())
            b.add(p.x, p.y);
    return b;
}

} // namespace

const KindRow kForeignRow{EntityKind::Foreign, "", "", 0, 0, nullptr, foreignBox, nullptr};

QString foreignObjectName(const Entity::Data& d)
{
    const QString m = lastMarker(d);
    return m.isEmpty() || m == QLatin1String("AcDbEntity") ? QStringLiteral("AcDbEntity") : m;
}

QString foreignDxfName(const Entity::Data& d)
{
    return QString::fromLatin1(d.rare().foreignType);
}

int foreignAutomation(const Entity::Data& d)
{
    static const std::pair<const char*, int> byType[] = {
        {"3DFACE", 1}, {"3DSOLID", 3}, {"ATTDEF", 5}, {"ELLIPSE", 16}, {"HATCH", 17}, {"LEADER", 18},
        {"RAY", 27}, {"SHAPE", 29}, {"SOLID", 30}, {"SPLINE", 31}, {"TOLERANCE", 33}, {"TRACE", 34},
        {"VIEWPORT", 35}, {"XLINE", 36}, {"INSERT", 38}, {"MLINE", 40}};
    const QByteArray& type = d.rare().foreignType;
    for (const auto& [name, number] : byType)
        if (type == name)
            return number;
    const QString m = lastMarker(d);
    if (type == "POLYLINE")
        return m == QLatin1String("AcDbPolyFaceMesh") ? 39 : 25;
    if (type == "DIMENSION") {
        static const std::pair<const char*, int> dims[] = {
            {"AcDbAlignedDimension", 9}, {"AcDb2LineAngularDimension", 10}, {"AcDbDiametricDimension", 12},
            {"AcDbOrdinateDimension", 13}, {"AcDbRadialDimension", 14}, {"AcDb3PointAngularDimension", 41}};
        for (const auto& [marker, number] : dims)
            if (m == QLatin1String(marker))
                return number;
        return 15;
    }
    return 0;
}

} // namespace kelvor::cad
