// What a master's route cache costs when its working set reaches its bounds:
// a random-context read per iteration, sweeping a RAM slave page by page,
// or reading one page with each attribute record of a cycle in turn. Each is set
// beside the same loop over a working set that fits (1,000 pages, 64
// records); the ratio per read is what matters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/support/allocation_counter.h"
#include "bus/channel/channel_address_map.h"
#include "bus/master/bus_master_factory.h"
#include "bus/slave/bus_slave.h"

namespace {

constexpr uint64_t kPageBytes = 0x1000;
constexpr uint64_t kSweepBase = 0x100000;

// A 16 MiB RAM slave with a whole bus master bound to it; the slave
// outlives the master's channels.
struct SweepBoard {
    SweepBoard() {
        slave.setAccess(0, ~0ul, qfx::ACCESS_READ_WRITE, qfx::DO_DATA_ACCESS);
        master.busPort.connectTo(&slave.busPort());
    }
    qfx::Tx_Result read(const qfx::TransactionAttributes& attributes, uint64_t address) {
        qfx::AccessDescriptor descriptor;
        descriptor.size = 2;
        descriptor.data = value;
        return random->read(&attributes, &context, address, descriptor);
    }

    qfx::BusSlave slave{"bench:ram", nullptr, uint64_t{1} << 24, 3};
    qfx::BusMasterImpl master{"bench:dma", nullptr};
    std::unique_ptr<qfx::RandomContextTransactionGenerator> random{
        master.createRandomContextTransactionGenerator()};
    qfx::RequestContext context;
    uint8_t value[4] = {};
};

// Reads one word of each of `pages` pages in turn, once round before the
// measured loop; one read per iteration.
void sweepPages(benchmark::State& state, uint64_t pages) {
    SweepBoard board;
    const qfx::TransactionAttributes attributes;
    for (uint64_t page = 0; page < pages; ++page) board.read(attributes, kSweepBase + page * kPageBytes);
    uint64_t page = 0;
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(board.read(attributes, kSweepBase + page * kPageBytes));
        if (++page == pages) page = 0;
    }
    bench::reportAllocations(state, "allocs_per_read", before);
}

void BM_Baseline_RouteSweep(benchmark::State& state) {
    sweepPages(state, 1000);
}
BENCHMARK(BM_Baseline_RouteSweep);

// Sweeps of 1,025 and 2,048 pages, and of one page more than a map's routes.
void BM_RouteSweep(benchmark::State& state) {
    sweepPages(state, static_cast<uint64_t>(state.range(0)));
}
BENCHMARK(BM_RouteSweep)
    ->Arg(1025)
    ->Arg(2048)
    ->Arg(qfx::ChannelAddressMap<qfx::AccessRead>::kMaxChannels + 1);

// Reads one page with each of `records` attribute records in turn.
void cycleRecords(benchmark::State& state, uint32_t records) {
    SweepBoard board;
    const auto recordOf = [](uint32_t user) {
        qfx::TransactionAttributes attributes;
        attributes.userValue = user;
        return attributes;
    };
    for (uint32_t user = 0; user < records; ++user) board.read(recordOf(user), kSweepBase);
    uint32_t user = 0;
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(board.read(recordOf(user), kSweepBase));
        if (++user == records) user = 0;
    }
    bench::reportAllocations(state, "allocs_per_read", before);
}

void BM_Baseline_RecordCycle(benchmark::State& state) {
    cycleRecords(state, 64);
}
BENCHMARK(BM_Baseline_RecordCycle);

// One record more than a cache's address maps.
void BM_RecordCycle(benchmark::State& state) {
    cycleRecords(state, 65);
}
BENCHMARK(BM_RecordCycle);

}  // namespace
