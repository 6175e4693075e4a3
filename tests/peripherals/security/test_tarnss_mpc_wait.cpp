// The memory protection controller's gating request with the wait
// response, on the SystemC scheduler: a master's data access is held until
// another master writes CTRL with bit 6 clear, and then takes the normal
// checks. One simulation per test case.
#include <gtest/gtest.h>

#include <cstdint>

#include "peripherals/security/mpc_registers.h"
#include "peripherals/security/tarnss_mpc.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/memory_slave.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/support/sc_harness.h"

namespace {

namespace mpc = loom::periph::mpc_reg;
using periph_rig::NON_SECURE;
using periph_rig::PRIVILEGED;

constexpr periph_rig::Access ctrl{mpc::CTRL, 4, 1, PRIVILEGED};

void waitUntilMicroseconds(double us) {
    sc_core::wait(sc_core::sc_time(us, sc_core::SC_US) - sc_core::sc_time_stamp());
}

TEST(MpcGatingRequest, AHeldAccessWaitsForTheClearingWriteThenTakesTheNormalChecks) {
    periph_rig::ComponentUnderTest dut(
        ZRK_TQB2_Tessel_Z44_UVO_NMS::create_TarnSS_MemoryProtectionController_factory(), "top:mpc", {},
        zrk_test::simulationEngine());
    periph_rig::MemorySlave memory("top:sram", 0x1000);
    memory.bytes.assign(memory.bytes.size(), 0x5A);
    dut.port("qfxbus_m")->connectTo(memory.busPort());
    periph_rig::ScriptedMaster cpu("top:cpu", dut.port("qfxbus_s"));
    periph_rig::ScriptedMaster programmer("top:cfg0", dut.port("config_qfxbus_s"));
    periph_rig::ScriptedMaster other("top:cfg1", dut.port("config_qfxbus_s"));
    dut.start();

    uint64_t readDoneAt = 0;
    bool done = false;
    zrk_test::atStart([&] {
        // A release with nobody held leaves nothing behind for later waits.
        programmer.writeChecked("release before any request", ctrl, 0x100);
        programmer.writeChecked("gating request", ctrl, mpc::CTRL_GATING_REQUEST);
        cpu.readChecked("held read", {0x100}, 0x5A5A5A5A);
        readDoneAt = zrk_test::nowTicks();
        cpu.readChecked("normal checks after the release", {0x100, 4, 1, NON_SECURE}, 0);
        done = true;
    });
    zrk_test::atStart([&] {
        waitUntilMicroseconds(10);
        other.writeChecked("bit 6 written again: still held", ctrl, mpc::CTRL_GATING_REQUEST | 0x100);
        waitUntilMicroseconds(20);
        other.writeChecked("bit 6 clear releases", ctrl, 0x100);
    });
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_MS));
    EXPECT_TRUE(done);
    EXPECT_EQ(readDoneAt, zrk_test::ticksOf(20, sc_core::SC_US));
}

}  // namespace
