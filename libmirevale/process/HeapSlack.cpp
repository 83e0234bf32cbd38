#include "mirevale/HeapSlack.hpp"

#include <climits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mirevale::process {

void keepHeapSlack(std::size_t bytes) {
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, static_cast<int>(bytes > INT_MAX ? INT_MAX : bytes));
    // Setting the pad stops the C library from raising its mmap threshold as
    // large blocks are freed; each account's written list would then be mapped
    // afresh and faulted in on every refresh. This is as far as it rises alone.
    mallopt(M_MMAP_THRESHOLD, LargestMmapThreshold);
#else
    (void)bytes;
#endif
}

void trimHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace mirevale::process
