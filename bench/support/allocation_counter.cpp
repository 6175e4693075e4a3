/*
 * Routes global new and delete to malloc and free, counting each request to new.
 */
#include "bench/support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace bench {

uint64_t gAllocations = 0;

}  // namespace bench

__attribute__((noinline)) void* operator new(std::size_t size) {
    ++bench::gAllocations;
    // malloc(0) may return null, which would be taken for exhausted memory here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}

__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
