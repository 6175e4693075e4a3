// A guest transmit of a full-sized frame through the Ethernet controller's
// device port, as a driver writes it: allocate, select the packet, set the
// pointer with auto-increment, write the status and byte-count words, the
// 1514 frame bytes and the control byte as 4-byte DATA writes, and enqueue
// with auto-release to the back-end "none". The baseline stores the same
// 1520 bytes four at a time into a 2048-byte buffer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/simulation/simulation_engine.h"
#include "bench/support/allocation_counter.h"
#include "bus/protocol/bus_ports.h"
#include "bus/records/transactions.h"
#include "framework/protocol/loom_control_protocol.h"
#include "net/smsc/mmu.h"
#include "net/smsc/smsc.h"
#include "net/smsc/smsc_core.h"
#include "net/smsc/smsc_factory.h"

extern "C" int sc_main(int, char**) {
    return 0;
}

namespace {

constexpr uint32_t kFrameBytes = 1514;
// Status and byte count, the frame, the pad byte and the control byte.
constexpr uint32_t kPacketBytes = kFrameBytes + 6;
constexpr uint32_t kWords = kPacketBytes / 4;

constexpr uint64_t kMmuCommand = 0;
constexpr uint64_t kPnr = 2;
constexpr uint64_t kPointer = 6;
constexpr uint64_t kData = 8;
constexpr uint64_t kBank = 14;

// An enabled controller on the back-end "none", started as a parent starts
// it, with the device port its bus slave drives.
struct Controller {
    Controller() {
        setenv("GLINTRUN_SMSC_INTERFACE", "none", 1);
        loom::ComponentFactory* factory = makeSMSCFactory();
        smsc.reset(factory->instantiate("bench_net.smsc", bench::simulationEngine("bench_net"),
                                        {{"enabled", "true"}}));
        factory->release();
        control.connectTo(smsc->findPort("$control"));
        control.connector.init();
        control.connector.interconnect();
        control.connector.reset(0);
        port = dynamic_cast<qfx::Device*>(controller().busSlave().findPort("device"));
    }

    SMSC& controller() { return static_cast<SMSC&>(*smsc); }

    void write(uint64_t offset, uint32_t value, uint32_t size) {
        std::memcpy(data, &value, sizeof value);  // the controller takes `size` of them
        record.setAccessWidth(size);
        port->connector.write(qfx::WriteTransaction(offset, &record, nullptr));
    }

    std::unique_ptr<loom::ComponentBase> smsc;
    loom::LOOMControlProtocol control;
    qfx::Device* port = nullptr;
    qfx::RequestRecord record;
    uint8_t data[4] = {};
};

// The packet's words: status 0, byte count 1520, frame bytes, pad, control 0.
const uint32_t* packetWords() {
    static uint32_t words[kWords];
    uint8_t bytes[kPacketBytes] = {0, 0, kPacketBytes & 0xff, kPacketBytes >> 8};
    for (uint32_t i = 0; i < kFrameBytes; ++i) bytes[4 + i] = static_cast<uint8_t>(i);
    std::memcpy(words, bytes, sizeof words);
    return words;
}

void BM_SmscTransmitFrame(benchmark::State& state) {
    Controller c;
    c.record.data = c.data;
    c.write(kBank, 1, 2);
    c.write(12, 0x1A10, 2);  // CONTROL: auto-release
    c.write(kBank, 0, 2);
    c.write(0, 0x0001, 2);  // TCR: transmit on
    c.write(kBank, 2, 2);
    const uint32_t* words = packetWords();
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) {
        c.write(kMmuCommand, 0x20, 1);  // allocate
        c.write(kPnr, 0, 1);
        c.write(kPointer, 0x4000, 2);
        for (uint32_t i = 0; i < kWords; ++i) c.write(kData, words[i], 4);
        c.write(kMmuCommand, 0xC0, 1);  // enqueue
    }
    bench::reportAllocations(state, "allocs_per_frame", before);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (!c.controller().core().mmu().completionFifo().empty())
        state.SkipWithError("frames were not released");
}
BENCHMARK(BM_SmscTransmitFrame);

__attribute__((noinline)) void storeWord(uint8_t* buffer, uint32_t offset, uint32_t word) {
    std::memcpy(buffer + offset, &word, 4);
}

void BM_Baseline_SmscTransmitFrame(benchmark::State& state) {
    static uint8_t buffer[2048];
    const uint32_t* words = packetWords();
    for (auto _ : state) {
        for (uint32_t i = 0; i < kWords; ++i) storeWord(buffer, 4 * i, words[i]);
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Baseline_SmscTransmitFrame);

}  // namespace
