#include "cad/model/entity_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVOR_HAS_ASAN 1
#endif
#endif
#ifndef KELVOR_HAS_ASAN
#define KELVOR_HAS_ASAN 0
#endif

namespace kelvor::cad {

namespace {

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !KELVOR_HAS_ASAN
#define KELVOR_ENTITY_POOL 1
// Pieces are cut from the newest slab in the order taken, so an entity and
// its vertices lie side by side; a piece given back waits for the next of
// its size. The slabs go back when the last piece does.
class EntityPool {
public:
    void* take(size_t size)
    {
        const size_t slot = slotOf(size);
        std::lock_guard lock(mutex_);
        void* p = nullptr;
        if (Free*& f = free_[slot / Grain]) {
            p = f;
            f = f->next;
        } else {
            const size_t align = slot % 16 == 0 ? 16 : Grain;
            size_t at = (used_ + align - 1) / align * align;
            if (slabs_.empty() || at + slot > Slab) {
                grow();
                at = 0;
            }
            used_ = at + slot;
            p = static_cast<char*>(slabs_.back()) + at;
        }
        ++live_;
        bytes_ += slot;
        return p;
    }
    size_t bytes()
    {
        std::lock_guard lock(mutex_);
        return bytes_;
    }
    void give(void* p, size_t size)
    {
        const size_t slot = slotOf(size);
        std::lock_guard lock(mutex_);
        bytes_ -= slot;
        auto* f = static_cast<Free*>(p);
        Free*& list = free_[slot / Grain];
        f->next = list;
        list = f;
        if (--live_ == 0) {
            for (void* s : slabs_)
                munmap(s, Slab);
            slabs_.clear();
            std::fill(std::begin(free_), std::end(free_), nullptr);
            used_ = 0;
        }
    }

private:
    static constexpr size_t Slab = 2 << 20;
    static constexpr size_t Grain = 8;
    struct Free {
        Free* next;
    };
    static size_t slotOf(size_t size) { return std::max<size_t>((size + Grain - 1) / Grain * Grain, Grain); }
    // Mapped, not from the heap: the heap the open faults in ahead by how
    // fast it grows would count the slabs too.
    void grow()
    {
        slabs_.reserve(slabs_.size() + 1);
        void* m = mmap(nullptr, 2 * Slab, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            throw std::bad_alloc();
        char* const from = static_cast<char*>(m);
        char* const s = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(from) + Slab - 1) & ~(Slab - 1));
        if (s > from)
            munmap(from, size_t(s - from));
        munmap(s + Slab, size_t(from + 2 * Slab - (s + Slab)));
        madvise(s, Slab, MADV_HUGEPAGE);
        slabs_.push_back(s);
    }

    std::mutex mutex_;
    size_t live_ = 0;
    size_t bytes_ = 0; // of the pieces out
    size_t used_ = 0; // bytes of the newest slab handed out
    Free* free_[PooledMost / Grain + 1] = {};
    std::vector<void*> slabs_;
};

EntityPool& entityPool()
{
    static EntityPool* pool = new EntityPool; // outlives every static drawing
    return *pool;
}
#endif

} // namespace

void* takeEntityMemory(size_t size)
{
#ifdef KELVOR_ENTITY_POOL
    if (size <= PooledMost)
        return entityPool().take(size);
#endif
    return ::operator new(size);
}

void giveEntityMemory(void* p, [[maybe_unused]] size_t size)
{
#ifdef KELVOR_ENTITY_POOL
    if (size <= PooledMost) {
        entityPool().give(p, size);
        return;
    }
#endif
    ::operator delete(p);
}

size_t entityPoolBytes()
{
#ifdef KELVOR_ENTITY_POOL
    return entityPool().bytes();
#else
    return 0;
#endif
}

} // namespace kelvor::cad
