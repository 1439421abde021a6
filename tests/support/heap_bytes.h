#pragma once
// The bytes the process holds on its heap now, as its allocator counts them
// (the sanitizer's own under AddressSanitizer, glibc's otherwise) with the
// entities' pool's: what a test measures a structure's memory by, rather
// than by its own count.
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVOR_HEAP_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KELVOR_HEAP_ASAN 1
#endif

#include "cad/model/entity_pool.h"
#if defined(KELVOR_HEAP_ASAN)
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace kelvor::test {

inline size_t heapBytes()
{
#if defined(KELVOR_HEAP_ASAN)
    return __sanitizer_get_current_allocated_bytes() + cad::entityPoolBytes();
#else
    return mallinfo2().uordblks + cad::entityPoolBytes();
#endif
}

} // namespace kelvor::test
