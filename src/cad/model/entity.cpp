#include "cad/model/entity.h"

#include "cad/model/entity_pool.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>

namespace kelvor::cad {

namespace {

// Every name the open drawings' entities hold. A name's text stays where it
// is while any drawing holds it, so a number read by one thread names the
// same text in every other without a lock; a name no open drawing holds is
// given back when a drawing goes (EntityName::giveBack), its number to be
// used again. The chunks stay: a number a closed drawing's entity still
// holds reads some name, never freed memory.
class NamePool {
public:
    NamePool()
    {
        for (const char* name : {"0", "ByLayer", "Standard", ""})
            add(QString::fromLatin1(name));
        pinned_ = live_;
    }
    quint32 id(const QString& name)
    {
        std::lock_guard lock(mutex_);
        if (auto it = ids_.constFind(name); it != ids_.cend())
            return *it;
        return add(name);
    }
    void find(std::span<const QString* const> names, quint32* ids)
    {
        std::lock_guard lock(mutex_);
        for (const QString* name : names) {
            const auto it = ids_.constFind(*name);
            *ids++ = it == ids_.cend() ? ~quint32(0) : *it;
        }
    }
    const QString& text(quint32 id) const
    {
        return chunks_[id / Chunk].load(std::memory_order_acquire)[id % Chunk];
    }
    quint32 generation() const { return generation_.load(std::memory_order_relaxed); }
    // Whether names came since the last giving back, enough to be worth a
    // walk over the open drawings: a few thousand, or any once the pool is
    // half full. Names no drawing holds are then never more than a few
    // thousand short of what a drawing may take.
    bool giveBackDue()
    {
        std::lock_guard lock(mutex_);
        return added_ > 0 && (added_ >= limit_ / 1024 || live_ >= limit_ / 2);
    }
    quint32 span()
    {
        std::lock_guard lock(mutex_);
        return next_;
    }
    void keepOnly(const std::vector<bool>& held)
    {
        std::lock_guard lock(mutex_);
        for (quint32 id = pinned_; id < next_; ++id) {
            QString& slot = chunks_[id / Chunk].load(std::memory_order_relaxed)[id % Chunk];
            if ((id < held.size() && held[id]) || slot.isNull())
                continue;
            ids_.remove(slot);
            slot = QString();
            free_.push_back(id);
            --live_;
        }
        if (size_t(ids_.size()) * 4 < size_t(ids_.capacity()))
            ids_.squeeze();
        added_ = 0;
        generation_.fetch_add(1, std::memory_order_relaxed);
    }
    quint32 live()
    {
        std::lock_guard lock(mutex_);
        return live_;
    }
    void setLimit(quint32 n)
    {
        std::lock_guard lock(mutex_);
        limit_ = std::min(n, Chunk * Chunks);
    }

private:
    static constexpr quint32 Chunk = 4096, Chunks = 1024;
    quint32 add(const QString& name)
    {
        if (live_ >= limit_)
            throw DrawingLimit(QStringLiteral("图层、线型和文字样式名称超出上限：所有打开的图形合计最多 %1 个").arg(limit_));
        quint32 id = next_;
        if (!free_.empty()) {
            id = free_.back();
            free_.pop_back();
        } else {
            if (id % Chunk == 0)
                chunks_[id / Chunk].store(new QString[Chunk], std::memory_order_release);
            ++next_;
        }
        // an empty name is pinned, so a null slot is a free one
        chunks_[id / Chunk].load(std::memory_order_relaxed)[id % Chunk] = name.isNull() ? QStringLiteral("") : name;
        ids_.insert(name, id);
        ++live_;
        ++added_;
        return id;
    }
    std::mutex mutex_;
    QHash<QString, quint32> ids_;
    std::vector<quint32> free_;
    quint32 next_ = 0;      // numbers ever used
    quint32 live_ = 0;      // names held now
    quint32 pinned_ = 0;    // the first names, never given back
    quint32 added_ = 0;     // names added since the last giving back
    quint32 limit_ = Chunk * Chunks;
    std::atomic<quint32> generation_{0}; // of the givings back
    std::array<std::atomic<QString*>, Chunks> chunks_{};
};

NamePool& namePool()
{
    static NamePool* pool = new NamePool; // outlives every static drawing
    return *pool;
}

} // namespace

EntityName EntityName::of(const QString& name)
{
    // an entity after another mostly names the same layer and linetype; the
    // numbers seen go when names are given back
    struct Seen {
        QString name;
        quint32 id = ~quint32(0);
    };
    thread_local std::array<Seen, 4> seen;
    thread_local unsigned next = 0;
    thread_local quint32 generation = 0;
    NamePool& pool = namePool();
    if (const quint32 now = pool.generation(); now != generation) [[unlikely]] {
        seen.fill({});
        generation = now;
    }
    for (const Seen& s : seen)
        if (s.id != ~quint32(0) && s.name == name)
            return {s.id};
    const quint32 id = pool.id(name);
    seen[next++ % seen.size()] = {name, id};
    return {id};
}

void EntityName::find(std::span<const QString* const> names, quint32* ids)
{
    namePool().find(names, ids);
}

const QString& EntityName::text() const
{
    return namePool().text(id);
}

bool EntityName::giveBackDue()
{
    return namePool().giveBackDue();
}

quint32 EntityName::span()
{
    return namePool().span();
}

void EntityName::keepOnly(const std::vector<bool>& held)
{
    namePool().keepOnly(held);
}

quint32 EntityName::held()
{
    return namePool().live();
}

void EntityName::setLimitForTest(quint32 names)
{
    namePool().setLimit(names);
}

void needFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            fault(err::InvalidArgument, QStringLiteral("a drawing holds finite numbers only, not %1").arg(v));
}

void needFinite(const Point& p)
{
    needFinite({p.x, p.y, p.z});
}

void needFinite(const std::vector<double>& values)
{
    for (double v : values)
        needFinite({v});
}

void needFinite(const std::vector<Vertex>& vertices)
{
    for (const Vertex& v : vertices)
        needFinite({v.x, v.y, v.z, v.bulge, v.startWidth, v.endWidth});
}

void needFinite(const VertexList& vertices)
{
    for (const Vertex& v : vertices)
        needFinite({v.x, v.y, v.z, v.bulge, v.startWidth, v.endWidth});
}

void needAngle(std::initializer_list<double> radians)
{
    for (double a : radians)
        needFinite({a, a * (180 / M_PI)});
}

// Every real of an entity's data, before a computed change is kept.
void needFiniteData(const Entity::Data& d)
{
    needFinite(d.v);
    needFinite({d.thickness, d.constWidth, d.elevation, d.ltscale});
    const EntityPlaced& p = d.placed();
    // the scales' bytes are an arc's radius and angles, which stay within a
    // turn: a block reference's large scale is no angle to refuse
    needFinite({p.height, p.widthFactor, p.scale[0], p.scale[1], p.scale[2]});
    needAngle({p.rotation, p.oblique});
    if (!d.hasRare())
        return;
    const EntityRare& r = d.rare();
    needFinite(r.parts().fit);
    const RareImage& im = r.image();
    needFinite({r.mtextWidth, im.pixelsW, im.pixelsH});
    needFinite(im.u);
    needFinite(im.vv);
    for (const Pt2& q : im.clip)
        needFinite({q.x, q.y});
    for (const Chain& c : r.region().regionShape)
        for (const Pt2& q : c.pts)
            needFinite({q.x, q.y});
    for (const std::vector<Vertex>& loop : r.region().regionLoops)
        needFinite(loop);
}

ValueKind xdataValueKind(int code)
{
    if (code == 1005)
        return ValueKind::Handle;
    if ((code >= 1010 && code <= 1013) || (code >= 10 && code <= 18))
        return ValueKind::Point;
    if ((code >= 1040 && code <= 1042) || (code >= 38 && code <= 59) || (code >= 140 && code <= 149))
        return ValueKind::Real;
    if (code == 1070 || code == 1071 || (code >= 60 && code <= 99) || (code >= 170 && code <= 179)
        || (code >= 270 && code <= 289))
        return ValueKind::Int;
    return ValueKind::Text;
}

void* Entity::operator new(size_t)
{
    return takeEntityMemory(dataAt() + sizeof(Data));
}

void Entity::operator delete(void* p)
{
    giveEntityMemory(p, dataAt() + sizeof(Data));
}

void* EntityPlaced::operator new(size_t size)
{
    return takeEntityMemory(size);
}

void EntityPlaced::operator delete(void* p, size_t size)
{
    giveEntityMemory(p, size);
}

Entity::Entity(EntityKind kind, Block* owner)
    : owner_(owner)
    , kind_(kind)
    , row_(quint8(kind))
{
    new (reinterpret_cast<char*>(this) + dataAt()) Data;
}

const EntityRare& Entity::Data::none()
{
    static const EntityRare empty;
    return empty;
}

const EntityPlaced& Entity::Data::nowhere()
{
    static const EntityPlaced empty{};
    return empty;
}

XData Entity::xdata() const
{
    return xdata_.unpack();
}

void Entity::setXDataList(const XData& x)
{
    xdata_ = PackedXData(x);
}

Entity::~Entity()
{
    dat()->~Data();
}

void Entity::need(bool ok, const char* member) const
{
    alive();
    if (!ok)
        fault(fail::NoMember, QStringLiteral("%1 has no %2").arg(ObjectName(), QLatin1String(member)));
}

void Entity::alive() const
{
    if (erased_)
        fault(fail::Erased, QStringLiteral("the entity was deleted"));
}

QString Entity::Handle() const
{
    alive();
    return QString::number(handle_, 16).toUpper();
}

QString Entity::Layer() const
{
    alive();
    return layer_.text();
}

QString Entity::Linetype() const
{
    alive();
    return linetype_.text();
}

void Entity::setColor(int aci)
{
    writable();
    if (aci < 0 || aci > 256)
        fault(fail::Failed, QStringLiteral("colour %1 is out of range").arg(aci));
    color_ = aci;
    changed();
}

void Entity::setVisible(bool on)
{
    writable();
    visible_ = on;
    changed();
}

XData Entity::GetXData(const QString& appName) const
{
    alive();
    if (appName.isEmpty())
        return xdata();
    XData out;
    bool in = false;
    for (const XDataItem& it : xdata()) {
        if (it.code == 1001)
            in = it.value.toString().compare(appName, Qt::CaseInsensitive) == 0;
        if (in)
            out.push_back(it);
    }
    return out;
}

double Entity::LinetypeScale() const
{
    alive();
    return dat()->ltscale;
}

void Entity::setLinetypeScale(double s)
{
    alive();
    needFinite({s});
    writable();
    if (!(s > 0))
        fault(fail::Failed, QStringLiteral("the linetype scale must be positive"));
    dat()->ltscale = s;
    changed();
}

} // namespace kelvor::cad
