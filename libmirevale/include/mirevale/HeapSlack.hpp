#pragma once

// Heap settings for a process that calls the library. The library never makes
// them itself: they hold for the whole process, so they are its program's to
// make, early in main().

#include <cstddef>

namespace mirevale::process {

// How much freed memory the C library keeps at the top of each heap instead
// of handing it back to the system at once: a refresh reads hundreds of pages
// on one thread per account and then frees it all, and memory handed back is
// faulted in again on the next refresh, which costs more CPU than reading the
// pages. Memory that was never used is not kept.
inline constexpr std::size_t RefreshHeapSlack = 16 * 1024 * 1024;

// Blocks smaller than this come from the heap, not from a mapping of their own;
// the C library's own largest threshold on 64-bit systems.
inline constexpr int LargestMmapThreshold = 32 * 1024 * 1024;

// Sets that slack for the whole process, and the mmap threshold with it;
// call it once, early in main(). Does nothing where the C library has no such
// setting.
void keepHeapSlack(std::size_t bytes);

// Hands the free memory of every heap back to the system, the slack too: for
// when a burst of work is over and the process will idle. The next burst
// faults its memory in again, once.
void trimHeap();

} // namespace mirevale::process
