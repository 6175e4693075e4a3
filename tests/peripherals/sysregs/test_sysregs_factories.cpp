// The four register blocks' factories: one entry each (the bus slave and the
// bus master publish none), their target records and parameter tables field
// by field with the uncounted closing record, the bus slaves' filters, the
// properties, and the proxy through which the bus slave's debug interface
// is shown with its filter.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "debug/core/factory_handle.h"
#include "debug/core/qedi.h"
#include "framework/composite/leaf_component.h"
#include "framework/generated/child_debug_interface.h"
#include "framework/generated/qedi_parameter_proxy.h"
#include "peripherals/sysregs/sysregs_rows.h"
#include "peripherals/sysregs/tarnss_cpu_identity.h"
#include "peripherals/sysregs/tarnss_message_handling_unit.h"
#include "peripherals/sysregs/tarnss_system_control.h"
#include "peripherals/sysregs/tarnss_system_info.h"
#include "sysregs_bench.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// The range of a parameter that declares no limits of its own, as with the boolean parameters and
// the bus slaves' size.
constexpr int64_t kFullMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kFullMax = std::numeric_limits<int64_t>::max();

// One expected row of a parameter table, compared field by field with the published record. There
// is no field for isRunTime because it must be 0 in all these rows.
struct ParameterCase {
    uint32_t id;
    const char* name;
    uint32_t type;
    int64_t min;
    int64_t max;
    // The default as a signed 64-bit number. For debugger_master_id it is 0xFFFFFFFF, a positive
    // value here, although reading the live parameter gives -1.
    int64_t value;
    const char* text;
    const char* description;
};

// What one block must publish: its factory function, its target record, its parameters in table
// order and its children in the order of the child list.
struct BlockCase {
    loom::ComponentFactory* (*make)();
    const char* typeName;
    const char* description;
    std::vector<ParameterCase> parameters;
    std::vector<std::string> children;
};

// Shared by the two blocks whose platform type ends at 4. The other two have ranges up to 5 and 3,
// with texts of their own.
const char* const kToHlx300 = "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 ; 3:TAVI ; 4:Brimhold_HLX-300";

// Texts are compared character by character, so odd spacing, a missing separator or the mixed case
// of "0xFFFFffff" is part of the expectation. Platform type defaults to 0 in all four blocks,
// which is the type a bench gets when it passes no parameters.
const BlockCase kBlocks[] = {
    {&nms::create_TarnSS_CPUIdentity_factory,
     "TarnSS_CPUIdentity",
     "Tarn Subsystem CPU_IDENTITY registers",
     {{0x1000005C, "platform_type", quorix::QEDI_PARAM_INT, 0, 5, 0, "0",
       "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 ; 3:TAVI ; 4:Brimhold_HLX-300 ; 5:Brimhold_HLX-310"},
      {0x100000A1, "debugger_master_id", quorix::QEDI_PARAM_INT, 0, 0xFFFFFFFF, 0xFFFFFFFF, "0xFFFFffff",
       ""}},
     {"busslave"}},
    {&nms::create_TarnSS_SystemControl_factory,
     "TarnSS_SystemControl",
     "Tarn Subsystem System Control registers",
     {{0x1000005C, "platform_type", quorix::QEDI_PARAM_INT, 0, 3, 0, "0",
       "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 3:TAVI"},
      {0x1000009D, "cpu0wait", quorix::QEDI_PARAM_BOOL, kFullMin, kFullMax, 0, "false",
       "Whether to hold cpu0 in reset at boot"},
      {0x1000009E, "cpu1wait", quorix::QEDI_PARAM_BOOL, kFullMin, kFullMax, 1, "true",
       "Whether to hold cpu1 in reset at boot"}},
     {"busslave", "busmaster"}},
    {&nms::create_TarnSS_SystemInfo_factory,
     "TarnSS_SystemInfo",
     "Tarn Subsystem System Information registers",
     {{0x1000005C, "platform_type", quorix::QEDI_PARAM_INT, 0, 4, 0, "0", kToHlx300},
      {0x1000008F, "has_crypto", quorix::QEDI_PARAM_BOOL, kFullMin, kFullMax, 0, "false",
       "Sigilbox Included. 0:No, 1: Yes"}},
     {"busslave"}},
    {&nms::create_TarnSS_MessageHandlingUnit_factory,
     "TarnSS_MessageHandlingUnit",
     "Tarn Subsystem Message Handling Unit",
     {{0x1000005C, "platform_type", quorix::QEDI_PARAM_INT, 0, 4, 0, "0", kToHlx300}},
     {"busslave"}},
};

using FactoryPtr = loom::FactoryHandle;

TEST(SysregsFactories, OneEntryWithTheTargetRecordAndTheParameterTable) {
    for (const BlockCase& block : kBlocks) {
        SCOPED_TRACE(block.typeName);
        FactoryPtr factory(block.make());
        ASSERT_EQ(factory->getNumberOfEntries(), 1u);
        // A second call must not append the entry again, which would give 2.
        EXPECT_EQ(factory->getNumberOfEntries(), 1u) << "built once";
        // The one entry has index 0, so index 1 is the first past the end and gives null.
        EXPECT_EQ(factory->getEntry(1), nullptr);
        // The bus slave is a child of the block but has no entry in the factory; its name finds
        // nothing.
        EXPECT_EQ(factory->findEntry("busslave"), nullptr);
        const loom::ComponentInstanceInfo& own = *factory->findEntry("");
        const quorix::QEDITargetInfo_t& target = *own.targetInfo;
        EXPECT_EQ(target.id, 0u);
        EXPECT_STREQ(target.targetName, block.typeName);
        EXPECT_STREQ(target.version, "11.22.38");
        EXPECT_STREQ(target.description, block.description);
        EXPECT_STREQ(target.classification, "Other");
        // This must hold before the loop, which indexes the published table by the length of the
        // expected one.
        ASSERT_EQ(own.parameterCount, block.parameters.size());
        for (size_t i = 0; i < block.parameters.size(); ++i) {
            const ParameterCase& expected = block.parameters[i];
            const quorix::QEDIParameterInfo_t& p = own.parameterInfos[i];
            SCOPED_TRACE(expected.name);
            EXPECT_EQ(p.id, expected.id);
            EXPECT_STREQ(p.name, expected.name);
            EXPECT_EQ(p.dataType, expected.type);
            EXPECT_EQ(p.isRunTime, 0u);
            EXPECT_EQ(p.minValue, expected.min);
            EXPECT_EQ(p.maxValue, expected.max);
            EXPECT_EQ(p.defaultValue, expected.value);
            EXPECT_STREQ(p.defaultString, expected.text);
            EXPECT_STREQ(p.description, expected.description);
        }
        // The index equals the count, one past the last counted row. Reading it is valid because
        // the table ends with an extra record that parameterCount leaves out.
        const quorix::QEDIParameterInfo_t& closing = own.parameterInfos[own.parameterCount];
        EXPECT_EQ(closing.id, 0u);
        EXPECT_STREQ(closing.name, "");
        EXPECT_EQ(closing.dataType, quorix::QEDI_PARAM_BOOL);
        // The closing record differs from the rows above: it is marked as run-time and its maximum
        // is -1, where the real rows have 0 and limits of their own.
        EXPECT_EQ(closing.isRunTime, 1u);
        EXPECT_EQ(closing.maxValue, -1);
        EXPECT_STREQ(closing.defaultString, "0");
    }
}

TEST(SysregsFactories, BusSlaveFiltersHideTheWindowSizeAsSetByTheParent) {
    // One filter type for each block, held through the common base so that a single loop checks
    // that they all carry the same row.
    const std::unique_ptr<ParameterFilter> filters[] = {
        std::make_unique<nms::ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_CPUIdentity>(),
        std::make_unique<nms::ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_SystemControl>(),
        std::make_unique<nms::ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_SystemInfo>(),
        std::make_unique<nms::ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_MessageHandlingUnit>(),
    };
    for (const auto& filter : filters) {
        // The table has a single row, so size is the one parameter of the bus slave that these
        // filters list.
        ASSERT_EQ(filter->table().size(), 1u);
        const loom::ParameterRow* size = filter->find("size");
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(size->id, 0x90000077u);
        // Whether a row is hidden is worked out from the row itself by a static function, so the
        // filter object is not needed for it.
        EXPECT_TRUE(ParameterFilter::hides(*size));
        EXPECT_EQ(size->dataType, quorix::QEDI_PARAM_INT);
        EXPECT_EQ(size->isRunTime, 0u);
        EXPECT_EQ(size->minValue, kFullMin);
        EXPECT_EQ(size->maxValue, kFullMax);
        EXPECT_EQ(size->defaultValue, 0);
        EXPECT_STREQ(size->defaultString, "0");
        EXPECT_STREQ(size->description, "Addressable range of device (0 means 2^64)");
    }
}

// Each block is configured but not started: its properties, children and proxy must exist before
// init and before any reset.
TEST(SysregsFactories, BlocksShowTheirTypeAndTheirBusSlaveThroughAProxyUntilTerminate) {
    for (const BlockCase& block : kBlocks) {
        SCOPED_TRACE(block.typeName);
        // An empty parameter map leaves the defaults in force, so these blocks run as platform
        // type 0.
        sysregs_test::RegisterBlockBench bench(block.make(), {});
        bench.dut.configure();
        auto& getProperty = bench.dut.drive().getProperty;
        EXPECT_EQ(getProperty("component_name"), block.typeName);
        EXPECT_EQ(getProperty("component_type"), "Other");
        EXPECT_EQ(getProperty("description"), block.description);
        EXPECT_EQ(getProperty("version"), "11.22.38");
        // A cast to a reference throws when the component is no leaf component, so the test fails
        // here instead of going on with a null pointer.
        auto& leaf = dynamic_cast<loom::LeafComponent&>(bench.dut.component());
        std::vector<std::string> children;
        for (loom::ComponentBase* child : leaf.children().list()) children.push_back(child->getName());
        // Order counts in this comparison: the system control block lists its bus slave before its
        // bus master.
        EXPECT_EQ(children, block.children);

        QEDIParameterProxy* proxy = leaf.childParameterProxies().find("busslave");
        // The lines below dereference the proxy, so the test stops here if there is none.
        ASSERT_NE(proxy, nullptr);
        quorix::QEDI* busSlave = nms::find_subcomponent_debug_interface(
            bench.dut.component().getName() + ".busslave", bench.dut.debugMap());
        ASSERT_NE(busSlave, nullptr);
        // The proxy and the lookup by full name must lead to the same object, so a debugger sees
        // one bus slave whichever way it gets there.
        EXPECT_EQ(proxy->target(), busSlave);

        // Terminate must be the last step. It deletes the proxy, so the pointer fetched above
        // dangles from here on, and only a fresh lookup may follow.
        bench.dut.drive().terminate();
        EXPECT_EQ(leaf.childParameterProxies().find("busslave"), nullptr) << "terminate deletes the proxy";
    }
}

}  // namespace
