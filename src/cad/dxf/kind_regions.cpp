// What the file says of a region: its groups and its body's lines, from
// which its outline is drawn, or the body the file gave in binary.
#include "cad/dxf/acis_text.h"
#include "cad/dxf/dxf_reader.h"
#include "cad/dxf/dxf_writer.h"
#include "cad/dxf/kind_rows.h"

#include <set>

namespace kelvor::cad::dxf {

namespace {

using namespace rows;
using reading::EntityReading;
using reading::Pair;
using writing::EntityWriting;

} // namespace

// The outline from the body's lines and arcs (other edge kinds: kept, not drawn).
static void regionOutline(Entity::Data& d)
{
    QStringList lines;
    for (const RawGroup& g : d.rare().extra) {
        if (g.code == 1)
            lines << g.value;
        else if (g.code == 3 && !lines.isEmpty())
            lines.back() += g.value;
    }
    d.rareMut().regionMut().regionLoops = regionLoopsOf(lines);
    for (const std::vector<Vertex>& loop : d.rare().region().regionLoops) {
        Chain c;
        c.closed = true;
        c.pts.push_back({loop.front().x, loop.front().y});
        for (size_t i = 0; i < loop.size(); ++i) {
            const Vertex &a = loop[i], &b = loop[(i + 1) % loop.size()];
            appendBulgeArc(c.pts, {a.x, a.y}, {b.x, b.y}, a.bulge);
        }
        c.pts.pop_back(); // back at the start
        d.rareMut().regionMut().regionShape.push_back(std::move(c));
    }
}

namespace {

// 1 and 3: the body's lines. A region given none may have its body in
// binary, after the entities.
const OwnGroups kRegionBody{
    .read = [](EntityReading& r, const Pair& q) { r.data.rareMut().extra.push_back({q.code, r.text(q)}); },
    .after =
        [](EntityReading& r) {
            if (r.data.hasRare() && !r.data.rare().extra.empty())
                regionOutline(r.data);
            else
                r.awaitBinaryBody();
        },
    // the body as read, made from the outline, or given back from the
    // binary form the file gave
    .write =
        [](EntityWriting& w) {
            const EntityRare& rare = w.data.rare();
            if (!rare.extra.empty())
                w.raw(rare.extra);
            else if (!rare.region().regionLoops.empty())
                w.raw(satGroups(regionBodyLines(rare.region().regionLoops)));
            else
                w.givenBody();
            return false;
        },
};

KindGroups region()
{
    return kind(EntityKind::Region, {marker("AcDbModelerGeometry"), fixed(70, 1), own(kRegionBody, 1, {3})});
}

} // namespace

void addRegionGroups(KindGroupsTable& table)
{
    table.add(region());
}

} // namespace kelvor::cad::dxf

namespace kelvor::cad::reading {

// Regions whose bodies the file gave in binary: a body that reads as text
// is held in its region as a text file's is, and leaves the section, so
// the region is drawn, measured and saved as one read from text.
void Reader::regionsFromBinary()
{
    const std::map<quint64, QStringList> bodies = satBodiesOf(doc_->kept().bodies);
    std::set<quint64> taken;
    for (Entity* e : bodilessRegions_) {
        const auto it = bodies.find(e->handleValue());
        if (it == bodies.end())
            continue;
        e->data().rareMut().extra = satGroups(it->second);
        dxf::regionOutline(e->data());
        doc_->entityChanged(e); // its box, measured when it was read, grows an outline
        taken.insert(it->first);
    }
    if (!taken.empty())
        doc_->kept().bodies = withoutBodiesOf(doc_->kept().bodies, taken);
}

} // namespace kelvor::cad::reading
