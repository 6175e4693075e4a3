// A value sent into the signal router's uart0_rx input with platform type 1,
// which forwards it to IRQ0[32] and IRQ1[32], beside calling the receivers
// of those two lines through the router's connectors directly.
#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "platform/signal_router.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

struct EmptyReceiver {
    void take(loom::SignalState value) { benchmark::DoNotOptimize(value); }
};

// A router of platform type 1 whose lines 32 reach a receiver each, and a
// port bound to its uart0_rx input; one value sent before timing resolves
// every connector on the way.
struct BoundRouter {
    BoundRouter() {
        for (gen::Signal_45* line : {&lines[0], &lines[1]})
            loom::bindBehaviour<&EmptyReceiver::take>(line->connector.setValue, &receiver);
        lines[0].connectTo(router.findPort("IRQ0[32]"));
        lines[1].connectTo(router.findPort("IRQ1[32]"));
        source.connectTo(router.findPort("uart0_rx"));
        source.connector.setValue(loom::SignalState::Asserted);
    }

    gen::Component__SignalRouter router{"board:signal_router", nullptr, {{"platform_type", "1"}}};
    EmptyReceiver receiver;
    gen::Signal_45 lines[2];
    gen::Signal_45 source;
};

void reportAllocations(benchmark::State& state, uint64_t before) {
    bench::reportAllocations(state, "allocations", before);
}

void BM_SignalRouterForward(benchmark::State& state) {
    BoundRouter bound;
    auto& send = bound.source.connector.setValue;
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) send(loom::SignalState::Released);
    reportAllocations(state, before);
}

void BM_Baseline_SignalRouterForward(benchmark::State& state) {
    BoundRouter bound;
    auto& irq0 = bound.router.IRQ0[32].connector.setValue;
    auto& irq1 = bound.router.IRQ1[32].connector.setValue;
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        irq0(loom::SignalState::Released);
        irq1(loom::SignalState::Released);
    }
    reportAllocations(state, before);
}

BENCHMARK(BM_SignalRouterForward);
BENCHMARK(BM_Baseline_SignalRouterForward);

}  // namespace
