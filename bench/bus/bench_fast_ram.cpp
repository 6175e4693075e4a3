// The cost of reaching 4 bytes of fast RAM memory the way every fast RAM
// access does (the slab lookup without a lock, then a load at the slab's
// memory plus the offset), beside loading them from the same host memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench/support/allocation_counter.h"
#include "bench/bus/fast_ram_platform_memory.h"
#include "bus/fastram/fast_ram.h"

namespace {

constexpr uint64_t kSlabBase = FastRAM::kSlabSize;
// Both loops walk the same 16 KiB of the slab, so that they measure the path
// to the memory and not cache misses.
constexpr uint64_t kOffsetMask = 0x3ffc;

// A fast RAM of the benchmark's own whose slab 1 serves platform memory.
struct FastRamWithSlab {
    FastRamWithSlab() {
        const std::string path = "/tmp/bench_fast_ram_" + std::to_string(getpid()) + ".cfg";
        if (std::FILE* file = std::fopen(path.c_str(), "w")) {
            std::fputs("+ 4000000 4000000\n", file);
            std::fclose(file);
        }
        fastRam = std::make_unique<FastRAM::BusMaster>(path.c_str());
        std::remove(path.c_str());
        memory = fastRam->getSlab(kSlabBase, &user)->memory();
    }
    bench::FastRamPlatformMemory user;
    std::unique_ptr<FastRAM::BusMaster> fastRam;
    uint8_t* memory;
};

FastRamWithSlab& shared() {
    static FastRamWithSlab instance;
    return instance;
}

void BM_Baseline_FastRamSlabRead4(benchmark::State& state) {
    uint8_t* memory = shared().memory;
    benchmark::DoNotOptimize(memory);
    uint64_t step = 0;
    for (auto _ : state) {
        const uint64_t address = kSlabBase + (step++ * 4 & kOffsetMask);
        uint32_t value;
        std::memcpy(&value, memory + address % FastRAM::kSlabSize, sizeof value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_Baseline_FastRamSlabRead4);

void BM_FastRamSlabRead4(benchmark::State& state) {
    FastRAM::BusMaster* fastRam = shared().fastRam.get();
    FastRAM::DMI::Master* user = &shared().user;
    benchmark::DoNotOptimize(fastRam);
    uint64_t step = 0;
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        const uint64_t address = kSlabBase + (step++ * 4 & kOffsetMask);
        uint32_t value;
        std::memcpy(&value, fastRam->getSlab(address, user)->memory() + address % FastRAM::kSlabSize,
                    sizeof value);
        benchmark::DoNotOptimize(value);
    }
    bench::reportAllocations(state, "allocs_per_read", before);
}
BENCHMARK(BM_FastRamSlabRead4);

}  // namespace
