#include "cad/dxf/dxf_reader.h"


namespace kelvor::cad::reading {

void Reader::blocks()
{
    Pair p;
    while (nextRecord(p, "BLOCK")) {
        QString name, description, path;
        Point base;
        int flags = 0, space = 0;
        quint64 h = 0;
        for (const Pair& q : g_) {
            if (q.code == 2)
                name = text(q);
            else if (q.code == 4)
                description = text(q);
            else if (q.code == 1)
                path = text(q);
            else if (q.code == 5)
                h = handle(q);
            else if (q.code == 10)
                base.x = real(q);
            else if (q.code == 20)
                base.y = real(q);
            else if (q.code == 30)
                base.z = real(q);
            else if (q.code == 70)
                flags = int(integer(q));
            else if (q.code == 67)
                space = int(integer(q));
        }
        if (name.isEmpty())
            error(p.line, QStringLiteral("块没有名称"));
        spaceName(name);
        // R12 writers may give the two spaces blocks of their own; later versions name them with "*"
        const bool model = header_.preR13 && name.compare(QLatin1String("$Model_Space"), Qt::CaseInsensitive) == 0;
        const bool paper = header_.preR13 && name.compare(QLatin1String("$Paper_Space"), Qt::CaseInsensitive) == 0;
        Block* b = model ? &doc_->ModelSpace() : paper ? &doc_->PaperSpace() : doc_->findBlock(name);
        if (!b) {
            b = &doc_->blockAsRead(base, name);
            b->flags = flags;
        } else if (b == &doc_->ModelSpace() || b == &doc_->PaperSpace()) {
            b->flags = flags;
        }
        if (h) {
            doc_->reserveHandle(h);
            b->beginHandle = h;
        }
        b->space = space;
        b->description = description;
        b->xrefPath = path;
        auto rec = recordHandles_.find(name.toUpper());
        if (rec != recordHandles_.end())
            b->recordHandle = rec->second;
        auto recGroups = recordGroups_.find(name.toUpper());
        if (recGroups != recordGroups_.end())
            b->recordGroups = recGroups->second;
        entities(*b, "ENDBLK");
        collect(g_); // ENDBLK's groups
        for (const Pair& q : g_)
            if (q.code == 5) {
                b->endHandle = handle(q);
                doc_->reserveHandle(b->endHandle);
            }
    }
}

void Reader::entities(Block& target, const char* endMarker)
{
    while (true) {
        tags_.release(); // each entity is made of its own groups
        heapAhead();
        const Pair p = must();
        if (p.code != 0)
            error(p.line, QStringLiteral("此处应为实体，却是组码 %1").arg(p.code));
        if (is(p, endMarker))
            return;
        if (is(p, "ENDSEC") || is(p, "EOF"))
            error(p.line, QStringLiteral("%1 之前缺少结束标记 %2").arg(head(p.value.trimmed()), QLatin1String(endMarker)));
        entity(p, target);
    }
}

namespace {

// The row of the kind's subclass marker `name`, the first past `after`:
// what the file gives after a marker stays in its subclass (a region's uid
// and flags in its modeler geometry). `after` when the kind has no such row.
int markerRow(const dxf::KindGroups& k, QByteArrayView name, int after)
{
    for (size_t i = size_t(after + 1); i < k.groups.size(); ++i)
        if (k.groups[i].value() == dxf::Value::Marker && name == k.groups[i].marker)
            return int(i);
    return after;
}

} // namespace

bool Reader::entity(const Pair& start, Block& target)
{
    std::optional<EntityKind> kind = kindOfDxfName(start.value.trimmed()); // else kept as read
    tags_.collect(g_, false); // the drawing keeps an entity's handle (heldAsRead)
    KeptGroups app = takeAppGroups(g_);
    if (!kind)
        return foreign(start, target, std::move(app));
    CommonValues common;
    const size_t xstart = commonGroups(common); // where the extended data starts
    if (const auto takes = dxf::kindGroups(*kind).modelled; takes && !takes({g_.data(), xstart}, *kind))
        return foreign(start, target, std::move(app));
    Entity* e = place(target, *kind, common, std::move(app));
    Entity::Data& d = e->data();
    const dxf::KindGroups& rows = dxf::kindGroups(*kind);
    EntityReading own(*this, *e, rows, start, xstart);
    int after = -1;        // the row of the group read last
    bool inKind = false;   // past the common groups, in the kind's own
    std::optional<double> elevation;
    for (size_t i = 0; i < xstart; ++i) {
        const Pair& q = g_[i];
        if (const dxf::Group* g = rows.of(q.code)) {
            readGroup(*g, q, d, own);
            after = rows.row[size_t(q.code)];
            inKind = true;
        } else if (q.code == 101) {
            // an embedded object repeats the kind's codes with meanings of
            // its own: kept whole, never read as the entity's, and written
            // after all of them
            for (; i < xstart; ++i)
                d.rareMut().kept.push_back({int(rows.groups.size()) - 1, {g_[i].code, keep(g_[i])}});
        } else if (q.code == 100) {
            if (!is(q, "AcDbEntity")) {
                inKind = true;
                after = markerRow(rows, q.value.trimmed(), after);
            }
        } else if (dxf::commonGroupOf(q.code) || (q.code == 330 && !inKind)) {
            // read with the common groups
        } else if (q.code == 38 && header_.preR13 && rows.elevationAlone) {
            elevation = real(q);
        } else if (rows.rest >= 0 && inKind) {
            rows.groups[size_t(rows.rest)].own->read(own, q);
        } else {
            d.rareMut().kept.push_back({after, {q.code, keep(q)}});
        }
    }
    PackedXData x = xdataFrom(g_, xstart);
    if (d.v.size() < rows.minVertices)
        d.v.resize(rows.minVertices);
    if (elevation)
        elevate(d, *elevation);
    if (d.hasRare() && !d.rare().kept.empty())
        std::stable_sort(d.rareMut().kept.begin(), d.rareMut().kept.end(),
                         [](const KeptInPlace& a, const KeptInPlace& b) { return a.after < b.after; });
    for (const dxf::Group& g : rows.groups)
        if (g.own && g.own->after)
            g.own->after(own);
    if (!x.empty())
        raw_.setXData(e, std::move(x));
    doc_->entityChanged(e);
    if (*kind != EntityKind::BlockReference) // its box follows its block's content
        e->box(); // measured while its data is at hand
    return true;
}

// An R12 file gives the height of a flat entity in a group of its own (38):
// it is the height of the points the file left at 0, as later versions give
// it.
void Reader::elevate(Entity::Data& d, double elevation)
{
    for (size_t i = 0; i < d.v.size(); ++i)
        if (d.v.z(i) == 0)
            d.v.coordinate(i, 2) = elevation;
}

// Reads the groups every entity carries; returns where the extended data
// starts.
size_t Reader::commonGroups(CommonValues& c)
{
    for (size_t i = 0; i < g_.size(); ++i) {
        const Pair& q = g_[i];
        if (q.code >= 1000)
            return i;
        const std::optional<dxf::Common> what = dxf::commonGroupOf(q.code);
        if (!what)
            continue;
        switch (*what) {
        case dxf::Common::Handle:
            c.handleEmpty = q.value.trimmed().isEmpty();
            c.handle = c.handleEmpty ? 0 : handle(q);
            break;
        case dxf::Common::Layer: c.layer = texts_.entityName(q); break;
        case dxf::Common::Linetype: c.linetype = texts_.entityName(q); break;
        case dxf::Common::Colour: c.color = int(integer(q)); break;
        case dxf::Common::Visibility: c.visible = integer(q) == 0; break;
        case dxf::Common::PaperSpace: c.paper = integer(q) == 1; break;
        case dxf::Common::LinetypeScale: c.ltscale = real(q); break;
        case dxf::Common::Lineweight: c.lineweight = int(integer(q)); break;
        }
    }
    return g_.size();
}

Entity* Reader::place(Block& target, EntityKind kind, const CommonValues& c, KeptGroups app)
{
    Block& owner = (c.paper && target.isModelSpace()) ? doc_->PaperSpace() : target;
    Entity* e = owner.create(kind, freeHandle(c.handle));
    keepHandle(e, c.handle, c.handleEmpty);
    auto& d = e->data();
    if (!app.empty())
        d.rareMut().appGroups = std::move(app);
    // names are checked against the tables once everything is read
    raw_.holdNames(e, c.layer, c.linetype);
    pendingNames_.push_back(e);
    raw_.setColor(e, c.color < 0 || c.color > 256 ? ColorByLayer : c.color, c.visible);
    d.ltscale = c.ltscale > 0 && std::isfinite(c.ltscale) ? c.ltscale : 1;
    d.lineweight = c.lineweight;
    return e;
}

// Inlined into the loop over an entity's groups, as it was before its rows
// were typed: out of line it costs about a tenth of that loop.
[[gnu::always_inline]] inline void Reader::readGroup(const dxf::Group& g, const Pair& q, Entity::Data& d,
                                                     EntityReading& own)
{
    using dxf::Value;
    switch (g.value()) {
    case Value::Marker:
    case Value::Fixed:
        break;
    case Value::Real: put<Value::Real>(g, d, real(q)); break;
    case Value::Angle: put<Value::Angle>(g, d, real(q) * kDeg); break;
    case Value::Int: put<Value::Int>(g, d, int(integer(q))); break;
    case Value::Text:
        put<Value::Text>(g, d, text(q));
        if (q.value.contains('^'))
            noteCarets(q.value, d);
        break;
    case Value::Name: put<Value::Name>(g, d, StyleId(name(q))); break;
    case Value::Handle: put<Value::Handle>(g, d, handle(q)); break;
    case Value::Vertex:
        if (d.v.size() <= size_t(g.index))
            d.v.resize(size_t(g.index) + 1);
        d.v.coordinate(size_t(g.index), dxf::pointComponent(g, q.code)) = real(q);
        break;
    case Value::Point:
        component(*g.field<Value::Point>().fill(d), dxf::pointComponent(g, q.code)) = real(q);
        break;
    case Value::ElevationPoint:
        if (dxf::pointComponent(g, q.code) == 2)
            put<Value::ElevationPoint>(g, d, real(q));
        break;
    case Value::OriginPoint:
        if (dxf::pointComponent(g, q.code) == 2)
            put<Value::OriginPoint>(g, d, real(q));
        break;
    case Value::VertexCount:
        d.v.reserve(size_t(std::clamp<long long>(integer(q), 0, tags_.left() / 12)));
        break;
    case Value::Own:
        if (g.own->read)
            g.own->read(own, q);
        break;
    }
}

void noteCarets(QByteArrayView v, Entity::Data& d)
{
    for (qsizetype i = v.indexOf('^'); i >= 0; i = v.indexOf('^', i + 2)) {
        const char n = i + 1 < v.size() ? v[i + 1] : '\0';
        if (n == ' ') { // "^ " once: that form stays
            if (d.rare().bareCarets)
                d.rareMut().bareCarets = false;
            return;
        }
        if (n < '@' || n > '_')
            d.rareMut().bareCarets = true;
    }
}

} // namespace kelvor::cad::reading
