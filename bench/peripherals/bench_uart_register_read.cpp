// A register read through the bus: the legacy generator of a bus master
// bound to the UART's register window reads the status register (a read
// without side effect), beside the same read through a second bus master
// from a bus slave whose window is plain memory. Both share the generator,
// its stored channel, the channel forwarding and the page's end point; the
// UART adds its bus slave's device call, the register decode and the lane
// helper in place of the memory copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/support/allocation_counter.h"
#include "bench/simulation/simulation_engine.h"
#include "bus/master/bus_master_factory.h"
#include "bus/slave/bus_slave.h"
#include "framework/component/component_base.h"
#include "peripherals/catalog/catalog_factories.h"

extern "C" int sc_main(int, char**) {
    return 0;
}

namespace {

constexpr uint64_t kStatusOffset = 0x004;
constexpr uint64_t kWindowBytes = 0x1000;

// A master whose legacy generator has read once, so that its stored
// channel serves every later read.
struct BoundMaster {
    explicit BoundMaster(loom::Port* slavePort) { master.busPort.connectTo(slavePort); }

    bool firstRead() {
        uint32_t value = 0;
        return generator->read32(kStatusOffset, &value, false);
    }

    qfx::BusMasterImpl master{"bench:cpu", nullptr};
    std::unique_ptr<qfx::TransactionGenerator> generator{master.createTransactionGenerator()};
};

std::unique_ptr<loom::ComponentBase> makeUart() {
    loom::ComponentFactory* factory = ZRK_TQB2_Tessel_Z44_UVO_NMS::new_QWELL_UART_ComponentFactory();
    std::unique_ptr<loom::ComponentBase> uart(
        factory->instantiate("bench:uart", bench::simulationEngine("bench_peripherals"), {}));
    factory->release();
    return uart;
}

template <class Loop>
void runCounted(benchmark::State& state, Loop&& loop) {
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) loop();
    bench::reportAllocations(state, "allocs_per_read", before);
}

void measureReads(benchmark::State& state, BoundMaster& bound) {
    if (!bound.firstRead()) state.SkipWithError("first read failed");
    uint32_t value = 0;
    runCounted(state, [&] {
        benchmark::DoNotOptimize(bound.generator->read32(kStatusOffset, &value, false));
        benchmark::ClobberMemory();
    });
}

void BM_UartRegisterRead(benchmark::State& state) {
    std::unique_ptr<loom::ComponentBase> uart = makeUart();
    BoundMaster bound(uart->findPort("qfxbus"));
    measureReads(state, bound);
}
BENCHMARK(BM_UartRegisterRead);

void BM_Baseline_UartRegisterRead(benchmark::State& state) {
    qfx::BusSlave memory{"bench:memory", nullptr, kWindowBytes, 3};
    memory.setAccess(0, 0, qfx::ACCESS_READ_WRITE, qfx::DO_DATA_ACCESS);
    BoundMaster bound(&memory.busPort());
    measureReads(state, bound);
}
BENCHMARK(BM_Baseline_UartRegisterRead);

}  // namespace
