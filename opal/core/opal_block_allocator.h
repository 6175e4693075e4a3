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
// unmap as many pages again. A block freed while a thread works for a
// connection (SpareOwnerScope) stays that connection's spare while it stays
// connected, however long it is not taken, as far as its owner admits it,
// and goes back at its close (SpareOwner::giveBackSpares): a debugger that
// reads the same block at every stop finds it in place after any pause. A
// thread of this code's own gives every other spare back to the system once
// it was not taken for kSpareBlockIdle, so that memory goes back when
// debuggers stop, in every copy of this code the process loads; beyond
// kMaxSpareBytes together those freed longest ago go back at once, whoever
// owns them.
#pragma once

#include <atomic>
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

// What keeps spare blocks for as long as it lives: a debugger's connection.
// The blocks freed on its behalf may sit in the spares of any copy of this
// code the process loads (the processor-model library has its own): each
// copy that keeps one notes itself here, so that the owner gives back the
// spares of all. Its admit and release are called with a copy's spares'
// lock held, so they must not free or allocate blocks of this code.
class SpareOwner {
public:
    SpareOwner() = default;
    SpareOwner(const SpareOwner&) = delete;
    SpareOwner& operator=(const SpareOwner&) = delete;

    // Gives its spares back to the system, in every copy; its destructor
    // must call this before what admit counts in goes.
    void giveBackSpares() noexcept;
    // Bytes its spares take in this copy.
    size_t spareBytes() const;

protected:
    ~SpareOwner() = default;

private:
    friend class SpareBlocks;
    using GiveBack = void (*)(const SpareOwner&);
    // Copies of this code a process loads that may keep its spares.
    static constexpr size_t kMaxCopies = 8;

    // Whether bytes more of spares may be counted as its own; false keeps
    // the block as anybody's spare.
    virtual bool admitSpare(size_t bytes) noexcept = 0;
    // Bytes of its spares no longer counted (taken, or given back).
    virtual void releaseSpare(size_t bytes) noexcept = 0;
    // Notes a copy's give-back; false when no room is left for it.
    bool noteCopy(GiveBack giveBack) noexcept;

    std::atomic<GiveBack> copies_[kMaxCopies] = {};
};

// While it lives, the blocks the calling thread frees become the owner's
// spares (none: nobody's), in whichever copy of this code frees them. Scopes
// nest.
class SpareOwnerScope {
public:
    explicit SpareOwnerScope(SpareOwner* owner);
    ~SpareOwnerScope();
    SpareOwnerScope(const SpareOwnerScope&) = delete;
    SpareOwnerScope& operator=(const SpareOwnerScope&) = delete;

private:
    SpareOwner* const outer_;
};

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
