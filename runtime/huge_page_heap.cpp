#include "runtime/huge_page_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr uintptr_t kHugePageBytes = uintptr_t{2} << 20;
// The C library's own top padding, restored afterwards.
constexpr int kDefaultTopPad = 128 * 1024;
// Small enough to come from the heap's top, never from a mapping of its own.
constexpr size_t kProbeBytes = 64 * 1024;

char* heapEnd() {
    return static_cast<char*>(sbrk(0));
}

// Allocates from the heap's top until the heap grows (the free top holds a
// few probes at most), then gives the probes back.
void growHeapOnce() {
    std::array<void*, 16> probes{};
    char* const before = heapEnd();
    size_t taken = 0;
    while (taken < probes.size() && heapEnd() == before) {
        probes[taken] = std::malloc(kProbeBytes);
        if (probes[taken] == nullptr) break;
        ++taken;
    }
    for (size_t i = 0; i < taken; ++i) std::free(probes[i]);
}

}  // namespace

HugePageHeapReserve::HugePageHeapReserve(size_t bytes) {
    const int padding = static_cast<int>(std::min<size_t>(bytes, std::numeric_limits<int>::max()));
    char* const before = heapEnd();
    if (mallopt(M_TOP_PAD, padding) == 0) return;
    growHeapOnce();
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
