#pragma once
// What the window keeps of an entity to paint and pick it: its parts in
// drawing units, made by the scene's builder (scene_build) and walked by
// the scene (cad_scene).
#include "cad/model/geometry.h"

#include <QImage>
#include <QRgb>
#include <QString>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelvor {

namespace cad {
class Entity;
}

// The colour of an AutoCAD colour index on the host's black background.
QRgb aciColour(int aci);

namespace scene {

struct Prim {
    // Strokes: pairs of ends; Dot: each point; Endless: a point and a
    // step along the line (closed: both ways), drawn to the view's edges;
    // Mask: an outline filled with the background over what came before.
    enum Kind : quint8 { Path, WidePath, Fill, Dot, Text, Mark, Image, Strokes, Endless, Mask };
    // widest first, so that a part takes half a cache line
    double width = 0;             // wide path, drawing units; a point's angle (mark)
    QRgb colour = 0;
    quint32 first = 0, count = 0; // points of the item
    int text = -1;                // text run of the item; image run (image)
    int pattern = -1;             // linetype pattern of a path (item's patterns)
    Kind kind = Path;
    bool closed = false;
    bool sameArea = false; // a Fill loop filled with the Fill before it, as one area by the even-odd rule
};
static_assert(sizeof(Prim) == 32);
// A line of text: its box, width w and height h in its own units, mapped
// to drawing units by m (x = m0 u + m1 v + m4, y = m2 u + m3 v + m5), and
// its letters, size of them from `from` in its item's letters. Its letters
// held apart leave a sheet of notes' paint and its end only the geometry
// to read.
struct TextRun {
    double m[6] = {1, 0, 0, 1, 0, 0};
    double w = 0, h = 0;
    mutable double advance100 = -1; // the font's advance at 100 px, measured once
    quint32 from = 0, size = 0;
};
// An item's text runs and their letters, one after another, in one block
// of the heap, and none for the many items without: a note takes one
// block for both, as its runs alone took.
class TextRuns {
public:
    TextRuns() = default;
    TextRuns(const TextRuns& o)
    {
        if (!o.b_)
            return;
        reserve(o.size());
        b_->letters = o.b_->letters;
        if (o.size())
            std::memcpy(static_cast<void*>(runs()), o.runs(), o.size() * sizeof(TextRun));
        b_->size = o.b_->size;
    }
    TextRuns(TextRuns&& o) noexcept
        : b_(std::exchange(o.b_, nullptr))
    {
    }
    TextRuns& operator=(TextRuns o) noexcept
    {
        std::swap(b_, o.b_);
        return *this;
    }
    ~TextRuns() { drop(b_); }

    size_t size() const { return b_ ? b_->size : 0; }
    bool empty() const { return size() == 0; }
    TextRun& operator[](size_t i) { return runs()[i]; }
    const TextRun& operator[](size_t i) const { return runs()[i]; }
    TextRun* begin() { return b_ ? runs() : nullptr; }
    TextRun* end() { return begin() + size(); }
    const TextRun* begin() const { return b_ ? runs() : nullptr; }
    const TextRun* end() const { return begin() + size(); }
    void push_back(const TextRun& r)
    {
        const TextRun copy = r; // r may stand in what a growth lets go
        if (size() == capacity())
            grow(size() + 1);
        runs()[b_->size++] = copy;
    }
    void reserve(size_t n)
    {
        if (!b_ || n > b_->cap)
            grow(n);
    }
    QString& letters()
    {
        if (!b_)
            grow(0);
        return b_->letters;
    }
    const QString& letters() const
    {
        static const QString none;
        return b_ ? b_->letters : none;
    }

private:
    struct Head {
        QString letters;
        quint32 size = 0, cap = 0;
    };
    static constexpr size_t kRuns = (sizeof(Head) + alignof(TextRun) - 1) / alignof(TextRun) * alignof(TextRun);
    size_t capacity() const { return b_ ? b_->cap : 0; }
    TextRun* runs() { return reinterpret_cast<TextRun*>(reinterpret_cast<char*>(b_) + kRuns); }
    const TextRun* runs() const { return reinterpret_cast<const TextRun*>(reinterpret_cast<const char*>(b_) + kRuns); }
    void grow(size_t need)
    {
        const size_t cap = std::max(need, 2 * capacity());
        Head* b = new (::operator new(kRuns + cap * sizeof(TextRun))) Head;
        b->cap = quint32(cap);
        if (b_) {
            b->letters = std::move(b_->letters);
            b->size = b_->size;
            if (b_->size)
                std::memcpy(reinterpret_cast<char*>(b) + kRuns, runs(), b_->size * sizeof(TextRun));
            drop(b_);
        }
        b_ = b;
    }
    static void drop(Head* b)
    {
        if (!b)
            return;
        b->~Head();
        ::operator delete(b);
    }
    static_assert(std::is_trivially_copyable_v<TextRun> && std::is_trivially_destructible_v<TextRun>);
    Head* b_ = nullptr;
};
// A raster image: its picture, its pixel (column, row from the top)
// to drawing map as a text run's m, and its clip outline (drawing units).
struct ImageRun {
    QImage image;
    double m[6] = {1, 0, 0, 1, 0, 0};
    std::vector<cad::Pt2> clip;
};
// A complex linetype's text, standing at the end of its pattern element:
// offsets along and across the path, height (drawing units) and angle
// (radians; to the path unless absolute).
struct DashText {
    size_t element = 0;
    QString text;
    double height = 0, rotation = 0, dx = 0, dy = 0;
    bool absolute = false;
};
// How finely curves are flattened: to within 2^step drawing units (a part
// of a view's pixel), finely only where they meet `sharp` when it is valid.
// Both are steps, so that every view between two steps asks the same and a
// curve's points never depend on what views came before. No view known
// yet: `seen` false.
struct Fineness {
    bool seen = false;
    int step = 0;
    cad::Box sharp;
    double tol() const;
};

// A list whose first N elements stand in its owner: most items of a big
// drawing are a line or a point, one part of one or two points, made,
// walked and dropped with no block of their own. For elements copied as
// bytes alone.
template <class T, quint32 N>
class Few {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    Few() = default;
    Few(const Few& o) { append(o.data(), o.size_); }
    Few(Few&& o) noexcept { take(o); }
    Few& operator=(const Few& o)
    {
        if (this != &o) {
            size_ = 0;
            append(o.data(), o.size_);
        }
        return *this;
    }
    Few& operator=(Few&& o) noexcept
    {
        if (this != &o) {
            release();
            take(o);
        }
        return *this;
    }
    ~Few() { release(); }

    T* data() { return cap_ > N ? out_ : reinterpret_cast<T*>(in_); }
    const T* data() const { return cap_ > N ? out_ : reinterpret_cast<const T*>(in_); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }
    void push_back(const T& v)
    {
        const T copy = v; // v may stand in what a growth lets go
        if (size_ == cap_)
            grow(size_t(size_) + 1);
        data()[size_++] = copy;
    }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    void reserve(size_t n)
    {
        if (n > cap_)
            grow(n);
    }

private:
    void append(const T* from, size_t n)
    {
        reserve(size_ + n);
        if (n)
            std::memcpy(static_cast<void*>(data() + size_), from, n * sizeof(T));
        size_ += quint32(n);
    }
    void grow(size_t need)
    {
        const size_t cap = std::max(need, 2 * size_t(cap_));
        T* p = static_cast<T*>(::operator new(cap * sizeof(T)));
        if (size_)
            std::memcpy(static_cast<void*>(p), data(), size_ * sizeof(T));
        release();
        out_ = p;
        cap_ = quint32(cap);
    }
    void release()
    {
        if (cap_ > N)
            ::operator delete(out_);
        cap_ = N;
    }
    void take(Few& o)
    {
        size_ = o.size_;
        cap_ = o.cap_;
        if (cap_ > N)
            out_ = o.out_;
        else if (size_)
            std::memcpy(in_, o.in_, size_ * sizeof(T));
        o.size_ = 0;
        o.cap_ = N;
    }

    union {
        alignas(T) unsigned char in_[N * sizeof(T)];
        T* out_;
    };
    quint32 size_ = 0, cap_ = N;
};

struct Item {
    cad::Entity* entity = nullptr;
    cad::Box box;
    // What a walk over every item reads (to file, find and paint it small)
    // stands first, beside its box; its parts after.
    bool live = false;
    bool lit = false; // highlighted by a command: read here, as painting must not visit every entity
    bool markFirst = false; // its first part is a point style
    bool endless = false;   // runs without end: drawn in every view
    // a pattern hatch shown by its loops until drawn large enough to show
    // its strokes, made then (develop); its box is its loops'
    bool later = false;
    // its parts do not follow a turn and shift of its entity (a point's
    // mark in a block, a hatch's pattern, a linetype's upright texts): made again
    bool fixed = false;
    // it holds curves, flattened to within 2^fineStep drawing units of
    // them; kUnflattened: only bounded, drawn as their ends until seen
    bool curved = false;
    // its box holds its curves but may reach past them, as they were
    // bounded before a view without being read: measured where that shows
    // (the extents, a dot's place)
    bool loose = false;
    static constexpr qint16 kUnflattened = -32768;
    qint16 fineStep = kUnflattened;
    QRgb firstColour = 0;   // of its first part: the dot it shows as when tiny
    Few<cad::Pt2, 2> pts;
    Few<Prim, 1> prims;
    TextRuns texts;
    QStringView lettersOf(const TextRun& r) const { return QStringView(texts.letters()).sliced(r.from, r.size); }
    // Few entities carry dashes or pictures: kept apart so that every
    // item of a big drawing stays small to make and to walk.
    struct Rare {
        std::vector<std::vector<double>> patterns; // dash lengths in drawing units (gaps negative)
        std::vector<std::vector<DashText>> patternTexts; // beside patterns, one list each
        std::vector<ImageRun> images;
        // the box its curves were flattened finely within when they leave
        // it (valid): outside it they are chords
        cad::Box sharp;
    };
    std::unique_ptr<Rare> rare;
    Rare& rareParts()
    {
        if (!rare)
            rare = std::make_unique<Rare>();
        return *rare;
    }
};

// no larger than it was with its parts in blocks of their own: a big
// drawing's items stay in one block of the heap, not a map of their own
static_assert(sizeof(Item) <= 160);

// How finely a view of that scale (pixels a drawing unit) showing
// `visible` asks for curves: sharp over the cells of a grid of powers of
// two at least twice its size that it meets, so that a pan within them
// asks the same.
Fineness finenessOf(double scale, const cad::Box& visible);
// Whether the item's curves are flattened otherwise than f asks, so that
// they are made again before it is shown or picked by them.
bool flattenedOtherwise(const Item& item, const Fineness& f);

} // namespace scene
} // namespace kelvor
