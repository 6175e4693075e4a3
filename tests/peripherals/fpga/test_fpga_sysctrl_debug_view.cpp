// The FPGA system control as a debugger sees it: nine registers in group
// "Default" before "ETFR", each access running the register routine with
// its side effects (here without a clock, so no time passes).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "debug/adapter/generated_adapter_maker.h"
#include "debug/core/qedi.h"
#include "framework/protocol/loom_control_protocol.h"
#include "peripherals/fpga/fpga_sysctrl.h"
#include "tests/support/fake_scheduler.h"

namespace {

using ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__FPGA_SysCtrl;

class FpgaDebugView : public ::testing::Test {
protected:
    FpgaDebugView() {
        glr::installDebugAdapterMaker();
        loom::ComponentFactory* factory = ZRK_TQB2_Tessel_Z44_UVO_NMS::create_FPGA_SysCtrl_factory();
        fpga.reset(dynamic_cast<Component__FPGA_SysCtrl*>(
            factory->instantiate("top:fpga_sysctrl", zrk_test::FakeScheduler::context(), {})));
        factory->release();
        control.connectTo(fpga->findPort("$control"));
        control.connector.configure({});
        adapter = dynamic_cast<quorix::QEDI*>(fpga->debugInterface());
    }
    ~FpgaDebugView() override { control.connector.terminate(); }

    // The registers of the group named `group`, in order.
    std::vector<quorix::QEDIRegisterInfo_t> registersOf(const std::string& group) {
        quorix::QEDIRegisterGroup_t groups[4];
        uint32_t count = 0;
        EXPECT_EQ(adapter->QEDIGetRegisterGroups(0, 4, &count, groups), quorix::QEDI_RET_OK);
        for (uint32_t g = 0; g < count; ++g) {
            if (group != groups[g].name) continue;
            std::vector<quorix::QEDIRegisterInfo_t> infos(groups[g].registerCount);
            uint32_t got = 0;
            EXPECT_EQ(adapter->QEDIGetRegisterMap(groups[g].groupId, 0, groups[g].registerCount, &got,
                                                  infos.data()),
                      quorix::QEDI_RET_OK);
            infos.resize(got);
            return infos;
        }
        ADD_FAILURE() << "no group " << group;
        return {};
    }

    uint64_t debuggerRead(uint32_t registerId) {
        quorix::QEDIRegisterValue_t value;
        value.registerId = registerId;
        uint32_t done = 0;
        EXPECT_EQ(adapter->QEDIRegisterRead(1, &value, &done, 1), quorix::QEDI_RET_OK);
        uint64_t result = 0;
        std::memcpy(&result, value.bytes, sizeof result);
        return result;
    }

    void debuggerWrite(uint32_t registerId, uint64_t written) {
        quorix::QEDIRegisterValue_t value;
        value.registerId = registerId;
        std::memcpy(value.bytes, &written, sizeof written);
        uint32_t done = 0;
        EXPECT_EQ(adapter->QEDIRegisterWrite(1, &value, &done, 1), quorix::QEDI_RET_OK);
    }

    zrk_test::FakeScheduler scheduler;
    std::unique_ptr<Component__FPGA_SysCtrl> fpga;
    loom::LOOMControlProtocol control;
    quorix::QEDI* adapter = nullptr;
};

TEST_F(FpgaDebugView, NineRegistersBeforeEtfr) {
    ASSERT_NE(adapter, nullptr);
    const char* names[] = {"FpgaLED",      "FpgaBUTTON", "FpgaCLK1HZ",    "FpgaCLK100HZ", "FpgaCOUNTER",
                           "FpgaPRESCALE", "FpgaPSCNTR", "FpgaRESERVED4", "FpgaMISC"};
    const std::vector<quorix::QEDIRegisterInfo_t> registers = registersOf("Default");
    ASSERT_EQ(registers.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) {
        EXPECT_STREQ(registers[i].name, names[i]);
        EXPECT_EQ(registers[i].bitsWide, 32u);
        EXPECT_STREQ(registers[i].description, "");
    }
    const std::vector<quorix::QEDIRegisterInfo_t> extended =
        registersOf("ExtendedTargetFeatureRegisterGroup");
    ASSERT_EQ(extended.size(), 1u);
    EXPECT_STREQ(extended[0].name, "ETFR");
}

TEST_F(FpgaDebugView, AccessesRunTheRegisterRoutines) {
    ASSERT_NE(adapter, nullptr);
    const std::vector<quorix::QEDIRegisterInfo_t> registers = registersOf("Default");
    ASSERT_EQ(registers.size(), 9u);
    const uint32_t counter = registers[4].registerId;
    const uint32_t reserved = registers[7].registerId;
    const uint32_t misc = registers[8].registerId;
    // Within one tick each access of COUNTER adds one scaled unit.
    EXPECT_EQ(debuggerRead(counter), 1u);
    EXPECT_EQ(debuggerRead(counter), 2u);
    debuggerWrite(reserved, 0xFFFFFFFF);
    EXPECT_EQ(debuggerRead(reserved), 0u);
    debuggerWrite(misc, 0xAAAA5555'00000009);
    EXPECT_EQ(debuggerRead(misc), 0x9u) << "the low 32 bits are written";
    EXPECT_EQ(fpga->readRegister(0x4C), 0x9u);
}

}  // namespace
