// The type records and own parameter records of the eighteen catalogue
// types, field by field, and the versions their debug adapters report.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "catalog_test_support.h"
#include "debug/adapter/generated_adapter_rows.h"
#include "framework/threadcomp/generated_factories.h"
#include "peripherals/catalog/catalog_factories.h"

namespace {

using namespace ZRK_TQB2_Tessel_Z44_UVO_NMS;
using catalog_test::kBool;
using catalog_test::kInt;
using catalog_test::kMax;
using catalog_test::kMin;
using catalog_test::make;

// Compares what each catalogue factory reports about its own type with a table of expected values.
// Every case creates a factory, takes entry 0 and checks the type record, then each parameter
// record in order, and at last the sentinel behind them. A second test goes over the same table by
// type name and checks that the debug adapter's row carries the version the factory reports.
// Entries of children play no part here.
constexpr uint32_t kString = quorix::QEDI_PARAM_STRING;

// The expected contents of one parameter record. The numeric and the text default are separate
// fields and are both checked, so a change of default has to be made in both.
struct Parameter {
    const char* name;
    uint32_t dataType;
    uint32_t id;
    // Needs 64 bits: the RAMDevice size defaults to 0x100000000. String parameters have 0 here and
    // their default only in the text, such as "##".
    int64_t defaultValue;
    // The spelling counts, not the value: "0", "0x0" and "0x0000" all occur for zero and are not
    // interchangeable.
    const char* defaultString;
    // Both bounds are inclusive, as in rx_overrun_mode with its modes 0 to 2. Parameters without a
    // narrower range, boolean and string ones among them, have kMin and kMax.
    int64_t minValue;
    int64_t maxValue;
    bool isRunTime;
    const char* description;
};

// One expected type with the parameters it declares itself. An empty list means that the type has
// none of its own, even if a child has some: QWELL_GPIO lists nothing, though its bus slave has a
// size.
struct TypeCase {
    // Kept as a function so that each test creates a factory when it reaches the case and releases
    // it afterwards.
    loom::ComponentFactory* (*create)();
    const char* name;
    // Checked against the factory's record in the first test; the second compares that record with
    // the adapter row, so all three have to agree.
    const char* version;
    const char* description;
    const char* classification;
    // In the order of the factory's array, since the test compares by index. A new parameter has
    // to be inserted at its own place.
    std::vector<Parameter> parameters;
};

// Compared character by character, so the spelling and the spaces at the ends of the pieces belong
// to the expected value. The pieces are joined into one string, so where they break makes no
// difference.
const char* const kTextA =
    "A ClockTimerThread(64) is a drop-in replacement for a ClockTimer(64) component. The main difference to "
    "the ClockTimer component is that the ClockTimerThread runs the signal() callback from a proper "
    "scheduler "
    "thread. This mean that the signal() function may directly or indirectly invoke wait() functions to wait "
    "for time or events. This is not allowed for the ClockTimer component which does not use a thread. "
    "Components which issue bus transactions from within the timer signal() callback must use "
    "ClockTimerThread(64) rather than ClockTimer(64).";
// Close to kTextA but not equal to it: this one opens with ClockTimerThread64 and ClockTimer64
// without the brackets. The two types therefore need separate constants.
const char* const kTextB =
    "A ClockTimerThread64 is a drop-in replacement for ClockTimer64. The main difference to the ClockTimer "
    "component is that the ClockTimerThread runs the signal() callback from a proper scheduler thread. This "
    "mean that the signal() function may directly or indirectly invoke wait() functions to wait for time or "
    "events. This is not allowed for the ClockTimer component which does not use a thread. Components which "
    "issue bus transactions from within the timer signal() callback must use ClockTimerThread(64) rather "
    "than "
    "ClockTimer(64).";

// Used by the three GPIO test types, which must all report the same record, id included. The
// filters that hide it in the children have an entry of the same name under another id,
// 0x50000066.
const Parameter kTestEnable = {"GPIO_test_enable",           kBool, 0x10000066, 0, "false", kMin, kMax, false,
                               "Enable GPIO connection test"};

// clang-format off
const TypeCase kTypes[] = {
    {&new_QWELL_GPIO_ComponentFactory, "QWELL_GPIO", "11.22.38",
     "VELK Brindle General Purpose Input/Output", "Peripheral", {}},
    {&new_GPIO_Connection_Test_ComponentFactory, "GPIO_Connection_Test", "1.0", "", "", {kTestEnable}},
    {&new_GPIO_Port_Transfer_ComponentFactory, "GPIO_Port_Transfer", "1.0", "", "", {kTestEnable}},
    {&new_GPIO1_Connection_Test_ComponentFactory, "GPIO1_Connection_Test", "1.0", "", "", {kTestEnable}},
    {&new_RAMDevice_ComponentFactory, "RAMDevice", "11.22.38", "RAM device, can be dynamic or static ram.",
     "Peripheral", {
        {"size", kInt, 0x10000077, 0x100000000, "0x100000000", kMin, kMax, false, "Memory Size"},
        {"fill1", kInt, 0x10000068, 0xDFDFDFCF, "0xdfdfdfcf", kMin, kMax, false,
         "Fill pattern 1, initialise memory at start of simulation with alternating fill1, fill2 pattern"},
        {"fill2", kInt, 0x10000069, 0xCFDFDFDF, "0xcfdfdfdf", kMin, kMax, false,
         "Fill pattern 2, initialise memory at start of simulation with alternating fill1, fill2 pattern"},
        {"enable_atomic_ops", kBool, 0x10000078, 0, "false", kMin, kMax, false, "Supports Atomic Operations"}}},
    {&new_QWELL_UART_ComponentFactory, "QWELL_UART", "11.22.38", "VELK QWELL UART Module", "Peripheral", {
        {"out_file", kString, 0x10000079, 0, "", kMin, kMax, false,
         "Output file to hold data written by the UART (use '-' to send all output to stdout)"},
        {"in_file", kString, 0x1000007A, 0, "", kMin, kMax, false, "Input file for data to be read by the UART"},
        {"unbuffered_output", kBool, 0x1000007B, 0, "false", kMin, kMax, false, "Unbuffered output"},
        {"in_file_escape_sequence", kString, 0x1000007C, 0, "##", kMin, kMax, false, "Input file escape sequence"},
        {"shutdown_on_eot", kBool, 0x1000007D, 0, "false", kMin, kMax, false,
         "Shutdown simulation when a EOT (ASCII 4) char is transmitted (useful for regression tests when "
         "semihosting is not available)"},
        {"shutdown_tag", kString, 0x1000007E, 0, "", kMin, kMax, true,
         "Shutdown simulation when a string is transmitted"},
        {"rx_overrun_mode", kInt, 0x1000007F, 2, "0x2", 0, 2, false,
         "Block receive on RX_OVERRUN - 0:Never; 1:Before overrun; 2:After overrun"}}},
    {&new_TQB2_VGA_ComponentFactory, "TQB2_VGA", "11.22.38",
     "VGA display interface between main bus and visualisation.", "Other", {
        {"SCC_ID.AN", kInt, 0x10000008, 0, "0x0", 0, 4095, false,
         "SCC_ID[15:4], Primary part number i.e. Application Note number"},
        {"SCC_ID.Variant", kInt, 0x10000058, 0, "0x0", 0, 15, false, "SCC_ID[23:20], X in the FGPA version 'rXpY'"},
        {"SCC_ID.Revision", kInt, 0x10000059, 1, "0x1", 0, 15, false, "SCC_ID[3:0], Y in the FGPA version 'rXpY'"}}},
    {&new_TarnSS_PeripheralProtectionController_ComponentFactory, "TarnSS_PeripheralProtectionController",
     "11.22.38", "Tarn Subsystem Peripheral Protection Controller", "Peripheral", {
        {"diagnostics", kInt, 0x10000080, 0, "0", 0, 4, true, "Diagnostics"},
        {"NONSEC_MASK", kInt, 0x10000081, 0, "0x0000", 0, 0xFFFF, false,
         "16-bit wide mask for security checking of ports: 0 = check, 1 = mask"},
        {"DISABLE_GATING", kBool, 0x10000007, 0, "false", kMin, kMax, false, "Disable Memory gating logic"},
        {"PORTx_ENABLE", kInt, 0x10000070, 0xFFFF, "0xFFFF", 0, 0xFFFF, false,
         "Enable (1) or disable (0) port x (where x is between 0-15): enable = 1, disable = 0"}}},
    {&new_QWELL_SysCtrl_ComponentFactory, "QWELL_SysCtrl", "11.22.38", "Tessel-M Simple System Control",
     "Peripheral", {}},
    // unlock_key is this system's own addition to the catalogue's row: the
    // watchdog's unlock key as a setting.
    {&new_QWELL_Watchdog_ComponentFactory, "QWELL_Watchdog", "11.22.38", "VELK Watchdog Module", "Peripheral", {
        {"simhalt", kBool, 0x10000082, 0, "false", kMin, kMax, true, "Halt on reset."},
        {"unlock_key", kInt, 0x100000A2, 0x5A7C0DE5, "0x5A7C0DE5", 0, 0xFFFFFFFF, false,
         "Value that unlocks the watchdog registers when written to QWELL_WDOG_LOCK"}}},
    {&new_OrGate_ComponentFactory, "OrGate", "11.22.38", "Or Gate", "Signals", {}},
    {&new_BD417_DMAC_ComponentFactory, "BD417_DMAC", "11.22.38", "VELK Brindle DMA Controller(BD417/418)",
     "SystemIP", {
        {"fifo_size", kInt, 0x10000083, 16, "16", kMin, kMax, false, "Channel FIFO size in bytes"},
        {"max_transfer", kInt, 0x10000084, 256, "256", kMin, kMax, false, "Largest atomic transfer"},
        {"generate_clear", kBool, 0x10000085, 0, "false", kMin, kMax, false, "Generate clear response"},
        {"activate_delay", kInt, 0x10000086, 0, "0", kMin, kMax, false, "request delay"}}},
    {&new_ClockTimerThread_ComponentFactory, "ClockTimerThread", "11.22.38", kTextA, "Clocking", {}},
    {&new_ClockTimerThread64_ComponentFactory, "ClockTimerThread64", "11.22.38", kTextB, "Clocking", {}},
    {&new_SchedulerThread_ComponentFactory, "SchedulerThread", "11.22.38",
     "A SchedulerThread instance represents a co-routine thread in the simulation.", "Scheduler", {}},
    {&new_SchedulerThreadEvent_ComponentFactory, "SchedulerThreadEvent", "11.22.38",
     "A SchedulerThreadEvent instance is an auto-reset boolean condition variable other threads can wait on.",
     "Scheduler", {}},
    {&new_LabellerIdauSecurity_ComponentFactory, "LabellerIdauSecurity", "11.22.38", "", "", {
        {"diagnostics", kInt, 0x10000080, 0, "0", 0, 4, false, "Diagnostics"}}},
    {&new_SecurityModifier_ComponentFactory, "SecurityModifier", "11.22.38", "", "", {
        {"behaviour_ns_to_s", kInt, 0x10000072, 1, "1", kMin, kMax, false,
         "Behaviour for NS transactions to S space : 0:block 1:transmit 2:convert to S"},
        {"behaviour_s_to_ns", kInt, 0x10000073, 1, "1", kMin, kMax, false,
         "Behaviour for S transactions to NS space : 0:block 1:transmit 2:convert to NS"}}},
};
// clang-format on

TEST(CatalogRecords, TypeAndParameterRecordsHoldTheCatalogueValues) {
    for (const TypeCase& type : kTypes) {
        SCOPED_TRACE(type.name);
        // The handle keeps the factory alive to the end of the pass, while the pointers and
        // references below are in use.
        auto factory = make(type.create);
        // Entry 0 is the type itself; entries of children, where there are any, come after it.
        const loom::ComponentInstanceInfo* own = factory->getEntry(0);
        ASSERT_NE(own, nullptr);
        // The path is relative to the created component, so its own entry has an empty one.
        EXPECT_EQ(own->instancePath, "");
        const quorix::QEDITargetInfo_t& target = *own->targetInfo;
        EXPECT_STREQ(target.targetName, type.name);
        EXPECT_STREQ(target.version, type.version);
        EXPECT_STREQ(target.description, type.description);
        EXPECT_STREQ(target.classification, type.classification);
        // The count is held both in the type record and in the entry. Both must match before the
        // loop, which would otherwise read past the end of the factory's array.
        ASSERT_EQ(target.parameterCount, type.parameters.size());
        ASSERT_EQ(own->parameterCount, type.parameters.size());
        for (std::size_t i = 0; i < type.parameters.size(); ++i) {
            const Parameter& want = type.parameters[i];
            // Taken by position, so a swapped pair fails on the names first: for RAMDevice, index
            // 1 must be fill1.
            const quorix::QEDIParameterInfo_t& got = own->parameterInfos[i];
            // Adds the parameter to the type name already in the trace, so a failure names both,
            // such as QWELL_UART and shutdown_tag.
            SCOPED_TRACE(want.name);
            EXPECT_STREQ(got.name, want.name);
            EXPECT_EQ(got.dataType, want.dataType);
            EXPECT_EQ(got.id, want.id);
            // The number and the text on the next line are compared independently: rx_overrun_mode
            // must have 2 here and "0x2" there.
            EXPECT_EQ(got.defaultValue, want.defaultValue);
            EXPECT_STREQ(got.defaultString, want.defaultString);
            EXPECT_EQ(got.minValue, want.minValue);
            // The bounds are signed 64-bit values, so an upper limit of 0xFFFFFFFF, as for
            // unlock_key, stays positive.
            EXPECT_EQ(got.maxValue, want.maxValue);
            // The record holds a number, which must be exactly 1 or 0 and not just any nonzero
            // value.
            EXPECT_EQ(got.isRunTime, want.isRunTime ? 1u : 0u);
            EXPECT_STREQ(got.description, want.description);
        }
        // The uncounted sentinel ends every array, also an empty one.
        const quorix::QEDIParameterInfo_t& sentinel = own->parameterInfos[type.parameters.size()];
        // For OrGate, which has no parameters, this is element 0. Code that walks the array
        // without a count can stop at such a record.
        EXPECT_EQ(sentinel.id, 0u);
        // The name must be an empty string and not null, which this check would reject.
        EXPECT_STREQ(sentinel.name, "");
    }
}

// Ties two separately kept tables together by type name, so that a version changed in only one of
// them fails here.
TEST(CatalogRecords, VersionsAreThoseOfTheDebugAdapters) {
    for (const TypeCase& type : kTypes) {
        // The lookup uses the expected name, which the test above compares with the name the
        // factory reports.
        const loom::GeneratedAdapterRow* adapter = loom::findGeneratedAdapterRow(type.name);
        // A type without an adapter row ends the test here, before the null row is read.
        ASSERT_NE(adapter, nullptr) << type.name;
        // The handle is a temporary that lasts until the comparison has run, so the factory is
        // still alive while its version is read.
        EXPECT_STREQ(make(type.create)->getEntry(0)->targetInfo->version, adapter->version) << type.name;
    }
}

}  // namespace
