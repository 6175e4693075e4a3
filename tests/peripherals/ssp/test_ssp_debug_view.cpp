// What a debugger and a parent see of the serial port: its factory's
// entries, its eighteen registers with their descriptions and attributes
// before "ETFR", register accesses with the effects of bus accesses, and no
// parameters of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/core/factory_handle.h"
#include "tests/peripherals/ssp/ssp_bench.h"

namespace ssp_test {
namespace {

// Compares what the port shows from outside with fixed lists, then follows one word through the
// receive FIFO by debugger accesses. The factory case reads only the entry tables and builds no
// component. The view case builds a bench, walks the register map through the debug interface and
// relies on order: the peek comes before the read that pops, and the write comes last.
TEST(SspFactory, ListsItsOwnEntryThenThePrescaler) {
    loom::FactoryHandle factory(nms::create_BS223_SSP_TQB2_factory());
    ASSERT_EQ(factory->getNumberOfEntries(), 2u);
    const quorix::QEDITargetInfo_t& own = *factory->getEntry(0)->targetInfo;
    EXPECT_STREQ(own.targetName, "BS223_SSP_TQB2");
    EXPECT_STREQ(own.version, "0.0.2479");
    EXPECT_STREQ(own.description, "VELK Brindle Synchronous Serial Port(BS223)");
    EXPECT_STREQ(own.classification, "Peripheral");
    EXPECT_EQ(factory->getEntry(0)->parameterCount, 0u);
    const loom::ComponentInstanceInfo* prescaler = factory->getEntry(1);
    EXPECT_EQ(prescaler->instancePath, std::string("prescaler"));
    // The count is asserted before the infos are indexed, so a shorter table stops the test
    // instead of being read past its end.
    ASSERT_EQ(prescaler->parameterCount, 2u);
    EXPECT_STREQ(prescaler->parameterInfos[0].name, "mul");
    EXPECT_STREQ(prescaler->parameterInfos[1].name, "div");
}

// The registers of group "Default" that a debugger may only read.
std::vector<std::string> readOnlyRegisters(quorix::QEDI& target) {
    std::vector<std::string> names;
    quorix::QEDIRegisterGroup_t groups[4];
    uint32_t groupCount = 0;
    // The array holds four groups and the call is given that limit; groupCount then says how many
    // entries to look at.
    target.QEDIGetRegisterGroups(0, 4, &groupCount, groups);
    for (uint32_t g = 0; g < groupCount; ++g) {
        if (std::string(groups[g].name) != "Default") continue;
        // The buffer is sized from the group's own count, while the loop below stops at the number
        // the call reports as listed.
        std::vector<quorix::QEDIRegisterInfo_t> infos(groups[g].registerCount);
        uint32_t listed = 0;
        target.QEDIGetRegisterMap(groups[g].groupId, 0, groups[g].registerCount, &listed, infos.data());
        for (uint32_t i = 0; i < listed; ++i)
            if (infos[i].accessMode == 1) names.push_back(infos[i].name);
    }
    return names;
}

TEST(SspDebugView, RegistersAttributesAndSideEffects) {
    SspBench ssp;
    periph_rig::DebugView debugger = ssp.dut.debugView();
    EXPECT_EQ(
        debugger.registersIn("Default"),
        (std::vector<std::string>{
            "SSPCR0: Control register 0", "SSPCR1: Control register 1", "SSPDR: FIFO data", "SSPSR: Status",
            "SSPCPSR: Clock prescale", "SSPIMSC: Interrupt mask set/clear", "SSPRIS: Raw interrupt status",
            "SSPMIS: Masked interrupt status", "SSPICR: Interrupt clear", "SSPDMACR: DMA control",
            "SSPPeriphID0: Peripheral ID bits 7:0", "SSPPeriphID1: Peripheral ID bits 15:8",
            "SSPPeriphID2: Peripheral ID bits 23:16", "SSPPeriphID3: Peripheral ID bits 31:24",
            "SSPBrindleID0: Brindle ID bits 7:0", "SSPBrindleID1: Brindle ID bits 15:8",
            "SSPBrindleID2: Brindle ID bits 23:16", "SSPBrindleID3: Brindle ID bits 31:24"}));
    EXPECT_EQ(debugger.registersIn("ExtendedTargetFeatureRegisterGroup"),
              (std::vector<std::string>{"ETFR: Extended Target Features"}));
    // Just the identification registers have access mode 1; SSPSR, SSPRIS and SSPMIS are not among
    // them.
    EXPECT_EQ(readOnlyRegisters(debugger.target()),
              (std::vector<std::string>{"SSPPeriphID0", "SSPPeriphID1", "SSPPeriphID2", "SSPPeriphID3",
                                        "SSPBrindleID0", "SSPBrindleID1", "SSPBrindleID2", "SSPBrindleID3"}));
    EXPECT_TRUE(debugger.parameterNames().empty());

    ssp.peer.send(0x77);
    EXPECT_EQ(debugger.peekRegister("SSPDR"), 0x77u) << "a read without side effects shows the oldest word";
    // 0x7 is the empty status 0x3 plus bit 2, receive FIFO not empty. The peek must leave this bit
    // set; after the real read the status is 0x3 again.
    EXPECT_EQ(debugger.peekRegister("SSPSR"), 0x7u) << "and leaves it in the FIFO";
    EXPECT_EQ(debugger.readRegister("SSPDR"), 0x77u) << "a debugger's read pops the FIFO";
    EXPECT_EQ(debugger.readRegister("SSPSR"), 0x3u);
    debugger.writeRegister("SSPDR", 0x99);
    // The debugger's write went out on txd like a bus write. It is the sole word sent, so the
    // peeks and reads before it sent nothing.
    EXPECT_EQ(ssp.peer.sent, std::vector<uint32_t>{0x99});
}

}  // namespace
}  // namespace ssp_test
