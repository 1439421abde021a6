#pragma once
#include <cstddef>

namespace kelvor::cad {

// Memory for one entity and for the small parts a drawing holds of each
// (its vertices). On Linux they come from slabs of 2 MB the system may back
// with huge pages, one after another in the order taken: reading a drawing
// of 200,000 entities otherwise costs some 40,000 first-touch page faults,
// and a heap block for each line's two points.
// A piece is given back with the size it was taken with; a piece of more
// than PooledMost bytes comes from the heap. Under AddressSanitizer a fault
// in a piece is reported as in a heap block, and so is a piece given back
// twice or with another size.
constexpr size_t PooledMost = 256;
void* takeEntityMemory(size_t size);
void giveEntityMemory(void* p, size_t size);
// The bytes of the pieces taken and not given back, which the heap's own
// count leaves out; 0 where the pieces come from the heap.
size_t entityPoolBytes();

} // namespace kelvor::cad
