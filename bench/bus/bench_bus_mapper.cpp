// A bus decoder of 32 mappings whose middle one leads through a <1,1> bus
// mapper to a RAM slave; the mapper's owner answers every "remap" with 0
// and has reset it once, so that its decision group records the routes.
// Against each: the same access without decoder and mapper.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "bench/support/allocation_counter.h"
#include "bus/interconnect/bus_decoder.h"
#include "bus/interconnect/bus_mapper.h"
#include "bus/slave/bus_slave.h"

namespace {

using MapperReadChannel = qfx::Channel<qfx::AccessRead>;
using MapperReadRequest = qfx::DownstreamRequest<qfx::AccessRead>;

constexpr uint64_t kMapperBoardMappings = 32;
constexpr uint64_t kMapperBoardTarget = kMapperBoardMappings / 2;
constexpr uint64_t kMapperBoardWindow = 0x100000;
constexpr uint64_t kMapperBoardOffset = 0x1100;
// 16 * 0x100000 + 0x1100 = 0x1001100, which lies in the one range that is connected; the baselines
// read the same bytes at 0x1100 in the RAM itself.
constexpr uint64_t kMapperBoardAddress = kMapperBoardTarget * kMapperBoardWindow + kMapperBoardOffset;

// The component that owns the mapper: every route goes to master port 0.
struct RemapToPortZero {
    // The binding keeps a pointer to this object, so the owner must stay at its address while the
    // control port is in use.
    explicit RemapToPortZero(loom::ComponentBase& mapper) {
        using Remap = decltype(control.connector.remap);
        control.connector.remap.addBehaviourBinding(Remap::binding<&RemapToPortZero::remap>(this));
        mapper.findPort("control")->connectTo(&control);
    }
    unsigned int remap(qfx::RemapRequest&) { return 0; }

    qfx::QFXBusMapperControl control;
};

struct MapperBoard {
    MapperBoard() {
        ram.setAccess(0, ~0ul, qfx::ACCESS_READ_WRITE, qfx::DO_DATA_ACCESS);
        // Both the mapped route and the baselines read these four bytes.
        std::memcpy(ram.getWriteStorage(kMapperBoardOffset, nullptr), "\x11\x22\x33\x44", 4);
        mapper.masterPort(0).connectTo(&ram.busPort());
        // Range ends are inclusive, hence the - 1: mapping 16 covers 0x1000000 to 0x10FFFFF. The
        // other 31 ranges are mapped but their ports stay unconnected, so they only add to what
        // the decoder holds.
        for (uint64_t i = 0; i < kMapperBoardMappings; ++i) {
            loom::Port* port =
                decoder.mapRange(i * kMapperBoardWindow, (i + 1) * kMapperBoardWindow - 1, 0, 0);
            if (i == kMapperBoardTarget) port->connectTo(&mapper.slavePort(0));
        }
        // Comes last, once the RAM, the mapper and the decoder are wired and the owner can answer
        // remap calls.
        owner.control.connector.reset();
    }

    // The order of the members matters: the owner's constructor looks up a port of the mapper, so
    // the mapper must be built before it. Destruction runs in reverse, so the RAM goes last.
    qfx::BusSlave ram{"bench:ram", nullptr, kMapperBoardWindow, 3};
    qfx::QFXBusMapper<1, 1> mapper{"bench:mapper", nullptr, {}};
    RemapToPortZero owner{mapper};
    qfx::BusDecoder decoder{"bench:decoder"};
};

// A master's first handler: hands each new route's request to `entry`.
template <typename Entry>
class RouteEntry : public MapperReadChannel::Handler {
public:
    explicit RouteEntry(Entry entry) : entry_(entry) {}
    qfx::Tx_Result handleRequest(MapperReadRequest* request) override { return entry_(request); }

private:
    // A copy of the callable, but the lambdas passed in below capture their board by reference, so
    // the board must outlive this handler.
    Entry entry_;
};

template <typename Entry>
RouteEntry<Entry> makeEntry(Entry entry) {
    return RouteEntry<Entry>(entry);
}

// The record keeps only the pointer, so the caller's four bytes must outlive it. One beat of width
// 4 makes the 4-byte read.
qfx::RequestRecord readRecord(uint8_t* data) {
    qfx::RequestRecord record;
    record.data = data;
    record.beats = 1;
    record.setAccessWidth(4);
    return record;
}

// Each iteration: a new channel, one read through it, its release.
template <typename Handler>
void newRoutes(benchmark::State& state, Handler& entry, uint64_t address) {
    uint8_t data[4] = {};
    qfx::RequestRecord record = readRecord(data);
    // Taken after the record is set up, so the count covers only what the loop allocates.
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        // A fresh channel has no route yet, so each read has to go through the entry handler
        // again; reusing one would measure the cached case instead.
        MapperReadChannel* channel = MapperReadChannel::create(&entry, qfx::TransactionAttributes{});
        MapperReadRequest request{address, &record, channel, 0};
        benchmark::DoNotOptimize(channel->forwardRequest(&request));
        channel->release();
        benchmark::ClobberMemory();
    }
    bench::reportAllocations(state, "allocs_per_route", before);
}

// The first read terminates the channel at the page; the loop reads on it
// as a master does on a cached route, at the address the channel's end has.
template <typename Handler>
void cachedReads(benchmark::State& state, Handler& entry, uint64_t address) {
    uint8_t data[4] = {};
    qfx::RequestRecord record = readRecord(data);
    MapperReadChannel* channel = MapperReadChannel::create(&entry, qfx::TransactionAttributes{});
    MapperReadRequest first{address, &record, channel, 0};
    if (!channel->forwardRequest(&first).isOK()) state.SkipWithError("first read failed");
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        MapperReadRequest request{channel->toDownstream(address), &record, channel, 0};
        benchmark::DoNotOptimize(channel->forwardRequest(&request));
        benchmark::ClobberMemory();
    }
    bench::reportAllocations(state, "allocs_per_access", before);
    // The loop does not check its results, so one more read confirms that the cached route still
    // works. It runs after the allocations are reported and is not counted.
    MapperReadRequest last{channel->toDownstream(address), &record, channel, 0};
    if (!channel->forwardRequest(&last).isOK()) state.SkipWithError("cached read failed");
    channel->release();
}

void BM_DecoderMapperNewRoute(benchmark::State& state) {
    MapperBoard board;
    // The lambda refers to the board, which is declared first and so is destroyed after the
    // handler.
    auto entry =
        makeEntry([&board](MapperReadRequest* request) { return board.decoder.doReadAccess(request); });
    newRoutes(state, entry, kMapperBoardAddress);
}
BENCHMARK(BM_DecoderMapperNewRoute);

void BM_Baseline_DecoderMapperNewRoute(benchmark::State& state) {
    MapperBoard board;
    // Enters at the RAM, past decoder and mapper, and therefore takes the offset within the window
    // rather than the decoder's address.
    auto entry = makeEntry([&board](MapperReadRequest* request) { return board.ram.doReadAccess(request); });
    newRoutes(state, entry, kMapperBoardOffset);
}
BENCHMARK(BM_Baseline_DecoderMapperNewRoute);

void BM_DecoderMapperCachedRead(benchmark::State& state) {
    MapperBoard board;
    auto entry =
        makeEntry([&board](MapperReadRequest* request) { return board.decoder.doReadAccess(request); });
    cachedReads(state, entry, kMapperBoardAddress);
}
BENCHMARK(BM_DecoderMapperCachedRead);

void BM_Baseline_DecoderMapperCachedRead(benchmark::State& state) {
    MapperBoard board;
    auto entry = makeEntry([&board](MapperReadRequest* request) { return board.ram.doReadAccess(request); });
    cachedReads(state, entry, kMapperBoardOffset);
}
BENCHMARK(BM_Baseline_DecoderMapperCachedRead);

// Uses the decoder's slave port as a transaction instead of a channel held by the caller. The
// record is built anew on each call, so its setup is part of the measured time.
qfx::Tx_Result transactionThroughMapper(MapperBoard& board, uint8_t* data) {
    qfx::RequestRecord record = readRecord(data);
    return board.decoder.slavePort().connector.read(
        qfx::ReadTransaction(kMapperBoardAddress, &record, nullptr));
}

void BM_DecoderMapperTransaction(benchmark::State& state) {
    MapperBoard board;
    uint8_t data[4] = {};
    // Run before the count is taken, so allocations made for the first transaction are left out.
    // On failure SkipWithError keeps the loop from running.
    if (!transactionThroughMapper(board, data).isOK()) state.SkipWithError("first read failed");
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(transactionThroughMapper(board, data));
        benchmark::ClobberMemory();
    }
    bench::reportAllocations(state, "allocs_per_access", before);
}
BENCHMARK(BM_DecoderMapperTransaction);

// The same four bytes through one virtual call.
class MapperBaselineSource {
public:
    virtual ~MapperBaselineSource() = default;
    virtual qfx::Tx_Result read(uint64_t offset, uint8_t* data) = 0;
};

class MapperBaselineRam : public MapperBaselineSource {
public:
    explicit MapperBaselineRam(const uint8_t* bytes) : bytes_(bytes) {}
    // Kept out of line so that the baseline pays for a real call.
    __attribute__((noinline)) qfx::Tx_Result read(uint64_t offset, uint8_t* data) override {
        std::memcpy(data, bytes_ + offset, 4);
        return qfx::Tx_Result::OK;
    }

private:
    const uint8_t* bytes_;
};

void BM_Baseline_DecoderMapperTransaction(benchmark::State& state) {
    MapperBoard board;
    // The pointer already includes kMapperBoardOffset, which is why the loop reads at offset 0.
    // The board is built only to supply the bytes and must outlive the source.
    std::unique_ptr<MapperBaselineSource> source =
        std::make_unique<MapperBaselineRam>(board.ram.getReadStorage(kMapperBoardOffset, nullptr));
    // Hides the object's concrete type from the optimiser, which could otherwise replace the
    // virtual call with a direct one.
    benchmark::DoNotOptimize(source);
    uint8_t data[4] = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(source->read(0, data));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_DecoderMapperTransaction);

}  // namespace
