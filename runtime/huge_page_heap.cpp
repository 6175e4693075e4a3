#include "runtime/huge_page_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr uintptr_t kHugePageBytes = uintptr_t{2} << 20;
// The C library's allocator raises its mapping threshold to the size of a
// mapped block given back, up to this size, and takes smaller blocks from the
// heap from then on: the largest reserve.
constexpr size_t kLargestStep = size_t{32} << 20;
// A block this much smaller than the reserve maps to less than the reserve
// (the allocator's header and the rest of the last page included), and takes
// less than the reserve from the heap.
constexpr size_t kBlockOverhead = 8192;

// The allocator's header before each block.
constexpr size_t kBlockHeader = 8;
// The least the pad below the reserve takes: the allocator serves a block
// from a free one of its size within the heap before its top, and the heap
// holds few free blocks this large before the build.
constexpr uintptr_t kSmallestPad = uintptr_t{1} << 20;

char* heapEnd() {
    return static_cast<char*>(sbrk(0));
}

// The free top ends where the heap does.
uintptr_t topBegin() {
    return reinterpret_cast<uintptr_t>(heapEnd()) - mallinfo2().keepcost;
}

uintptr_t alignToHugePage(uintptr_t address) {
    return (address + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

}  // namespace

// The allocator's settings stay untouched (setting any of its thresholds or
// paddings would fix its mapping threshold for the rest of the run): the
// heap grows through the allocator's own rule instead. A block of the
// reserve's size is mapped and given back, which raises the mapping threshold
// above it, and the size at which the allocator trims its free top to twice
// that, as for any program that frees such a block. A block of that size then
// comes from the heap, growing it by the reserve; given back, it joins the
// heap's free top, which stays below the trimming size. What the build
// allocates then comes from that top, the allocator's shortest path. Where
// the user's settings fix the mapping threshold, the trimming size stays
// where they put it, and a top above it goes back at once: the build then
// runs without a reserve, as where huge pages are off. So it does where free
// memory within the heap takes the block (the heap is young when the board
// is built, and holds no free block that large).
HugePageHeapReserve::HugePageHeapReserve(size_t bytes) {
    const size_t reserve = std::min(bytes, kLargestStep);
    if (reserve <= 2 * kBlockOverhead) return;
    const size_t blockBytes = reserve - kBlockOverhead;
    // The free top of the heap goes back first (it may hold pages already
    // used), so that the reserve grows the heap into fresh memory.
    malloc_trim(0);
    // Through volatile pointers: the compiler may drop a block nobody uses.
    // Where the threshold is above it already, the first block grows the heap.
    void* volatile mapped = std::malloc(blockBytes);
    std::free(mapped);
    const uintptr_t start = alignToHugePage(topBegin() + kSmallestPad);
    void* volatile grown = std::malloc(blockBytes);
    std::free(grown);
    // Whole huge pages of the new part only: what lies below is in use. The
    // heap does not grow where free memory within it took the block, or where
    // the block was mapped (a setting fixed the threshold). The advice goes
    // before anything is written there: a huge page takes the place of small
    // ones only where none of its range is in use yet.
    const uintptr_t end = reinterpret_cast<uintptr_t>(heapEnd()) & ~(kHugePageBytes - 1);
    // Refused where huge pages are off: a hint only.
    if (end > start && madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) == 0) {
        advised_ = reinterpret_cast<void*>(start);
        advisedBytes_ = end - start;
        padToHugePage(start);
    }
}

// The top begins within a huge page whose lower part is in use, and so takes
// small pages. A block up to a huge page boundary moves the top's beginning
// there, so that the build's first blocks lie on huge pages too.
// Its pages stay untouched, and so take no memory. Where free memory within
// the heap takes the block instead, it goes back and the top stays.
void HugePageHeapReserve::padToHugePage(uintptr_t start) {
    const uintptr_t begin = topBegin();
    // A block's size is what was asked for and its header, rounded up to a
    // multiple of 16 bytes: the distance is one, as both ends are aligned.
    const size_t asked = start - begin - kBlockHeader;
    void* pad = std::malloc(asked);
    if (reinterpret_cast<uintptr_t>(pad) == begin + 2 * kBlockHeader) {
        pad_ = pad;
    } else {
        std::free(pad);
    }
}

// The build leaves free blocks all over the heap (its temporaries), and a
// huge page stays resident whole while any of it is touched: the pages of
// free blocks go back, so that what stays resident is what is in use. The
// advice goes first: the kernel's background collapsing would otherwise make
// any 2 MiB of it with one page in use resident whole again, at rest.
HugePageHeapReserve::~HugePageHeapReserve() {
    if (advised_ != nullptr) madvise(advised_, advisedBytes_, MADV_NOHUGEPAGE);
    std::free(pad_);
    malloc_trim(0);
}
