// Kinds the host does not model (dimensions, leaders, multilines ...):
// kept as read and written back unchanged. Their names come from the
// record; what is simple about their coordinates gives them a box, a
// dimension is drawn by its block, and where their groups are understood
// they take a transform (entity_foreign_transform.cpp); they have no
// outline for selection. The kept kinds the host draws have rows of their
// own, chosen by their DXF names (keptRow): hatches (entity_hatch.cpp),
// splines and ellipses (entity_splines.cpp), solids, traces, 3D faces and
// meshes (entity_faces.cpp), rays and construction lines (entity_rays.cpp).
#include "cad/model/entity_kept.h"

#include "cad/model/document.h"
#include "cad/model/entity_draw.h"
#include "platform/text_file.h"

#include <algorithm>
#include <cmath>
#include <optional>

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
// listed (proxies, solids of the modeller ...) have no box.
Box plainBox(const Entity::Data& d)
{
    const QByteArray& t = d.rare().foreignType;
    std::vector<int> codes;
    if (t == "MLINE")
        codes = {10, 11};
    else if (t == "LEADER" || t == "ATTDEF" || t == "SHAPE" || t == "TOLERANCE")
        codes = {10};
    else if (t == "DIMENSION")
        codes = {10, 13, 14, 15};
    else
        return {};
    Box b;
    for (int code : codes)
        for (const Pt2& p : kept::points(d.rare().foreignBody, code))
            b.add(p.x, p.y);
    return b;
}

// A wipeout covers its clip, in pixels from the top left as an image's
// (entity_images.cpp), or else its whole picture.
Box wipeoutBox(const KeptGroups& g)
{
    using kept::points;
    const std::vector<Pt2> o = points(g, 10), u = points(g, 11), v = points(g, 12), size = points(g, 13);
    Box b;
    if (o.empty() || u.empty() || v.empty() || size.empty())
        return b;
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
        corners = {at(0, 0), at(size[0].x, 0), at(0, h), at(size[0].x, h)};
    for (const Pt2& p : corners)
        b.add(p.x, p.y);
    return b;
}

// A wipeout is bounded by its clip.
Box foreignBox(const Entity& e)
{
    const Entity::Data& d = e.data();
    if (d.rare().foreignType == "WIPEOUT")
        return wipeoutBox(d.rare().foreignBody);
    return plainBox(d);
}

// The anonymous block that draws a dimension; empty when it names none.
QString dimensionBlock(const Entity::Data& d)
{
    if (d.rare().foreignType != "DIMENSION")
        return {};
    for (const KeptGroup& k : d.rare().foreignBody)
        if (k.code == 2)
            return decodeGbk(k.value.trimmed());
    return {};
}

// A dimension is its block; the rest are not drawn.
void foreignDraw(const Entity& e, DrawSink& s)
{
    const Entity::Data& d = e.data();
    if (d.rare().foreignType != "DIMENSION")
        return;
    Document& doc = e.document();
    const Block* def = doc.findBlock(dimensionBlock(d));
    if (def && !def->isModelSpace() && def != &doc.PaperSpace())
        s.dimension(*def);
}

} // namespace

std::optional<double> keptNumber(const KeptGroup& g)
{
    bool ok = false;
    const double v = g.value.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

const KindRow kForeignRow{.kind = EntityKind::Foreign, .dxfName = "", .objectName = "", .automation = 0, .has = 0,
                          .box = foreignBox, .draw = foreignDraw, .takes = foreignTakes,
                          .transform = foreignTransform};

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
    const KindRow& row = keptRow(d);
    if (&row != &kForeignRow && &row != &kMeshRow)
        return row.automation;
    static const std::pair<const char*, int> byType[] = {
        {"3DSOLID", 3}, {"ATTDEF", 5},     {"LEADER", 18},  {"SHAPE", 29},
        {"TOLERANCE", 33}, {"VIEWPORT", 35}, {"INSERT", 38}, {"MLINE", 40}};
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
