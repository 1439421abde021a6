// What the file says of a lightweight polyline and of an old-style one (2D
// or 3D) with its VERTEX records: their groups, their vertices' places,
// widths and bulges, and what each vertex keeps as read.
#include "cad/dxf/dxf_reader.h"
#include "cad/dxf/dxf_writer.h"
#include "cad/dxf/kind_rows.h"

namespace kelvor::cad::dxf {

namespace {

using namespace rows;
using namespace reading;
using writing::EntityWriting;

// A lightweight polyline whose every vertex has its constant width.
bool uniformWidth(const Data& d)
{
    for (const Vertex& v : d.v)
        if (v.startWidth != d.constWidth || v.endWidth != d.constWidth)
            return false;
    return true;
}

// Notes while a lightweight polyline's groups are read.
bool& widthsSeen(EntityReading& r)
{
    return r.noted;
}

// 10, 20, 40, 41, 42 per vertex. A vertex without widths of its own takes
// the constant width.
const OwnGroups kLwPolylineVertices{
    .read =
        [](EntityReading& r, const Pair& q) {
            Entity::Data& d = r.data;
            if (q.code == 10) {
                Vertex v;
                v.x = real(q);
                d.v.push_back(v);
                return;
            }
            if (d.v.empty())
                return;
            const size_t last = d.v.size() - 1;
            if (q.code == 20) {
                d.v.coordinate(last, 1) = real(q);
                return;
            }
            Vertex v = d.v[last];
            switch (q.code) {
            case 40: v.startWidth = real(q); widthsSeen(r) = true; break;
            case 41: v.endWidth = real(q); widthsSeen(r) = true; break;
            case 42: v.bulge = real(q); break;
            default: return;
            }
            d.v.set(last, v);
        },
    .after =
        [](EntityReading& r) {
            Entity::Data& d = r.data;
            // extended data has no code below 1000: any 43 is the constant width's
            const bool constWidth
                = std::any_of(r.groups().begin(), r.groups().end(), [](const Pair& q) { return q.code == 43; });
            if (constWidth || !widthsSeen(r))
                d.v.update([&d](Vertex& v) {
                    v.startWidth = v.startWidth == 0 ? d.constWidth : v.startWidth;
                    v.endWidth = v.endWidth == 0 ? d.constWidth : v.endWidth;
                });
            if (d.v.size() < 1)
                error(r.start.line, QStringLiteral("多段线没有顶点"));
        },
    .write =
        [](EntityWriting& w) {
            const bool uniform = uniformWidth(w.data);
            for (const Vertex& v : w.data.v) {
                w.num(10, v.x);
                w.num(20, v.y);
                if (!uniform) {
                    w.num(40, v.startWidth);
                    w.num(41, v.endWidth);
                }
                if (v.bulge != 0)
                    w.num(42, v.bulge);
            }
            return false;
        },
};

KindGroups lwPolyline()
{
    return kind(EntityKind::LwPolyline,
        {marker("AcDbPolyline"), of<Value::VertexCount>(90), flags(70, in<&Data::polyFlags>(), 1 | 128, 0),
            when(of<Value::Real>(43, in<&Data::constWidth>()), uniformWidth),
            unless(of<Value::Real>(38, in<&Data::elevation>()), 0), thickness(),
            own(kLwPolylineVertices, 10, {20, 40, 41, 42})});
}

// Notes while an old-style polyline's groups are read: the default widths
// of its vertices.
std::optional<double>& startWidth(EntityReading& r)
{
    return r.numbers[0];
}
std::optional<double>& endWidth(EntityReading& r)
{
    return r.numbers[1];
}

// 40 and 41: the default widths of the vertices, the constant width where
// they are one.
const OwnGroups kPolylineWidth{
    .read = [](EntityReading& r, const Pair& q) { (q.code == 40 ? startWidth(r) : endWidth(r)) = real(q); },
    .after =
        [](EntityReading& r) {
            if (startWidth(r) && endWidth(r) && *startWidth(r) == *endWidth(r))
                r.data.constWidth = *startWidth(r);
        },
    .write =
        [](EntityWriting& w) {
            if (w.entity.kind() == EntityKind::Polyline2d && w.data.constWidth != 0) {
                w.num(40, w.data.constWidth);
                w.num(41, w.data.constWidth);
            }
            return false;
        },
};

// The vertices of an old-style polyline and their end marker. What a
// vertex holds that the model does not use (its colour, its own layer where
// it is not the polyline's, a 2D vertex's height where it is not the
// elevation) is kept in a record of its own, in the order they are written.
void readVertices(EntityReading& r)
{
    Entity::Data& d = r.data;
    const bool is3d = r.kind.kind == EntityKind::Polyline3d;
    QByteArrayView layer = "0"; // the polyline's, as its groups are still at hand
    for (const Pair& q : r.groups())
        if (q.code == 8) {
            layer = q.value;
            break;
        }
    std::vector<quint64> subs;
    std::vector<KeptRecord> fitParts, frameParts; // written fit vertices first
    std::vector<bool> fitBare, frameBare;
    while (true) {
        Pair p = r.must();
        if (p.code != 0)
            error(p.line, QStringLiteral("此处应为顶点 VERTEX"));
        if (is(p, "SEQEND")) {
            subs.push_back(r.seqendHandle());
            break;
        }
        if (!is(p, "VERTEX"))
            error(p.line, QStringLiteral("多段线缺少结束标记 SEQEND"));
        Vertex v;
        v.startWidth = startWidth(r).value_or(0);
        v.endWidth = endWidth(r).value_or(0);
        int vf = 0;
        quint64 vh = 0;
        KeptGroups own;
        bool owned = false, inside = false, widths = false;
        for (const Pair& q : r.recordGroups()) {
            switch (q.code) {
            case 10: v.x = real(q); break;
            case 20: v.y = real(q); break;
            case 30:
                v.z = real(q);
                if (!is3d && v.z != d.elevation)
                    own.push_back({30, r.keep(q, true)});
                break;
            case 40:
                v.startWidth = real(q);
                widths = true;
                break;
            case 41:
                v.endWidth = real(q);
                widths = true;
                break;
            case 42: v.bulge = real(q); break;
            case 70: vf = int(integer(q)); break;
            case 5: vh = handle(q); break;
            case 100:
            case 67: break;
            case 102:
                inside = q.value.trimmed().startsWith('{');
                own.push_back({q.code, r.keep(q)});
                break;
            case 330:
                if (!owned && !inside)
                    owned = true; // the polyline, written anew
                else
                    own.push_back({q.code, r.keep(q)});
                break;
            case 8:
                if (q.value != layer && r.name(q).compare(r.text({8, layer}), Qt::CaseInsensitive) != 0)
                    own.push_back({q.code, r.keep(q)});
                break;
            default: own.push_back({q.code, r.keep(q)});
            }
        }
        if (!is3d)
            v.z = d.elevation;
        subs.push_back(vh);
        const bool fitted = (vf & 8) && (d.polyFlags & 4);
        if (!own.empty()) {
            std::vector<KeptRecord>& to = fitted ? fitParts : frameParts;
            to.resize(fitted ? d.rare().parts().fit.size() : d.v.size(), {"VERTEX", {}});
            to.push_back({"VERTEX", std::move(own)});
        }
        if (!widths && (v.startWidth != 0 || v.endWidth != 0)) {
            std::vector<bool>& to = fitted ? fitBare : frameBare;
            to.resize(fitted ? d.rare().parts().fit.size() : d.v.size());
            to.push_back(true);
        }
        if (fitted) { // made by the spline fit: the curve, not the frame
            d.rareMut().partsMut().fit.push_back(v);
            continue;
        }
        d.v.push_back(v);
        d.rareMut().partsMut().vertexFlags.push_back(is3d ? (vf & ~32) : vf);
    }
    if (!fitParts.empty() || !frameParts.empty()) {
        fitParts.resize(d.rare().parts().fit.size(), {"VERTEX", {}});
        frameParts.resize(d.v.size(), {"VERTEX", {}});
        fitParts.insert(fitParts.end(), frameParts.begin(), frameParts.end());
        d.rareMut().partsMut().foreignParts = std::move(fitParts);
    }
    if (!fitBare.empty() || !frameBare.empty()) {
        fitBare.resize(d.rare().parts().fit.size());
        frameBare.resize(d.v.size());
        fitBare.insert(fitBare.end(), frameBare.begin(), frameBare.end());
        d.rareMut().partsMut().bareWidths = std::move(fitBare);
    }
    r.keepSubHandles(subs);
}

// What a polyline's vertex kept, by where it is written: its reactors and
// extension dictionary after its handle, its own layer, the groups that go
// with AcDbEntity, and those of the vertex itself less its height.
struct VertexParts {
    KeptGroups app, common, own;
    const KeptGroup *layer = nullptr, *z = nullptr;
    bool empty() const { return app.empty() && common.empty() && own.empty() && !layer && !z; }
};

VertexParts vertexParts(const KeptGroups& kept)
{
    VertexParts out;
    bool inside = false;
    for (const KeptGroup& k : kept) {
        if (inside || k.code == 102) {
            inside = k.code == 102 ? k.value.trimmed().startsWith('{') : inside;
            out.app.push_back(k);
        } else if (k.code == 8) {
            out.layer = &k;
        } else if (k.code == 30) {
            out.z = &k;
        } else {
            (isEntityCode(k.code) ? out.common : out.own).push_back(k);
        }
    }
    return out;
}

// The extended data, then a spline fit's curve first (flag 8) and its frame,
// as ezdxf and the program that made the format write them, then SEQEND.
bool writeVertices(EntityWriting& w)
{
    Entity& e = w.entity;
    const Entity::Data& d = w.data;
    const EntityRare& rare = d.rare();
    const bool is3d = e.kind() == EntityKind::Polyline3d;
    w.xdata();
    const size_t fits = (d.polyFlags & 4) ? rare.parts().fit.size() : 0;
    // what each vertex held beside, while they are the vertices read
    const bool partsKept = rare.parts().foreignParts.size() == fits + d.v.size();
    const bool bareKept = rare.parts().bareWidths.size() == fits + d.v.size();
    for (size_t i = 0; i < fits + d.v.size(); ++i) {
        const bool fitted = i < fits;
        const Vertex& v = fitted ? rare.parts().fit[i] : d.v[i - fits];
        const VertexParts own = partsKept ? vertexParts(rare.parts().foreignParts[i].groups) : VertexParts();
        double z = is3d ? v.z : d.elevation;
        if (own.empty()) {
            w.partHead("VERTEX", rare.parts().subHandles[i]);
        } else {
            w.lit(0, "VERTEX");
            w.hex(5, rare.parts().subHandles[i]);
            w.appGroups(own.app);
            w.hex(330, e.handleValue());
            w.lit(100, "AcDbEntity");
            if (w.paper)
                w.integer(67, 1);
            if (own.layer)
                w.bytes(8, own.layer->value);
            else
                w.str(8, e.Layer());
            w.keptOfRecord(own.common);
            if (own.z)
                z = own.z->value.toDouble();
        }
        w.lit(100, "AcDbVertex");
        w.lit(100, is3d ? "AcDb3dPolylineVertex" : "AcDb2dVertex");
        w.point(10, v.x, v.y, z);
        // a vertex that gave no widths takes the polyline's while it has them
        const bool bare = bareKept && rare.parts().bareWidths[i] && v.startWidth == d.constWidth && v.endWidth == d.constWidth;
        if (!is3d) {
            if (v.startWidth != 0 && !bare)
                w.num(40, v.startWidth);
            if (v.endWidth != 0 && !bare)
                w.num(41, v.endWidth);
            if (v.bulge != 0)
                w.num(42, v.bulge);
        }
        const size_t k = i - fits;
        const int vf = fitted ? 8 : (k < rare.parts().vertexFlags.size() ? rare.parts().vertexFlags[k] : 0);
        w.integer(70, is3d ? (vf | 32) : vf);
        w.keptOfRecord(own.own);
    }
    w.partHead("SEQEND", rare.parts().subHandles.back());
    return true;
}

// The VERTEX records and their SEQEND.
const OwnGroups kPolylineVertices{.after = readVertices, .write = writeVertices};

bool splineFit(const Data& d)
{
    return d.rare().parts().splineType && (d.polyFlags & 4);
}

// A polyline whose flags make it a mesh is kept as read; they tell a 3D
// one.
bool polylineModelled(std::span<const Pair> groups, EntityKind& kind)
{
    for (const Pair& q : groups)
        if (q.code == 70) {
            const int f = int(integer(q));
            if (f & (16 | 64))
                return false;
            if (f & 8)
                kind = EntityKind::Polyline3d;
        }
    return true;
}

KindGroups polyline(bool is3d)
{
    KindGroups k = kind(is3d ? EntityKind::Polyline3d : EntityKind::Polyline2d,
        {marker(is3d ? "AcDb3dPolyline" : "AcDb2dPolyline"), fixed(66, 1),
            is3d ? of<Value::OriginPoint>(10, in<&Data::elevation>())
                 : of<Value::ElevationPoint>(10, in<&Data::elevation>()),
            is3d ? readOnly(thickness()) : thickness(),
            is3d ? flags(70, in<&Data::polyFlags>(), -1, 8) : flags(70, in<&Data::polyFlags>(), ~8, 0),
            when(of<Value::Int>(75, in<&RareParts::splineType>()), splineFit), own(kPolylineWidth, 40, {41}),
            own(kPolylineVertices, -1)});
    if (!is3d) // the record's type names the 2D one
        k.modelled = polylineModelled;
    return k;
}

} // namespace

void addPolylineGroups(KindGroupsTable& table)
{
    for (KindGroups k : {lwPolyline(), polyline(false), polyline(true)})
        table.add(std::move(k));
}

} // namespace kelvor::cad::dxf
