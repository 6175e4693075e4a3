// The power components on the peripheral rig: a power policy unit with a
// scripted master on its window, probes on its outputs, drivers on its
// inputs and a recorder on its trace sources; the matrix with a master and a
// probe on each published output. One simulation per process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "peripherals/power/pdcm_factory.h"
#include "peripherals/power/ppu_base_qedi.h"
#include "peripherals/power/ppu_v0_factory.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/input_driver.h"
#include "tests/peripherals/rig/script_check.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/signal_probe.h"
#include "tests/peripherals/rig/trace_recorder.h"
#include "tests/peripherals/rig/value_probe.h"
#include "tests/support/sc_harness.h"

namespace power_test {

using Level = loom::SignalState;
using StateProbe = periph_rig::ValueProbe<loom::ValuePort, unsigned int>;
using SignalDriver = periph_rig::InputDriver<loom::Signal>;

// Register offsets of the version-0 unit.
enum : uint64_t {
    PPU_PWPR = 0x000,
    PPU_PWSR = 0x004,
    PPU_SCSR = 0x008,
    PPU_UNLK = 0x018,
    PPU_PWCR = 0x020,
    PPU_IMR = 0x030,
    PPU_ISR = 0x034,
    PPU_IESR = 0x038,
};

class UnitBench {
public:
    explicit UnitBench(const loom::Params& params = {})
        : dut(ZRK_TQB2_Tessel_Z44_UVO_NMS::create_PPUv0_factory(), "top:ppu", params,
              zrk_test::simulationEngine()),
          bus("top:cpu", dut.port("qfxbus_s")),
          standbywfi(dut.port("standbywfi")),
          smpen(dut.port("smpen")),
          wakerequest(dut.port("wakerequest")),
          traces(unit().debugAdapter().componentTrace()) {
        dut.port("irq")->connectTo(&irq.port());
        dut.port("powerdown")->connectTo(&powerdown.port());
        dut.port("ppuhwstat")->connectTo(&ppuhwstat.port());
    }

    PPUv0NS::PPUv0& unit() { return dut.as<PPUv0NS::PPUv0>(); }

    // Word accesses that must succeed; a read must give `value`.
    void write(const std::string& step, uint64_t offset, uint32_t value) {
        bus.writeChecked(step, {offset}, value);
    }
    void expect(const std::string& step, uint64_t offset, uint32_t value) {
        bus.readChecked(step, {offset}, value);
    }

    // The traces from here on.
    void forgetTraces() { traces.records.clear(); }

    periph_rig::ComponentUnderTest dut;
    periph_rig::ScriptedMaster bus;
    periph_rig::SignalProbe irq;
    periph_rig::SignalProbe powerdown;
    StateProbe ppuhwstat;
    SignalDriver standbywfi;
    SignalDriver smpen;
    SignalDriver wakerequest;
    periph_rig::TraceRecorder traces;
};

// Runs `script` on a simulation thread at the start and lets the simulation
// end; a failed step ends the process.
inline void runScript(std::function<void()> script) {
    zrk_test::atStart(std::move(script));
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_US));
}

inline void checkLevel(const std::string& step, Level expected, Level actual) {
    periph_rig::check(step, static_cast<uint64_t>(expected), static_cast<uint64_t>(actual));
}

}  // namespace power_test
