#include "runtime/huge_page_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr uintptr_t kHugePageBytes = uintptr_t{2} << 20;
// The C library's allocator raises its mapping threshold to the size of a
// mapped block given back, up to this size, and takes smaller blocks from the
// heap from then on: the largest step the heap grows by.
constexpr size_t kLargestStep = size_t{32} << 20;
// A block this much smaller than a step maps to less than the step (the
// allocator's header and the rest of the last page included), and takes
// less than the step from the heap.
constexpr size_t kBlockOverhead = 8192;

char* heapEnd() {
    return static_cast<char*>(sbrk(0));
}

}  // namespace

// The allocator's settings stay untouched (setting any of its thresholds or
// paddings would fix its mapping threshold for the rest of the run): the
// heap grows through the allocator's own rule instead. A block of a step's
// size is mapped and given back, which raises the threshold above it as for
// any program that frees such a block; blocks of that size then come from
// the heap, each growing it by a step. The last one, shrunk in place, stays
// on top of the others while they are free, so that their memory is neither
// given back to the system nor merged into a top the allocator would trim.
HugePageHeapReserve::HugePageHeapReserve(size_t bytes) {
    const size_t step = std::min(bytes, kLargestStep);
    if (step <= 2 * kBlockOverhead) return;
    const size_t blockBytes = step - kBlockOverhead;
    // The free top of the heap goes back first (it may hold pages already
    // used), so that the steps grow the heap into fresh memory.
    malloc_trim(0);
    char* const before = heapEnd();
    // Through a volatile pointer: the compiler may drop a block nobody uses.
    void* volatile mapped = std::malloc(blockBytes);
    std::free(mapped);
    // Free memory within the heap takes blocks first: there are at most as
    // many of those as its free bytes hold.
    std::vector<void*> blocks;
    blocks.reserve(mallinfo2().fordblks / blockBytes + bytes / step + 2);
    const uintptr_t target = reinterpret_cast<uintptr_t>(before) + bytes;
    while (blocks.size() < blocks.capacity() && reinterpret_cast<uintptr_t>(heapEnd()) < target) {
        const size_t mappings = mallinfo2().hblks;
        void* block = std::malloc(blockBytes);
        // A mapping of its own: the threshold did not rise (a setting fixed
        // it), and the heap does not grow.
        if (block == nullptr || mallinfo2().hblks != mappings) {
            std::free(block);
            break;
        }
        blocks.push_back(block);
    }
    if (blocks.empty()) return;
    top_ = std::realloc(blocks.back(), 1);
    blocks.pop_back();
    for (void* block : blocks) std::free(block);
    // Whole huge pages of the new part only: what lies below is in use.
    const uintptr_t start =
        (reinterpret_cast<uintptr_t>(before) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(heapEnd()) & ~(kHugePageBytes - 1);
    // Refused where huge pages are off: a hint only.
    if (end > start && madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) == 0) {
        advised_ = reinterpret_cast<void*>(start);
        advisedBytes_ = end - start;
    }
}

// The build leaves free blocks all over the heap (its temporaries), and a
// huge page stays resident whole while any of it is touched: the pages of
// free blocks go back, so that what stays resident is what is in use. The
// advice goes first: the kernel's background collapsing would otherwise make
// any 2 MiB of it with one page in use resident whole again, at rest.
HugePageHeapReserve::~HugePageHeapReserve() {
    if (advised_ != nullptr) madvise(advised_, advisedBytes_, MADV_NOHUGEPAGE);
    std::free(top_);
    malloc_trim(0);
}
