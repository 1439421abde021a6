#pragma once
#include <QtGlobal>

namespace kelvor {

// The heap a big drawing or its scene frees stays with the process, up to
// a size they do not pass, and blocks up to 32 MB come from the heap rather
// than a map of their own unmapped when freed: what is made next is made in
// pages already faulted in. By default the C library gives the heap freed
// at the top back as soon as it passes a limit it moves as it goes, so that
// first paints took twice as long in one process as in another. Set once
// for the process.
void keepHeap();

// Makes the pages of the next `bytes` the heap hands out present in one
// call to the system: faulted in one by one as they are first touched,
// they take the kernel several times as long (on a virtual machine most).
// Keeps the heap (keepHeap), or they would be given back at once.
void faultInHeap(qsizetype bytes);

// Makes the whole pages of the block at `p` present in one call to the
// system, as faultInHeap does for the heap's next bytes: for a block made
// to be written through at once, such as a file's read buffer.
void faultIn(void* p, qsizetype bytes);

// The bytes the heap has handed out and not yet had back.
qint64 heapInUse();

} // namespace kelvor
