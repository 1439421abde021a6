#include "platform/heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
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

void faultInHeap(qsizetype bytes)
{
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    constexpr qsizetype kPage = 4096;
    if (bytes < 4 * kPage || bytes >= 32 << 20)
        return; // not worth a call, or more than keepHeap keeps in the heap
    keepHeap();
    char* const p = static_cast<char*>(std::malloc(size_t(bytes)));
    if (!p)
        return;
    // its whole pages: the chunk's header before and the top's after are the heap's
    char* const from = reinterpret_cast<char*>((std::uintptr_t(p) + kPage - 1) & ~std::uintptr_t(kPage - 1));
    char* const to = reinterpret_cast<char*>(std::uintptr_t(p + bytes) & ~std::uintptr_t(kPage - 1));
    if (to > from)
        madvise(from, size_t(to - from), MADV_POPULATE_WRITE); // an older kernel refuses: faulted in as touched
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
