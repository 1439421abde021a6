// What the file says of a block reference: its groups, and the ATTRIB
// records that follow it, kept as read and saved in their later form when
// read from R12.
#include "cad/dxf/dxf_reader.h"
#include "cad/dxf/dxf_writer.h"
#include "cad/dxf/kind_rows.h"

namespace kelvor::cad::dxf {

namespace {

using namespace rows;
using namespace reading;
using writing::EntityWriting;

// Notes while a reference's groups are read.
bool& attributesFollow(EntityReading& r)
{
    return r.noted;
}

// 66: ATTRIB records follow.
const OwnGroups kAttributesFollow{
    .read =
        [](EntityReading& r, const Pair& q) {
            if (integer(q) == 1)
                attributesFollow(r) = true;
        },
    .write =
        [](EntityWriting& w) {
            if (!w.data.rare().parts().attribs.empty())
                w.integer(66, 1);
            return false;
        },
};

// The ATTRIB records of a block reference and their end marker.
void readAttributes(EntityReading& r)
{
    if (!attributesFollow(r))
        return;
    std::vector<quint64> subs;
    while (true) {
        Pair p = r.must();
        if (is(p, "SEQEND")) {
            subs.push_back(r.seqendHandle());
            break;
        }
        if (!is(p, "ATTRIB"))
            error(p.line, QStringLiteral("块参照的属性缺少结束标记 SEQEND"));
        RawGroups a;
        quint64 ah = 0;
        for (const Pair& q : r.recordGroups()) {
            if (q.code == 5)
                ah = handle(q);
            else if (q.code != 330)
                a.push_back({q.code, r.text(q)});
        }
        if (r.preR13())
            foldElevation("ATTRIB", a);
        r.data.rareMut().partsMut().attribs.push_back(a);
        subs.push_back(ah);
    }
    r.keepSubHandles(subs);
}

// The extended data, then the ATTRIB records as read and SEQEND; nothing
// for a reference without attributes.
bool writeAttributes(EntityWriting& w)
{
    const RareParts& rare = w.data.rare().parts();
    if (rare.attribs.empty())
        return false;
    w.xdata();
    for (size_t i = 0; i < rare.attribs.size(); ++i) {
        w.lit(0, "ATTRIB");
        w.hex(5, rare.subHandles[i]);
        w.hex(330, w.entity.handleValue());
        const std::vector<FormStep> form = EntityWriting::laterForm("ATTRIB", rare.attribs[i]);
        if (form.empty())
            w.raw(rare.attribs[i]);
        else
            w.inForm(form, 0, rare.attribs[i], [&w](const RawGroup& g) { w.str(g.code, g.value); });
    }
    w.partHead("SEQEND", rare.subHandles.back());
    return true;
}

// The ATTRIB records and their SEQEND.
const OwnGroups kBlockAttributes{.after = readAttributes, .write = writeAttributes};

// A reference of columns and rows is kept as read.
bool referenceModelled(std::span<const Pair> groups, EntityKind&)
{
    for (const Pair& q : groups)
        if ((q.code == 70 || q.code == 71) && integer(q) > 1)
            return false;
    return true;
}

KindGroups blockReference()
{
    KindGroups k = r12Elevation(kind(EntityKind::BlockReference,
        {marker("AcDbBlockReference"), own(kAttributesFollow, 66), of<Value::Text>(2, in<&EntityPlaced::kindString>()),
            vertex(10, 0), unless(of<Value::Real>(41, in<&EntityPlaced::scale, 0>()), 1),
            unless(of<Value::Real>(42, in<&EntityPlaced::scale, 1>()), 1),
            unless(of<Value::Real>(43, in<&EntityPlaced::scale, 2>()), 1),
            unless(of<Value::Angle>(50, in<&EntityPlaced::rotation>()), 0), own(kBlockAttributes, -1)}));
    k.modelled = referenceModelled;
    return k;
}

} // namespace

void addReferenceGroups(KindGroupsTable& table)
{
    table.add(blockReference());
}

} // namespace kelvor::cad::dxf
