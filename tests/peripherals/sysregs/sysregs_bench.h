// A register block of the processor subsystem made through its factory,
// without a simulation, with a scripted master on its register window
// "qfxbus_s" and its debug adapters installed.
#pragma once

#include <string>

#include "debug/core/component_factory.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/support/fake_scheduler.h"

namespace sysregs_test {

struct RegisterBlockBench {
    RegisterBlockBench(loom::ComponentFactory* factory, const loom::Params& params)
        : dut(factory, "top:block", params, zrk_test::FakeScheduler::context()) {
        periph_rig::installRigAdapterMaker();
    }

    // "configure", then "init", "interconnect" and a power-on reset.
    void start() {
        dut.configure();
        dut.start();
    }

    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut;
    periph_rig::ScriptedMaster cpu{"top:cpu", dut.port("qfxbus_s")};
};

// A bus access of `size` bytes at `address` by master `masterId`; a debug
// access with `debug`.
inline periph_rig::Access access(uint64_t address, uint32_t size = 4, uint32_t masterId = 0,
                                 bool debug = false) {
    periph_rig::Access a;
    a.address = address;
    a.size = size;
    a.masterId = masterId;
    a.flags = debug ? uint32_t{periph_rig::DEBUG} : 0u;
    return a;
}

}  // namespace sysregs_test
