// Counts the heap allocations a benchmark loop makes. Replaces the global
// operator new and delete, so exactly one source file of each benchmark
// executable includes it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench {

inline uint64_t gAllocations = 0;

// Sets `counter` to the allocations per iteration since `before`.
inline void reportAllocations(benchmark::State& state, const char* counter, uint64_t before) {
    state.counters[counter] =
        benchmark::Counter(static_cast<double>(gAllocations - before), benchmark::Counter::kAvgIterations);
}

}  // namespace bench

__attribute__((noinline)) void* operator new(std::size_t size) {
    ++bench::gAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}

__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
