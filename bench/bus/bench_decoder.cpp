// A transaction through the bus decoder's slave port against a plain virtual
// call that copies the same bytes: the decoder's transaction adapter
// re-issues the transaction as a request on the route that the first
// transaction cached, ending at a RAM page.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "bench/support/allocation_counter.h"
#include "bus/interconnect/bus_decoder.h"
#include "bus/slave/bus_slave.h"

namespace {

constexpr uint64_t kDecoderMappings = 32;
constexpr uint64_t kDecoderTarget = kDecoderMappings / 2;
constexpr uint64_t kDecoderWindow = 0x100000;
constexpr uint64_t kDecoderOffset = 0x1100;

// A decoder with 32 ranges; the middle one leads to a RAM slave.
struct DecoderBoard {
    DecoderBoard() {
        ram.setAccess(0, ~0ul, qfx::ACCESS_READ_WRITE, qfx::DO_DATA_ACCESS);
        std::memcpy(ram.getWriteStorage(kDecoderOffset, nullptr), "\x11\x22\x33\x44", 4);
        for (uint64_t i = 0; i < kDecoderMappings; ++i) {
            loom::Port* port = decoder.mapRange(i * kDecoderWindow, (i + 1) * kDecoderWindow - 1, 0, 0);
            if (i == kDecoderTarget) port->connectTo(&ram.busPort());
        }
    }

    qfx::BusSlave ram{"bench:ram", nullptr, kDecoderWindow, 3};
    qfx::BusDecoder decoder{"bench:decoder"};
};

qfx::Tx_Result readThroughDecoder(DecoderBoard& board, uint8_t* data) {
    qfx::RequestRecord record;
    record.data = data;
    record.beats = 1;
    record.setAccessWidth(4);
    return board.decoder.slavePort().connector.read(
        qfx::ReadTransaction(kDecoderTarget * kDecoderWindow + kDecoderOffset, &record, nullptr));
}

void BM_DecoderTransaction(benchmark::State& state) {
    DecoderBoard board;
    uint8_t data[4] = {};
    if (!readThroughDecoder(board, data).isOK()) state.SkipWithError("first read failed");
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(readThroughDecoder(board, data));
        benchmark::ClobberMemory();
    }
    bench::reportAllocations(state, "allocs_per_access", before);
}
BENCHMARK(BM_DecoderTransaction);

// The same four bytes through one virtual call.
class DecoderBaselineSource {
public:
    virtual ~DecoderBaselineSource() = default;
    virtual qfx::Tx_Result read(uint64_t offset, uint8_t* data) = 0;
};

class DecoderBaselineRam : public DecoderBaselineSource {
public:
    explicit DecoderBaselineRam(const uint8_t* bytes) : bytes_(bytes) {}
    __attribute__((noinline)) qfx::Tx_Result read(uint64_t offset, uint8_t* data) override {
        std::memcpy(data, bytes_ + offset, 4);
        return qfx::Tx_Result::OK;
    }

private:
    const uint8_t* bytes_;
};

void BM_Baseline_DecoderTransaction(benchmark::State& state) {
    DecoderBoard board;
    std::unique_ptr<DecoderBaselineSource> source =
        std::make_unique<DecoderBaselineRam>(board.ram.getReadStorage(kDecoderOffset, nullptr));
    benchmark::DoNotOptimize(source);
    uint8_t data[4] = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(source->read(0, data));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_DecoderTransaction);

}  // namespace
