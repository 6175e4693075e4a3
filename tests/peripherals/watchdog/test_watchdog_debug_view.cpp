// What a debugger sees of the watchdog without running it: the nine
// registers in offset order before "ETFR", the two parameters, and register
// accesses with the effects of bus accesses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peripherals/catalog/catalog_factories.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/debug_view.h"
#include "tests/support/fake_scheduler.h"

namespace {

// The steps build on one another, since all of them act on the same watchdog. It is configured but
// never started, so no count runs out and every change below comes from a debugger's access alone.
TEST(WatchdogDebugView, RegistersParametersAndSideEffects) {
    zrk_test::FakeScheduler scheduler;
    periph_rig::installRigAdapterMaker();
    periph_rig::ComponentUnderTest dut(ZRK_TQB2_Tessel_Z44_UVO_NMS::new_QWELL_Watchdog_ComponentFactory(),
                                       "top:wdog", {{"unlock_key", "0xABCD"}},
                                       zrk_test::FakeScheduler::context());
    dut.configure();
    periph_rig::DebugView debugger = dut.debugView();
    EXPECT_EQ(debugger.registersIn("Default"),
              (std::vector<std::string>{
                  "QWELL_WDOG_Load: ", "QWELL_WDOG_VALUE: ", "QWELL_WDOG_CONTROL: ", "QWELL_WDOG_INT_CLR: ",
                  "QWELL_WDOG_RAW_INT_STATUS: ", "QWELL_WDOG_MASKED_INT_STATUS: ", "QWELL_WDOG_LOCK: ",
                  "QWELL_WDOG_TEST_CONTROL: ", "QWELL_WDOG_TEST_OUTPUT: "}));
    EXPECT_EQ(debugger.registersIn("ExtendedTargetFeatureRegisterGroup"),
              (std::vector<std::string>{"ETFR: Extended Target Features"}));
    EXPECT_EQ(debugger.parameterNames(), (std::vector<std::string>{"simhalt", "unlock_key"}));
    EXPECT_EQ(debugger.readParameter("unlock_key"), 0xABCD);
    EXPECT_EQ(debugger.readParameter("simhalt"), 0);
    EXPECT_EQ(debugger.writeParameter("simhalt", 1), quorix::QEDI_RET_OK) << "writable at run time";
    EXPECT_EQ(debugger.readParameter("simhalt"), 1);

    // Test control 1 raises the raw status without a timeout, which gives the next write something
    // to clear. The clear works though the value written is 0: the write itself counts, not its
    // data.
    debugger.writeRegister("QWELL_WDOG_TEST_CONTROL", 1);
    EXPECT_EQ(debugger.readRegister("QWELL_WDOG_RAW_INT_STATUS"), 1u);
    debugger.writeRegister("QWELL_WDOG_INT_CLR", 0);
    EXPECT_EQ(debugger.readRegister("QWELL_WDOG_RAW_INT_STATUS"), 0u);
    // 0 is not the key, so this write locks the registers. LOCK then reads back as 1, the locked
    // state and not the value written, and the load of 77 is dropped, which leaves 0xFFFFFFFF.
    debugger.writeRegister("QWELL_WDOG_LOCK", 0);
    debugger.writeRegister("QWELL_WDOG_Load", 77);
    EXPECT_EQ(debugger.readRegister("QWELL_WDOG_LOCK"), 1u);
    EXPECT_EQ(debugger.readRegister("QWELL_WDOG_Load"), 0xFFFFFFFFu) << "written while locked";
    // The key given as a parameter unlocks, and the same load of 77 now takes effect.
    debugger.writeRegister("QWELL_WDOG_LOCK", 0xABCD);
    debugger.writeRegister("QWELL_WDOG_Load", 77);
    EXPECT_EQ(debugger.readRegister("QWELL_WDOG_Load"), 77u);
}

}  // namespace
