// A host frame crossing to the simulation thread: a 1514-byte frame stored
// in the host bridge back-end's ring and delivered through "sendToMaster"
// to a controller side that does nothing with it, on one thread. The
// hand-over to the scheduler, once per burst, is left out: nothing serves
// the scheduler's queue here. The baseline copies the same bytes into a
// buffer and out again.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/simulation/simulation_engine.h"
#include "bench/support/allocation_counter.h"
#include "framework/connect/behaviour_binding.h"
#include "net/bridge/host_bridge_component.h"
#include "net/bridge/vep_backend.h"
#include "net/vep/virtual_ethernet.h"

namespace {

constexpr uint32_t kFrameBytes = 1514;

class RingOnlyBackend : public VEPBackend {
public:
    explicit RingOnlyBackend(HostBridgeComponent& owner)
        : VEPBackend(bench::simulationEngine("bench_net"), owner, owner.ethPort(), 0) {}
    using VEPBackend::putFrame;
    bool transmit(const uint8_t*, uint32_t, uint32_t*) override { return true; }
    void process() override {}
    void handOver() override { ++handOvers; }

    uint64_t handOvers = 0;
};

struct ControllerSide {
    ControllerSide() { loom::bindBehaviour<&ControllerSide::receive>(eth.connector.sendToMaster, this); }
    void receive(EthernetFrame* frame) { benchmark::DoNotOptimize(frame->data); }
    VirtualEthernet eth;
};

const uint8_t* frameBytes() {
    static uint8_t frame[kFrameBytes];
    for (uint32_t i = 0; i < kFrameBytes; ++i) frame[i] = static_cast<uint8_t>(i);
    return frame;
}

void BM_VepRingFrame(benchmark::State& state) {
    HostBridgeComponent bridge("bench_net:hostbridge", bench::simulationEngine("bench_net"), {});
    ControllerSide controller;
    controller.eth.connectTo(bridge.findPort("eth"));
    RingOnlyBackend backend(bridge);
    const uint8_t* frame = frameBytes();
    // Past two chunk ends: the writer then always finds a spare chunk.
    for (int i = 0; i < 200; ++i) {
        backend.putFrame(frame, kFrameBytes);
        backend.deliverFrames();
    }
    const uint32_t chunks = backend.ring().chunkCount();
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        backend.putFrame(frame, kFrameBytes);
        backend.deliverFrames();
    }
    bench::reportAllocations(state, "allocs_per_frame", before);
    if (backend.handOvers != static_cast<uint64_t>(state.iterations()) + 200)
        state.SkipWithError("a frame was not handed over");
    if (backend.ring().chunkCount() != chunks) state.SkipWithError("chunks were allocated in the loop");
}
BENCHMARK(BM_VepRingFrame);

__attribute__((noinline)) void copyIn(uint8_t* buffer, const uint8_t* frame) {
    std::memcpy(buffer, frame, kFrameBytes);
}

__attribute__((noinline)) void copyOut(uint8_t* into, const uint8_t* buffer) {
    std::memcpy(into, buffer, kFrameBytes);
}

void BM_Baseline_VepRingFrame(benchmark::State& state) {
    static uint8_t buffer[2048];
    static uint8_t out[2048];
    const uint8_t* frame = frameBytes();
    // Seen by the barrier below, so that no copy into them is dead.
    benchmark::DoNotOptimize(buffer);
    benchmark::DoNotOptimize(out);
    for (auto _ : state) {
        copyIn(buffer, frame);
        copyOut(out, buffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_VepRingFrame);

}  // namespace
