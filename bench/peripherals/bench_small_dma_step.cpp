// The small DMA controller's data path: one engine step moves a 4 KiB
// memory-to-memory item (word widths on both sides, bursts of four,
// increments set, a 16-byte FIFO, a budget that covers the item) from one
// RAM slave to another through the read generator of one bus master and the
// write generator of the other; beside the same 1024 word reads and 1024
// word writes on the same generators in a plain loop. The engine adds per
// item the FIFO append or consume and the budget, per burst a decision with
// one block move.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/support/allocation_counter.h"
#include "bus/master/bus_master_factory.h"
#include "bus/slave/bus_slave.h"
#include "peripherals/dmac/dmac_engine.h"

namespace {

constexpr uint64_t kRamBytes = 0x10000;
constexpr uint32_t kItemWords = 1024;
constexpr uint32_t kSource = 0x1000;
constexpr uint32_t kDestination = 0x4000;
// Word widths (code 2), burst code 1 on both sides, both increments.
constexpr uint32_t kControl = kItemWords | 1u << 12 | 1u << 15 | 2u << 18 | 2u << 21 | 1u << 25 | 3u << 26;
// 1024 reads, 1024 writes, 256 decisions on each side.
constexpr uint32_t kBudget = 3000;

// A RAM slave behind its own bus master, with the master's two generators.
struct RamBehindMaster {
    explicit RamBehindMaster(const char* name) : ram(name, nullptr, kRamBytes, 3) {
        ram.setAccess(0, 0, qfx::ACCESS_READ_WRITE, qfx::DO_DATA_ACCESS);
        master.busPort.connectTo(&ram.busPort());
    }

    qfx::BusSlave ram;
    qfx::BusMasterImpl master{"bench:master", nullptr};
    std::unique_ptr<qfx::TransactionGenerator> reads{master.createTransactionGenerator()};
    std::unique_ptr<qfx::TransactionGenerator> writes{master.createTransactionGenerator()};
};

struct NoErrors final : loom::periph::DmacEngine::ErrorStatus {
    void raiseChannelError(uint32_t) override {}
};

struct Path {
    RamBehindMaster source{"bench:source"};
    RamBehindMaster destination{"bench:destination"};
    NoErrors errors;
    loom::periph::DmacEngine engine{errors};

    Path() {
        engine.generators.read = {source.reads.get(), destination.reads.get()};
        engine.generators.write = {source.writes.get(), destination.writes.get()};
    }
};

template <class Loop>
void runCounted(benchmark::State& state, Loop&& loop) {
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) loop();
    bench::reportAllocations(state, "allocs_per_item", before);
}

void BM_SmallDmaStep(benchmark::State& state) {
    Path path;
    loom::periph::DmacChannel& channel = path.engine.channels[0];
    channel.fifo_size = 16;
    runCounted(state, [&] {
        channel.src_addr = kSource;
        channel.dst_addr = kDestination;
        path.engine.decode_control(channel, kControl);
        path.engine.link_channel(0);
        channel.state = loom::periph::ChannelState::Active;
        benchmark::DoNotOptimize(path.engine.step_channel(channel, kBudget));
        if (channel.state != loom::periph::ChannelState::Done) state.SkipWithError("item not done");
    });
}
BENCHMARK(BM_SmallDmaStep);

void BM_Baseline_SmallDmaStep(benchmark::State& state) {
    Path path;
    qfx::TransactionGenerator& reads = *path.source.reads;
    qfx::TransactionGenerator& writes = *path.destination.writes;
    runCounted(state, [&] {
        for (uint32_t i = 0; i < kItemWords; ++i) {
            uint32_t word = 0;
            benchmark::DoNotOptimize(reads.read32(kSource + 4 * i, &word, false));
            benchmark::DoNotOptimize(writes.write32(kDestination + 4 * i, &word, false));
        }
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_Baseline_SmallDmaStep);

}  // namespace
