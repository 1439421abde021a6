#include "cad/model/entity_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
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
#if defined(__SANITIZE_ADDRESS__)
#define KELVOR_HAS_ASAN 1
#endif
#ifndef KELVOR_HAS_ASAN
#define KELVOR_HAS_ASAN 0
#endif
#if KELVOR_HAS_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace kelvor::cad {

namespace {

#if defined(__linux__)
#define KELVOR_ENTITY_POOL 1

// Under AddressSanitizer the pool tells it which bytes are out, so a fault
// in a piece is reported as one in a heap block would be: a piece is
// addressable only while out and only for the bytes it was taken with; the
// Guard bytes before each, never addressable, hold that size and keep an
// overrun off the next piece; and a piece given back waits, poisoned, behind
// Held bytes of others before it is handed out again, so that a use after
// its return still finds it poisoned.
#if KELVOR_HAS_ASAN
constexpr size_t Guard = 16;
constexpr size_t Held = 16 << 20;

void poisonBytes(const void* p, size_t n)
{
    ASAN_POISON_MEMORY_REGION(p, n);
}

void unpoisonBytes(const void* p, size_t n)
{
    ASAN_UNPOISON_MEMORY_REGION(p, n);
}

[[noreturn]] void pieceMisused(const void* p, const char* what)
{
    std::fprintf(stderr, "ERROR: the entities' pool: the piece at %p %s\n", p, what);
    __sanitizer_print_stack_trace();
    std::abort();
}
#else
constexpr size_t Guard = 0;

void poisonBytes(const void*, size_t) {}
void unpoisonBytes(const void*, size_t) {}
#endif

// The pool's own word in a piece or guard that no one else may touch.
std::uintptr_t wordAt(const void* p)
{
    unpoisonBytes(p, sizeof(std::uintptr_t));
    const std::uintptr_t w = *static_cast<const std::uintptr_t*>(p);
    poisonBytes(p, sizeof(std::uintptr_t));
    return w;
}

void setWordAt(void* p, std::uintptr_t w)
{
    unpoisonBytes(p, sizeof(std::uintptr_t));
    *static_cast<std::uintptr_t*>(p) = w;
    poisonBytes(p, sizeof(std::uintptr_t));
}

// Pieces are cut from the newest slab in the order taken, so an entity and
// its vertices lie side by side; a piece given back waits for the next of
// its size. The slabs go back when the last piece does.
class EntityPool {
public:
    void* take(size_t size)
    {
        const size_t slot = slotOf(size);
        std::lock_guard lock(mutex_);
        char* p = nullptr;
        if (char*& f = free_[slot / Grain]) {
            p = f;
            f = reinterpret_cast<char*>(wordAt(p));
        } else {
            const size_t align = slot % 16 == 0 ? 16 : Grain;
            size_t at = (used_ + Guard + align - 1) / align * align;
            if (slabs_.empty() || at + slot > Slab) {
                grow();
                at = (Guard + align - 1) / align * align;
            }
            used_ = at + slot;
            p = static_cast<char*>(slabs_.back()) + at;
        }
        ++live_;
        bytes_ += slot;
        if (Guard > 0) {
            setWordAt(p - Guard, size);
            unpoisonBytes(p, size);
        }
        return p;
    }
    size_t bytes()
    {
        std::lock_guard lock(mutex_);
        return bytes_;
    }
    void give(void* given, size_t size)
    {
        const size_t slot = slotOf(size);
        auto* p = static_cast<char*>(given);
        std::lock_guard lock(mutex_);
#if KELVOR_HAS_ASAN
        if (__asan_address_is_poisoned(p))
            pieceMisused(p, "was given back twice, or never taken");
        if (const size_t taken = wordAt(p - Guard); taken != size) {
            char why[80];
            std::snprintf(why, sizeof why, "was taken as %zu bytes, given back as %zu", taken, size);
            pieceMisused(p, why);
        }
        // Nothing it held stays for the leak check to take as a pointer.
        std::fill_n(p, size, 0);
        poisonBytes(p, slot);
#endif
        bytes_ -= slot;
        wait(p, slot);
        if (--live_ == 0) {
            for (void* s : slabs_) {
#if KELVOR_HAS_ASAN
                unpoisonBytes(s, Slab);
                __lsan_unregister_root_region(s, Slab);
#endif
                munmap(s, Slab);
            }
            slabs_.clear();
            std::fill(std::begin(free_), std::end(free_), nullptr);
#if KELVOR_HAS_ASAN
            heldFirst_ = heldLast_ = nullptr;
            heldBytes_ = 0;
#endif
            used_ = 0;
        }
    }

private:
    static constexpr size_t Slab = 2 << 20;
    static constexpr size_t Grain = 8;
    static size_t slotOf(size_t size) { return std::max<size_t>((size + Grain - 1) / Grain * Grain, Grain); }
    void makeFree(char* p, size_t slot)
    {
        char*& list = free_[slot / Grain];
        setWordAt(p, reinterpret_cast<std::uintptr_t>(list));
        list = p;
    }
#if KELVOR_HAS_ASAN
    // Oldest first; a held piece's guard still holds the size it was taken with.
    void wait(char* p, size_t slot)
    {
        setWordAt(p, 0);
        if (heldLast_)
            setWordAt(heldLast_, reinterpret_cast<std::uintptr_t>(p));
        else
            heldFirst_ = p;
        heldLast_ = p;
        heldBytes_ += slot;
        while (heldBytes_ > Held) {
            char* const oldest = heldFirst_;
            heldFirst_ = reinterpret_cast<char*>(wordAt(oldest));
            const size_t oldestSlot = slotOf(wordAt(oldest - Guard));
            heldBytes_ -= oldestSlot;
            makeFree(oldest, oldestSlot);
        }
        if (!heldFirst_)
            heldLast_ = nullptr;
    }
#else
    void wait(char* p, size_t slot) { makeFree(p, slot); }
#endif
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
#if KELVOR_HAS_ASAN
        poisonBytes(s, Slab);
        // Entities in the slabs hold the heap's blocks: not leaks.
        __lsan_register_root_region(s, Slab);
#endif
        slabs_.push_back(s);
    }

    std::mutex mutex_;
    size_t live_ = 0;
    size_t bytes_ = 0; // of the pieces out
    size_t used_ = 0; // bytes of the newest slab handed out
    char* free_[PooledMost / Grain + 1] = {};
#if KELVOR_HAS_ASAN
    char* heldFirst_ = nullptr; // pieces given back and not yet free
    char* heldLast_ = nullptr;
    size_t heldBytes_ = 0;
#endif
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
