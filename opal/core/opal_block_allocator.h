// Storage for buffers that may be large (message words, memory read or
// written for a debugger): a block of kMappedBlockBytes or more is mapped
// from the system for itself, so that its memory can go back whichever
// thread frees it and whenever. From the C library's heap it could stay: the
// program lets the heap serve blocks of up to 32 MiB
// (runtime/huge_page_heap.cpp), the free top of a thread's arena never goes
// back, not even on malloc_trim, and the main heap's only when it is trimmed
// after the free. Smaller blocks come from the heap.
//
// A freed large block is kept as a spare, so that the next message of about
// its size takes it with its pages in place rather than map, fault in and
// unmap as many pages again. A thread of this code's own gives each spare
// back to the system once it was not taken for kSpareBlockIdle, so that
// memory goes back when debuggers stop, in every copy of this code the
// process loads; beyond kMaxSpareBytes together those freed longest ago go
// back at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace opal {
namespace r0main {

constexpr size_t kMappedBlockBytes = size_t{256} << 10;
constexpr size_t kMaxSpareBytes = size_t{64} << 20;
constexpr std::chrono::milliseconds kSpareBlockIdle{5000};

// bytes of storage; throws std::bad_alloc when the system gives none.
void* allocateBlock(size_t bytes);
// Frees a block of allocateBlock with the same size (nothing for null).
void releaseBlock(void* block, size_t bytes) noexcept;
// A block of at least 16 KiB mapped for itself whatever its size, kept as a
// spare once freed as the large blocks above are; null when the system
// gives none.
void* allocateMappedBlock(size_t bytes) noexcept;
void releaseMappedBlock(void* block, size_t bytes) noexcept;
// Bytes the spare blocks take.
size_t spareBlockBytes();

template <class T>
struct OpalBlockAllocator {
    using value_type = T;

    OpalBlockAllocator() = default;
    template <class U>
    OpalBlockAllocator(const OpalBlockAllocator<U>&) {}

    T* allocate(size_t n) { return static_cast<T*>(allocateBlock(n * sizeof(T))); }
    void deallocate(T* block, size_t n) noexcept { releaseBlock(block, n * sizeof(T)); }

    // Elements added by resize are left as they are, not zeroed: each user
    // writes what it takes before it reads it.
    template <class U>
    void construct(U* element) noexcept {
        ::new (static_cast<void*>(element)) U;
    }
    template <class U, class... Args>
    void construct(U* element, Args&&... args) {
        ::new (static_cast<void*>(element)) U(std::forward<Args>(args)...);
    }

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
