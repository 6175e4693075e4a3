// The watchdog's reset output feeding the system control block's
// `wdogreset`, as the board wires them: the second time-out with reset
// enabled shows in the block's RESET register. One simulation.
#include <gtest/gtest.h>

#include "peripherals/catalog/catalog_factories.h"
#include "tests/support/sc_harness.h"
#include "watchdog_bench.h"

namespace watchdog_test {
namespace {

TEST(WatchdogAndSysCtrl, SecondTimeoutIsRecordedAsAWatchdogReset) {
    WatchdogBench watchdog;
    periph_rig::ComponentUnderTest sysctrl(ZRK_TQB2_Tessel_Z44_UVO_NMS::new_QWELL_SysCtrl_ComponentFactory(),
                                           "top:sysctrl", {}, zrk_test::simulationEngine());
    watchdog.dut.port("reset_out")->connectTo(sysctrl.port("wdogreset"));
    periph_rig::ScriptedMaster sysctrlBus("top:cpu_sysctrl", sysctrl.port("qfxbus"));
    watchdog.start();
    sysctrl.start();
    zrk_test::atStart([&] {
        watchdog.cpu.writeChecked("load", {LOAD}, 100);
        watchdog.cpu.writeChecked("interrupt and reset", {CONTROL}, 3);
        sc_core::wait(sc_core::sc_time(7, sc_core::SC_US));
        sysctrlBus.readChecked("after the first time-out", {0x010}, 0);
        sc_core::wait(sc_core::sc_time(2, sc_core::SC_US));
        sysctrlBus.readChecked("after the second time-out", {0x010}, 0x2);
    });
    zrk_test::runFor(sc_core::sc_time(10, sc_core::SC_US));
}

}  // namespace
}  // namespace watchdog_test
