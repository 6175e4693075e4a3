// The memory protection controller from its factory, without a
// simulation: a scripted master on its data port and one on its register
// window, a memory behind it, a probe on "mpc_irq" and a recorder of the
// bus-map changes that reach the data port's masters.
#pragma once

#include <cstdint>
#include <vector>

#include "bus/protocol/bus_ports.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/signal_protocols.h"
#include "peripherals/security/mpc_registers.h"
#include "peripherals/security/tarnss_mpc.h"
#include "tests/peripherals/rig/bus_map_changes.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/memory_slave.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/value_probe.h"
#include "tests/support/fake_scheduler.h"

namespace security_test {

namespace mpc = loom::periph::mpc_reg;
using periph_rig::DEBUG;
using periph_rig::NON_SECURE;
using periph_rig::PRIVILEGED;

constexpr uint32_t kMemoryBytes = 0x10000;
constexpr uint8_t kFill = 0x5A;
constexpr uint32_t kFilled = 0x5A5A5A5A;

using periph_rig::BusMapChanges;

// A privileged register access: `flags` adds to PRIVILEGED.
inline periph_rig::Access reg(uint64_t offset, uint32_t size = 4, uint32_t flags = 0) {
    return {offset, size, 1, PRIVILEGED | flags};
}

struct MpcBench {
    explicit MpcBench(const loom::Params& params = {})
        : dut(ZRK_TQB2_Tessel_Z44_UVO_NMS::create_TarnSS_MemoryProtectionController_factory(), "top:mpc",
              params, zrk_test::FakeScheduler::context()) {
        dut.port("qfxbus_m")->connectTo(memory.busPort());
        dut.port("mpc_irq")->connectTo(&irq.port());
        memory.bytes.assign(kMemoryBytes, kFill);
        dut.start();
    }

    // Register accesses by a privileged secure master.
    void set(uint32_t offset, uint32_t value) { config.writeChecked("register write", reg(offset), value); }
    uint32_t get(uint32_t offset) {
        std::vector<uint8_t> bytes;
        config.read({offset, 4, 1, PRIVILEGED}, bytes);
        return bytes.size() == 4 ? bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24
                                 : 0xBAD;
    }
    // Table word `index` through BLK_IDX and BLK_LUT.
    void setWord(uint32_t index, uint32_t value) {
        set(mpc::BLK_IDX, index);
        set(mpc::BLK_LUT, value);
    }

    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut;
    periph_rig::MemorySlave memory{"top:sram", kMemoryBytes};
    periph_rig::ValueProbe<ZRK_TQB2_Tessel_Z44_UVO_NMS::StateSignal_45, loom::SignalState> irq{
        loom::SignalState::Released};
    periph_rig::ScriptedMaster data{"top:cpu", dut.port("qfxbus_s")};
    periph_rig::ScriptedMaster config{"top:cfg", dut.port("config_qfxbus_s")};
};

}  // namespace security_test
