#pragma once
#include <cstddef>

namespace kelvor::cad {

// Memory for one entity and its data. On Linux (outside the sanitizers)
// entities come from slabs of 2 MB the system may back with huge pages:
// reading a drawing of 200,000 entities otherwise costs some 40,000
// first-touch page faults. Every entity is of one size.
void* takeEntityMemory(size_t size);
void giveEntityMemory(void* p);

} // namespace kelvor::cad
