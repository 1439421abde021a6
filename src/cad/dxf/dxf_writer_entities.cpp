#include "cad/dxf/dxf_writer.h"
#include "cad/model/entity_kinds.h"

#include <algorithm>

namespace kelvor::cad::writing {

void Writer::blocks()
{
    lit(0, "SECTION");
    lit(2, "BLOCKS");
    block(doc_.ModelSpace(), false);
    block(doc_.PaperSpace(), true);
    for (Block* b : doc_.blocks())
        block(*b, false);
    lit(0, "ENDSEC");
}

void Writer::block(Block& b, bool paper)
{
    const QString layer = QStringLiteral("0");
    paper = b.space < 0 ? paper : b.space == 1; // as the file gave it
    partHead("BLOCK", b.beginHandle, b.recordHandle, paper, layer);
    lit(100, "AcDbBlockBegin");
    str(2, blockName(b));
    integer(70, b.flags);
    point(10, b.Origin().x, b.Origin().y, b.Origin().z);
    str(3, blockName(b));
    str(1, b.xrefPath);
    if (!b.description.isEmpty())
        str(4, b.description);
    if (!b.isModelSpace() && &b != &doc_.PaperSpace())
        for (Entity* e : b.listed())
            entity(*e, b.recordHandle, false);
    partHead("ENDBLK", b.endHandle, b.recordHandle, paper, layer);
    lit(100, "AcDbBlockEnd");
}

// An item of extended data as its code's kind writes it.
void Writer::xdataItem(int code, const QVariant& value)
{
    switch (xdataValueKind(code)) {
    case ValueKind::Real: num(code, value.toDouble()); break;
    case ValueKind::Int: integer(code, value.toLongLong()); break;
    case ValueKind::Point: {
        const QVariantList l = value.toList();
        num(code, l.value(0).toDouble());
        num(code + 10, l.value(1).toDouble());
        num(code + 20, l.value(2).toDouble());
        break;
    }
    default: str(code, value.toString());
    }
}

// An entity's extended data from where it is packed: a value of its code's
// kind goes straight out, any other through the variant the list holds,
// so that the bytes are those xdataItem writes of the list.
void Writer::xdata(const Entity& e)
{
    struct Out final : PackedXData::Reader {
        Writer& w;
        explicit Out(Writer& w) : w(w) {}
        static bool plain(QByteArrayView s) // as TagWriter::str writes as it stands
        {
            return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c != '^'; }); // char is signed: no byte above 0x7F
        }
        void latin1(int code, QByteArrayView s) override
        {
            const ValueKind k = xdataValueKind(code);
            if ((k == ValueKind::Text || k == ValueKind::Handle) && code != 9 && plain(s))
                w.bytes(code, s);
            else
                w.xdataItem(code, QString::fromLatin1(s));
        }
        void real(int code, double d) override
        {
            if (xdataValueKind(code) == ValueKind::Real)
                w.num(code, d);
            else
                w.xdataItem(code, d);
        }
        void integer(int code, int i) override
        {
            if (xdataValueKind(code) == ValueKind::Int)
                w.integer(code, i);
            else
                w.xdataItem(code, i);
        }
        void reals(int code, const double* d, int count) override
        {
            if (xdataValueKind(code) != ValueKind::Point) {
                QVariantList l;
                for (int i = 0; i < count; ++i)
                    l.push_back(d[i]);
                w.xdataItem(code, l);
                return;
            }
            for (int i = 0; i < 3; ++i)
                w.num(code + 10 * i, i < count ? d[i] : 0.0);
        }
        void other(int code, const QVariant& v) override { w.xdataItem(code, v); }
    } out(*this);
    EntityAccess().packedXData(&e).read(out);
}

void Writer::entity(Entity& e, quint64 owner, bool paper)
{
    if (e.kind() == EntityKind::Foreign) {
        keptEntity(e, owner, paper);
        return;
    }
    commonGroups(e, owner, paper, true);
    const std::vector<KeptInPlace>& kept = e.data().rare().kept;
    auto next = kept.begin();
    const auto keptUpTo = [&](int row) {
        for (; next != kept.end() && next->after <= row; ++next)
            if (known(next->group.code) && (!isPointerCode(next->group.code) || held_.holdsValue(next->group.value)))
                bytes(next->group.code, next->group.value);
    };
    keptUpTo(-1);
    bool xdataWritten = false;
    const std::vector<dxf::Group>& rows = dxf::kindGroups(e.kind()).groups;
    for (size_t i = 0; i < rows.size(); ++i) {
        const dxf::Group& g = rows[i];
        if (!g.readOnly && (!g.when || g.when(e.data())))
            xdataWritten = writeGroup(g, e, paper) || xdataWritten;
        keptUpTo(int(i));
    }
    if (!xdataWritten)
        xdata(e);
}

// marked: the entity is written with its subclass markers
void Writer::commonGroups(Entity& e, quint64 owner, bool paper, bool marked)
{
    const Entity::Data& d = e.data();
    const bool foreign = e.kind() == EntityKind::Foreign;
    // The kind as bytes: a kept foreign kind may hold any byte, NUL included.
    if (foreign)
        bytes(0, e.dxfName().toLatin1());
    else
        lit(0, kindRow(e.kind()).dxfName);
    for (const dxf::CommonGroup& g : dxf::kCommonGroups) {
        switch (g.what) {
        case dxf::Common::Handle:
            hex(g.code, e.handleValue());
            appGroups(d.rare().appGroups);
            hex(330, owner);
            if (marked)
                lit(100, "AcDbEntity");
            break;
        case dxf::Common::PaperSpace:
            if (paper)
                integer(g.code, 1);
            break;
        case dxf::Common::Layer: str(g.code, e.Layer()); break;
        case dxf::Common::Linetype: {
            const QString& linetype = e.Linetype();
            if (d.hasRare() && !d.rare().linetypeSpelled.isEmpty()
                && d.rare().linetypeSpelled.compare(linetype, Qt::CaseInsensitive) == 0) {
                str(g.code, d.rare().linetypeSpelled);
                break;
            }
            // as writtenLinetype() gives it, ByBlock's spelling looked up once
            if (linetype == QLatin1String("ByLayer"))
                break; // the most entities: written by leaving it out
            str(g.code, linetype == QLatin1String("ByBlock") ? byBlock_ : linetype);
            break;
        }
        case dxf::Common::Colour:
            if (e.Color() != ColorByLayer)
                integer(g.code, e.Color());
            break;
        case dxf::Common::Lineweight:
            if (r2000_ && d.lineweight != -1 && !foreign)
                integer(g.code, d.lineweight);
            break;
        case dxf::Common::LinetypeScale:
            if (d.ltscale != 1 && !foreign)
                num(g.code, d.ltscale);
            break;
        case dxf::Common::Visibility:
            if (!e.Visible())
                integer(g.code, 1);
            break;
        }
    }
}

// Writes one group of a kind; true when it wrote the entity's extended data
// (before the records that follow the entity).
bool Writer::writeGroup(const dxf::Group& g, Entity& e, bool paper)
{
    using dxf::Value;
    const Entity::Data& d = e.data();
    switch (g.value()) {
    case Value::Marker: lit(g.code, g.marker); break;
    case Value::Fixed: integer(g.code, int(g.fallback)); break;
    case Value::Real: realGroup(g, *g.field<Value::Real>().get(d), false); break;
    case Value::Angle: realGroup(g, *g.field<Value::Angle>().get(d), true); break;
    case Value::Int: {
        const int v = *g.field<Value::Int>().get(d);
        if (!g.omitDefault || v != int(g.fallback))
            integer(g.code, (v & g.mask) | g.bits);
        break;
    }
    case Value::Text: str(g.code, *g.field<Value::Text>().get(d), d.rare().bareCarets); break;
    case Value::Name: str(g.code, *g.field<Value::Name>().get(d)); break;
    case Value::Handle: hex(g.code, *g.field<Value::Handle>().get(d)); break;
    case Value::Vertex: {
        const Vertex& v = d.v[size_t(g.index)];
        point(g.code, v.x, v.y, v.z);
        break;
    }
    case Value::Point: {
        const Point& p = *g.field<Value::Point>().get(d);
        point(g.code, p.x, p.y, p.z);
        break;
    }
    case Value::ElevationPoint: point(g.code, 0, 0, *g.field<Value::ElevationPoint>().get(d)); break;
    case Value::OriginPoint: point(g.code, 0, 0, 0); break;
    case Value::VertexCount: integer(g.code, int(d.v.size())); break;
    case Value::Own: {
        EntityWriting own(*this, e, paper);
        return g.own->write && g.own->write(own);
    }
    }
    return false;
}

// The opening groups of a record that belongs to another (a VERTEX or
// SEQEND to its entity, a block's ends to its record): its handle, its
// owner, its space and layer.
void Writer::partHead(const char* type, quint64 handle, quint64 owner, bool paper, const QString& layer)
{
    lit(0, type);
    hex(5, handle);
    hex(330, owner);
    lit(100, "AcDbEntity");
    if (paper)
        integer(67, 1);
    str(8, layer);
}

// Writes the entity's body given in binary as text; false when it has none
// to give (or gave it already).
bool Writer::givenBody(const Entity& e)
{
    const auto it = satBodies_.find(e.handleValue());
    if (it == satBodies_.end() || !givenBodies_.insert(it->first).second)
        return false;
    raw(satGroups(it->second));
    return true;
}

} // namespace kelvor::cad::writing
