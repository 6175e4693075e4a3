// The fixed cost of every cached access: forwarding a request through a
// channel, beside calling its handler directly.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "bus/channel/channel.h"

namespace {

// Heap allocations made while a benchmark loop runs.
uint64_t gAllocations = 0;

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

void reportAllocations(benchmark::State& state, uint64_t before) {
    state.counters["allocs_per_forward"] =
        benchmark::Counter(static_cast<double>(gAllocations - before), benchmark::Counter::kAvgIterations);
}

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
    const uint64_t before = gAllocations;
    for (auto _ : state) {
        ++request.address;
        benchmark::DoNotOptimize(channel->forwardRequest(&request));
    }
    reportAllocations(state, before);
    channel->release();
}
BENCHMARK(BM_ChannelForward);

}  // namespace

__attribute__((noinline)) void* operator new(std::size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}

__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
