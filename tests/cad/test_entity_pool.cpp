// The entities' pool under AddressSanitizer: a fault in a pooled piece is
// reported as it would be in a heap block, and the faults only a pool can
// have (a piece given back twice, or with a size it was not taken with)
// are reported too.
#include "cad/model/entity_pool.h"

#include <gtest/gtest.h>
#include <cstring>
#include <functional>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVOR_POOL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KELVOR_POOL_TEST_ASAN 1
#endif

using namespace kelvor::cad;

#ifdef KELVOR_POOL_TEST_ASAN
namespace {

char touch(void* p, ptrdiff_t at)
{
    volatile char* c = static_cast<char*>(p) + at;
    return *c;
}

void scribble(void* p, ptrdiff_t at)
{
    volatile char* c = static_cast<char*>(p) + at;
    *c = 1;
}

} // namespace
#endif

TEST(CadEntityPool, AFaultInAPooledPieceIsReported)
{
#ifndef KELVOR_POOL_TEST_ASAN
    GTEST_SKIP() << "only AddressSanitizer sees a fault in a piece";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A piece held throughout keeps the slab mapped, as a drawing does.
    const struct {
        const char* what;
        size_t size;
        std::function<void(void*, size_t)> fault;
        const char* report;
    } cases[] = {
        {"a piece read after it was given back", 48,
         [](void* p, size_t size) {
             giveEntityMemory(p, size);
             touch(p, 0);
         },
         "use-after-poison"},
        {"a piece written after it was given back and others taken", 48,
         [](void* p, size_t size) {
             giveEntityMemory(p, size);
             for (int i = 0; i < 1000; ++i)
                 takeEntityMemory(size);
             scribble(p, 8);
         },
         "use-after-poison"},
        {"a byte written just past a piece of odd size", 20, [](void* p, size_t) { scribble(p, 20); },
         "use-after-poison"},
        {"a byte written past a piece that fills its slot, onto the next piece", 24,
         [](void* p, size_t size) {
             takeEntityMemory(size);
             scribble(p, 24);
         },
         "use-after-poison"},
        {"a byte read just before a piece", 32,
         [](void*, size_t size) { touch(takeEntityMemory(size), -1); }, "use-after-poison"},
        {"a vertex list's largest piece overrun", PooledMost, [](void* p, size_t) { scribble(p, PooledMost); },
         "use-after-poison"},
        {"a piece given back twice", 40,
         [](void* p, size_t size) {
             giveEntityMemory(p, size);
             giveEntityMemory(p, size);
         },
         "given back twice"},
        {"a piece given back with a size it was not taken with", 40,
         [](void* p, size_t) { giveEntityMemory(p, 64); }, "taken as 40 bytes, given back as 64"},
    };
    void* before = takeEntityMemory(64);
    const size_t held = entityPoolBytes();
    ASSERT_GE(held, 64u) << "the pieces come from the pool in this build too";
    for (const auto& c : cases) {
        void* p = takeEntityMemory(c.size);
        std::memset(p, 7, c.size);
        EXPECT_DEATH(c.fault(p, c.size), c.report) << c.what;
        giveEntityMemory(p, c.size);
    }
    giveEntityMemory(before, 64);
#endif
}
