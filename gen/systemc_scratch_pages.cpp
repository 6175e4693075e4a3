#include "gen/systemc_scratch_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include <systemc>

void releaseSystemCScratchPages() {
    sc_core::sc_byte_heap& heap = sc_core::sc_temp_heap;
    // Nothing taken since it was zeroed: the pages hold zeros, as they will
    // once given back. A heap in use keeps its pages.
    if (heap.m_bgn_p == nullptr || heap.m_next_p != heap.m_bgn_p) return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(heap.m_bgn_p) + page - 1) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(heap.m_end_p) & ~(page - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}
