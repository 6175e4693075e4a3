// The watchdog from its factory on the rig: its clock from a clocked tree at
// 25 MHz (a cycle every 40 ns), probes on `irq_out` and `reset_out`, a
// scripted master on its register window, and a system component that
// records the stop requests of its debug adapter. One simulation per
// process.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <systemc>

#include "framework/component/component.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/execution_ports.h"
#include "peripherals/catalog/catalog_factories.h"
#include "rvx/global_interface.h"
#include "tests/peripherals/rig/clocked_tree.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/signal_probe.h"

namespace watchdog_test {

using Level = loom::SignalState;
using Change = std::pair<uint64_t, Level>;

enum Offset : uint64_t {
    LOAD = 0x000,
    VALUE = 0x004,
    CONTROL = 0x008,
    INT_CLR = 0x00C,
    RAW_INT_STATUS = 0x010,
    MASKED_INT_STATUS = 0x014,
    LOCK = 0xC00,
    TEST_CONTROL = 0xF00,
    TEST_OUTPUT = 0xF04,
};

inline constexpr uint64_t kClockHz = 25'000'000;
inline constexpr uint32_t kDefaultUnlockKey = 0x5A7C0DE5;

inline uint64_t microseconds(double us) {
    return zrk_test::ticksOf(us, sc_core::SC_US);
}

// The simulation's system component as far as the watchdog reaches it: the
// times of the stop requests.
class StopRecorder : public loom::Component {
public:
    StopRecorder() : loom::Component("system", nullptr) {
        loom::bindBehaviour<&StopRecorder::stop>(simExec.connector.stop, this);
        publishSlavePort("simExec", &simExec);
    }

    std::vector<uint64_t> stops;

private:
    void stop() { stops.push_back(zrk_test::nowTicks()); }

    loom::SimExecutionControlProtocolLoomComposer simExec;
};

class WatchdogBench {
public:
    explicit WatchdogBench(const loom::Params& params = {})
        : clocked(kClockHz),
          engine((zrk_test::scheduler(), &system), &rvx::rvx_get_global_interface()),
          dut(ZRK_TQB2_Tessel_Z44_UVO_NMS::new_QWELL_Watchdog_ComponentFactory(), "top:wdog", params,
              &engine) {
        periph_rig::installRigAdapterMaker();
        clocked.clockOut()->connectTo(dut.port("clk_in"));
        dut.port("irq_out")->connectTo(&irq.port());
        dut.port("reset_out")->connectTo(&reset.port());
        dut.configure();
    }

    // The clock tree first, then the watchdog.
    void start() {
        clocked.tree.start();
        dut.start();
    }

    periph_rig::ClockedTree clocked;
    StopRecorder system;
    rvx::rvx_simulation_engine engine;
    periph_rig::ComponentUnderTest dut;
    periph_rig::SignalProbe irq{zrk_test::nowTicks};
    periph_rig::SignalProbe reset{zrk_test::nowTicks};
    periph_rig::ScriptedMaster cpu{"top:cpu", dut.port("qfxbus_s")};
};

}  // namespace watchdog_test
