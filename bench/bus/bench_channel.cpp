// The fixed cost of every cached access: forwarding a request through a
// channel, beside calling its handler directly.
#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "bus/channel/channel.h"

namespace {

// Kept out of line so that neither loop can fold the handler into itself:
// both pay one real call.
class OkHandler : public qfx::Channel<qfx::AccessRead>::Handler {
public:
    __attribute__((noinline)) qfx::Tx_Result handleRequest(
        qfx::DownstreamRequest<qfx::AccessRead>* request) override {
        benchmark::DoNotOptimize(request->address);
        return qfx::Tx_Result::OK;
    }
};

void BM_Baseline_ChannelForward(benchmark::State& state) {
    OkHandler handler;
    qfx::Channel<qfx::AccessRead>::Handler* base = &handler;
    benchmark::DoNotOptimize(base);
    qfx::RequestRecord record;
    qfx::DownstreamRequest<qfx::AccessRead> request{0x1000, &record, nullptr, 0};
    for (auto _ : state) {
        ++request.address;
        benchmark::DoNotOptimize(base->handleRequest(&request));
    }
}
BENCHMARK(BM_Baseline_ChannelForward);

void BM_ChannelForward(benchmark::State& state) {
    OkHandler handler;
    auto* channel = qfx::Channel<qfx::AccessRead>::create(&handler, qfx::TransactionAttributes{});
    qfx::RequestRecord record;  // reused; asks no grant
    qfx::DownstreamRequest<qfx::AccessRead> request{0x1000, &record, channel, 0};
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        ++request.address;
        benchmark::DoNotOptimize(channel->forwardRequest(&request));
    }
    bench::reportAllocations(state, "allocs_per_forward", before);
    channel->release();
}
BENCHMARK(BM_ChannelForward);

}  // namespace
