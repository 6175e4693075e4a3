// The HLX-200's children: the child table (instance, type, filter class and
// the values the HLX-200 writes, with no parameters given), how its own
// parameters and given values reach the children's maps, and a child that
// is not created.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/hlx200/hlx200_children.h"
#include "tests/platform/hlx200/hlx200_fixture.h"

namespace {

using namespace hlx200_test;
namespace hlx200 = ZRK_TQB2_Tessel_Z44_UVO_NMS::hlx200;

// One expected child. The row's position counts too: the tests compare row i with kChildren[i] and
// with the i-th recorded creation, so a new child must be entered at its place in the creation
// order.
struct ChildCase {
    // Used for three checks: the name in the child table, the end of the creation name and the
    // instance part of the filter class name.
    const char* instance;
    // Can differ from the filter's type part: pdcm is created as PDCM, while its filter class
    // names TarnSS_PowerDependencyControlMatrix.
    const char* type;
    // The type part of the filter class name; null for an unfiltered child.
    const char* filterType;
    // Compared as a whole map, so an extra key fails as surely as a missing one. Numbers and flags
    // are held as decimal text.
    loom::Params values;
};

// clang-format off
const ChildCase kDefaultChildren[] = {
    {"timer0", "QWELL_Timer", nullptr, {}},
    {"timer1", "QWELL_Timer", nullptr, {}},
    {"qwell_dualtimer", "QWELL_DualTimer", nullptr, {}},
    {"mhu0", "TarnSS_MessageHandlingUnit", "TarnSS_MessageHandlingUnit", {{"platform_type", "0"}}},
    {"mhu1", "TarnSS_MessageHandlingUnit", "TarnSS_MessageHandlingUnit", {{"platform_type", "0"}}},
    {"secure_watchdog", "QWELL_Watchdog", nullptr, {}},
    {"nonsecure_watchdog", "QWELL_Watchdog", nullptr, {}},
    {"clockdivider", "ClockDivider", "ClockDivider", {{"mul", "25000000"}}},
    {"clock32kHz", "ClockDivider", "ClockDivider", {{"mul", "32000"}}},
    {"secure_control_register_block", "TQB2_SecureCtrl", "TQB2_SecureCtrl", {{"NSC_CFG_0", "0"}, {"NSC_CFG_1", "0"}, {"DISABLE_GATING", "1"}, {"platform_type", "0"}, {"APBPPCEXP_DIS0", "0"}, {"APBPPCEXP_DIS1", "0"}, {"APBPPCEXP_DIS2", "0"}, {"APBPPCEXP_DIS3", "0"}, {"AHBPPCEXP_DIS0", "0"}, {"AHBPPCEXP_DIS1", "0"}, {"AHBPPCEXP_DIS2", "0"}, {"AHBPPCEXP_DIS3", "0"}}},
    {"mpc_tarnss_internal_sram0", "TarnSS_MemoryProtectionController", "TarnSS_MemoryProtectionController", {{"BLK_CFG", "3"}, {"BLK_MAX", "3"}, {"GATE_RESP", "0"}, {"DISABLE_GATING", "1"}}},
    {"mpc_tarnss_internal_sram1", "TarnSS_MemoryProtectionController", "TarnSS_MemoryProtectionController", {{"BLK_CFG", "3"}, {"BLK_MAX", "3"}, {"GATE_RESP", "0"}, {"DISABLE_GATING", "1"}}},
    {"mpc_tarnss_internal_sram2", "TarnSS_MemoryProtectionController", "TarnSS_MemoryProtectionController", {{"BLK_CFG", "3"}, {"BLK_MAX", "3"}, {"GATE_RESP", "0"}, {"DISABLE_GATING", "1"}}},
    {"mpc_tarnss_internal_sram3", "TarnSS_MemoryProtectionController", "TarnSS_MemoryProtectionController", {{"BLK_CFG", "3"}, {"BLK_MAX", "3"}, {"GATE_RESP", "0"}, {"DISABLE_GATING", "1"}}},
    {"apb_ppc_tarnss_subsystem0", "TarnSS_PeripheralProtectionController", "TarnSS_PeripheralProtectionController", {{"DISABLE_GATING", "1"}}},
    {"apb_ppc_tarnss_subsystem1", "TarnSS_PeripheralProtectionController", "TarnSS_PeripheralProtectionController", {{"DISABLE_GATING", "1"}}},
    {"s32k_timer", "QWELL_Timer", nullptr, {}},
    {"s32k_watchdog", "QWELL_Watchdog", nullptr, {}},
    {"pdcm", "PDCM", "TarnSS_PowerDependencyControlMatrix", {{"ppu_version", "0"}}},
    {"acg_sram0", "TarnSS_AccessControlGate", "TarnSS_AccessControlGate", {{"enabled", "0"}}},
    {"acg_sram1", "TarnSS_AccessControlGate", "TarnSS_AccessControlGate", {{"enabled", "0"}}},
    {"acg_sram2", "TarnSS_AccessControlGate", "TarnSS_AccessControlGate", {{"enabled", "0"}}},
    {"acg_sram3", "TarnSS_AccessControlGate", "TarnSS_AccessControlGate", {{"enabled", "0"}}},
    {"acg_cpu0", "TarnSS_AccessControlGate", "TarnSS_AccessControlGate", {{"enabled", "0"}}},
    {"acg_cpu1", "TarnSS_AccessControlGate", "TarnSS_AccessControlGate", {{"enabled", "0"}}},
    {"sys_ppu", "PPUv0", "PPUv0", {{"device_channels", "1"}, {"default_power_state_on", "1"}, {"func_ret", "0"}, {"mem_off", "0"}, {"full_ret", "2"}, {"mem_ret", "0"}, {"dynamic_off", "1"}, {"dynamic_on", "1"}, {"logic_ret", "0"}, {"dynamic_warm_reset", "0"}}},
    {"cpu0core_ppu", "PPUv0", "PPUv0", {{"device_channels", "0"}, {"default_power_state_on", "1"}, {"func_ret", "0"}, {"mem_off", "0"}, {"full_ret", "2"}, {"mem_ret", "0"}, {"dynamic_off", "1"}, {"dynamic_on", "1"}, {"logic_ret", "0"}, {"dynamic_warm_reset", "1"}, {"use_active_signal", "1"}}},
    {"cpu0dbg_ppu", "PPUv0", "PPUv0", {{"device_channels", "1"}, {"default_power_state_on", "0"}, {"func_ret", "0"}, {"mem_off", "0"}, {"full_ret", "0"}, {"mem_ret", "0"}, {"dynamic_off", "1"}, {"dynamic_on", "1"}, {"logic_ret", "0"}, {"dynamic_warm_reset", "0"}, {"use_active_signal", "1"}}},
    {"cpu1core_ppu", "PPUv0", "PPUv0", {{"device_channels", "0"}, {"default_power_state_on", "1"}, {"func_ret", "0"}, {"mem_off", "0"}, {"full_ret", "2"}, {"mem_ret", "0"}, {"dynamic_off", "1"}, {"dynamic_on", "1"}, {"logic_ret", "0"}, {"dynamic_warm_reset", "1"}}},
    {"cpu1dbg_ppu", "PPUv0", "PPUv0", {{"device_channels", "1"}, {"default_power_state_on", "0"}, {"func_ret", "0"}, {"mem_off", "0"}, {"full_ret", "0"}, {"mem_ret", "0"}, {"dynamic_off", "1"}, {"dynamic_on", "1"}, {"logic_ret", "0"}, {"dynamic_warm_reset", "0"}}},
    {"crypto_ppu", "PPUv0", "PPUv0", {{"device_channels", "1"}, {"default_power_state_on", "0"}, {"func_ret", "0"}, {"mem_off", "0"}, {"full_ret", "0"}, {"mem_ret", "0"}, {"dynamic_off", "1"}, {"dynamic_on", "1"}, {"logic_ret", "0"}, {"dynamic_warm_reset", "0"}}},
    {"vardel_ppu", "PPUv0", "PPUv0", {{"device_channels", "1"}, {"default_power_state_on", "0"}, {"func_ret", "0"}, {"mem_off", "0"}, {"full_ret", "0"}, {"mem_ret", "0"}, {"dynamic_off", "1"}, {"dynamic_on", "1"}, {"logic_ret", "0"}, {"dynamic_warm_reset", "0"}}},
    {"dbg_ppu", "PPUv0", "PPUv0", {{"device_channels", "1"}, {"default_power_state_on", "1"}, {"func_ret", "0"}, {"mem_off", "0"}, {"full_ret", "0"}, {"mem_ret", "0"}, {"dynamic_off", "1"}, {"dynamic_on", "1"}, {"logic_ret", "0"}, {"dynamic_warm_reset", "0"}}},
    {"ram0_ppu", "PPUv0", "PPUv0", {{"device_channels", "1"}, {"default_power_state_on", "1"}, {"func_ret", "0"}, {"mem_off", "0"}, {"full_ret", "0"}, {"mem_ret", "2"}, {"dynamic_off", "1"}, {"dynamic_on", "1"}, {"logic_ret", "0"}, {"dynamic_warm_reset", "0"}}},
    {"ram1_ppu", "PPUv0", "PPUv0", {{"device_channels", "1"}, {"default_power_state_on", "0"}, {"func_ret", "0"}, {"mem_off", "0"}, {"full_ret", "0"}, {"mem_ret", "2"}, {"dynamic_off", "1"}, {"dynamic_on", "1"}, {"logic_ret", "0"}, {"dynamic_warm_reset", "0"}}},
    {"ram2_ppu", "PPUv0", "PPUv0", {{"device_channels", "1"}, {"default_power_state_on", "0"}, {"func_ret", "0"}, {"mem_off", "0"}, {"full_ret", "0"}, {"mem_ret", "2"}, {"dynamic_off", "1"}, {"dynamic_on", "1"}, {"logic_ret", "0"}, {"dynamic_warm_reset", "0"}}},
    {"ram3_ppu", "PPUv0", "PPUv0", {{"device_channels", "1"}, {"default_power_state_on", "0"}, {"func_ret", "0"}, {"mem_off", "0"}, {"full_ret", "0"}, {"mem_ret", "2"}, {"dynamic_off", "1"}, {"dynamic_on", "1"}, {"logic_ret", "0"}, {"dynamic_warm_reset", "0"}}},
    {"tarnss_systeminfo", "TarnSS_SystemInfo", "TarnSS_SystemInfo", {{"platform_type", "0"}, {"has_crypto", "0"}}},
    {"tarnss_systemcontrol", "TarnSS_SystemControl", "TarnSS_SystemControl", {{"platform_type", "0"}, {"cpu0wait", "0"}, {"cpu1wait", "0"}}},
    {"tarnss_cpuidentity", "TarnSS_CPUIdentity", "TarnSS_CPUIdentity", {{"platform_type", "0"}}},
    {"idau_labeller", "LabellerIdauSecurity", nullptr, {}},
    {"tarnss_internal_sram0", "RAMDevice", nullptr, {}},
    {"tarnss_internal_sram1", "RAMDevice", nullptr, {}},
    {"tarnss_internal_sram2", "RAMDevice", nullptr, {}},
    {"tarnss_internal_sram3", "RAMDevice", nullptr, {}},
    {"mem_switch_internal_sram", "QFXBusRouter", nullptr, {}},
    {"tarnss_internal_sram_decoder", "BusDecoder", nullptr, {}},
    {"mem_switch_internal_sram_mpc", "QFXBusRouter", nullptr, {}},
    {"internal_sram_mpc_busdecoder", "BusDecoder", nullptr, {}},
    {"exclusive_monitor_decoder", "BusDecoder", nullptr, {}},
    {"tarnss_peripherals_subsystem", "BusDecoder", nullptr, {}},
    {"mem_switch_ppu", "QFXBusRouter", nullptr, {}},
    {"ppu_busdecoder", "BusDecoder", nullptr, {}},
    {"qfxbusdecoder", "BusDecoder", nullptr, {}},
    {"mem_switch_internal_gorsel_tcm", "QFXBusRouter", nullptr, {}},
    {"internal_gorsel_tcm", "RAMDevice", nullptr, {}},
    {"bus_error_warning_memory", "WarningMemory", "WarningMemory", {{"warning", "Attempted to access unmapped address."}, {"warn_on_reads", "1"}, {"warn_on_writes", "1"}, {"abort_on_reads", "1"}, {"abort_on_writes", "1"}}},
    {"exclusive_squasher", "QFXBusExclusiveSquasher", nullptr, {}},
    {"exclusive_monitor_tarnss_internal_sram0", "QFXBusExclusiveMonitor", "QFXBusExclusiveMonitor", {{"match_access_width", "1"}}},
    {"exclusive_monitor_tarnss_internal_sram1", "QFXBusExclusiveMonitor", "QFXBusExclusiveMonitor", {{"match_access_width", "1"}}},
    {"exclusive_monitor_tarnss_internal_sram2", "QFXBusExclusiveMonitor", "QFXBusExclusiveMonitor", {{"match_access_width", "1"}}},
    {"exclusive_monitor_tarnss_internal_sram3", "QFXBusExclusiveMonitor", "QFXBusExclusiveMonitor", {{"match_access_width", "1"}}},
    {"nmi_or_gate", "OrGate", nullptr, {}},
    {"signal_router", "SignalRouter", "SignalRouter", {{"platform_type", "0"}}},
};
// clang-format on

TEST(HLX200Children, TheChildTableWithNoParametersGiven) {
    auto hlx = makeHLX200();
    // Both sizes must match before the loop, which indexes this table and the creation log up to
    // kChildCount; a shorter one would be read past its end.
    ASSERT_EQ(std::size(kDefaultChildren), hlx200::kChildCount);
    ASSERT_EQ(creations().size(), hlx200::kChildCount);
    for (size_t i = 0; i < hlx200::kChildCount; ++i) {
        const ChildCase& c = kDefaultChildren[i];
        SCOPED_TRACE(c.instance);
        EXPECT_STREQ(hlx200::kChildren[i].instanceName, c.instance);
        EXPECT_STREQ(hlx200::kChildren[i].typeName, c.type);
        // The colon in the parent's name "board:hlx200" becomes a dot and the child follows a new
        // colon, so timer0 is created as "board.hlx200:timer0".
        EXPECT_EQ(creations()[i].name, std::string("board.hlx200:") + c.instance);
        EXPECT_EQ(creations()[i].params, c.values);
        // Children are held under the same index as their row in the child table.
        EXPECT_NE(hlx->child(i), nullptr);
        const ParameterFilter* filter = hlx->filterOf(c.instance);
        // Either both are null or both are set. The fatal check also guarantees that filterType is
        // not null where the class name is put together below.
        ASSERT_EQ(filter != nullptr, c.filterType != nullptr);
        if (!filter) continue;
        // For mhu0 this gives "ParameterFilter_mhu0_of_TarnSS_MessageHandlingUnit_to_HLX200".
        const std::string filterClass =
            std::string("ParameterFilter_") + c.instance + "_of_" + c.filterType + "_to_HLX200";
        // The text of typeid's name depends on the compiler and can carry mangling or a namespace,
        // so the class name is searched for within it.
        EXPECT_NE(std::string(typeid(*filter).name()).find(filterClass), std::string::npos);
    }
}

// Builds the full event log that construction should leave and compares it in one step. With 64
// children and 23 types that is 23 makes, 64 creations and 23 releases, 110 events in all; a
// second factory for a type or an early release would break the match.
TEST(HLX200Children, OneFactoryPerTypeLivesUntilTheLastChildIsCreated) {
    auto hlx = makeHLX200();
    std::vector<std::string> expected;
    for (const char* type : hlx200::kFactoryOrder) expected.push_back("make " + std::string(type));
    // The names come from the creation log itself, so this test fixes where creations fall between
    // makes and releases, while the names are checked against the child table in the test above.
    for (const Creation& creation : creations()) expected.push_back("create " + creation.name);
    // Factories are released in the order they were made, not in reverse.
    for (const char* type : hlx200::kFactoryOrder) expected.push_back("release " + std::string(type));
    EXPECT_EQ(factoryEvents(), expected);
    EXPECT_EQ(std::size(hlx200::kFactoryOrder), 23u);
}

// One question to one child: with the parameters in given, what value does instance receive under
// key?
struct ValueCase {
    const char* title;
    // The HLX-200's own parameters stand under their plain names, a child's value under
    // "<instance>.<key>".
    loom::Params given;
    const char* instance;
    // The key as the child sees it, without the instance prefix: "timer0.clk_div.mul" arrives as
    // "clk_div.mul", so only the first dot separates the child's name.
    const char* key;
    // Null: the key is absent from the child's map.
    const char* expected;
};

// The values show the rules on the way down. A platform type above 4 is limited to 4, and 4 is
// handed to children as 2, so 7 arrives as 2. A mask is limited to 16 bits: 0x1FFFF is 131071 and
// arrives as 65535. The gates are enabled for types 2 and 4 when DISABLE_GATING is false, but stay
// at 0 for type 3. A key the HLX-200 sets itself, such as clockdivider.mul, overrides the given
// value, while clockdivider.div passes unchanged.
const ValueCase kValueCases[] = {
    {"type 4 is given as 2", {{"platform_type", "4"}}, "mhu1", "platform_type", "2"},
    {"type 4 to the secure control block",
     {{"platform_type", "4"}},
     "secure_control_register_block",
     "platform_type",
     "2"},
    {"type 4 to the signal router", {{"platform_type", "4"}}, "signal_router", "platform_type", "2"},
    {"type 7 reads as 4", {{"platform_type", "7"}}, "tarnss_cpuidentity", "platform_type", "2"},
    {"type 3 passes", {{"platform_type", "3"}}, "tarnss_systemcontrol", "platform_type", "3"},
    {"type 4 with gating on enables the gates",
     {{"platform_type", "4"}, {"DISABLE_GATING", "false"}},
     "acg_cpu1",
     "enabled",
     "1"},
    {"type 4 with gating off", {{"platform_type", "4"}}, "acg_sram0", "enabled", "0"},
    {"type 2 with gating on", {{"platform_type", "2"}, {"DISABLE_GATING", "0"}}, "acg_sram3", "enabled", "1"},
    {"type 2 with gating off", {{"platform_type", "2"}, {"DISABLE_GATING", "1"}}, "acg_cpu0", "enabled", "0"},
    {"type 3 with gating on", {{"platform_type", "3"}, {"DISABLE_GATING", "0"}}, "acg_cpu0", "enabled", "0"},
    {"gating on reaches the controllers",
     {{"DISABLE_GATING", "false"}},
     "mpc_tarnss_internal_sram2",
     "DISABLE_GATING",
     "0"},
    {"cpu1 held: its core unit starts off",
     {{"tarnss_systemcontrol.cpu1wait", "true"}},
     "cpu1core_ppu",
     "default_power_state_on",
     "0"},
    {"cpu1 held: cpu0's core unit stays on",
     {{"tarnss_systemcontrol.cpu1wait", "true"}},
     "cpu0core_ppu",
     "default_power_state_on",
     "1"},
    {"cpu1 held reaches the system control",
     {{"tarnss_systemcontrol.cpu1wait", "true"}},
     "tarnss_systemcontrol",
     "cpu1wait",
     "1"},
    {"a given text reaches the system control as 1",
     {{"tarnss_systemcontrol.cpu0wait", "TRUE"}},
     "tarnss_systemcontrol",
     "cpu0wait",
     "1"},
    {"the masks are clamped",
     {{"APBPPCEXP_DIS0", "0x1FFFF"}},
     "secure_control_register_block",
     "APBPPCEXP_DIS0",
     "65535"},
    {"a mask in hexadecimal",
     {{"AHBPPCEXP_DIS3", "0x12"}},
     "secure_control_register_block",
     "AHBPPCEXP_DIS3",
     "18"},
    {"crypto reaches the system information", {{"has_crypto", "1"}}, "tarnss_systeminfo", "has_crypto", "1"},
    {"a hidden value is replaced", {{"clockdivider.mul", "5"}}, "clockdivider", "mul", "25000000"},
    {"a hidden value of a controller is replaced",
     {{"mpc_tarnss_internal_sram0.BLK_MAX", "9"}},
     "mpc_tarnss_internal_sram0",
     "BLK_MAX",
     "3"},
    {"a visible value passes", {{"clockdivider.div", "3"}}, "clockdivider", "div", "3"},
    {"any value of timer0 passes", {{"timer0.clk_div.mul", "7"}}, "timer0", "clk_div.mul", "7"},
    {"a key naming no child reaches none", {{"timer.mul", "7"}}, "timer0", "mul", nullptr},
    {"an own key reaches no child", {{"platform_type", "2"}}, "timer0", "platform_type", nullptr},
};

TEST(HLX200Children, OwnParametersAndGivenValuesReachTheChildren) {
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.title);
        // A new HLX-200 for each case also empties the creation log, so receivedBy cannot find a
        // map left by the case before.
        auto hlx = makeHLX200(c.given);
        // Kept in a local variable because found is an iterator into it.
        const loom::Params received = receivedBy(c.instance);
        const auto found = received.find(c.key);
        // An absent key is the expected result here. If the child itself were missing, receivedBy
        // would already have recorded a failure, so its empty map cannot pass unnoticed.
        if (!c.expected) {
            EXPECT_EQ(found, received.end());
            continue;
        }
        // Fatal, because the next line dereferences found; it also ends the remaining cases.
        ASSERT_NE(found, received.end());
        // The comparison is of text, so a mask given as "0x12" must arrive rewritten as "18".
        EXPECT_EQ(found->second, c.expected);
    }
}

// Tries the near misses of a child key: an unknown instance, an instance name with a letter added,
// a name without a dot and a key with nothing before the dot. None may be matched by prefix or
// treated as a value for all children.
TEST(HLX200Children, KeysNamingNoChildReachNoChild) {
    auto hlx = makeHLX200({{"nochild.mul", "1"}, {"timer0x.a", "1"}, {"timer", "1"}, {".div", "1"}});
    // Checked first because the loop indexes the creation log by child.
    ASSERT_EQ(creations().size(), hlx200::kChildCount);
    // All children are compared with their default maps, so a stray key is found wherever it
    // lands.
    for (size_t i = 0; i < hlx200::kChildCount; ++i)
        EXPECT_EQ(creations()[i].params, kDefaultChildren[i].values) << kDefaultChildren[i].instance;
}

// The default parameters must build without anything being reported; messages are queued on the
// component, so they can be read after construction.
TEST(HLX200Children, ConstructionQueuesNoMessage) {
    auto hlx = makeHLX200();
    EXPECT_TRUE(hlx->queuedMessages().empty());
}

// One way for construction to fail, chosen by the type table alone; the parameters stay at their
// defaults.
struct FaultCase {
    // A pointer, so that the cases refer to the shared tables instead of copying them.
    const ComponentTypeTable* types;
    // The complete exception text, which names the parent, the child and its type.
    const char* message;
    // Counts calls to the factories, including the one whose result was missing or refused, since
    // a creation is recorded before the component is made.
    size_t creationsBeforeFailure;
};

TEST(HLX200Children, AChildThatIsNotCreatedEndsConstruction) {
    // The counts follow from the child order. timer0 is the first child and its factory is called,
    // giving 1. nmi_or_gate is the 63rd; its component is made and then refused, giving 63.
    // exclusive_squasher is the 58th, but without a row there is no factory to call, giving 57; a
    // missing type is thus reported when its child's turn comes, not before the first creation.
    const FaultCase cases[] = {
        {&kTimerMakesNothingTypes, "board.hlx200: child 'timer0' (QWELL_Timer) was not created", 1},
        {&kOrGateOfAnotherClassTypes, "board.hlx200: child 'nmi_or_gate' (OrGate) was not created", 63},
        {&kWithoutSquasherTypes,
         "board.hlx200: child 'exclusive_squasher' (QFXBusExclusiveSquasher) has a type the type table lacks",
         57},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            // The result is dropped. Should construction succeed, the component is destroyed at
            // once and the next line records the failure.
            makeHLX200({}, *c.types);
            ADD_FAILURE() << "constructed";
        } catch (const std::runtime_error& error) {
            // Another exception type is not caught here and fails the test through GoogleTest.
            EXPECT_STREQ(error.what(), c.message);
        }
        // The log outlives the failed construction, because it is cleared at the start of
        // makeHLX200 and not at its end.
        EXPECT_EQ(creations().size(), c.creationsBeforeFailure);
        // The doubles made before the failure must be destroyed while the exception leaves the
        // constructor. In the OrGate case that covers 63 of them: the 62 children already accepted
        // and the refused one.
        EXPECT_EQ(liveDoubles(), 0);
        // Searching backwards from position 0 can match at the start of the event only, which
        // makes rfind a prefix test.
        const auto startingWith = [](const char* prefix) {
            return std::count_if(factoryEvents().begin(), factoryEvents().end(),
                                 [&](const std::string& event) { return event.rfind(prefix, 0) == 0; });
        };
        // Factories must be released on the failure path as well. Only the numbers are compared,
        // because the replaced rows log their factories as "empty" or "any" and not under the
        // child type.
        EXPECT_EQ(startingWith("release "), startingWith("make "));
    }
}

}  // namespace
