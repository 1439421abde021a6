#include "platform/heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <cstdint>
#include <cstdlib>

namespace kelvor {

void keepHeap()
{
#if defined(__GLIBC__)
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        return true;
    }();
    (void)kept;
#endif
}

namespace {
constexpr qsizetype kPage = 4096;
}

void faultIn(void* p, qsizetype bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // its whole pages: the chunk's header before and the top's after are the heap's
    char* const at = static_cast<char*>(p);
    char* const from = reinterpret_cast<char*>((std::uintptr_t(at) + kPage - 1) & ~std::uintptr_t(kPage - 1));
    char* const to = reinterpret_cast<char*>(std::uintptr_t(at + bytes) & ~std::uintptr_t(kPage - 1));
    if (to > from)
        madvise(from, size_t(to - from), MADV_POPULATE_WRITE); // an older kernel refuses: faulted in as touched
#else
    Q_UNUSED(p);
    Q_UNUSED(bytes);
#endif
}

void faultInHeap(qsizetype bytes)
{
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    if (bytes < 4 * kPage || bytes >= 32 << 20)
        return; // not worth a call, or more than keepHeap keeps in the heap
    keepHeap();
    void* const p = std::malloc(size_t(bytes));
    if (!p)
        return;
    faultIn(p, bytes);
    std::free(p);
#else
    Q_UNUSED(bytes);
#endif
}

qint64 heapInUse()
{
#if defined(__GLIBC__)
    return qint64(mallinfo2().uordblks);
#else
    return 0;
#endif
}

} // namespace kelvor
