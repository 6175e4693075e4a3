// The processor core on the SystemC scheduler in a small tree: a master
// clock through a 25 MHz divider into "clk_in", a recording memory behind
// "qfxbus_m" holding the vector table at INITSVTOR's default, a parent that
// keeps the core's messages, and the reset, wait and vector-base inputs and
// the outputs in the test's hands.
#pragma once

#include "cores/tessel_core.h"
#include "framework/clock/clock_divider.h"
#include "framework/clock/master_clock.h"
#include "tests/cores/core_fixture.h"
#include "tests/support/sc_harness.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace core_test {

constexpr uint32_t kTable = 0x10000000;  // INITSVTOR's default

struct CoreTree {
    CoreTree() {
        parent.port.connectTo(core.findPort("$control"));
        master.findPort("clk_out")->connectTo(divider.findPort("clk_in"));
        divider.findPort("clk_out")->connectTo(core.findPort("clk_in"));
        core.findPort("qfxbus_m")->connectTo(&memory.port);
        core.findPort("ticks")->connectTo(&ticks);
        core.findPort("lockup")->connectTo(&lockup.port);
        core.findPort("sleeping")->connectTo(&sleeping.port);
        core.findPort("sysresetreq")->connectTo(&sysresetreq.port);
        for (auto [port, name] :
             {std::pair{&cpuwait, "cpuwait"}, {&poreset, "poreset"}, {&sysreset, "sysreset"}})
            port->connectTo(core.findPort(name));
        initsvtor.connectTo(core.findPort("initsvtor"));
        placeTable(kTable, 0x20001003, 0x10000401);
    }

    // The debug set-up of the core, as its parent's "configure" makes it.
    void configure() { parent.port.connector.configure({}); }
    // The clocks through the tree, the core through the parent that keeps its messages.
    void start() {
        tree.start();
        parent.port.connector.init();
        parent.port.connector.interconnect();
        parent.port.connector.reset(0);
    }
    void placeTable(uint32_t base, uint32_t sp, uint32_t pc) {
        memory.storeWord(base, sp);
        memory.storeWord(base + 4, pc);
    }
    uint64_t reg(const char* name) {
        static const std::map<std::string, uint32_t> kNumbers = {
            {"R13", 13}, {"R14", 14}, {"R15", 15}, {"PC_MEMSPACE", 17}, {"STATE", 0x300}, {"VTOR", 0x301}};
        return core.readDebugRegister(kNumbers.at(name));
    }
    std::vector<uint64_t> fetchedAddresses() const {
        std::vector<uint64_t> addresses;
        for (const auto& access : memory.accesses) addresses.push_back(access.address);
        return addresses;
    }
    void pulse(ZRK_TQB2_Tessel_Z44_UVO_NMS::Signal_45& line) {
        line.connector.setValue(loom::SignalState::Asserted);
        line.connector.setValue(loom::SignalState::Released);
    }

    // Before the tree: the core's port leads to it.
    core_test::RecordingMemory memory;
    zrk_test::ComponentTree tree;
    loom::MasterClock& master =
        tree.add(std::make_unique<loom::MasterClock>("top:masterclock", zrk_test::simulationEngine()));
    loom::ClockDivider& divider = tree.add(
        std::make_unique<loom::ClockDivider>("top:clk25Mhz", zrk_test::simulationEngine(), 25000000, 1));
    core_test::ControlWithMessages parent;
    velk::TesselCore core{"top:cpu0", zrk_test::simulationEngine(), {{"master_id", "7"}}};
    ZRK_TQB2_Tessel_Z44_UVO_NMS::InstructionCount_45 ticks;
    core_test::SignalRecorder lockup, sleeping, sysresetreq;
    ZRK_TQB2_Tessel_Z44_UVO_NMS::Signal_45 cpuwait, poreset, sysreset;
    ZRK_TQB2_Tessel_Z44_UVO_NMS::Value_45 initsvtor;
};

}  // namespace core_test
