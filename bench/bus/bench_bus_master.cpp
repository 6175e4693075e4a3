// What the bus master's generators cost against a RAM slave, each beside
// the raw host access to the same bytes: a legacy read and write on a route
// already cached, a first access through a new route, a random-context read
// from the fast RAM and a streaming read of a page that the slave granted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench/bus/fast_ram_platform_memory.h"
#include "bench/support/allocation_counter.h"
#include "bus/fastram/fast_ram.h"
#include "bus/master/bus_master_factory.h"
#include "bus/slave/bus_slave.h"

namespace {

constexpr uint64_t kRamAddress = 0x1100;
constexpr uint64_t kRamPage = 0x1000;
constexpr uint64_t kPageBytes = 0x1000;

// A RAM slave with a whole bus master bound to it, and a generator of each
// kind; the slave outlives the master's channels.
struct RamBoard {
    RamBoard() {
        slave.setAccess(0, ~0ul, qfx::ACCESS_READ_WRITE, qfx::DO_DATA_ACCESS);
        master.busPort.connectTo(&slave.busPort());
    }
    uint8_t* storage(uint64_t address) { return slave.getWriteStorage(address, nullptr); }

    qfx::BusSlave slave{"bench:ram", nullptr, uint64_t{1} << 32, 3};
    qfx::BusMasterImpl master{"bench:cpu", nullptr};
    std::unique_ptr<qfx::TransactionGenerator> legacy{master.createTransactionGenerator()};
};

__attribute__((noinline)) void copyBytes(uint8_t* to, const uint8_t* from, std::size_t length) {
    std::memcpy(to, from, length);
}

// Reports the allocations per iteration after the first access.
template <typename Loop>
void runCounted(benchmark::State& state, Loop&& loop) {
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) loop();
    bench::reportAllocations(state, "allocs_per_access", before);
}

// --- legacy generator, stored channel ---

void BM_GeneratorRead32(benchmark::State& state) {
    RamBoard board;
    uint32_t value = 0;
    if (!board.legacy->read32(kRamAddress, &value, false)) state.SkipWithError("first read failed");
    runCounted(state, [&] {
        benchmark::DoNotOptimize(board.legacy->read32(kRamAddress, &value, false));
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_GeneratorRead32);

void BM_GeneratorWrite32(benchmark::State& state) {
    RamBoard board;
    uint32_t value = 0x12345678;
    if (!board.legacy->write32(kRamAddress, &value, false)) state.SkipWithError("first write failed");
    runCounted(state, [&] {
        benchmark::DoNotOptimize(board.legacy->write32(kRamAddress, &value, false));
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_GeneratorWrite32);

void BM_Baseline_GeneratorRead32(benchmark::State& state) {
    RamBoard board;
    uint32_t value = 0;
    const uint8_t* storage = board.storage(kRamAddress);
    for (auto _ : state) {
        copyBytes(reinterpret_cast<uint8_t*>(&value), storage, 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_GeneratorRead32);

void BM_Baseline_GeneratorWrite32(benchmark::State& state) {
    RamBoard board;
    uint32_t value = 0x12345678;
    uint8_t* storage = board.storage(kRamAddress);
    for (auto _ : state) {
        copyBytes(storage, reinterpret_cast<const uint8_t*>(&value), 4);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_GeneratorWrite32);

// --- a new route each time ---

// The slave already holds the page; every iteration drops the generator's
// route to it (a bus map change over the page, as the interconnect reports
// it) and reads there again.
void BM_GeneratorNewRouteRead32(benchmark::State& state) {
    RamBoard board;
    uint32_t value = 0;
    if (!board.legacy->read32(kRamAddress, &value, false)) state.SkipWithError("first read failed");
    auto& busMapChanged = board.slave.busPort().connector.busMapChanged;
    runCounted(state, [&] {
        busMapChanged(kRamPage, kPageBytes);
        benchmark::DoNotOptimize(board.legacy->read32(kRamAddress, &value, false));
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_GeneratorNewRouteRead32);

// The cached route of the same read.
void BM_Baseline_GeneratorNewRouteRead32(benchmark::State& state) {
    BM_GeneratorRead32(state);
}
BENCHMARK(BM_Baseline_GeneratorNewRouteRead32);

// --- random-context generator, fast RAM ---

constexpr uint64_t kFastRamAddress = 0x1010;  // in the storage slab 0

// A fast RAM of the benchmark's own with platform memory of its own over
// slab 0, given to the bus master before its random-context generator is
// made.
struct FastRamBoard {
    FastRamBoard() {
        const std::string path = "/tmp/bench_bus_master_" + std::to_string(getpid()) + ".cfg";
        if (std::FILE* file = std::fopen(path.c_str(), "w")) {
            std::fputs("+ 0 4000000\n", file);
            std::fclose(file);
        }
        fastRam = std::make_unique<FastRAM::BusMaster>(path.c_str());
        std::remove(path.c_str());
        board.master.channelBusMaster.attachFastRamForTests(fastRam.get(), true);
        random.reset(board.master.createRandomContextTransactionGenerator());
        memory = fastRam->getSlab(0, &user)->memory();
    }

    bench::FastRamPlatformMemory user;  // outlives the fast RAM that serves its pages
    std::unique_ptr<FastRAM::BusMaster> fastRam;
    RamBoard board;  // goes before the fast RAM
    std::unique_ptr<qfx::RandomContextTransactionGenerator> random;
    uint8_t* memory = nullptr;
};

// One for the process: the fast RAM reports its configuration once.
FastRamBoard& fastRamBoard() {
    static FastRamBoard board;
    return board;
}

void BM_FastRamRead32(benchmark::State& state) {
    FastRamBoard& fast = fastRamBoard();
    qfx::TransactionAttributes attributes;
    qfx::RequestContext context;
    uint8_t value[4];
    qfx::AccessDescriptor descriptor;
    descriptor.size = 2;
    descriptor.data = value;
    if (fast.random->read(&attributes, &context, kFastRamAddress, descriptor) != qfx::Tx_Result::OK)
        state.SkipWithError("first read failed");
    runCounted(state, [&] {
        benchmark::DoNotOptimize(fast.random->read(&attributes, &context, kFastRamAddress, descriptor));
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_FastRamRead32);

void BM_Baseline_FastRamRead32(benchmark::State& state) {
    FastRamBoard& fast = fastRamBoard();
    uint8_t value[4];
    std::size_t length = 4;
    benchmark::DoNotOptimize(length);
    const uint8_t* memory = fast.memory + kFastRamAddress;
    for (auto _ : state) {
        copyBytes(value, memory, length);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_FastRamRead32);

// --- streaming generator, a granted page ---

constexpr uint64_t kStreamPage = 0x3000;

// Sums the page 8 bytes at a time.
uint64_t sumPage(const uint8_t* bytes) {
    uint64_t sum = 0;
    for (uint32_t offset = 0; offset < kPageBytes; offset += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + offset, 8);
        sum += word;
    }
    return sum;
}

void BM_StreamingDirectRead(benchmark::State& state) {
    RamBoard board;
    // The page's own storage (an untouched page grants the fill instead).
    const uint8_t* storage = board.storage(kStreamPage);
    std::unique_ptr<qfx::StreamingTransactionGenerator> streaming(
        board.master.createStreamingTransactionGenerator());
    streaming->setWindow(kStreamPage, kPageBytes);
    streaming->seek(kStreamPage);
    const uint8_t* pointer = nullptr;
    uint32_t count = ~0u;
    if (!streaming->getData(&pointer, &count) || pointer != storage || count != kPageBytes)
        state.SkipWithError("the page is not held as a direct grant");
    runCounted(state, [&] {
        streaming->seek(kStreamPage);
        count = ~0u;
        streaming->getData(&pointer, &count);
        benchmark::DoNotOptimize(sumPage(pointer));
    });
}
BENCHMARK(BM_StreamingDirectRead);

void BM_Baseline_StreamingDirectRead(benchmark::State& state) {
    RamBoard board;
    const uint8_t* storage = board.storage(kStreamPage);
    for (auto _ : state) {
        benchmark::DoNotOptimize(storage);
        benchmark::DoNotOptimize(sumPage(storage));
    }
}
BENCHMARK(BM_Baseline_StreamingDirectRead);

}  // namespace
