// A 4-byte RAM read on a route through a bus logger that nobody listens to
// (the first read decides and caches the route), beside the same read on a
// route without the logger.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/allocation_counter.h"
#include "bus/interconnect/bus_logger.h"
#include "bus/slave/bus_slave.h"

namespace {

using ReadChannel = qfx::Channel<qfx::AccessRead>;

constexpr uint64_t kLoggedAddress = 0x1100;

// A RAM slave reached through `port`, with or without a logger before it.
struct LoggedRam : ReadChannel::Handler {
    explicit LoggedRam(bool withLogger) {
        slave->setAccess(0, ~0ul, qfx::ACCESS_READ_WRITE, qfx::DO_DATA_ACCESS);
        if (withLogger) {
            logger = std::make_unique<qfx::QFXBusLogger>("bench:logger", nullptr, loom::Params{});
            port.connectTo(&logger->slave_port);
            logger->master_port.connectTo(&slave->busPort());
        } else {
            port.connectTo(&slave->busPort());
        }
        record.data = data;
        record.beats = 1;
        record.setAccessWidth(4);
        channel = ReadChannel::create(this, qfx::TransactionAttributes{});
        request.channel = channel;
        channel->forwardRequest(&request);
    }
    ~LoggedRam() override { channel->release(); }

    qfx::Tx_Result handleRequest(qfx::DownstreamRequest<qfx::AccessRead>* entering) override {
        return port.connector.doReadAccess(entering);
    }

    std::unique_ptr<qfx::BusSlave> slave =
        std::make_unique<qfx::BusSlave>("bench:ram", nullptr, uint64_t{1} << 32, 3);
    std::unique_ptr<qfx::QFXBusLogger> logger;
    qfx::Bus port{false};
    uint8_t data[4] = {};
    qfx::RequestRecord record;  // reused; asks no direct access
    qfx::DownstreamRequest<qfx::AccessRead> request{kLoggedAddress, &record, nullptr, 0};
    ReadChannel* channel = nullptr;
};

void runLoggedRead(benchmark::State& state, bool withLogger) {
    LoggedRam ram(withLogger);
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ram.channel->forwardRequest(&ram.request));
        benchmark::ClobberMemory();
    }
    bench::reportAllocations(state, "allocs_per_access", before);
}

void BM_LoggerIdleRead4(benchmark::State& state) {
    runLoggedRead(state, true);
}
BENCHMARK(BM_LoggerIdleRead4);

void BM_Baseline_LoggerIdleRead4(benchmark::State& state) {
    runLoggedRead(state, false);
}
BENCHMARK(BM_Baseline_LoggerIdleRead4);

}  // namespace
