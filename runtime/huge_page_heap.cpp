#include "runtime/huge_page_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

constexpr uintptr_t kHugePageBytes = uintptr_t{2} << 20;
// The C library's own top padding, restored afterwards.
constexpr int kDefaultTopPad = 128 * 1024;
// Small enough to come from the heap's top, never from a mapping of its own.
constexpr size_t kProbeBytes = 64 * 1024;

char* heapEnd() {
    return static_cast<char*>(sbrk(0));
}

// Allocates from the heap until it grows past `before`, then gives the
// probes back. Free memory within the heap takes probes first: there are at
// most as many of those as its free bytes hold.
void growHeapFrom(const char* before) {
    std::vector<void*> probes;
    probes.reserve(mallinfo2().fordblks / kProbeBytes + 2);
    while (probes.size() < probes.capacity() && heapEnd() == before) {
        void* probe = std::malloc(kProbeBytes);
        if (probe == nullptr) break;
        probes.push_back(probe);
    }
    for (void* probe : probes) std::free(probe);
}

}  // namespace

HugePageHeapReserve::HugePageHeapReserve(size_t bytes) {
    const int padding = static_cast<int>(std::min<size_t>(bytes, std::numeric_limits<int>::max()));
    // The free top of the heap goes back first (it may hold pages already
    // used), so that the first probe grows the heap into fresh memory.
    malloc_trim(0);
    char* const before = heapEnd();
    if (mallopt(M_TOP_PAD, padding) == 0) return;
    growHeapFrom(before);
    // Whole huge pages of the new part only: what lies below is in use.
    const uintptr_t start =
        (reinterpret_cast<uintptr_t>(before) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(heapEnd()) & ~(kHugePageBytes - 1);
    // Refused where huge pages are off or the heap is not the C library's: a
    // hint only.
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

HugePageHeapReserve::~HugePageHeapReserve() {
    mallopt(M_TOP_PAD, kDefaultTopPad);
}
