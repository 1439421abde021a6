// Kinds the host does not model (dimensions, multilines, shapes ...):
// kept as read and written back unchanged, taking no transform. Each the
// host names has a row here, chosen by its DXF name when it is read: what is
// simple about its coordinates gives it a box, and a dimension is drawn by
// its block; the foreign row is left for the rest, which the host neither
// bounds nor draws. The kept kinds the host draws and changes have rows of
// their own: hatches (entity_hatch.cpp), splines and ellipses
// (entity_splines.cpp), solids, traces, 3D faces and meshes
// (entity_faces.cpp), rays and construction lines (entity_rays.cpp),
// leaders and wipeouts (entity_leaders.cpp).
#include "cad/model/entity_kept.h"

#include "cad/model/document.h"
#include "cad/model/entity_draw.h"
#include "platform/text_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace kelvor::cad {

namespace {

// The last subclass marker of a foreign entity names its class.
QString lastMarker(const Entity::Data& d)
{
    QString m;
    for (const KeptView& g : d.rare().foreignBody)
        if (g.code == 100)
            m = QString::fromLatin1(g.value.trimmed());
    return m;
}

// Points in the drawing's plane at the x codes given: what is simple
// about an opaque kind's coordinates bounds it.
Box plainBox(const Entity& e, std::initializer_list<int> codes)
{
    Box b;
    for (int code : codes)
        for (const Pt2& p : kept::points(e.data().rare().foreignBody, code))
            b.add(p.x, p.y);
    return b;
}

Box noBox(const Entity&)
{
    return {};
}

void drawsNothing(const Entity&, DrawSink&) {}

// Their groups are not understood well enough to rewrite.
bool takesNone(const Entity::Data&, const Affine&)
{
    return false;
}

// A dimension is drawn by its anonymous block.
void drawDimension(const Entity& e, DrawSink& s)
{
    QString name;
    for (const KeptView& k : e.data().rare().foreignBody)
        if (k.code == 2) {
            name = decodeGbk(k.value.trimmed().toByteArray());
            break;
        }
    Document& doc = e.document();
    const Block* def = name.isEmpty() ? nullptr : doc.findBlock(name);
    if (def && !def->isModelSpace() && def != &doc.PaperSpace())
        s.dimension(*def);
}

} // namespace

// Its text's groups are those before its definition's own (where 71 is
// its kind), and neither reach an embedded multi-line text (from 101 on).
std::optional<TextLine> kept::attDefLine(const Entity& e, const QString* value)
{
    const KeptGroups all = e.data().rare().foreignBody.unpacked();
    const auto end = std::find_if(all.begin(), all.end(), [](const KeptGroup& k) { return k.code == 101; });
    const auto own = std::find_if(all.begin(), end, [](const KeptGroup& k) {
        return k.code == 100 && k.value.trimmed() == "AcDbAttributeDefinition";
    });
    const KeptGroups g(all.begin(), own == end ? end : own), definition(own, end);
    QString tag;
    for (const KeptGroup& k : own == end ? g : definition)
        if (k.code == 2) {
            tag = decodeGbk(k.value.trimmed());
            break;
        }
    const std::vector<Pt2> at = kept::points(g, 10), align = kept::points(g, 11);
    const double height = kept::first(g, 40, 0);
    if (tag.isEmpty() || at.empty() || !(height > 0))
        return std::nullopt;
    const auto whole = [](const KeptGroups& in, int code) { return kept::wholeOf(kept::first(in, code, 0)).value_or(0); };
    TextLine l = layText(value ? *value : tag, at[0], align.empty() ? at[0] : align[0], height, kept::first(g, 41, 1),
                         kept::first(g, 50, 0) * kept::kDeg, kept::first(g, 51, 0) * kept::kDeg, whole(g, 72),
                         whole(own == end ? g : definition, 74));
    l.backward = whole(g, 71) & 2;
    l.upsideDown = whole(g, 71) & 4;
    return l;
}

namespace {

// An attribute definition shows its tag (hidden or not); inside a block
// placed by a reference it shows nothing, where the reference's
// attributes stand.
void drawAttDef(const Entity& e, DrawSink& s)
{
    if (s.nested())
        return;
    if (const std::optional<TextLine> l = kept::attDefLine(e))
        s.text(*l);
}

Box attDefBox(const Entity& e)
{
    const std::optional<TextLine> l = kept::attDefLine(e);
    if (!l)
        return plainBox(e, {10});
    Box b;
    for (const Pt2& p : l->corners())
        b.add(p.x, p.y);
    return b;
}

} // namespace

// The opaque kinds the host names, bounds where it can and leaves as they
// are: a dimension with its block, a multiline with its elements, a
// shape, a tolerance, an attribute definition (its tag; it would have to
// stay readable under a transform), a solid of the modeller, a viewport
// and a reference kept as read (a multiple one).
const KindRow kDimensionRow{.kind = EntityKind::Foreign, .dxfName = "DIMENSION", .objectName = "AcDbDimension",
                            .automation = 15, .has = 0,
                            .box = [](const Entity& e) { return plainBox(e, {10, 13, 14, 15}); },
                            .draw = drawDimension, .takes = takesNone};
// An arc length dimension is drawn by its block as any other.
const KindRow kArcDimensionRow{.kind = EntityKind::Foreign, .dxfName = "ARC_DIMENSION",
                               .objectName = "AcDbArcDimension", .automation = 0, .has = 0,
                               .box = [](const Entity& e) { return plainBox(e, {10, 13, 14, 15, 16, 17}); },
                               .draw = drawDimension, .takes = takesNone};
// A jogged radius too: its block holds the line from the override centre
// (14), the jog (15), the line on to the arc with its arrowhead (13) and
// the text (11); the arc's true centre (10) lies off where it is drawn.
const KindRow kLargeRadialDimensionRow{.kind = EntityKind::Foreign, .dxfName = "LARGE_RADIAL_DIMENSION",
                                       .objectName = "AcDbRadialDimensionLarge", .automation = 0, .has = 0,
                                       .box = [](const Entity& e) { return plainBox(e, {11, 13, 14, 15}); },
                                       .draw = drawDimension, .takes = takesNone};
const KindRow kMLineRow{.kind = EntityKind::Foreign, .dxfName = "MLINE", .objectName = "AcDbMline", .automation = 40,
                        .has = 0, .box = [](const Entity& e) { return plainBox(e, {10, 11}); }, .draw = drawsNothing,
                        .takes = takesNone};
const KindRow kAttDefRow{.kind = EntityKind::Foreign, .dxfName = "ATTDEF", .objectName = "AcDbAttributeDefinition",
                         .automation = 5, .has = 0, .box = attDefBox, .draw = drawAttDef, .takes = takesNone,
                         .planeInBody = true};
const KindRow kShapeRow{.kind = EntityKind::Foreign, .dxfName = "SHAPE", .objectName = "AcDbShape", .automation = 29,
                        .has = 0, .box = [](const Entity& e) { return plainBox(e, {10}); }, .draw = drawsNothing,
                        .takes = takesNone};
const KindRow kToleranceRow{.kind = EntityKind::Foreign, .dxfName = "TOLERANCE", .objectName = "AcDbFcf",
                            .automation = 33, .has = 0, .box = [](const Entity& e) { return plainBox(e, {10}); },
                            .draw = drawsNothing, .takes = takesNone};
const KindRow kSolid3dRow{.kind = EntityKind::Foreign, .dxfName = "3DSOLID", .objectName = "AcDb3dSolid",
                          .automation = 3, .has = 0, .box = noBox, .draw = drawsNothing, .takes = takesNone};
const KindRow kViewportRow{.kind = EntityKind::Foreign, .dxfName = "VIEWPORT", .objectName = "AcDbViewport",
                           .automation = 35, .has = 0, .box = noBox, .draw = drawsNothing, .takes = takesNone};
const KindRow kKeptInsertRow{.kind = EntityKind::Foreign, .dxfName = "INSERT", .objectName = "AcDbMInsertBlock",
                             .automation = 38, .has = 0, .box = noBox, .draw = drawsNothing, .takes = takesNone};

// Read where it stands, without a copy: drawing a big drawing's kept
// kinds reads every number of each.
std::optional<double> keptNumber(const KeptGroup& g)
{
    return keptNumber(KeptView{g.code, g.value});
}

namespace {

// Any other text, with its blanks, a plus or an exponent.
[[gnu::noinline]] bool anyNumber(QByteArrayView s, double& v)
{
    s = s.trimmed();
    if (s.startsWith('+')) {
        s = s.sliced(1);
        if (s.startsWith('-')) // from_chars would take the minus after it
            return false;
    }
    double read = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), read);
    if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(read))
        return false;
    v = read;
    return true;
}

} // namespace

bool keptNumber(QByteArrayView text, double& v)
{
    return plainDecimal(text, v) || anyNumber(text, v);
}

const KindRow kForeignRow{.kind = EntityKind::Foreign, .dxfName = "", .objectName = "", .automation = 0, .has = 0,
                          .box = noBox, .draw = drawsNothing, .takes = takesNone};

void addForeignRows(KindRows& rows)
{
    rows.add(kDimensionRow);
    rows.add(kArcDimensionRow);
    rows.add(kLargeRadialDimensionRow);
    rows.add(kMLineRow);
    rows.add(kAttDefRow);
    rows.add(kShapeRow);
    rows.add(kToleranceRow);
    rows.add(kSolid3dRow);
    rows.add(kViewportRow);
    rows.add(kKeptInsertRow);
    rows.add(kForeignRow);
}

QString foreignObjectName(const Entity::Data& d)
{
    const QString m = lastMarker(d);
    return m.isEmpty() || m == QLatin1String("AcDbEntity") ? QStringLiteral("AcDbEntity") : m;
}

QString foreignDxfName(const Entity::Data& d)
{
    return QString::fromLatin1(d.rare().foreignType);
}

int foreignAutomation(const KindRow& row, const Entity::Data& d)
{
    const QString m = lastMarker(d);
    if (&row == &kMeshRow) // a polyline kept as read: a polyface mesh, else a polygon mesh
        return m == QLatin1String("AcDbPolyFaceMesh") ? row.automation : 25;
    if (&row == &kDimensionRow) {
        static const std::pair<const char*, int> dims[] = {
            {"AcDbAlignedDimension", 9}, {"AcDb2LineAngularDimension", 10}, {"AcDbDiametricDimension", 12},
            {"AcDbOrdinateDimension", 13}, {"AcDbRadialDimension", 14}, {"AcDb3PointAngularDimension", 41}};
        for (const auto& [marker, number] : dims)
            if (m == QLatin1String(marker))
                return number;
    }
    return row.automation;
}

} // namespace kelvor::cad
