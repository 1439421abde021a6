// The heap faulted in ahead: the blocks made in it next touch no page the
// system has not given already.
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <vector>

using namespace kelvor;

namespace {

long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// The pages faulted in while `n` bytes are made and written in blocks of a
// thousand-point spline's size.
long faultsMaking(qsizetype n, std::vector<void*>& made)
{
    constexpr size_t kBlock = 40000;
    const long before = minorFaults();
    for (qsizetype done = 0; done < n; done += qsizetype(kBlock)) {
        void* p = std::malloc(kBlock);
        std::memset(p, 1, kBlock);
        made.push_back(p);
    }
    return minorFaults() - before;
}

// Linux before 5.14 has no way to fault pages in ahead; there the heap is
// faulted in as touched, as it always was.
bool kernelFaultsInAhead()
{
#if defined(MADV_POPULATE_WRITE)
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return false;
    const bool can = madvise(page, 4096, MADV_POPULATE_WRITE) == 0;
    munmap(page, 4096);
    return can;
#else
    return false;
#endif
}

} // namespace

TEST(Heap, BlocksMadeWhereTheHeapWasFaultedInAheadFaultNoPage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator is not the C library's heap";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator is not the C library's heap";
#endif
#endif
    if (!kernelFaultsInAhead())
        GTEST_SKIP() << "this kernel faults pages in only as they are touched";
    constexpr qsizetype n = 8 << 20;
    std::vector<void*> made;
    made.reserve(1000);
    const long touched = faultsMaking(n, made);
    faultInHeap(n + (1 << 20));
    const long ahead = faultsMaking(n, made);
    for (void* p : made)
        std::free(p);
    ASSERT_GT(touched, n / 4096 / 2) << "the heap's pages were there before: nothing to compare";
    EXPECT_LT(ahead, touched / 10) << "faulted in ahead: " << ahead << ", as touched: " << touched;
}

// A byte written on each page from `p` for `n` bytes, with no look at the
// sanitizer's shadow of them, whose pages would fault in their own right.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize("address")))
#endif
static void touchPages(char* p, size_t n)
{
    volatile char* v = p;
    for (size_t i = 0; i < n; i += 4096)
        v[i] = 1;
    v[n - 1] = 1;
}

// A block faulted in whole, as a file's read buffer is, is written through
// with its pages already there.
TEST(Heap, ABlockFaultedInIsWrittenWithoutFaults)
{
    if (!kernelFaultsInAhead())
        GTEST_SKIP() << "this kernel faults pages in only as they are touched";
    constexpr size_t n = 4 << 20;
    void* const map = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    char* const block = static_cast<char*>(map) + 100; // not on a page's start, as the heap hands one out
    const qsizetype size = qsizetype(n) - 200;
    faultIn(block, size);
    const long before = minorFaults();
    touchPages(block, size_t(size));
    const long faults = minorFaults() - before;
    munmap(map, n);
    EXPECT_LE(faults, 2) << "only the partly covered pages at either end may fault";
}
