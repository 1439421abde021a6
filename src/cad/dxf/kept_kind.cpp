// What the file says of an entity of a kind the host does not model, kept
// as read: how it is read (its common groups taken, the rest kept with the
// records that follow it) and how it is written back. The R12 forms of its
// groups are in subclass_forms.cpp; what the model does with it (its box,
// its transforms) in model/entity_foreign*.cpp.
#include "cad/dxf/dxf_reader.h"
#include "cad/dxf/dxf_writer.h"

namespace kelvor::cad::reading {

// What a kept entity's groups give the host (its handle, place, layer,
// linetype and colour, whether records follow it); the rest of them as
// read, up to its extended data, into keptBody_ (seen where they are).
Reader::KeptCommon Reader::keptCommon()
{
    KeptCommon out;
    keptBody_.clear();
    keptText_.clear();
    out.xstart = g_.size();
    for (size_t i = 0; i < g_.size(); ++i)
        if (g_[i].code >= 1000) {
            out.xstart = i;
            break;
        }
    // the common groups reach the first subclass marker after AcDbEntity;
    // a file without markers has no such end
    size_t commonEnd = out.xstart;
    for (size_t i = 0; i < out.xstart; ++i)
        if (g_[i].code == 100) {
            if (!out.marked && g_[i].value.trimmed() == "AcDbEntity") {
                out.marked = true;
            } else {
                commonEnd = i;
                break;
            }
        }
    bool handleSeen = false, ownerSeen = false, markerSeen = false;
    for (size_t i = 0; i < out.xstart; ++i) {
        const Pair& q = g_[i];
        if (q.code == 66 && integer(q) == 1)
            out.follows = true;
        if (i < commonEnd) {
            if (q.code == 5 && !handleSeen) {
                handleSeen = true;
                out.handleEmpty = q.value.trimmed().isEmpty();
                out.handle = out.handleEmpty ? 0 : handle(q);
                continue;
            }
            if (q.code == 330 && !ownerSeen && !markerSeen) {
                ownerSeen = true;
                continue;
            }
            if (q.code == 100 && out.marked && !markerSeen) {
                markerSeen = true;
                continue;
            }
            switch (q.code) {
            case 8: out.layer = text(q); continue;
            case 6: out.linetype = text(q); continue;
            case 62: out.color = int(integer(q)); continue;
            case 60: out.visible = integer(q) == 0; continue;
            case 67: out.paper = integer(q) == 1; continue;
            default: break;
            }
        }
        if (hasHighBytes(q.value))
            keptBody_.push_back({q.code, keptText_.emplace_back(keep(q))}); // its bytes stay where they are as the list grows
        else
            keptBody_.push_back({q.code, q.value}); // as keep() gives it
    }
    if (out.color < 0 || out.color > 256)
        out.color = ColorByLayer;
    return out;
}

// An entity of a kind the host does not model: its common groups are read,
// the rest kept as it came, with the records that follow it (vertices,
// attributes) up to its SEQEND.
bool Reader::foreign(const Pair& start, Block& target, KeptGroups app)
{
    KeptCommon c = keptCommon();
    PackedXData x = xdataFrom(g_, c.xstart);
    const QByteArray type = keep(start, true);
    if (header_.preR13)
        dxf::foldElevation(type, keptBody_);
    Block& owner = (c.paper && target.isModelSpace()) ? doc_->PaperSpace() : target;
    Entity* e = owner.create(EntityKind::Foreign, freeHandle(c.handle));
    keepHandle(e, c.handle, c.handleEmpty);
    raw_.holdNames(e, c.layer, c.linetype);
    pendingNames_.push_back(e);
    raw_.setColor(e, c.color, c.visible);
    auto& d = e->data();
    raw_.setKeptType(e, type);
    d.rareMut().foreignBody.assign(keptBody_);
    d.rareMut().foreignSubclassed = c.marked;
    d.rareMut().appGroups = std::move(app);
    if (c.follows || type == "POLYLINE")
        foreignParts(d, type);
    if (!x.empty())
        raw_.setXData(e, std::move(x));
    doc_->entityChanged(e);
    return true;
}

// The records that follow a kept entity (vertices, attributes), kept as
// read up to its SEQEND; their handles are kept when every one has one.
void Reader::foreignParts(Entity::Data& d, const QByteArray& type)
{
    std::vector<quint64> subs;
    while (true) {
        const Pair p = must();
        const bool end = is(p, "SEQEND");
        if (p.code != 0 || !(end || is(p, "VERTEX") || is(p, "ATTRIB")))
            error(p.line, QStringLiteral("%1 缺少结束标记 SEQEND").arg(head(type)));
        collect(sub_);
        quint64 sh = 0;
        for (const Pair& q : sub_)
            if (q.code == 5) {
                sh = handle(q);
                break;
            }
        d.rareMut().partsMut().foreignParts.push_back({keep(p, true), keptOf(sub_)});
        subs.push_back(sh);
        if (end)
            break;
    }
    if (std::find(subs.begin(), subs.end(), quint64(0)) == subs.end()) {
        for (quint64 s : subs)
            doc_->reserveHandle(s);
        d.rareMut().partsMut().subHandles = subs;
    }
}

} // namespace kelvor::cad::reading

namespace kelvor::cad::writing {

// A kind the host does not model: the common groups the host reads, then
// the rest as read, in their later form when read from R12.
void Writer::keptEntity(Entity& e, quint64 owner, bool paper)
{
    const EntityRare& rare = e.data().rare();
    const std::vector<dxf::FormStep> form =
        rare.foreignSubclassed ? std::vector<dxf::FormStep>() : laterForm(rare.foreignType.trimmed(), rare.foreignBody.unpacked());
    commonGroups(e, owner, paper, rare.foreignSubclassed || !form.empty());
    foreign(e, form);
}

// A solid's groups as read; when the file gave its body in binary, the
// text at the end of its modeler-geometry subclass, after the version
// (70) a reader of text bodies expects.
void Writer::foreignBody(const Entity& e)
{
    const KeptGroups g = e.data().rare().foreignBody.unpacked();
    const auto modeler = std::find_if(g.begin(), g.end(), [](const KeptGroup& k) {
        return k.code == 100 && k.value.trimmed() == "AcDbModelerGeometry";
    });
    const auto end = std::find_if(modeler == g.end() ? g.end() : modeler + 1, g.end(),
                                  [](const KeptGroup& k) { return k.code == 100; });
    const auto of = [&](std::initializer_list<int> codes) {
        return std::any_of(modeler, end, [&](const KeptGroup& k) { return std::count(codes.begin(), codes.end(), k.code); });
    };
    if (modeler == g.end() || of({1, 3}) || !satBodies_.count(e.handleValue())) {
        kept(g);
        return;
    }
    kept(KeptGroups(g.begin(), end));
    if (!of({70}))
        integer(70, 1);
    givenBody(e);
    kept(KeptGroups(end, g.end()));
}

// A kind the host does not model: its groups as read (in their later form
// when read from R12), then its parts with their handle, owner and layer
// those of the entity.
void Writer::foreign(Entity& e, const std::vector<dxf::FormStep>& form)
{
    const EntityRare& rare = e.data().rare();
    if (form.empty() && !satBodies_.empty())
        foreignBody(e);
    else if (form.empty())
        kept(rare.foreignBody.unpacked());
    else // AcDbEntity is written with the common groups
        inForm(form, 1, rare.foreignBody.unpacked(), [this](const KeptGroup& k) { bytes(k.code, k.value); });
    xdata(e);
    for (size_t i = 0; i < rare.parts().foreignParts.size(); ++i)
        foreignPart(e, rare.parts().foreignParts[i], rare.parts().subHandles[i]);
}

// A vertex's layer is its entity's; an attribute keeps its own.
void Writer::foreignPart(Entity& e, const KeptRecord& part, quint64 handle)
{
    bytes(0, part.type);
    const bool ownLayer = part.type.trimmed() == "ATTRIB";
    if (!marked(part.groups)) {
        KeptGroups own; // handle and owner are the part's place, written anew
        for (const KeptGroup& k : part.groups)
            if (k.code != 5 && k.code != 330)
                own.push_back(k);
        const std::vector<dxf::FormStep> form = laterForm(part.type.trimmed(), own);
        if (!form.empty()) {
            hex(5, handle);
            hex(330, e.handleValue());
            bool layered = ownLayer;
            inForm(form, 0, own, [&](const KeptGroup& k) {
                if (k.code == 8 && !layered) {
                    str(8, e.Layer());
                    layered = true;
                } else
                    bytes(k.code, k.value);
            });
            return;
        }
    }
    bool handled = false, owned = false, layered = ownLayer, marked = false;
    if (std::none_of(part.groups.begin(), part.groups.end(), [](const KeptGroup& k) { return k.code == 5; })) {
        hex(5, handle); // a file without handles
        hex(330, e.handleValue());
        handled = owned = true;
    }
    for (const KeptGroup& k : part.groups) {
        if (k.code == 100)
            marked = true;
        if (k.code == 5 && !handled) {
            hex(5, handle);
            handled = true;
        } else if (k.code == 330 && !owned && !marked) {
            hex(330, e.handleValue());
            owned = true;
        } else if (k.code == 8 && !layered) {
            str(8, e.Layer());
            layered = true;
        } else {
            bytes(k.code, k.value);
        }
    }
}

} // namespace kelvor::cad::writing
