// The UART from its factory on the rig: its clock from a clocked tree, a
// scripted master on its register window, a probe on each interrupt output
// and, unless asked otherwise, a fake terminal on `serial_out`. One
// simulation per process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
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
#include "tests/peripherals/uart/fake_terminal.h"

namespace uart_test {

enum Offset : uint64_t { DATA = 0x000, STATE = 0x004, CTRL = 0x008, INT = 0x00C, BAUDDIV = 0x010 };
enum Output { TX, RX, TX_OVR, RX_OVR };

inline constexpr uint64_t kClockHz = 25'000'000;

// The simulation's system component as far as the UART reaches it: a
// shutdown request, counted, stops the simulation.
class StoppingSystem : public loom::Component {
public:
    StoppingSystem() : loom::Component("system", nullptr) {
        loom::bindBehaviour<&StoppingSystem::simShutdown>(simExec.connector.simShutdown, this);
        publishSlavePort("simExec", &simExec);
    }

    uint32_t shutdowns = 0;
    // Runs when a shutdown arrives, before the simulation is stopped.
    std::function<void()> onShutdown = [] {};

private:
    void simShutdown() {
        ++shutdowns;
        onShutdown();
        sc_core::sc_stop();
    }

    loom::SimExecutionControlProtocolLoomComposer simExec;
};

// The messages a component reports to its parent, as "<severity> <text>".
struct MessageLog {
    void message(const std::string& text, int severity) {
        lines.push_back(std::to_string(severity) + " " + text);
    }
    std::vector<std::string> lines;
};

class UartBench {
public:
    explicit UartBench(const loom::Params& params = {}, bool withTerminal = true)
        : clocked(kClockHz),
          engine((zrk_test::scheduler(), &system), &rvx::rvx_get_global_interface()),
          dut(ZRK_TQB2_Tessel_Z44_UVO_NMS::new_QWELL_UART_ComponentFactory(), "top:uart", params, &engine) {
        periph_rig::installRigAdapterMaker();
        loom::bindBehaviour<&MessageLog::message>(dut.drive().message, &messages);
        clocked.clockOut()->connectTo(dut.port("clock"));
        const char* outputs[] = {"txInt", "rxInt", "txOvrInt", "rxOvrInt"};
        for (int i = 0; i < 4; ++i) dut.port(outputs[i])->connectTo(&probes[i].port());
        if (withTerminal) dut.port("serial_out")->connectTo(&terminal.serial);
        dut.configure();
    }

    // The clock tree first, then the UART.
    void start() {
        clocked.tree.start();
        dut.start();
    }

    void write(const std::string& step, uint64_t offset, uint32_t value) {
        cpu.writeChecked(step, {offset}, value);
    }
    void expect(const std::string& step, uint64_t offset, uint32_t value) {
        cpu.readChecked(step, {offset}, value);
    }
    periph_rig::SignalProbe& line(Output output) { return probes[output]; }

    periph_rig::ClockedTree clocked;
    StoppingSystem system;
    rvx::rvx_simulation_engine engine;
    MessageLog messages;
    periph_rig::ComponentUnderTest dut;
    FakeTerminal terminal;
    periph_rig::SignalProbe probes[4] = {
        periph_rig::SignalProbe(zrk_test::nowTicks), periph_rig::SignalProbe(zrk_test::nowTicks),
        periph_rig::SignalProbe(zrk_test::nowTicks), periph_rig::SignalProbe(zrk_test::nowTicks)};
    periph_rig::ScriptedMaster cpu{"top:cpu", dut.port("qfxbus")};
};

// The simulated time of `us` microseconds, in ticks.
inline uint64_t microseconds(double us) {
    return zrk_test::ticksOf(us, sc_core::SC_US);
}

// Suspends the calling simulation thread for `us` microseconds.
inline void waitFor(double us) {
    sc_core::wait(sc_core::sc_time(us, sc_core::SC_US));
}

// The UART's character period in these tests, in microseconds.
constexpr double kPeriodUs = 6.4;

}  // namespace uart_test
