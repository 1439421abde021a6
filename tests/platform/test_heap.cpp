// The heap faulted in ahead: the blocks made in it next touch no page the
// system has not given already.
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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
