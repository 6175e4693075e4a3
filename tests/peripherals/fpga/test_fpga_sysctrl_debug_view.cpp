// The FPGA system control as a tool sees it: its property texts, and a
// debugger's nine registers before "ETFR", each access running the register
// routine with its side effects (here without a clock, so no time passes).
#include <gtest/gtest.h>

#include "debug/core/qedi.h"
#include "peripherals/fpga/fpga_sysctrl.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/support/etfr_register.h"
#include "tests/support/fake_scheduler.h"

namespace {

class FpgaDebugView : public ::testing::Test {
protected:
    FpgaDebugView() {
        periph_rig::installRigAdapterMaker();
        dut.configure();
    }

    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut{ZRK_TQB2_Tessel_Z44_UVO_NMS::create_FPGA_SysCtrl_factory(),
                                       "top:fpga_sysctrl",
                                       {},
                                       zrk_test::FakeScheduler::context()};
};

TEST_F(FpgaDebugView, PropertiesNameTheType) {
    auto& getProperty = dut.drive().getProperty;
    EXPECT_EQ(getProperty("component_name"), "FPGA_SysCtrl");
    EXPECT_EQ(getProperty("component_type"), "Peripheral");
    EXPECT_EQ(getProperty("description"), "FPGA SysCtrl timers LEDs and switches.");
    EXPECT_EQ(getProperty("hidden"), "0");
}

TEST_F(FpgaDebugView, NineRegistersBeforeEtfrRunTheRegisterRoutines) {
    periph_rig::DebugView view = dut.debugView();
    EXPECT_EQ(zrk_test::extendedTargetFeatureRegisterName(view.target()), "ETFR");
    // Within one tick each access of the up-counter adds one scaled unit.
    EXPECT_EQ(view.readRegister("FpgaCOUNTER"), 1u);
    EXPECT_EQ(view.readRegister("FpgaCOUNTER"), 2u);
    for (const char* name :
         {"FpgaLED", "FpgaBUTTON", "FpgaCLK1HZ", "FpgaCLK100HZ", "FpgaPRESCALE", "FpgaPSCNTR"})
        EXPECT_EQ(view.readRegister(name), 0u) << name;
    EXPECT_EQ(view.readRegister("FpgaCOUNTER"), 5u);
    view.writeRegister("FpgaBUTTON", 0x3);
    EXPECT_EQ(view.readRegister("FpgaBUTTON"), 0x3u) << "no window answers here";
    view.writeRegister("FpgaRESERVED4", 0xFFFFFFFF);
    EXPECT_EQ(view.readRegister("FpgaRESERVED4"), 0u);
    view.writeRegister("FpgaMISC", 0xAAAA5555'00000009);
    EXPECT_EQ(view.readRegister("FpgaMISC"), 0x9u) << "the low 32 bits are written";
}

}  // namespace
