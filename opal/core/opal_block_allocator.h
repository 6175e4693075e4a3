// Storage for buffers that may be large (message words, memory read or
// written for a debugger): a block of kMappedBlockBytes or more is mapped
// from the system for itself and unmapped when it is freed, so that its
// memory goes back at once, whichever thread frees it and whenever. From the
// C library's heap it could stay: the program lets the heap serve blocks of
// up to 32 MiB (runtime/huge_page_heap.cpp), the free top of a thread's
// arena never goes back, not even on malloc_trim, and the main heap's only
// when it is trimmed after the free. Smaller blocks come from the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace opal {
namespace r0main {

constexpr size_t kMappedBlockBytes = size_t{256} << 10;

// bytes of storage; throws std::bad_alloc when the system gives none.
void* allocateBlock(size_t bytes);
// Frees a block of allocateBlock with the same size (nothing for null).
void releaseBlock(void* block, size_t bytes) noexcept;

template <class T>
struct OpalBlockAllocator {
    using value_type = T;

    OpalBlockAllocator() = default;
    template <class U>
    OpalBlockAllocator(const OpalBlockAllocator<U>&) {}

    T* allocate(size_t n) { return static_cast<T*>(allocateBlock(n * sizeof(T))); }
    void deallocate(T* block, size_t n) noexcept { releaseBlock(block, n * sizeof(T)); }

    template <class U>
    bool operator==(const OpalBlockAllocator<U>&) const {
        return true;
    }
    template <class U>
    bool operator!=(const OpalBlockAllocator<U>&) const {
        return false;
    }
};

// Words that may be many.
using OpalWords = std::vector<uint64_t, OpalBlockAllocator<uint64_t>>;

}  // namespace r0main
}  // namespace opal
