// A reserve of heap backed by transparent huge pages where the system grants
// them on request. Building a whole platform allocates tens of megabytes in
// small pieces; on small pages each new 4 KiB of heap costs a page fault,
// which is most of the time the build takes. A reserve grows the heap by its
// size at once (32 MiB at most), free and advised to take huge pages;
// resident memory still grows only as the heap is used. The allocator's
// settings are not touched.
#pragma once

#include <cstddef>
#include <cstdint>

class HugePageHeapReserve {
public:
    explicit HugePageHeapReserve(size_t bytes);
    // What is left of the reserve goes back to the system, and so do the
    // free pages within the heap; the advised range takes no more huge pages.
    ~HugePageHeapReserve();
    HugePageHeapReserve(const HugePageHeapReserve&) = delete;
    HugePageHeapReserve& operator=(const HugePageHeapReserve&) = delete;

private:
    void padToHugePage(uintptr_t start);

    // The block that keeps the heap's top on a huge page boundary while the
    // reserve is held, if any.
    void* pad_ = nullptr;
    // The range advised to take huge pages, if any.
    void* advised_ = nullptr;
    size_t advisedBytes_ = 0;
};
