// The memory protection controller as tools see it: its factory's entries
// and parameter records, the bus slave's filter, its property texts and the
// 22 registers of its debug view, read and written with the side effects of
// a bus access but without its checks.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "debug/core/qedi.h"
#include "framework/generated/generated_type_info.h"
#include "framework/generated/parameter_row.h"
#include "mpc_bench.h"
#include "peripherals/security/tarnss_mpc_filter.h"
#include "tests/support/release_text.h"

namespace {

using namespace security_test;

// Looks at the controller from two sides: static records taken from its factory or filter, and a
// running instance in MpcBench read through registers, properties and the debug view. Factory owns
// what the create function returns and releases it in its destructor, so an ASSERT that leaves the
// test early still gives it back. The debug view tests share a fixture that configures the
// component first, and defaultGroup turns the two QEDI queries, groups and then registers, into
// one list.
struct Factory {
    Factory() : factory(ZRK_TQB2_Tessel_Z44_UVO_NMS::create_TarnSS_MemoryProtectionController_factory()) {}
    ~Factory() { factory->release(); }
    loom::ComponentFactory* factory;
};

TEST(MpcFactory, OwnEntryWithFourParametersAndTheThreadEvent) {
    Factory made;
    // Stops the test on a wrong count, because entries 1 and 0 are fetched next. Entry 0 is the
    // controller itself, with an empty instance path.
    ASSERT_EQ(made.factory->getNumberOfEntries(), 2u);
    EXPECT_EQ(made.factory->getEntry(1)->instancePath, "gating_disabled_thread_event");
    const loom::ComponentInstanceInfo& own = *made.factory->getEntry(0);
    EXPECT_EQ(own.instancePath, "");
    EXPECT_STREQ(own.targetInfo->targetName, "TarnSS_MemoryProtectionController");
    EXPECT_STREQ(own.targetInfo->description, "Tarn Subsystem Memory Protection Controller");
    EXPECT_STREQ(own.targetInfo->classification, "Peripheral");
    EXPECT_STREQ(own.targetInfo->version, zrk_test::kReleaseText);
    struct Parameter {
        const char* name;
        uint32_t id;
        uint32_t type;
        int64_t min;
        int64_t max;
        int64_t value;
        const char* text;
    };
    // Rows stand in the factory's order and are matched by index. The numeric default and its text
    // are separate fields and both are compared, the text literally: 3 must be spelled "0x3". The
    // boolean has no range, so its limits are the two markers for none.
    const Parameter expected[] = {
        {"BLK_CFG", 0x1000006D, quorix::QEDI_PARAM_INT, 0, 15, 3, "0x3"},
        {"BLK_MAX", 0x1000006E, quorix::QEDI_PARAM_INT, 1, 0x7FFFFFF, 0xFFFF, "0xFFFF"},
        {"GATE_RESP", 0x1000006F, quorix::QEDI_PARAM_INT, 0, 1, 0, "0x0"},
        {"DISABLE_GATING", 0x10000007, quorix::QEDI_PARAM_BOOL, loom::kNoMinimum, loom::kNoMaximum, 0,
         "false"},
    };
    // The loop runs to parameterCount and indexes `expected`, so a larger count must end the test
    // here instead of reading past the array.
    ASSERT_EQ(own.parameterCount, std::size(expected));
    for (uint32_t i = 0; i < own.parameterCount; ++i) {
        const quorix::QEDIParameterInfo_t& p = own.parameterInfos[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(p.name, expected[i].name);
        EXPECT_EQ(p.id, expected[i].id);
        EXPECT_EQ(p.dataType, expected[i].type);
        EXPECT_EQ(p.minValue, expected[i].min);
        EXPECT_EQ(p.maxValue, expected[i].max);
        EXPECT_EQ(p.defaultValue, expected[i].value);
        EXPECT_STREQ(p.defaultString, expected[i].text);
        EXPECT_EQ(p.isRunTime, 0u);
    }
    EXPECT_STREQ(own.parameterInfos[2].description,
                 "Response on data AHB when accessed during programming lock: 0 = wait, 1 = bus error");
}

TEST(MpcFactory, TheBusSlaveSizeIsSetByTheParent) {
    ZRK_TQB2_Tessel_Z44_UVO_NMS::ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_MemoryProtectionController
        filter;
    const loom::ParameterRow* size = filter.find("size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->id, 0x90000077u);
    EXPECT_STREQ(size->description, "Addressable range of device (0 means 2^64)");
    // The row can still be found with its id and description, but the filter hides it.
    EXPECT_TRUE(ParameterFilter::hides(*size));
}

TEST(MpcFactory, ParametersAreClampedToTheirRanges) {
    // Values outside the range move to the nearest limit, 99 to 15 and 0 to 1; they do not fall
    // back to the defaults 3 and 0xFFFF.
    MpcBench bench({{"BLK_CFG", "99"}, {"BLK_MAX", "0"}});
    EXPECT_EQ(bench.get(mpc::BLK_CFG), 15u);
    EXPECT_EQ(bench.get(mpc::BLK_MAX), 1u);
}

// Fetches the registers of the first group, which must be named "Default". EXPECT is used
// throughout because ASSERT needs a function that returns void.
std::vector<quorix::QEDIRegisterInfo_t> defaultGroup(quorix::QEDI& qedi) {
    quorix::QEDIRegisterGroup_t groups[4];
    uint32_t groupCount = 0;
    EXPECT_EQ(qedi.QEDIGetRegisterGroups(0, 4, &groupCount, groups), quorix::QEDI_RET_OK);
    // registerCount from the first query sizes the buffer for the second; the list is then cut to
    // the count actually delivered, so its size reflects what the view returned.
    std::vector<quorix::QEDIRegisterInfo_t> infos(groups[0].registerCount);
    uint32_t count = 0;
    EXPECT_STREQ(groups[0].name, "Default");
    EXPECT_EQ(qedi.QEDIGetRegisterMap(groups[0].groupId, 0, groups[0].registerCount, &count, infos.data()),
              quorix::QEDI_RET_OK);
    infos.resize(count);
    return infos;
}

struct MpcDebugView : ::testing::Test {
    MpcDebugView() {
        // The bench is already built when this body runs; the adapter maker only has to be in
        // place before configure().
        periph_rig::installRigAdapterMaker();
        bench.dut.configure();
    }
    MpcBench bench;
};

TEST_F(MpcDebugView, PropertiesNameTheType) {
    auto& getProperty = bench.dut.drive().getProperty;
    EXPECT_EQ(getProperty("component_name"), "TarnSS_MemoryProtectionController");
    EXPECT_EQ(getProperty("component_type"), "Peripheral");
    EXPECT_EQ(getProperty("description"), "Tarn Subsystem Memory Protection Controller");
    EXPECT_EQ(getProperty("hidden"), "0");
}

TEST_F(MpcDebugView, TwentyTwoRegistersInOrderUnderTheirOffsets) {
    struct Row {
        const char* name;
        const char* description;
        uint32_t id;
    };
    // Rows go by ascending offset, which puts PIDR4 at 0xFD0 ahead of PIDR0 at 0xFE0. Name and
    // description differ for some, such as BLK_LUT and the two INT_INFO registers. Matching is by
    // position, so one register added in the middle shifts all that follow.
    const Row rows[] = {
        {"CTRL", "CTRL", 0x0},
        {"BLK_MAX", "BLK_MAX", 0x10},
        {"BLK_CFG", "BLK_CFG", 0x14},
        {"BLK_IDX", "BLK_IDX", 0x18},
        {"BLK_LUT", "BLK_LUT[n]", 0x1C},
        {"INT_STAT", "INT_STAT", 0x20},
        {"INT_CLEAR", "INT_CLEAR", 0x24},
        {"INT_EN", "INT_EN", 0x28},
        {"INT_INFO1_virtual", "INT_INFO1", 0x2C},
        {"INT_INFO2_virtual", "INT_INFO2", 0x30},
        {"INT_SET", "INT_SET", 0x34},
        {"PIDR4", "Peripheral ID 4", 0xFD0},
        {"PIDR5", "Peripheral ID 5", 0xFD4},
        {"PIDR6", "Peripheral ID 6", 0xFD8},
        {"PIDR7", "Peripheral ID 7", 0xFDC},
        {"PIDR0", "Peripheral ID 0", 0xFE0},
        {"PIDR1", "Peripheral ID 1", 0xFE4},
        {"PIDR2", "Peripheral ID 2", 0xFE8},
        {"CIDR0", "Component ID 0", 0xFF0},
        {"CIDR1", "Component ID 1", 0xFF4},
        {"CIDR2", "Component ID 2", 0xFF8},
        {"CIDR3", "Component ID 3", 0xFFC},
    };
    const std::vector<quorix::QEDIRegisterInfo_t> infos = defaultGroup(bench.dut.debugView().target());
    ASSERT_EQ(infos.size(), std::size(rows));
    for (size_t i = 0; i < infos.size(); ++i) {
        EXPECT_STREQ(infos[i].name, rows[i].name);
        EXPECT_STREQ(infos[i].description, rows[i].description);
        EXPECT_EQ(infos[i].bitsWide, 32u);
    }
}

TEST_F(MpcDebugView, RegistersRunTheirRoutinesWithoutTheBusChecks) {
    periph_rig::DebugView view = bench.dut.debugView();
    view.writeRegister("BLK_IDX", 5);
    view.writeRegister("BLK_LUT", 0xCAFE);
    EXPECT_EQ(view.readRegister("BLK_IDX"), 6u) << "a debugger write advances the index";
    // The table write moved the index to 6, so it is set back to 5 to read the same word again.
    view.writeRegister("BLK_IDX", 5);
    EXPECT_EQ(view.readRegister("BLK_LUT"), 0xCAFEu);
    EXPECT_EQ(view.readRegister("BLK_IDX"), 6u) << "a debugger read advances the index";
    view.writeRegister("INT_EN", 1);
    // Raises the interrupt with no violation behind it; the debug write reaches both the status
    // register and the interrupt line.
    view.writeRegister("INT_SET", 1);
    EXPECT_EQ(view.readRegister("INT_STAT"), 1u);
    EXPECT_EQ(bench.irq.value(), loom::SignalState::Asserted);
    EXPECT_EQ(view.readRegister("PIDR0"), 0x60u);
    EXPECT_EQ(view.readParameter("BLK_MAX"), 0xFFFF);
}

}  // namespace
