// Counts the heap allocations a benchmark loop makes: the support library
// replaces the global operator new and delete of every benchmark executable
// that links it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace bench {

extern uint64_t gAllocations;

// Sets `counter` to the allocations per iteration since `before`.
inline void reportAllocations(benchmark::State& state, const char* counter, uint64_t before) {
    state.counters[counter] =
        benchmark::Counter(static_cast<double>(gAllocations - before), benchmark::Counter::kAvgIterations);
}

}  // namespace bench
