// Faces kept as read: a solid and a trace filled (as fills are shown),
// a 3D face as its shown edges, a polyface and a polygon mesh (old-style
// polylines with their VERTEX records) and a subdivision mesh as their
// edges; each bounded by its corners or vertices.
#include "cad/model/entity_kept.h"

#include "cad/model/document.h"
#include "cad/model/entity_access.h"
#include "cad/model/entity_draw.h"
#include "cad/model/geom_snap.h"

#include <array>
#include <cmath>

namespace kelvor::cad {

namespace {

using namespace kept;

// The corners of a solid, a trace or a 3D face in order round it (a solid's
// and a trace's third and fourth go the other way: `solid`); three when the
// last two are one.
std::vector<Pt2> corners(bool solid, const KeptGroups& g)
{
    std::vector<Pt2> corner;
    for (int code : {10, 11, 12, 13}) {
        const std::vector<Pt2> p = points(g, code);
        if (!p.empty())
            corner.push_back(p[0]);
    }
    if (corner.size() < 3)
        return {};
    if (corner.size() == 3)
        corner.push_back(corner[2]);
    if (solid)
        std::swap(corner[2], corner[3]);
    if (corner[3].x == corner[2].x && corner[3].y == corner[2].y)
        corner.pop_back();
    return corner;
}

// An old-style mesh's vertices: its VERTEX records' points and flags, and
// its faces' corner numbers (71 ... 74, from 1; below zero an edge not shown).
struct MeshVertex {
    Pt2 p;
    double z = 0;
    int flags = 0;
    int aci = -1; // a face record's own colour
    int corner[4] = {0, 0, 0, 0};
};
std::vector<MeshVertex> meshVertices(const Entity::Data& d)
{
    std::vector<MeshVertex> out;
    for (const KeptRecord& r : d.rare().parts().foreignParts) {
        if (r.type.trimmed() != "VERTEX")
            continue;
        MeshVertex v;
        const std::vector<Pt2> at = points(r.groups, 10);
        if (!at.empty())
            v.p = at[0];
        v.z = first(r.groups, 30, 0);
        v.aci = int(first(r.groups, 62, -1));
        v.flags = int(first(r.groups, 70, 0));
        for (int k = 0; k < 4; ++k)
            v.corner[k] = int(first(r.groups, 71 + k, 0));
        out.push_back(v);
    }
    return out;
}

// A polyface mesh's faces and a polygon mesh's grid, as their edges.
Shape meshEdges(const Entity::Data& d)
{
    const KeptGroups g = d.rare().foreignBody.unpacked();
    const int flags = int(first(g, 70, 0));
    const std::vector<MeshVertex> v = meshVertices(d);
    Shape out;
    if (flags & 64) {
        std::vector<Pt2> places;
        for (const MeshVertex& m : v)
            if (m.flags & 64)
                places.push_back(m.p);
        for (const MeshVertex& f : v) {
            if ((f.flags & 192) != 128)
                continue;
            int n = 0;
            while (n < 4 && f.corner[n] != 0)
                ++n;
            for (int k = 0; k < n; ++k) {
                const int a = f.corner[k], b = f.corner[(k + 1) % n];
                const size_t ia = size_t(std::abs(a)) - 1, ib = size_t(std::abs(b)) - 1;
                if (a > 0 && ia < places.size() && ib < places.size())
                    out.push_back(Chain{{places[ia], places[ib]}, false});
            }
        }
        return out;
    }
    const int m = int(first(g, 71, 0)), n = int(first(g, 72, 0));
    if (m < 1 || n < 1 || size_t(m) * size_t(n) > v.size())
        return out;
    const bool closedM = flags & 1, closedN = flags & 32;
    for (int i = 0; i < m; ++i) {
        Chain row{{}, closedN};
        for (int j = 0; j < n; ++j)
            row.pts.push_back(v[size_t(i) * n + j].p);
        out.push_back(std::move(row));
    }
    for (int j = 0; j < n; ++j) {
        Chain column{{}, closedM};
        for (int i = 0; i < m; ++i)
            column.pts.push_back(v[size_t(i) * n + j].p);
        out.push_back(std::move(column));
    }
    return out;
}

Shape solidOutline(const Entity& e)
{
    std::vector<Pt2> c = corners(true, e.data().rare().foreignBody.unpacked());
    Shape out;
    if (!c.empty())
        out.push_back(Chain{std::move(c), true});
    return out;
}

void drawSolid(const Entity& e, DrawSink& s)
{
    s.fill(solidOutline(e));
}

Box cornersBox(const Entity& e)
{
    return shapeBox(solidOutline(e));
}

Shape faceEdges(const KeptGroups& g)
{
    Shape out;
    [&] {
        const std::vector<Pt2> c = corners(false, g);
        const int hidden = int(first(g, 70, 0)); // 1, 2, 4, 8: the first ... fourth edge not shown
        if (c.empty())
            return;
        if (!(hidden & 15)) {
            out.push_back(Chain{c, true});
            return;
        }
        for (size_t k = 0; k < c.size(); ++k)
            if (!(hidden & (1 << k)))
                out.push_back(Chain{{c[k], c[(k + 1) % c.size()]}, false});
    }();
    return out;
}

void drawFace(const Entity& e, DrawSink& s)
{
    s.chains(faceEdges(e.data().rare().foreignBody.unpacked()));
}

void drawMesh(const Entity& e, DrawSink& s)
{
    s.chains(meshEdges(e.data()));
}

// A 3D face beside the mesh with its properties, on its four corners (a
// triangle's last two the same), the edges of `hidden` (1, 2, 4, 8: from
// the first ... fourth corner) not shown.
Entity* face3d(const Entity& mesh, const std::array<const MeshVertex*, 4>& corner, int hidden)
{
    Entity* f = EntityAccess().sibling(mesh, EntityKind::Foreign, *mesh.owner());
    EntityRare& rare = f->data().rareMut();
    EntityAccess().setKeptType(f, kFace3dRow.dxfName);
    KeptGroups body{KeptGroup{100, kFace3dRow.objectName}};
    for (int k = 0; k < 4; ++k) {
        body.push_back({10 + k, groupReal(corner[size_t(k)]->p.x)});
        body.push_back({20 + k, groupReal(corner[size_t(k)]->p.y)});
        body.push_back({30 + k, groupReal(corner[size_t(k)]->z)});
    }
    if (hidden)
        body.push_back({70, QByteArray::number(hidden)});
    rare.foreignBody = body;
    mesh.document().entityChanged(f);
    return f;
}

// A polyface mesh: a face for each face record of three or four corners,
// its edges hidden where a corner's number is below zero, its colour its
// record's when it has one; a record of fewer corners shows nothing and
// makes nothing. A polygon mesh: a face for each cell of its grid, round
// the closed sides too.
std::vector<Entity*> explodeMesh(const Entity& e, int&)
{
    const Entity::Data& d = e.data();
    const KeptGroups g = d.rare().foreignBody.unpacked();
    const int flags = int(first(g, 70, 0));
    const std::vector<MeshVertex> v = meshVertices(d);
    std::vector<Entity*> out;
    if (flags & 64) {
        std::vector<const MeshVertex*> places;
        for (const MeshVertex& m : v)
            if (m.flags & 64)
                places.push_back(&m);
        for (const MeshVertex& f : v) {
            if ((f.flags & 192) != 128)
                continue;
            std::array<const MeshVertex*, 4> corner{};
            int n = 0, hidden = 0;
            for (; n < 4 && f.corner[n] != 0; ++n) {
                const size_t i = size_t(std::abs(f.corner[n])) - 1;
                if (i >= places.size())
                    break;
                corner[size_t(n)] = places[i];
                if (f.corner[n] < 0)
                    hidden |= 1 << n;
            }
            if (n < 3 || (n < 4 && f.corner[n] != 0))
                continue;
            if (n == 3)
                corner[3] = corner[2];
            Entity* face = face3d(e, corner, hidden);
            if (f.aci >= 0 && f.aci <= 256)
                EntityAccess().setColor(face, f.aci, face->Visible());
            out.push_back(face);
        }
        return out;
    }
    const int m = int(first(g, 71, 0)), n = int(first(g, 72, 0));
    if (m < 1 || n < 1 || size_t(m) * size_t(n) > v.size())
        return out;
    const bool closedM = flags & 1, closedN = flags & 32;
    auto at = [&](int i, int j) { return &v[size_t(i % m) * size_t(n) + size_t(j % n)]; };
    for (int i = 0; i + (closedM ? 0 : 1) < m; ++i)
        for (int j = 0; j + (closedN ? 0 : 1) < n; ++j)
            out.push_back(face3d(e, {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, 0));
    return out;
}

// Its vertices' places move; a polyface's face records (no place, flag 64
// clear) stay as they are. Meshes take every transform.
void transformMesh(EntityKind, Entity::Data& d, const Affine& t)
{
    for (KeptRecord& r : d.rareMut().partsMut().foreignParts) {
        if (r.type.trimmed() != "VERTEX" || !(int(first(r.groups, 70, 0)) & 64))
            continue;
        KeptGroups& g = r.groups;
        for (size_t i = 0; i + 1 < g.size(); ++i) {
            const auto x = keptNumber(g[i]), y = keptNumber(g[i + 1]);
            if (g[i].code != 10 || g[i + 1].code != 20 || !x || !y)
                continue;
            const Pt2 q = t.apply(Pt2{*x, *y});
            g[i].value = groupReal(q.x);
            g[i + 1].value = groupReal(q.y);
            if ((t.tz != 0 || t.zz != 1) && i + 2 < g.size() && g[i + 2].code == 30)
                if (const auto z = keptNumber(g[i + 2]))
                    g[i + 2].value = groupReal(t.height(*z));
            break;
        }
    }
}

Box meshBox(const Entity& e)
{
    Box b;
    for (const MeshVertex& v : meshVertices(e.data()))
        if (v.flags & 64)
            b.add(v.p.x, v.p.y);
    return b;
}

// Its corners, at its elevation (a 3D face's own heights aside).
void cornerSnaps(bool solid, const Entity& e, int osmode, SnapSink& out)
{
    if (osmode & 1)
        for (const Pt2& p : corners(solid, e.data().rare().foreignBody.unpacked()))
            out.see(1, p, 0);
}

void meshSnaps(const Entity& e, const geom::Curve*, int osmode, SnapSink& out)
{
    if (osmode & 1)
        for (const MeshVertex& v : meshVertices(e.data()))
            if (v.flags & 64)
                out.see(1, v.p, 0);
}

// Its corners move.
const PlainForm kCorners{{10, 11, 12, 13}, {}, {}, true};

bool cornersTake(const Entity::Data& d, const Affine& t)
{
    return plainTakes(kCorners, d, t);
}

void moveCorners(EntityKind, Entity::Data& d, const Affine& t)
{
    transformPlain(kCorners, d.rareMut().foreignBody, t);
}

// A subdivision mesh's faces at level 0 (its cage), each the vertices'
// places by its corner numbers (from 0); faces that name no vertex of
// it are left out.
Shape subDMeshFaces(const KeptGroups& g)
{
    const std::vector<Pt2> places = points(g, 10);
    std::vector<int> list; // the face list (93 then its 90s)
    for (size_t i = 0; i < g.size(); ++i) {
        if (g[i].code != 93)
            continue;
        const int size = wholeOf(keptNumber(g[i]).value_or(0)).value_or(0);
        for (size_t j = i + 1; j < g.size() && g[j].code == 90 && int(list.size()) < size; ++j)
            list.push_back(wholeOf(keptNumber(g[j]).value_or(-1)).value_or(-1));
        break;
    }
    Shape out;
    for (size_t i = 0; i < list.size();) {
        const int n = list[i++];
        if (n < 1 || size_t(n) > list.size() - i)
            break;
        Chain face{{}, n > 2};
        for (int k = 0; k < n; ++k, ++i)
            if (list[i] >= 0 && size_t(list[i]) < places.size())
                face.pts.push_back(places[size_t(list[i])]);
        if (face.pts.size() == size_t(n))
            out.push_back(std::move(face));
    }
    return out;
}

} // namespace

const KindRow kSolidRow{.kind = EntityKind::Foreign, .dxfName = "SOLID", .objectName = "AcDbTrace",
                        .automation = 30, .has = 0, .box = cornersBox, .draw = drawSolid,
                        .snaps = [](const Entity& e, const geom::Curve*, int osmode, SnapSink& out) {
                            cornerSnaps(true, e, osmode, out);
                        },
                        .takes = cornersTake,
                        .transform = moveCorners,
                        .planeInBody = true};
const KindRow kTraceRow{.kind = EntityKind::Foreign, .dxfName = "TRACE", .objectName = "AcDbTrace",
                        .automation = 34, .has = 0, .box = cornersBox, .draw = drawSolid,
                        .snaps = [](const Entity& e, const geom::Curve*, int osmode, SnapSink& out) {
                            cornerSnaps(true, e, osmode, out);
                        },
                        .takes = cornersTake,
                        .transform = moveCorners,
                        .planeInBody = true};
const KindRow kFace3dRow{.kind = EntityKind::Foreign, .dxfName = "3DFACE", .objectName = "AcDbFace",
                         .automation = 1, .has = 0, .box = cornersBox, .draw = drawFace,
                         .snaps = [](const Entity& e, const geom::Curve*, int osmode, SnapSink& out) {
                             cornerSnaps(false, e, osmode, out);
                         },
                         .takes = cornersTake,
                         .transform = moveCorners};
// Old-style polylines the host keeps as read are its meshes (the 2D and
// 3D ones it models).
const KindRow kMeshRow{.kind = EntityKind::Foreign, .dxfName = "POLYLINE", .objectName = "AcDbPolyFaceMesh",
                       .automation = 39, .has = 0, .box = meshBox, .draw = drawMesh, .snaps = meshSnaps, .transform = transformMesh,
                       .explode = explodeMesh};

// A subdivision mesh, drawn as its faces' edges where it is not
// subdivided; bounded by its vertices. Its groups are not rewritten.
const KindRow kSubDMeshRow{.kind = EntityKind::Foreign, .dxfName = "MESH", .objectName = "AcDbSubDMesh",
                           .automation = 0, .has = 0,
                           .box = [](const Entity& e) {
                               Box b;
                               for (const Pt2& p : points(e.data().rare().foreignBody, 10))
                                   b.add(p.x, p.y);
                               return b;
                           },
                           .draw = [](const Entity& e,
                                      DrawSink& s) { s.chains(subDMeshFaces(e.data().rare().foreignBody.unpacked())); },
                           .takes = [](const Entity::Data&, const Affine&) { return false; }};

void addFaceRows(KindRows& rows)
{
    rows.add(kSubDMeshRow);
    rows.add(kSolidRow);
    rows.add(kTraceRow);
    rows.add(kFace3dRow);
    rows.add(kMeshRow);
}

} // namespace kelvor::cad
