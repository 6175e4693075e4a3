// The small DMA controller from its factory on the rig: its clock from a
// clocked tree at 100 MHz (a cycle every 10 ns), a rig memory slave on each
// bus master, probes on the three interrupt outputs, a scripted master on
// its register window, fake peripherals on request lines, and the log of the
// messages it reports. One simulation per process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/device_protocols.h"
#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/dmac/bd417_dmac.h"
#include "peripherals/dmac/dmac_registers.h"
#include "tests/peripherals/dmac/engine_bench.h"
#include "tests/peripherals/rig/clocked_tree.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/memory_slave.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/signal_probe.h"

namespace dmac_test {

using Level = loom::SignalState;
using Change = std::pair<uint64_t, Level>;

inline constexpr uint64_t kClockHz = 100'000'000;

// The registers of channel n.
inline uint32_t channelRegister(uint32_t n, uint32_t offset) {
    return loom::periph::kDmacChannelBase + n * loom::periph::kDmacChannelStride + offset;
}

// The far side of one request line: sends request words and records the
// responses with the time they arrived.
class FakePeripheral {
public:
    FakePeripheral() { loom::bindBehaviour<&FakePeripheral::response>(port_.connector.response, this); }
    FakePeripheral(const FakePeripheral&) = delete;
    FakePeripheral& operator=(const FakePeripheral&) = delete;

    void attach(loom::Port* dmaPort) { port_.connectTo(dmaPort); }
    void request(uint32_t word) { port_.connector.request(word); }

    std::vector<uint32_t> responses;

private:
    void response(unsigned int word) { responses.push_back(word); }

    ZRK_TQB2_Tessel_Z44_UVO_NMS::BD417_DMAC_DmaPortProtocol_45 port_;
};

// The messages the component reports to its parent, as "<severity> <text>".
struct ReportedMessages {
    void message(const std::string& text, int severity) {
        lines.push_back(std::to_string(severity) + " " + text);
    }
    std::vector<std::string> lines;
};

class DmacBench {
public:
    explicit DmacBench(const loom::Params& params = {})
        : clocked(kClockHz),
          dut(ZRK_TQB2_Tessel_Z44_UVO_NMS::new_BD417_DMAC_ComponentFactory(), "top:dma", params,
              zrk_test::simulationEngine()) {
        periph_rig::installRigAdapterMaker();
        loom::bindBehaviour<&ReportedMessages::message>(dut.drive().message, &messages);
        clocked.clockOut()->connectTo(dut.port("clk_in"));
        dut.port("qfxbus0_m")->connectTo(memory[0].busPort());
        dut.port("qfxbus1_m")->connectTo(memory[1].busPort());
        const char* outputs[] = {"inttc", "interr", "intr"};
        for (int i = 0; i < 3; ++i) dut.port(outputs[i])->connectTo(&probes[i].port());
        for (uint32_t k = 0; k < 4; ++k)
            peripherals[k].attach(dut.component().findPortIndexed("dma_port", static_cast<int32_t>(k)));
        dut.configure();
        for (auto& m : memory)
            for (size_t a = 0; a < m.bytes.size(); ++a) m.bytes[a] = static_cast<uint8_t>(a);
    }

    // The clock tree first, then the controller.
    void start() {
        clocked.tree.start();
        dut.start();
    }

    void write(const std::string& step, uint32_t offset, uint32_t value) {
        cpu.writeChecked(step, {offset}, value);
    }
    void expect(const std::string& step, uint32_t offset, uint32_t value) {
        cpu.readChecked(step, {offset}, value);
    }

    // Channel n programmed: addresses, control word, then the configuration
    // that enables it.
    void program(uint32_t n, uint32_t src, uint32_t dst, const ControlWord& control, uint32_t config,
                 uint32_t lli = 0) {
        using namespace loom::periph;
        write("source", channelRegister(n, ChannelSrcAddr), src);
        write("destination", channelRegister(n, ChannelDstAddr), dst);
        write("link", channelRegister(n, ChannelLLI), lli);
        write("control", channelRegister(n, ChannelControl), control.word());
        write("config", channelRegister(n, ChannelConfig), config);
    }

    const loom::periph::DmacEngine& engine() {
        return dut.as<ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__BD417_DMAC>().engine();
    }
    periph_rig::SignalProbe& inttc() { return probes[0]; }
    periph_rig::SignalProbe& interr() { return probes[1]; }
    periph_rig::SignalProbe& intr() { return probes[2]; }

    periph_rig::ClockedTree clocked;
    ReportedMessages messages;
    periph_rig::ComponentUnderTest dut;
    periph_rig::MemorySlave memory[2] = {periph_rig::MemorySlave("top:ram0", 0x10000),
                                         periph_rig::MemorySlave("top:ram1", 0x10000)};
    periph_rig::SignalProbe probes[3] = {periph_rig::SignalProbe(zrk_test::nowTicks),
                                         periph_rig::SignalProbe(zrk_test::nowTicks),
                                         periph_rig::SignalProbe(zrk_test::nowTicks)};
    FakePeripheral peripherals[4];
    periph_rig::ScriptedMaster cpu{"top:cpu", dut.port("qfxbus_s")};
};

// The simulated time of `cycles` clock cycles, in ticks.
inline uint64_t cyclesToTicks(uint64_t cycles) {
    return zrk_test::ticksOf(static_cast<double>(cycles) * 10, sc_core::SC_NS);
}

}  // namespace dmac_test
