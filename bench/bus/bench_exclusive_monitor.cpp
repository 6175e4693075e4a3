// A 4-byte RAM write on a route through an exclusive monitor component with
// no Exclusive monitor (the first write decides and caches the route, on
// which the monitor's store observer sits before the page), beside the same
// write on a route straight to the page.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/allocation_counter.h"
#include "bus/exclusive/exclusive_monitor_component.h"
#include "bus/slave/bus_slave.h"

namespace {

using WriteChannel = qfx::Channel<qfx::AccessWrite>;

constexpr uint64_t kWrittenAddress = 0x2100;

struct DeleteComponent {
    void operator()(loom::ComponentBase* component) const { delete component; }
};

// A RAM slave reached through `port`, with or without a monitor before it.
struct MonitoredRam : WriteChannel::Handler {
    explicit MonitoredRam(bool withMonitor) {
        slave->setAccess(0, ~0ul, qfx::ACCESS_READ_WRITE, qfx::DO_DATA_ACCESS);
        if (withMonitor) {
            loom::GLRComponentFactory* factory = qfx::createQFXBusExclusiveMonitorFactory();
            monitor.reset(factory->instantiate("bench:monitor", nullptr, loom::Params{}));
            factory->release();
            port.connectTo(monitor->findPort("qfxbus_s"));
            monitor->findPort("qfxbus_m")->connectTo(&slave->busPort());
        } else {
            port.connectTo(&slave->busPort());
        }
        record.data = data;
        record.beats = 1;
        record.setAccessWidth(4);
        channel = WriteChannel::create(this, qfx::TransactionAttributes{});
        request.channel = channel;
        channel->forwardRequest(&request);
    }
    ~MonitoredRam() override { channel->release(); }

    qfx::Tx_Result handleRequest(qfx::DownstreamRequest<qfx::AccessWrite>* entering) override {
        return port.connector.doWriteAccess(entering);
    }

    std::unique_ptr<qfx::BusSlave> slave =
        std::make_unique<qfx::BusSlave>("bench:ram", nullptr, uint64_t{1} << 32, 3);
    std::unique_ptr<loom::ComponentBase, DeleteComponent> monitor;
    qfx::Bus port{false};
    uint8_t data[4] = {1, 2, 3, 4};
    qfx::RequestRecord record;  // reused; asks no direct access
    qfx::DownstreamRequest<qfx::AccessWrite> request{kWrittenAddress, &record, nullptr, 0};
    WriteChannel* channel = nullptr;
};

void runMonitoredWrite(benchmark::State& state, bool withMonitor) {
    MonitoredRam ram(withMonitor);
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ram.channel->forwardRequest(&ram.request));
        benchmark::ClobberMemory();
    }
    bench::reportAllocations(state, "allocs_per_access", before);
}

void BM_MonitoredWrite4(benchmark::State& state) {
    runMonitoredWrite(state, true);
}
BENCHMARK(BM_MonitoredWrite4);

void BM_Baseline_MonitoredWrite4(benchmark::State& state) {
    runMonitoredWrite(state, false);
}
BENCHMARK(BM_Baseline_MonitoredWrite4);

}  // namespace
