#include "cad/model/entity_pool.h"

#include <cstdlib>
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
// The slabs go back when the last entity does.
class EntityPool {
public:
    void* take(size_t size)
    {
        std::lock_guard lock(mutex_);
        if (slot_ == 0)
            slot_ = (size + 15) / 16 * 16;
        if (!free_)
            grow();
        Free* f = free_;
        free_ = f->next;
        ++live_;
        return f;
    }
    void give(void* p)
    {
        std::lock_guard lock(mutex_);
        auto* f = static_cast<Free*>(p);
        f->next = free_;
        free_ = f;
        if (--live_ == 0) {
            for (void* s : slabs_)
                std::free(s);
            slabs_.clear();
            free_ = nullptr;
        }
    }

private:
    static constexpr size_t Slab = 2 << 20;
    struct Free {
        Free* next;
    };
    void grow()
    {
        void* s = std::aligned_alloc(Slab, Slab);
        if (!s)
            throw std::bad_alloc();
        madvise(s, Slab, MADV_HUGEPAGE);
        slabs_.push_back(s);
        char* base = static_cast<char*>(s);
        for (size_t n = Slab / slot_; n-- > 0;) { // handed out in address order
            auto* f = reinterpret_cast<Free*>(base + n * slot_);
            f->next = free_;
            free_ = f;
        }
    }

    std::mutex mutex_;
    size_t slot_ = 0;
    size_t live_ = 0;
    Free* free_ = nullptr;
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
    return entityPool().take(size);
#else
    return ::operator new(size);
#endif
}

void giveEntityMemory(void* p)
{
#ifdef KELVOR_ENTITY_POOL
    entityPool().give(p);
#else
    ::operator delete(p);
#endif
}

} // namespace kelvor::cad
