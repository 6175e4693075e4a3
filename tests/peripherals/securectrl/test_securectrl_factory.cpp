// The secure control block as tools see it: its factory's one entry with
// the sixteen parameters, the four bus-slave filters, the map windows, and
// the debug view's 100 registers, each reaching its map's routine (the
// number is the map's base plus the offset) with the side effects of a bus
// access.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "debug/core/qedi.h"
#include "framework/generated/generated_type_info.h"
#include "framework/generated/parameter_row.h"
#include "peripherals/securectrl/tqb2_securectrl_filters.h"
#include "securectrl_bench.h"
#include "tests/support/release_text.h"

namespace {

using namespace securectrl_test;

// Reads the factory's entry directly, with no block built, so a change to a name, id, limit or
// default shows here before any behaviour test runs. The count is asserted first because entry 0
// is then dereferenced.
TEST(SecureCtrlFactory, OneEntryWithSixteenParametersInOrder) {
    loom::ComponentFactory* factory = ZRK_TQB2_Tessel_Z44_UVO_NMS::create_TQB2_SecureCtrl_factory();
    ASSERT_EQ(factory->getNumberOfEntries(), 1u);
    const loom::ComponentInstanceInfo& own = *factory->getEntry(0);
    EXPECT_EQ(own.instancePath, "");
    EXPECT_STREQ(own.targetInfo->targetName, "TQB2_SecureCtrl");
    EXPECT_STREQ(own.targetInfo->description, "TQB2 Secure Control Register Block");
    EXPECT_STREQ(own.targetInfo->classification, "Peripheral");
    EXPECT_STREQ(own.targetInfo->version, zrk_test::kReleaseText);
    // One expected parameter. The default appears twice, as the number in `value` and as the exact
    // text in `text`, and the two are compared separately: 3 must also read "0x3", while 0 reads
    // "0" or "0x0000" depending on the parameter.
    struct Parameter {
        const char* name;
        uint32_t id;
        uint32_t type;
        int64_t max;
        int64_t value;
        const char* text;
    };
    constexpr uint32_t B = quorix::QEDI_PARAM_BOOL;
    constexpr uint32_t I = quorix::QEDI_PARAM_INT;
    // Compared by position, so the order is part of what is checked. It does not follow the ids:
    // 0x1000008A comes before 0x1000005C.
    const Parameter expected[] = {
        {"NSC_CFG_0", 0x10000000, B, loom::kNoMaximum, 0, "false"},
        {"NSC_CFG_1", 0x10000001, B, loom::kNoMaximum, 0, "false"},
        {"DISABLE_GATING", 0x10000007, B, loom::kNoMaximum, 0, "false"},
        {"FLASH_BLOCK_CFG", 0x10000087, I, 49, 3, "0x3"},
        {"SRAM_BLOCK_CFG", 0x10000088, I, 49, 3, "0x3"},
        {"FLASH_WATERMARK_SUPPORTED", 0x10000089, B, loom::kNoMaximum, 1, "true"},
        {"SRAM_WATERMARK_SUPPORTED", 0x1000008A, B, loom::kNoMaximum, 1, "true"},
        {"platform_type", 0x1000005C, I, 4, 0, "0"},
        {"APBPPCEXP_DIS0", 0x1000005E, I, 0xFFFF, 0, "0x0000"},
        {"APBPPCEXP_DIS1", 0x1000005F, I, 0xFFFF, 0, "0x0000"},
        {"APBPPCEXP_DIS2", 0x10000060, I, 0xFFFF, 0, "0x0000"},
        {"APBPPCEXP_DIS3", 0x10000061, I, 0xFFFF, 0, "0x0000"},
        {"AHBPPCEXP_DIS0", 0x10000062, I, 0xFFFF, 0, "0x0000"},
        {"AHBPPCEXP_DIS1", 0x10000063, I, 0xFFFF, 0, "0x0000"},
        {"AHBPPCEXP_DIS2", 0x10000064, I, 0xFFFF, 0, "0x0000"},
        {"AHBPPCEXP_DIS3", 0x10000065, I, 0xFFFF, 0, "0x0000"},
    };
    // This has to stop the test on a mismatch: the loop indexes `expected` by the factory's own
    // count, and the description checks below index entries 7 and 13.
    ASSERT_EQ(own.parameterCount, std::size(expected));
    for (uint32_t i = 0; i < own.parameterCount; ++i) {
        const quorix::QEDIParameterInfo_t& p = own.parameterInfos[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(p.name, expected[i].name);
        EXPECT_EQ(p.id, expected[i].id);
        EXPECT_EQ(p.dataType, expected[i].type);
        EXPECT_EQ(p.maxValue, expected[i].max);
        EXPECT_EQ(p.defaultValue, expected[i].value);
        EXPECT_STREQ(p.defaultString, expected[i].text);
        EXPECT_EQ(p.isRunTime, 0u);
    }
    // Entry 7 is platform_type; its five listed choices, 0 to 4, agree with the maximum of 4 in
    // the table. Entry 13 is AHBPPCEXP_DIS1.
    EXPECT_STREQ(own.parameterInfos[7].description,
                 "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 ; 3:TAVI ; 4:Brimhold_HLX-300");
    EXPECT_STREQ(own.parameterInfos[13].description,
                 "Disables support for individual bits on the AHBNSPPCEXP1 and AHBPPPCEXP1 buses");
    factory->release();
}

// Looks up the "size" row in a default-built filter. The row must still be found although it is
// marked hidden, with its default of 0. A failed assertion leaves only this call, so the caller
// goes on to the remaining filters.
template <class Filter>
void expectHiddenSize() {
    Filter filter;
    const loom::ParameterRow* size = filter.find("size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->id, 0x90000077u);
    EXPECT_EQ(size->minValue, loom::kNoMinimum);
    EXPECT_STREQ(size->defaultString, "0");
    EXPECT_STREQ(size->description, "Addressable range of device (0 means 2^64)");
    EXPECT_TRUE(ParameterFilter::hides(*size));
}

// Each slave has a filter type of its own, so each needs its own instantiation; checking one says
// nothing about the others.
TEST(SecureCtrlFactory, TheFourBusSlaveFiltersHideTheSize) {
    using namespace ZRK_TQB2_Tessel_Z44_UVO_NMS;
    expectHiddenSize<ParameterFilter_busslave_s_tqb2_of_QFXBusSlave_to_TQB2_SecureCtrl>();
    expectHiddenSize<ParameterFilter_busslave_ns_tqb2_of_QFXBusSlave_to_TQB2_SecureCtrl>();
    expectHiddenSize<ParameterFilter_busslave_s_tarn_of_QFXBusSlave_to_TQB2_SecureCtrl>();
    expectHiddenSize<ParameterFilter_busslave_ns_tarn_of_QFXBusSlave_to_TQB2_SecureCtrl>();
}

// The block sets each bus slave's window to 0x6000 bytes, over which the
// slave wraps the offsets.
TEST(SecureCtrlFactory, EachMapWindowIs0x6000Bytes) {
    SecureCtrlBench bench;
    // Offset 0x6000 wraps to 0, where CTRL still holds its reset value 0x0001000F. On the Tarn
    // map, 0x6FE0 - 0x6000 = 0xFE0, the offset of PID0.
    bench.tqb2Secure.readChecked("CTRL again", reg(0x6000), 0x0001000F);
    bench.tarnSecure.readChecked("PID0 again", reg(0x6FE0), 0x52);
}

// The bench is a member, so it is already built and started when the constructor body runs. The
// adapter maker is installed before configure() and before any test asks for the debug view.
struct SecureCtrlDebugView : ::testing::Test {
    SecureCtrlDebugView() {
        periph_rig::installRigAdapterMaker();
        bench.dut.configure();
    }
    SecureCtrlBench bench;
};

// Every register of the view, group by group in registration order.
std::vector<quorix::QEDIRegisterInfo_t> viewRegisters(quorix::QEDI& qedi) {
    // Room for four groups, which is also the limit passed to the query; a larger group count
    // needs both raised.
    quorix::QEDIRegisterGroup_t groups[4];
    uint32_t groupCount = 0;
    EXPECT_EQ(qedi.QEDIGetRegisterGroups(0, 4, &groupCount, groups), quorix::QEDI_RET_OK);
    EXPECT_STREQ(groups[0].name, "Default");
    std::vector<quorix::QEDIRegisterInfo_t> all;
    for (uint32_t g = 0; g < groupCount; ++g) {
        // Sized from the group's announced count, but only the `count` entries actually returned
        // are appended, so a short answer lowers the total instead of adding blank registers.
        std::vector<quorix::QEDIRegisterInfo_t> infos(groups[g].registerCount);
        uint32_t count = 0;
        EXPECT_EQ(
            qedi.QEDIGetRegisterMap(groups[g].groupId, 0, groups[g].registerCount, &count, infos.data()),
            quorix::QEDI_RET_OK);
        all.insert(all.end(), infos.begin(), infos.begin() + count);
    }
    return all;
}

TEST_F(SecureCtrlDebugView, AHundredRegistersInTheirOrder) {
    const std::vector<quorix::QEDIRegisterInfo_t> infos = viewRegisters(bench.dut.debugView().target());
    // Stops here on a wrong total, since the rows below index up to position 99.
    ASSERT_EQ(infos.size(), 100u);
    struct Row {
        size_t position;
        const char* name;
        const char* description;
    };
    // A sample of positions, mostly at the borders between runs of registers. A register added or
    // dropped shifts whatever follows it: the seven flash registers fill 21 to 27, the seven SRAM
    // ones 28 to 34, so SRAM_BLK_IDX, the sixth, sits at 33 and SECRESPCFG at 35.
    const Row rows[] = {
        {0, "CTRL", "Debug Authentication and Default Slave Control"},
        {1, "CPUWAIT", "Cpu Wait Control"},
        {2, "SecErrState", "Secure Error (SecureErrorIRQ) status"},
        {3, "AHBSELCTRL0", "AHBSELCTRL0"},
        {18, "APBSAPCTRL3", "APBSAPCTRL3"},
        {19, "AHBNSAPCTRL0", "AHBNSAPCTRL0"},
        {20, "APBNSAPCTRL0", "APBNSAPCTRL0"},
        {21, "FLASH_CTRL", "Flash Gating Control register"},
        {27, "FLASH_BLK_LUT", "Flash Block based gating Look Up Table"},
        {28, "SRAM_CTRL", "SRAM Gating Control register"},
        {33, "SRAM_BLK_IDX", "SRAM Block Index value for accessing block basesd look up table"},
        {35, "SECRESPCFG", "Security Violation Response Configuration Register"},
        {48, "AHBNSPPCEXP0", "Expansion 0 Non-Secure Access AHB slave Peripheral Protection Control"},
        {68, "APBSPPPCEXP3",
         "Expansion 3 Secure Unprivileged Access APB slave Peripheral Protection Control"},
        {69, "NSMSCEXP", "Expansion MSC Non-Secure Configuration"},
        {70, "PID4", "Peripheral ID 4"},
        {71, "PID0", "Peripheral ID 0"},
        {78, "CID3", "Component ID 3"},
        {79, "AHBNSPPPC0", "Non-Secure Unprivileged Access AHB slave Peripheral Protection Control #0"},
        {98, "CIDR3", "Component ID 3"},
        {99, "ETFR", "Extended Target Features"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const quorix::QEDIRegisterInfo_t& info = infos[row.position];
        EXPECT_STREQ(info.name, row.name);
        EXPECT_STREQ(info.description, row.description);
    }
}

// Alternates between the debug view and the bus to show that both work on the same state: a write
// through one is read back through the other, and outputs and the attribution unit follow a
// debugger's write too.
TEST_F(SecureCtrlDebugView, ADebuggerWriteHasTheSideEffectsOfABusWrite) {
    periph_rig::DebugView view = bench.dut.debugView();
    // Drops whatever was recorded during start-up, so the comparison below sees only the region
    // replaced by the NSCCFG write.
    bench.idauWrites.bases.clear();
    view.writeRegister("NSCCFG", 1);
    EXPECT_EQ(bench.idauWrites.bases, std::vector<uint64_t>{0x10000000});
    EXPECT_EQ(bench.idauRecord(0x10000000).attributes, 0x501u);
    view.writeRegister("CTRL", 0);
    // Writing 0 does not clear everything: bits 0 and 1 still read as set. Bit 16, set at reset,
    // does clear, and nsdefslv_out is released.
    EXPECT_EQ(view.readRegister("CTRL"), 0x3u);
    EXPECT_EQ(bench.signal("nsdefslv_out").level(), SignalState::Released);
    view.writeRegister("APBNSAPCTRL0", 0xFFFFFFFF);
    // Only the implemented bits stay set after writing all ones: 0 to 3, 8, 9, 15 and 16, which
    // gives 0x0001830F. The read goes over the bus, through the non-secure map.
    EXPECT_EQ(bench.get(bench.tqb2NonSecure, sc::APBNSAPCTRL0), 0x0001830Fu);
    EXPECT_EQ(view.readRegister("CIDR1"), 0xF0u);
    EXPECT_EQ(view.readRegister("PID0"), 0x52u) << "the Tarn secure map";
    EXPECT_EQ(view.readRegister("PIDR0"), 0x53u) << "the Tarn non-secure map";
    // The opposite direction, a bus write seen by the debugger. The value 0x100 has its low five
    // bits clear, and this register does not keep those bits.
    bench.set(bench.tqb2Secure, sc::SRAM_SET + sc::X_WMK_RBAR, 0x100);
    EXPECT_EQ(view.readRegister("SRAM_WMK_RBAR"), 0x100u);
    EXPECT_EQ(view.readRegister("FLASH_BLK_MAX"), 511u);
    EXPECT_EQ(view.readParameter("FLASH_BLOCK_CFG"), 3);
}

}  // namespace
