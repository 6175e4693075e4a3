// A 4-byte read on a channel terminated at a bus bridge's end point, inside
// a 4 KiB range that the bridge's device granted and the bridge cached (no
// counters output, so no clock is read), beside copying the same bytes from
// the device's host memory through a call that cannot be inlined.
#include <benchmark/benchmark.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "bus/bridge/bus_bridge.h"

namespace {

constexpr uint64_t kBridgeAddress = 0x1100;

// Grants read and write access to the 4 KiB page of every read.
struct GrantingDevice {
    GrantingDevice() {
        auto& read = port.connector.read;
        read.addBehaviourBinding(
            std::remove_reference_t<decltype(read)>::binding<&GrantingDevice::read>(this));
    }

    qfx::Tx_Result read(qfx::ReadTransaction tx) {
        qfx::RequestRecord& record = *tx.getRequest();
        const uint64_t page = tx.getAddress() & ~uint64_t{0xFFF};
        std::memcpy(record.data, memory.data() + tx.getAddress(), record.getAccessWidth());
        record.granted = {page, page + 0xFFF};
        record.readStorage = memory.data() + page;
        record.writeStorage = memory.data() + page;
        record.readGranted = record.writeGranted = 1;
        return qfx::Tx_Result::OK;
    }

    qfx::Device port;
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0x5A);
};

// The bus port in front of the bridge: the first request enters it.
struct BridgeEntry : qfx::Channel<qfx::AccessRead>::Handler {
    explicit BridgeEntry(qfx::QFXBusBridgeImpl& target) : bridge(target) {}
    qfx::Tx_Result handleRequest(qfx::DownstreamRequest<qfx::AccessRead>* request) override {
        return bridge.doReadAccess(request);
    }
    qfx::QFXBusBridgeImpl& bridge;
};

struct CachedBridge {
    GrantingDevice device;
    qfx::QFXBusBridgeImpl bridge{"bench:bridge", nullptr, qfx::QFXBusBridgeImpl::Settings{}};
    BridgeEntry entry{bridge};
    qfx::Channel<qfx::AccessRead>* channel = nullptr;
    uint8_t data[4] = {};
    qfx::RequestRecord record;  // reused; asks no direct access
    qfx::DownstreamRequest<qfx::AccessRead> request{kBridgeAddress, &record, nullptr, 0};

    CachedBridge() {
        bridge.device.connectTo(&device.port);
        channel = qfx::Channel<qfx::AccessRead>::create(&entry, qfx::TransactionAttributes{});
        channel->remap(0x1000, 0x1FFF, 0x1000);
        request.channel = channel;
        record.data = data;
        record.beats = 1;
        record.setAccessWidth(4);
        channel->forwardRequest(&request);  // the device grants, the bridge caches
    }
    ~CachedBridge() { channel->release(); }
};

__attribute__((noinline)) void copyFromDevice(uint8_t* to, const uint8_t* from) {
    std::memcpy(to, from, 4);
}

void BM_BridgeCachedRead4(benchmark::State& state) {
    CachedBridge bus;
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bus.channel->forwardRequest(&bus.request));
        benchmark::ClobberMemory();
    }
    bench::reportAllocations(state, "allocs_per_access", before);
    if (bus.bridge.counters()[qfx::BridgeCounters::cDeviceRead] != 1)
        state.SkipWithError("not served from the cache");
}
BENCHMARK(BM_BridgeCachedRead4);

void BM_Baseline_BridgeCachedRead4(benchmark::State& state) {
    CachedBridge bus;
    const uint8_t* storage = bus.device.memory.data() + kBridgeAddress;
    for (auto _ : state) {
        copyFromDevice(bus.data, storage);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_BridgeCachedRead4);

}  // namespace
