// A component of the timer family on the rig: made through its factory in a
// clocked tree whose clock feeds the component's clock input, a probe on
// each interrupt output and, for a register block, a scripted master on its
// bus port. One simulation per process.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/peripherals/rig/clocked_tree.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/signal_probe.h"

namespace timer_test {

using Level = loom::SignalState;
using Change = std::pair<uint64_t, Level>;

struct BenchPorts {
    const char* clock;
    std::initializer_list<const char*> interrupts;
    const char* bus = nullptr;
};

inline constexpr const char* kInstanceName = "top:dut";

class TimerBench {
public:
    TimerBench(uint64_t frequencyHz, loom::ComponentFactory* factory, const BenchPorts& ports)
        : clocked(frequencyHz), dut(factory, kInstanceName, {}, zrk_test::simulationEngine()) {
        clocked.clockOut()->connectTo(dut.port(ports.clock));
        for (const char* name : ports.interrupts) {
            probes_.push_back(std::make_unique<periph_rig::SignalProbe>(zrk_test::nowTicks));
            dut.port(name)->connectTo(&probes_.back()->port());
        }
        if (ports.bus) bus_ = std::make_unique<periph_rig::ScriptedMaster>("top:cpu", dut.port(ports.bus));
    }

    // The clock tree first, then the component under test.
    void start() {
        clocked.tree.start();
        dut.start();
    }

    periph_rig::SignalProbe& irq(size_t output = 0) { return *probes_.at(output); }
    periph_rig::ScriptedMaster& bus() { return *bus_; }

    // Word accesses that must succeed; a read must give `value`.
    void write(const char* step, uint64_t offset, uint32_t value) {
        bus().writeChecked(step, {offset}, value);
    }
    void expect(const char* step, uint64_t offset, uint32_t value) {
        bus().readChecked(step, {offset}, value);
    }

    // The changes of an output after reset (its release at time 0 left out).
    std::vector<Change> irqChangesAfterReset(size_t output = 0) {
        std::vector<Change> changes = irq(output).changes;
        if (!changes.empty() && changes.front() == Change{0, Level::Released}) changes.erase(changes.begin());
        return changes;
    }

    periph_rig::ClockedTree clocked;
    periph_rig::ComponentUnderTest dut;

private:
    std::vector<std::unique_ptr<periph_rig::SignalProbe>> probes_;
    std::unique_ptr<periph_rig::ScriptedMaster> bus_;
};

// One bus access of a register table: a write of `value`, or a read that
// expects `value`, with the expected result.
struct RegisterStep {
    const char* step;
    bool write;
    uint64_t address;
    uint32_t size;
    uint64_t value;
    qfx::Tx_Result result = qfx::Tx_Result::OK;
};

inline constexpr bool kRead = false;
inline constexpr bool kWrite = true;

template <size_t N>
void runSteps(periph_rig::ScriptedMaster& bus, const RegisterStep (&steps)[N]) {
    for (const RegisterStep& s : steps) {
        const periph_rig::Access access{s.address, s.size};
        if (s.write)
            bus.writeChecked(s.step, access, s.value, s.result);
        else
            bus.readChecked(s.step, access, s.value, s.result);
    }
}

inline uint64_t microseconds(double us) {
    return zrk_test::ticksOf(us, sc_core::SC_US);
}

// Assertions of an output at these times, in microseconds.
inline std::vector<Change> assertedAt(std::initializer_list<double> us) {
    std::vector<Change> changes;
    for (double at : us) changes.emplace_back(microseconds(at), Level::Asserted);
    return changes;
}

// Suspends the calling simulation thread until `us` microseconds of
// simulated time have passed.
inline void waitUntil(double us) {
    sc_core::wait(sc_core::sc_time(us, sc_core::SC_US) - sc_core::sc_time_stamp());
}

// The result of a refused access.
constexpr qfx::Tx_Result kAbort = qfx::Tx_Result::ABORT;

}  // namespace timer_test
