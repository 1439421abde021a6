#pragma once
// Flat tables (open addressing, linear probing) kept at most half full: runs
// of taken slots stay short, so that erasing a whole drawing and bringing it
// back costs the same per entity at any size. 200,000 entities take 4 to 8 MB
// here and no allocation each, where a node per entry costs 8 MB and an
// allocation. Key 0 (no handle, no entity) marks a free slot.
#include <QtGlobal>
#include <algorithm>
#include <type_traits>
#include <vector>

namespace kelvor::cad {

class Entity;

template <class Key, class Value>
struct FlatSlot {
    Key key{};
    Value value{};
};
template <class Key>
struct FlatSlot<Key, void> {
    Key key{};
};

// A map from Key to Value, or a set of keys when Value is void.
template <class Key, class Value, class Spread>
class FlatTable {
    using Slot = FlatSlot<Key, Value>;
    static constexpr bool IsSet = std::is_void_v<Value>;

public:
    template <class V = Value>
        requires(!IsSet)
    V find(Key k) const
    {
        const Slot* s = slot(k);
        return s ? s->value : Value{};
    }
    bool contains(Key k) const { return slot(k) != nullptr; }
    // True when the key was not there before.
    template <class V = Value>
        requires(!IsSet)
    bool set(Key k, V v)
    {
        return place(Slot{k, v});
    }
    bool insert(Key k)
        requires IsSet
    {
        return place(Slot{k});
    }
    // True when the key was there.
    bool erase(Key k)
    {
        if (!k || slots_.empty())
            return false;
        size_t i = home(k);
        for (; slots_[i].key != k; i = next(i))
            if (!slots_[i].key)
                return false;
        // Later entries of the run move back, so that no search stops early.
        for (size_t j = next(i);; j = next(j)) {
            if (!slots_[j].key)
                break;
            const size_t h = home(slots_[j].key);
            const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (!stays) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = {};
        --count_;
        return true;
    }
    // Room for n keys at most half full: a whole number of runs of eight,
    // not a power of two, so a drawing sized from its file takes no more.
    void reserve(size_t n)
    {
        const size_t c = std::max<size_t>(16, (n * 2 + 7) & ~size_t(7));
        if (c > slots_.size())
            rehash(c);
    }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Empties the table and gives its room back.
    void clear()
    {
        if (count_ == 0 && slots_.size() <= 16)
            return;
        slots_ = {};
        count_ = 0;
    }
    template <class F>
        requires(!IsSet)
    void forEach(F f) const
    {
        for (const Slot& s : slots_)
            if (s.key)
                f(s.key, s.value);
    }

private:
    bool place(const Slot& s)
    {
        if (!s.key)
            return false;
        if ((count_ + 1) * 2 > slots_.size())
            rehash(std::max<size_t>(16, slots_.size() * 2));
        size_t i = home(s.key);
        for (; slots_[i].key && slots_[i].key != s.key; i = next(i)) {
        }
        const bool added = !slots_[i].key;
        count_ += added;
        slots_[i] = s;
        return added;
    }
    const Slot* slot(Key k) const
    {
        if (!k || slots_.empty())
            return nullptr;
        for (size_t i = home(k);; i = next(i)) {
            if (slots_[i].key == k)
                return &slots_[i];
            if (!slots_[i].key)
                return nullptr;
        }
    }
    size_t home(Key k) const { return Spread::home(k, slots_.size()); }
    size_t next(size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }
    void rehash(size_t capacity) // a multiple of eight
    {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(capacity, Slot{});
        count_ = 0;
        for (const Slot& s : old)
            if (s.key)
                place(s);
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

// Eight handles in a row share a spread-out run of eight slots: a file's
// handles and a drawing's new ones come in order, and so do a command's
// visits, which then stay within a few cache lines.
// The run is the spread's share of the runs (the high half of their
// product), which needs no power of two.
struct HandleSpread {
    static size_t home(quint64 h, size_t capacity)
    {
        const quint64 spread = (h >> 3) * 0x9E3779B97F4A7C15ull;
        const auto run = quint64((static_cast<unsigned __int128>(spread) * (capacity / 8)) >> 64);
        return size_t(run) * 8 + size_t(h & 7);
    }
};

using HandleMap = FlatTable<quint64, Entity*, HandleSpread>;
using HandleSet = FlatTable<quint64, void, HandleSpread>;

// Appends the handles of entities that handles does not hold yet, each once,
// in linear time however long the list already is.
void appendNewHandles(std::vector<quint64>& handles, const std::vector<Entity*>& entities);

} // namespace kelvor::cad
