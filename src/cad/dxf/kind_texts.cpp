// What the file says of a text and an mtext: their groups, an mtext's long
// text in pieces and the groups it keeps as read.
#include "cad/dxf/dxf_reader.h"
#include "cad/dxf/dxf_writer.h"
#include "cad/dxf/kind_rows.h"

namespace kelvor::cad::dxf {

namespace {

using namespace rows;
using reading::EntityReading;
using reading::Pair;
using writing::EntityWriting;

// A text aligned otherwise than left, whose alignment point counts.
bool aligned(const Data& d)
{
    return d.placed().hAlign != 0 || d.placed().vAlign != 0;
}

bool alignPointWritten(const Data& d)
{
    return aligned(d) || (d.hasRare() && d.rare().alignPointGiven);
}

// A left-aligned text whose file gave its alignment point: written back
// although no reader needs it.
const OwnGroups kAlignPointGiven{
    .after =
        [](EntityReading& r) {
            const auto own = r.groups().begin() + std::ptrdiff_t(r.xstart);
            if (!aligned(r.data)
                && std::any_of(r.groups().begin(), own, [](const Pair& q) { return q.code == 11; }))
                r.data.rareMut().alignPointGiven = true;
        },
};

KindGroups text()
{
    return r12Elevation(kind(EntityKind::Text,
        {marker("AcDbText"), thickness(), vertex(10, 0), of<Value::Real>(40, in<&EntityPlaced::height>()),
            of<Value::Text>(1, in<&EntityPlaced::kindString>()),
            unless(of<Value::Angle>(50, in<&EntityPlaced::rotation>()), 0),
            unless(of<Value::Real>(41, in<&EntityPlaced::widthFactor>()), 1),
            unless(of<Value::Angle>(51, in<&EntityPlaced::oblique>()), 0),
            of<Value::Name>(7, in<&EntityPlaced::style>()),
            unless(of<Value::Int>(71, in<&EntityPlaced::textGeneration>()), 0),
            unless(of<Value::Int>(72, in<&EntityPlaced::hAlign>()), 0), vertex(11, 1, alignPointWritten),
            marker("AcDbText"), unless(of<Value::Int>(73, in<&EntityPlaced::vAlign>()), 0),
            own(kAlignPointGiven, -1)}));
}

// 1 and 3: texts longer than 250 characters go out in 3-groups first.
const OwnGroups kMTextString{
    .read =
        [](EntityReading& r, const Pair& q) {
            r.data.placedMut().textString() += r.text(q);
            if (q.value.contains('^'))
                reading::noteCarets(q.value, r.data);
        },
    .write =
        [](EntityWriting& w) {
            const QString& t = w.data.placed().textString();
            const bool bareCarets = w.data.rare().bareCarets;
            int pos = 0;
            while (t.size() - pos > 250) {
                w.str(3, t.mid(pos, 250), bareCarets);
                pos += 250;
            }
            w.str(1, t.mid(pos), bareCarets);
            return false;
        },
};

// 7: the style as a text of its own, carets and all: an mtext names it as
// it pleases.
const OwnGroups kMTextStyle{
    .read =
        [](EntityReading& r, const Pair& q) {
            r.data.placedMut().style = r.text(q);
            if (q.value.contains('^'))
                reading::noteCarets(q.value, r.data);
        },
    .write =
        [](EntityWriting& w) {
            w.str(7, w.data.placed().style, w.data.rare().bareCarets);
            return false;
        },
};

// An mtext given its direction (11) is turned by it, as readers take it;
// a rotation (50) the file gave beside it is kept as read among the
// groups that go back. Every note has its rare part, which holds its layout.
void mtextDirection(EntityReading& r)
{
    r.data.rareMut();
    const std::optional<Pt2> way = cad::mtextDirection(r.data);
    if (!way)
        return;
    for (const Pair& q : r.groups()) {
        if (q.code == 101 || q.code >= 1000) // an embedded object's own, extended data
            break;
        if (q.code == 50)
            r.data.rareMut().extra.push_back({q.code, r.text(q)});
    }
    r.data.placedMut().rotation = std::atan2(way->y, way->x);
}

// Every other group of an mtext, kept as read to be written back.
const OwnGroups kMTextExtras{
    .read =
        [](EntityReading& r, const Pair& q) {
            for (int common : {5, 330, 100, 8, 6, 62, 60, 67, 102, 360})
                if (q.code == common)
                    return;
            r.data.rareMut().extra.push_back({q.code, r.text(q)});
        },
    .after = mtextDirection,
    .write =
        [](EntityWriting& w) {
            w.raw(w.data.rare().extra);
            return false;
        },
};

// An mtext turned by its rotation (50), not by a direction (11) kept as read.
bool undirected(const Data& d)
{
    return !cad::mtextDirection(d);
}

KindGroups mtext()
{
    return kind(EntityKind::MText,
        {marker("AcDbMText"), vertex(10, 0), of<Value::Real>(40, in<&EntityPlaced::height>()),
            of<Value::Real>(41, in<&EntityRare::mtextWidth>()), of<Value::Int>(71, in<&EntityRare::attachment>()),
            own(kMTextString, 1, {3}), own(kMTextStyle, 7),
            when(unless(of<Value::Angle>(50, in<&EntityPlaced::rotation>()), 0), undirected),
            rest(own(kMTextExtras, -1))});
}

} // namespace

void addTextGroups(KindGroupsTable& table)
{
    for (KindGroups k : {text(), mtext()})
        table.add(std::move(k));
}

} // namespace kelvor::cad::dxf
