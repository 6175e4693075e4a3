// An allocator that takes its memory straight from the kernel in whole pages.
// Copies of this code loaded into separate linker namespaces each have their
// own heap; memory that one copy allocates and another frees must therefore
// not come from either heap.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>

template <class T>
struct PageAllocator {
    using value_type = T;

    PageAllocator() = default;
    template <class U>
    PageAllocator(const PageAllocator<U>&) {}

    static size_t bytesFor(size_t n) {
        constexpr size_t kPageBytes = 4096;
        return (n * sizeof(T) + kPageBytes - 1) / kPageBytes * kPageBytes;
    }
    T* allocate(size_t n) {
        void* p = mmap(nullptr, bytesFor(n), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) { munmap(p, bytesFor(n)); }

    template <class U>
    bool operator==(const PageAllocator<U>&) const {
        return true;
    }
    template <class U>
    bool operator!=(const PageAllocator<U>&) const {
        return false;
    }
};
