#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace kelvor::cad {

struct Vertex {
    double x = 0, y = 0, z = 0;
    double bulge = 0, startWidth = 0, endWidth = 0;
};

// An entity's own vertices. Almost none has a bulge or a width, and a
// drawing holds millions of vertices: the places are held as x, y, z in one
// block, and the block makes room for bulges and widths only once a vertex
// gets one that is not +0 (bit for bit, so a -0 read is given back). A
// vertex is read and written whole: a changed copy goes back through set().
class VertexList {
public:
    VertexList() = default;
    VertexList(std::initializer_list<Vertex> vertices);
    VertexList(const std::vector<Vertex>& vertices); // NOLINT(google-explicit-constructor): holds the same
    VertexList(const VertexList& o);
    VertexList(VertexList&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
    VertexList& operator=(const VertexList& o);
    VertexList& operator=(VertexList&& o) noexcept;
    ~VertexList();

    size_t size() const { return b_ ? b_->size : 0; }
    bool empty() const { return size() == 0; }
    // Its heap bytes.
    size_t bytes() const;
    // Some vertex has, or had since the list was last assigned whole, a
    // bulge or a width: without, each is 0.
    bool hasExtras() const { return b_ && b_->extras; }

    // A const copy, so that assigning to it does not compile: set() is the
    // way in.
    const Vertex operator[](size_t i) const
    {
        const double* c = coords() + 3 * i;
        Vertex v{c[0], c[1], c[2]};
        if (b_->extras) {
            const double* e = extrasAt(i);
            v.bulge = e[0];
            v.startWidth = e[1];
            v.endWidth = e[2];
        }
        return v;
    }
    const Vertex front() const { return (*this)[0]; }
    const Vertex back() const { return (*this)[size() - 1]; }
    double x(size_t i) const { return coords()[3 * i]; }
    double y(size_t i) const { return coords()[3 * i + 1]; }
    double z(size_t i) const { return coords()[3 * i + 2]; }
    // x (0), y (1) or z (2) of vertex i, to write in place.
    double& coordinate(size_t i, int c) { return coords()[3 * i + size_t(c)]; }

    void set(size_t i, const Vertex& v);
    void push_back(const Vertex& v);
    void insert(size_t i, const Vertex& v); // before vertex i; at size(), last
    void resize(size_t n); // new vertices are all 0
    void reserve(size_t n);
    void clear();
    std::vector<Vertex> toVector() const;
    void copyTo(std::vector<Vertex>& out) const;
    // Each vertex and its bulge and widths the same bit for bit.
    bool sameBits(const VertexList& o) const;

    // Calls f(Vertex&) on each vertex and keeps what it changed.
    template <class F>
    void update(F&& f)
    {
        for (size_t i = 0, n = size(); i < n; ++i) {
            Vertex v = (*this)[i];
            f(v);
            set(i, v);
        }
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Vertex;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = const Vertex;
        const_iterator() = default;
        const_iterator(const VertexList* l, size_t i) : l_(l), i_(i) {}
        const Vertex operator*() const { return (*l_)[i_]; }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++i_;
            return was;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const VertexList* l_ = nullptr;
        size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    // The block: this head, then capacity places (x, y, z), then, with
    // extras, capacity (bulge, start width, end width).
    struct Head {
        std::uint32_t size = 0;
        std::uint32_t capacity : 31 = 0;
        std::uint32_t extras : 1 = 0;
    };
    static_assert(sizeof(Head) == 8);
    double* coords() const { return reinterpret_cast<double*>(b_ + 1); }
    double* extrasAt(size_t i) const { return coords() + 3 * (size_t(b_->capacity) + i); }
    void regrow(size_t capacity, bool extras);

    Head* b_ = nullptr;
};

} // namespace kelvor::cad
