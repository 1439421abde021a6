// Block references: their row and their own members.
#include "cad/model/entity_kinds.h"

#include "cad/model/document.h"
#include "cad/model/entity_draw.h"
#include "cad/model/entity_shape.h"
#include "cad/model/geom_snap.h"
#include "cad/model/text_layout.h"

#include <cmath>

namespace kelvor::cad {

namespace {

// The block's extents mapped to the reference; false when the block has
// none (the reference is then its insertion point).
bool insertQuad(const Entity& e, Quad& q)
{
    const Entity::Data& d = e.data();
    const Block* def = e.owner() ? e.document().findBlock(d.placed().blockName()) : nullptr;
    // The block's extents are measured once and mapped per reference, so
    // nested references cost their number, not the number of their leaves.
    const Box inner = def && def != e.owner() ? def->extents() : Box{};
    if (!inner.valid())
        return false;
    const Affine t = insertTransform(d, def->Origin());
    int i = 0;
    for (auto [x, y] : {std::pair{inner.minX, inner.minY}, {inner.maxX, inner.minY}, {inner.maxX, inner.maxY},
                        {inner.minX, inner.maxY}}) {
        const Point p = t.apply({x, y, 0});
        q[i++] = {p.x, p.y};
    }
    return true;
}

Shape referenceShape(const Entity& e)
{
    Quad q;
    return {insertQuad(e, q) ? closedChain(q) : Chain{{p2(e.data().v[0])}, false}};
}

Box referenceBox(const Entity& e)
{
    Quad q;
    if (insertQuad(e, q))
        return quadBox(q);
    Box b;
    b.add(e.data().v[0].x, e.data().v[0].y);
    return b;
}

// An attribute as read (its ATTRIB groups), drawn unless invisible, as a
// text of those groups is: backward, upside down, in its own plane. Its
// text's flags (71, 72) are those before its attribute's own groups, where
// 71 is its kind and 72 is unknown; what an embedded multi-line text (from
// 101 on) holds is not read.
void drawAttribute(const RawGroups& g, const QString& referenceLayer, DrawSink& s)
{
    QString value, layer = referenceLayer;
    double x = 0, y = 0, z = 0, ax = 0, ay = 0, h = 0, rot = 0, wf = 1, obl = 0;
    Point extrusion{0, 0, 1};
    int flags = 0, ha = 0, va = 0, aci = ColorByLayer, generation = 0;
    bool hasAlign = false, attribute = false;
    for (const RawGroup& r : g) {
        if (r.code == 101)
            break;
        if (r.code == 100 && r.value.trimmed() == QLatin1String("AcDbAttribute"))
            attribute = true;
        if (attribute && (r.code == 71 || r.code == 72))
            continue;
        switch (r.code) {
        case 1: value = r.value; break;
        case 8: layer = r.value; break;
        case 10: x = r.value.toDouble(); break;
        case 20: y = r.value.toDouble(); break;
        case 30: z = r.value.toDouble(); break;
        case 11: ax = r.value.toDouble(); hasAlign = true; break;
        case 21: ay = r.value.toDouble(); break;
        case 40: h = r.value.toDouble(); break;
        case 41: wf = r.value.toDouble(); break;
        case 50: rot = r.value.toDouble() * M_PI / 180; break;
        case 51: obl = r.value.toDouble() * M_PI / 180; break;
        case 62: aci = r.value.trimmed().toInt(); break;
        case 70: flags = r.value.trimmed().toInt(); break;
        case 71: generation = r.value.trimmed().toInt(); break;
        case 72: ha = r.value.trimmed().toInt(); break;
        case 74: va = r.value.trimmed().toInt(); break;
        case 210: extrusion.x = r.value.toDouble(); break;
        case 220: extrusion.y = r.value.toDouble(); break;
        case 230: extrusion.z = r.value.toDouble(); break;
        default: break;
        }
    }
    if (flags & 1)
        return; // invisible
    TextLine l = layText(value, {x, y}, {hasAlign ? ax : x, hasAlign ? ay : y}, h, wf, rot, obl, ha, va);
    l.backward = generation & 2;
    l.upsideDown = generation & 4;
    s.attribute(l, layer, aci, planeOf(extrusion, z).value_or(PlaneMap{}));
}

// Its block's entities in place, its attributes (not those of a reference
// inside a block), and a dot at its insertion point when neither shows.
void referenceDraw(const Entity& e, DrawSink& s)
{
    const Entity::Data& d = e.data();
    if (const Block* def = e.owner() ? e.document().findBlock(d.placed().blockName()) : nullptr; def && !def->isModelSpace())
        s.reference(*def, insertTransform(d, def->Origin()));
    if (!s.nested())
        for (const RawGroups& g : d.rare().parts().attribs)
            drawAttribute(g, e.Layer(), s);
    if (s.blank())
        s.path({p2(d.v[0])}, false);
}

// Its placement stays a rotation and two scales only while the transform
// keeps the block's axes square to each other.
bool referenceTakes(const Entity::Data& d, const Affine& t)
{
    if (t.even())
        return true;
    const EntityPlaced& p = d.placed();
    const double cs = std::cos(p.rotation), sn = std::sin(p.rotation);
    const Pt2 x = t.linear(cs, sn), y = t.linear(-sn, cs);
    return std::abs(x.x * y.x + x.y * y.y) <= 1e-12 * (x.x * x.x + x.y * x.y + y.x * y.x + y.y * y.y);
}

// An attribute as a text of the same transform: its points, height and
// direction.
void transformAttribute(RawGroups& g, const Affine& t)
{
    for (size_t i = 0; i + 1 < g.size(); ++i) {
        if ((g[i].code == 10 || g[i].code == 11) && g[i + 1].code == g[i].code + 10) {
            const Pt2 p = t.apply(Pt2{g[i].value.toDouble(), g[i + 1].value.toDouble()});
            g[i].value = QString::fromLatin1(groupReal(p.x));
            g[i + 1].value = QString::fromLatin1(groupReal(p.y));
        }
    }
    for (RawGroup& r : g) {
        if (r.code == 40)
            r.value = QString::fromLatin1(groupReal(r.value.toDouble() * t.lengthScale()));
        else if (r.code == 50)
            r.value = QString::fromLatin1(groupReal(turnedAngle(t, r.value.toDouble() * M_PI / 180) * 180 / M_PI));
    }
}

void referenceTransform(EntityKind, Entity::Data& d, const Affine& t)
{
    EntityPlaced& p = d.placedMut();
    if (t.even()) {
        for (double& s : p.scale)
            s *= t.lengthScale();
        if (t.reflects())
            p.scale[1] = -p.scale[1];
        p.rotation = turnedAngle(t, p.rotation);
    } else {
        const double cs = std::cos(p.rotation), sn = std::sin(p.rotation);
        const Pt2 x = t.linear(cs * p.scale[0], sn * p.scale[0]), y = t.linear(-sn * p.scale[1], cs * p.scale[1]);
        p.rotation = std::atan2(x.y, x.x);
        p.scale[0] = std::hypot(x.x, x.y);
        p.scale[1] = std::hypot(y.x, y.y) * (x.x * y.y - x.y * y.x < 0 ? -1 : 1);
    }
    if (!d.rare().parts().attribs.empty())
        for (RawGroups& g : d.rareMut().partsMut().attribs)
            transformAttribute(g, t);
}

const Block& blockOf(const Entity& e)
{
    const Block* def = e.document().findBlock(e.data().placed().blockName());
    if (!def)
        fault(fail::Failed, QStringLiteral("the block \"%1\" is not defined").arg(e.data().placed().blockName()));
    return *def;
}

std::vector<Entity*> referenceExplode(const Entity& e, int& dropped)
{
    const Block& def = blockOf(e);
    return Entity::placedParts(def, *e.owner(), insertTransform(e.data(), def.Origin()), dropped);
}

// A reference inside one placed so that its axes lean: its own parts. A
// block that holds itself shows nothing past a depth no drawing needs.
std::vector<Entity*> referenceBecomes(const Entity& e, Block& into, const Affine& t, int& dropped)
{
    thread_local int depth = 0;
    if (depth > 64) {
        ++dropped;
        return {};
    }
    const Block& def = blockOf(e);
    ++depth;
    try {
        std::vector<Entity*> out = Entity::placedParts(def, into, t.after(insertTransform(e.data(), def.Origin())), dropped);
        --depth;
        return out;
    } catch (...) {
        --depth;
        throw;
    }
}

} // namespace

const KindRow kBlockReferenceRow{.kind = EntityKind::BlockReference, .dxfName = "INSERT",
                                 .objectName = "AcDbBlockReference", .automation = 7,
                                 .has = HasPlacement | HasInsertion | HasRotation | HasBlock, .points = 1, .shape = referenceShape,
                                 .box = referenceBox, .draw = referenceDraw, .snaps = insertionSnaps,
                                 .takes = referenceTakes, .transform = referenceTransform,
                                 .becomes = referenceBecomes, .explode = referenceExplode};

void addReferenceRows(KindRows& rows)
{
    rows.add(kBlockReferenceRow);
}

QString Entity::Name() const
{
    need(kindHas(kind_, HasBlock), "Name");
    return dat()->placed().blockName();
}

double Entity::XScaleFactor() const
{
    need(kindHas(kind_, HasBlock), "XScaleFactor");
    return dat()->placed().scale[0];
}

double Entity::YScaleFactor() const
{
    need(kindHas(kind_, HasBlock), "YScaleFactor");
    return dat()->placed().scale[1];
}

double Entity::ZScaleFactor() const
{
    need(kindHas(kind_, HasBlock), "ZScaleFactor");
    return dat()->placed().scale[2];
}

void Entity::setScaleFactors(double x, double y, double z)
{
    XScaleFactor();
    needFinite({x, y, z});
    writable();
    if (x == 0 || y == 0 || z == 0)
        fault(fail::Failed, QStringLiteral("a scale factor must not be 0"));
    dat()->placedMut().scale[0] = x;
    dat()->placedMut().scale[1] = y;
    dat()->placedMut().scale[2] = z;
    changed();
}

const std::vector<RawGroups>& Entity::attributes() const
{
    need(kindHas(kind_, HasBlock), "GetAttributes");
    return dat()->rare().parts().attribs;
}

Affine insertTransform(const Entity::Data& d, const Point& origin)
{
    const double cs = std::cos(d.placed().rotation), sn = std::sin(d.placed().rotation);
    const double sx = d.placed().scale[0], sy = d.placed().scale[1];
    Affine t;
    t.a = cs * sx;
    t.b = -sn * sy;
    t.c = sn * sx;
    t.d = cs * sy;
    const Vertex& ins = d.v[0];
    t.tx = ins.x - (t.a * origin.x + t.b * origin.y);
    t.ty = ins.y - (t.c * origin.x + t.d * origin.y);
    t.zz = d.placed().scale[2];
    t.tz = ins.z - t.zz * origin.z;
    return t;
}

std::vector<Entity*> Entity::Explode()
{
    need(kindHas(kind_, HasBlock), "Explode");
    alive();
    int dropped = 0;
    return kBlockReferenceRow.explode(*this, dropped);
}

std::vector<Entity*> Entity::placedParts(const Block& def, Block& into, const Affine& t, int& dropped)
{
    std::vector<Entity*> out;
    try {
        for (Entity* e : def.entities())
            for (Entity* part : e->placedCopies(into, t, dropped))
                out.push_back(part);
    } catch (const RunError&) {
        for (Entity* c : out) // a part that cannot be placed leaves no part behind, locked layer or not
            c->erase();
        throw;
    }
    return out;
}

std::vector<Entity*> Entity::placedCopies(Block& into, const Affine& t, int& dropped) const
{
    if (takesTransform(rowOf(*this), *dat(), t)) {
        Entity* c = into.copyOf(*this);
        try {
            c->transform(t);
        } catch (const RunError&) {
            c->erase();
            throw;
        }
        return {c};
    }
    const KindRow& r = rowOf(*this);
    if (r.becomes)
        return r.becomes(*this, into, t, dropped);
    ++dropped;
    return {};
}

} // namespace kelvor::cad
