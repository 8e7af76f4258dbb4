#include "platform/MemoryTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReturnLargeBlocksToSystem() {
#if defined(__GLIBC__)
    // A fixed threshold also stops the allocator from raising it after a
    // large block is freed, which is what keeps freed files in the heap.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}
