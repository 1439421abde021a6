/*
 * Keeps VertexList's vertices in one block: a Head, then capacity x/y/z triples, then, when the
 * list has extras, capacity bulge/width triples. regrow is where a block is made or moved. set
 * switches a list to extras the first time it writes a vertex whose bulge or widths are not +0.
 * takeBlock and giveBlock choose the entity pool or malloc by byte count, and bytes() recomputes
 * that count from the Head, so a block is given back to the place it came from. A copy keeps the
 * source's extras flag; a move swaps blocks.
 */
#include "cad/model/vertex_list.h"

#include "cad/model/entity_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kelvor::cad {

namespace {

// A short list (a line's two points, a closed polyline's four) lies in the
// entities' pool beside its entity, with no heap block of its own.
void* takeBlock(size_t bytes)
{
    // Blocks of at most PooledMost bytes come from the entity pool. giveBlock must get the same
    // byte count to send a block back to the same place.
    if (bytes <= PooledMost)
        return takeEntityMemory(bytes);
    void* b = std::malloc(bytes);
    if (!b)
        throw std::bad_alloc();
    return b;
}

void giveBlock(void* b, size_t bytes)
{
    if (bytes <= PooledMost)
        giveEntityMemory(b, bytes);
    else
        std::free(b);
}

// +0 only: a -0 is a value the file gave.
bool bare(const Vertex& v)
{
    // Compares bits with +0, so a -0.0 counts as a value and makes room for extras.
    const double e[] = {v.bulge, v.startWidth, v.endWidth};
    static const double zero[3] = {};
    return std::memcmp(e, zero, sizeof e) == 0;
}

bool bare(const std::vector<Vertex>& v)
{
    return std::all_of(v.begin(), v.end(), [](const Vertex& x) { return bare(x); });
}

} // namespace

VertexList::VertexList(std::initializer_list<Vertex> vertices) : VertexList(std::vector<Vertex>(vertices)) {}

VertexList::VertexList(const std::vector<Vertex>& vertices)
{
    if (vertices.empty())
        return;
    regrow(vertices.size(), !bare(vertices));
    b_->size = std::uint32_t(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        set(i, vertices[i]);
}

VertexList::VertexList(const VertexList& o)
{
    if (o.empty())
        return;
    // The copy keeps the source's extras flag, even when every extra is now 0, and its capacity is
    // the source's size.
    regrow(o.size(), o.b_->extras);
    b_->size = o.b_->size;
    std::memcpy(coords(), o.coords(), 3 * sizeof(double) * o.size());
    if (o.b_->extras)
        std::memcpy(extrasAt(0), o.extrasAt(0), 3 * sizeof(double) * o.size());
}

VertexList& VertexList::operator=(const VertexList& o)
{
    // Builds the copy first and then moves it in; the old block is freed along with the temporary.
    if (this != &o)
        *this = VertexList(o);
    return *this;
}

VertexList& VertexList::operator=(VertexList&& o) noexcept
{
    // The old block goes to o and is freed when o is destroyed.
    std::swap(b_, o.b_);
    return *this;
}

VertexList::~VertexList()
{
    if (b_)
        giveBlock(b_, bytes());
}

size_t VertexList::bytes() const
{
    // For example, capacity 4 without extras takes 8 + 4·24 = 104 bytes, and with extras 8 + 4·48
    // = 200.
    return b_ ? sizeof(Head) + size_t(b_->capacity) * sizeof(double) * (b_->extras ? 6 : 3) : 0;
}

// Moves the vertices into a block of the capacity given, with room for
// extras or not; capacity is never below the size.
void VertexList::regrow(size_t capacity, bool extras)
{
    // The capacity field holds 31 bits, so larger counts fail as bad_alloc.
    if (capacity > 0x7fffffff)
        throw std::bad_alloc();
    const size_t oldBytes = bytes();
    auto* nb = static_cast<Head*>(takeBlock(sizeof(Head) + capacity * sizeof(double) * (extras ? 6 : 3)));
    nb->size = b_ ? b_->size : 0;
    nb->capacity = std::uint32_t(capacity);
    nb->extras = extras;
    Head* old = std::exchange(b_, nb);
    if (!old)
        return;
    const size_t n = old->size;
    // Old extras begin after the old capacity's coordinates, so they are read at from + 3·old
    // capacity.
    const double* from = reinterpret_cast<const double*>(old + 1);
    std::memcpy(coords(), from, 3 * sizeof(double) * n);
    if (extras) {
        if (old->extras)
            std::memcpy(extrasAt(0), from + 3 * size_t(old->capacity), 3 * sizeof(double) * n);
        else
            std::memset(extrasAt(0), 0, 3 * sizeof(double) * n);
    }
    giveBlock(old, oldBytes);
}

void VertexList::set(size_t i, const Vertex& v)
{
    double* c = coords() + 3 * i;
    c[0] = v.x;
    c[1] = v.y;
    c[2] = v.z;
    if (!b_->extras) {
        if (bare(v))
            return;
        // Moves the list into a block of the same capacity with extras, zeroed for every vertex.
        // The coordinates just written lie within size, so regrow carries them over.
        regrow(b_->capacity, true);
    }
    double* e = extrasAt(i);
    e[0] = v.bulge;
    e[1] = v.startWidth;
    e[2] = v.endWidth;
}

void VertexList::push_back(const Vertex& v)
{
    const size_t n = size();
    // Capacity grows 0, 1, 2, 4, and so on.
    if (!b_ || n == b_->capacity)
        regrow(std::max<size_t>(2 * n, 1), (b_ && b_->extras) || !bare(v));
    // The size is raised before set, so a regrow inside set also copies the new vertex's
    // coordinates.
    ++b_->size;
    set(n, v);
}

void VertexList::insert(size_t i, const Vertex& v)
{
    // push_back makes room; each vertex from the end down to i + 1 then takes its predecessor, and
    // v goes at i. For a,b,c with insert(1, v): a,b,c,v, then a,b,b,c, then a,v,b,c.
    push_back(v);
    for (size_t j = size() - 1; j > i; --j)
        set(j, (*this)[j - 1]);
    set(i, v);
}

void VertexList::resize(size_t n)
{
    const size_t was = size();
    if (n > was) {
        if (!b_ || n > b_->capacity)
            regrow(std::max(n, 2 * was), b_ && b_->extras);
        std::memset(coords() + 3 * was, 0, 3 * sizeof(double) * (n - was));
        if (b_->extras)
            std::memset(extrasAt(was), 0, 3 * sizeof(double) * (n - was));
    }
    // Shrinking keeps the block and its capacity; a list with no block stays without one when n is
    // 0.
    if (b_)
        b_->size = std::uint32_t(n);
}

void VertexList::reserve(size_t n)
{
    if (n > (b_ ? size_t(b_->capacity) : 0))
        regrow(n, b_ && b_->extras);
}

void VertexList::clear()
{
    // Keeps the block, its capacity and its extras flag.
    if (b_)
        b_->size = 0;
}

std::vector<Vertex> VertexList::toVector() const
{
    std::vector<Vertex> out;
    copyTo(out);
    return out;
}

void VertexList::copyTo(std::vector<Vertex>& out) const
{
    out.resize(size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (*this)[i];
}

bool VertexList::sameBits(const VertexList& o) const
{
    if (size() != o.size())
        return false;
    for (size_t i = 0; i < size(); ++i) {
        const Vertex a = (*this)[i], b = o[i];
        // Compares whole vertices bit for bit, so +0 and -0 differ. A list without extras equals
        // one whose extras are all +0, because a list without extras reads its extras as 0.
        if (std::memcmp(&a, &b, sizeof a) != 0)
            return false;
    }
    return true;
}

} // namespace kelvor::cad
