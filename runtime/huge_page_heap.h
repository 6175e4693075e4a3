// A reserve of heap backed by transparent huge pages where the system grants
// them on request. Building a whole platform allocates tens of megabytes in
// small pieces; on small pages each new 4 KiB of heap costs a page fault,
// which is most of the time the build takes. While a reserve is held, the
// heap grows in steps of the reserve's size, and the first step is advised
// to take huge pages; resident memory still grows only as the heap is used.
#pragma once

#include <cstddef>

class HugePageHeapReserve {
public:
    explicit HugePageHeapReserve(size_t bytes);
    // The heap grows and shrinks in its ordinary steps again.
    ~HugePageHeapReserve();
    HugePageHeapReserve(const HugePageHeapReserve&) = delete;
    HugePageHeapReserve& operator=(const HugePageHeapReserve&) = delete;
};
