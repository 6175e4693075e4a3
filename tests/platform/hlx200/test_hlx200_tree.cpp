// The HLX-200 over the platform's type table: its factory's entry list, its
// own records, and the tree it builds: every child of its type with nothing
// reported, the debug set-up of "configure", the map of debug interfaces,
// the parameter proxies and "terminate".
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "debug/adapter/generated_adapter_maker.h"
#include "debug/core/qedi.h"
#include "framework/protocol/loom_control_protocol.h"
#include "platform/component_types.h"
#include "platform/hlx200/hlx200.h"
#include "platform/hlx200/hlx200_children.h"
#include "platform/signal_router.h"
#include "tests/platform/hlx200/hlx200_fixture.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using gen::kPlatformComponentTypes;

using hlx200_test::FactoryHandle;

// Checks the HLX200 component from two sides: what its factory publishes before anything is built,
// and what a built instance does. The factory tests walk the published entries by index and
// compare them with tables written out here, so the order of both tables counts. The tree tests
// share a fixture that builds one instance on a fake scheduler and drives it through a connected
// control port. There configure comes first, since the debug interface, the map of interfaces and
// the parameter proxies are read only after it, and terminate takes them away again.
struct Entry {
    // Dotted path below the component, as in "timer0.clk_div" for a child of a child; the
    // component's own entry has the empty path.
    const char* path;
    const char* typeName;
    // Names in published order. The list belongs to the instance, not to its type: "clockdivider"
    // publishes only "div" while "timer0.clk_div", also a ClockDivider, publishes "mul" and "div".
    std::vector<std::string> parameters;
};

// The watchdog's own parameters; "unlock_key" is this system's addition.
const std::vector<std::string> kWatchdogParameters = {"simhalt", "unlock_key"};

// clang-format off
const Entry kPublished[] = {
    {"", "HLX200", {"tarnss_systemcontrol.cpu0wait", "tarnss_systemcontrol.cpu1wait", "NSC_CFG_0", "NSC_CFG_1", "DISABLE_GATING", "has_crypto", "platform_type", "APBPPCEXP_DIS0", "APBPPCEXP_DIS1", "APBPPCEXP_DIS2", "APBPPCEXP_DIS3", "AHBPPCEXP_DIS0", "AHBPPCEXP_DIS1", "AHBPPCEXP_DIS2", "AHBPPCEXP_DIS3"}},
    {"timer0", "QWELL_Timer", {}},
    {"timer0.clk_div", "ClockDivider", {"mul", "div"}},
    {"timer0.counter", "CounterModule", {}},
    {"timer1", "QWELL_Timer", {}},
    {"timer1.clk_div", "ClockDivider", {"mul", "div"}},
    {"timer1.counter", "CounterModule", {}},
    {"qwell_dualtimer", "QWELL_DualTimer", {}},
    {"qwell_dualtimer.clk_div1", "ClockDivider", {"mul", "div"}},
    {"qwell_dualtimer.clk_div0", "ClockDivider", {"mul", "div"}},
    {"qwell_dualtimer.counter0", "CounterModule", {}},
    {"qwell_dualtimer.counter1", "CounterModule", {}},
    {"mhu0", "TarnSS_MessageHandlingUnit", {}},
    {"mhu1", "TarnSS_MessageHandlingUnit", {}},
    {"secure_watchdog", "QWELL_Watchdog", kWatchdogParameters},
    {"nonsecure_watchdog", "QWELL_Watchdog", kWatchdogParameters},
    {"clockdivider", "ClockDivider", {"div"}},
    {"clock32kHz", "ClockDivider", {"div"}},
    {"secure_control_register_block", "TQB2_SecureCtrl", {"FLASH_BLOCK_CFG", "SRAM_BLOCK_CFG", "FLASH_WATERMARK_SUPPORTED", "SRAM_WATERMARK_SUPPORTED"}},
    {"mpc_tarnss_internal_sram0", "TarnSS_MemoryProtectionController", {}},
    {"mpc_tarnss_internal_sram0.gating_disabled_thread_event", "SchedulerThreadEvent", {}},
    {"mpc_tarnss_internal_sram1", "TarnSS_MemoryProtectionController", {}},
    {"mpc_tarnss_internal_sram1.gating_disabled_thread_event", "SchedulerThreadEvent", {}},
    {"mpc_tarnss_internal_sram2", "TarnSS_MemoryProtectionController", {}},
    {"mpc_tarnss_internal_sram2.gating_disabled_thread_event", "SchedulerThreadEvent", {}},
    {"mpc_tarnss_internal_sram3", "TarnSS_MemoryProtectionController", {}},
    {"mpc_tarnss_internal_sram3.gating_disabled_thread_event", "SchedulerThreadEvent", {}},
    {"apb_ppc_tarnss_subsystem0", "TarnSS_PeripheralProtectionController", {"diagnostics", "NONSEC_MASK", "PORTx_ENABLE"}},
    {"apb_ppc_tarnss_subsystem1", "TarnSS_PeripheralProtectionController", {"diagnostics", "NONSEC_MASK", "PORTx_ENABLE"}},
    {"s32k_timer", "QWELL_Timer", {}},
    {"s32k_timer.clk_div", "ClockDivider", {"mul", "div"}},
    {"s32k_timer.counter", "CounterModule", {}},
    {"s32k_watchdog", "QWELL_Watchdog", kWatchdogParameters},
    {"pdcm", "PDCM", {}},
    {"acg_sram0", "TarnSS_AccessControlGate", {}},
    {"acg_sram1", "TarnSS_AccessControlGate", {}},
    {"acg_sram2", "TarnSS_AccessControlGate", {}},
    {"acg_sram3", "TarnSS_AccessControlGate", {}},
    {"acg_cpu0", "TarnSS_AccessControlGate", {}},
    {"acg_cpu1", "TarnSS_AccessControlGate", {}},
    {"sys_ppu", "PPUv0", {"use_active_signal", "revision"}},
    {"cpu0core_ppu", "PPUv0", {"revision"}},
    {"cpu0dbg_ppu", "PPUv0", {"revision"}},
    {"cpu1core_ppu", "PPUv0", {"use_active_signal", "revision"}},
    {"cpu1dbg_ppu", "PPUv0", {"use_active_signal", "revision"}},
    {"crypto_ppu", "PPUv0", {"use_active_signal", "revision"}},
    {"vardel_ppu", "PPUv0", {"use_active_signal", "revision"}},
    {"dbg_ppu", "PPUv0", {"use_active_signal", "revision"}},
    {"ram0_ppu", "PPUv0", {"use_active_signal", "revision"}},
    {"ram1_ppu", "PPUv0", {"use_active_signal", "revision"}},
    {"ram2_ppu", "PPUv0", {"use_active_signal", "revision"}},
    {"ram3_ppu", "PPUv0", {"use_active_signal", "revision"}},
    {"tarnss_systeminfo", "TarnSS_SystemInfo", {}},
    {"tarnss_systemcontrol", "TarnSS_SystemControl", {}},
    {"tarnss_cpuidentity", "TarnSS_CPUIdentity", {"debugger_master_id"}},
    {"idau_labeller", "LabellerIdauSecurity", {"diagnostics"}},
    {"tarnss_internal_sram0", "RAMDevice", {"size", "fill1", "fill2", "enable_atomic_ops"}},
    {"tarnss_internal_sram1", "RAMDevice", {"size", "fill1", "fill2", "enable_atomic_ops"}},
    {"tarnss_internal_sram2", "RAMDevice", {"size", "fill1", "fill2", "enable_atomic_ops"}},
    {"tarnss_internal_sram3", "RAMDevice", {"size", "fill1", "fill2", "enable_atomic_ops"}},
    {"mem_switch_internal_sram", "QFXBusRouter", {}},
    {"mem_switch_internal_sram_mpc", "QFXBusRouter", {}},
    {"mem_switch_ppu", "QFXBusRouter", {}},
    {"mem_switch_internal_gorsel_tcm", "QFXBusRouter", {}},
    {"internal_gorsel_tcm", "RAMDevice", {"size", "fill1", "fill2", "enable_atomic_ops"}},
    {"bus_error_warning_memory", "WarningMemory", {"diagnostics", "read_data"}},
    {"exclusive_squasher", "QFXBusExclusiveSquasher", {}},
    {"exclusive_monitor_tarnss_internal_sram0", "QFXBusExclusiveMonitor", {"enable_component", "number_of_monitors", "log2_granule_size", "monitor_non_excl_stores", "exclusive_monitor_clear_on_atomic_from_same_master", "match_secure_state", "shareability_domain", "apply_access_width_criteria_to_non_excl_stores", "clear_on_strex_address_mismatch", "monitor_access_level"}},
    {"exclusive_monitor_tarnss_internal_sram1", "QFXBusExclusiveMonitor", {"enable_component", "number_of_monitors", "log2_granule_size", "monitor_non_excl_stores", "exclusive_monitor_clear_on_atomic_from_same_master", "match_secure_state", "shareability_domain", "apply_access_width_criteria_to_non_excl_stores", "clear_on_strex_address_mismatch", "monitor_access_level"}},
    {"exclusive_monitor_tarnss_internal_sram2", "QFXBusExclusiveMonitor", {"enable_component", "number_of_monitors", "log2_granule_size", "monitor_non_excl_stores", "exclusive_monitor_clear_on_atomic_from_same_master", "match_secure_state", "shareability_domain", "apply_access_width_criteria_to_non_excl_stores", "clear_on_strex_address_mismatch", "monitor_access_level"}},
    {"exclusive_monitor_tarnss_internal_sram3", "QFXBusExclusiveMonitor", {"enable_component", "number_of_monitors", "log2_granule_size", "monitor_non_excl_stores", "exclusive_monitor_clear_on_atomic_from_same_master", "match_secure_state", "shareability_domain", "apply_access_width_criteria_to_non_excl_stores", "clear_on_strex_address_mismatch", "monitor_access_level"}},
    {"nmi_or_gate", "OrGate", {}},
    {"signal_router", "SignalRouter", {}},
};
// clang-format on

TEST(HLX200Factory, PublishesTheEntriesOfEveryChild) {
    FactoryHandle factory(gen::create_HLX200_factory());
    // A fatal check, because the loop below takes its bound from the table and would otherwise ask
    // for entries the factory doesn't have.
    ASSERT_EQ(factory->getNumberOfEntries(), std::size(kPublished));
    for (uint32_t i = 0; i < std::size(kPublished); ++i) {
        const Entry& expected = kPublished[i];
        const loom::ComponentInstanceInfo* entry = factory->getEntry(i);
        ASSERT_NE(entry, nullptr);
        SCOPED_TRACE(expected.path);
        EXPECT_EQ(entry->instancePath, expected.path);
        EXPECT_STREQ(entry->targetInfo->targetName, expected.typeName);
        // The count is held twice, in the type information and in the entry, and the two must
        // agree even where instances of one type publish different lists.
        EXPECT_EQ(entry->targetInfo->parameterCount, entry->parameterCount);
        // The names are copied into strings so that the vectors compare by text, order and length
        // in one step; a missing, extra or swapped parameter fails alike.
        std::vector<std::string> names;
        for (uint32_t p = 0; p < entry->parameterCount; ++p)
            names.emplace_back(entry->parameterInfos[p].name);
        EXPECT_EQ(names, expected.parameters);
        // This compares addresses, so the lookup must return the very entry the index gave. It
        // also keeps paths unique: two entries sharing a path couldn't both be the one that the
        // lookup finds.
        EXPECT_EQ(factory->findEntry(expected.path), entry);
    }
    // With 73 entries the last valid index is 72, so index 73 must give null.
    EXPECT_EQ(factory->getEntry(static_cast<uint32_t>(std::size(kPublished))), nullptr);
    // Neither of these two paths is in the table, and a lookup of an unpublished path has to give
    // null, not a near match such as "timer0".
    EXPECT_EQ(factory->findEntry("timer0.busslave"), nullptr);
    EXPECT_EQ(factory->findEntry("tarnss_internal_sram_decoder"), nullptr);
}

using hlx200_test::kBool;
using hlx200_test::kInt;
using hlx200_test::kMax;
using hlx200_test::kMin;
using OwnRecord = hlx200_test::ExpectedRecord;

// clang-format off
const OwnRecord kOwnRecords[] = {
    {"tarnss_systemcontrol.cpu0wait", 0x1000005A, kBool, kMin, kMax, 0, "false", "Whether to hold cpu0 in reset at boot"},
    {"tarnss_systemcontrol.cpu1wait", 0x1000005B, kBool, kMin, kMax, 0, "false", "Whether to hold cpu1 in reset at boot"},
    {"NSC_CFG_0", 0x10000000, kBool, kMin, kMax, 0, "false", "Whether 0x10000000..0x1FFFFFFF is non-secure-callable"},
    {"NSC_CFG_1", 0x10000001, kBool, kMin, kMax, 0, "false", "Whether 0x30000000..0x3FFFFFFF is non-secure-callable"},
    {"DISABLE_GATING", 0x10000007, kBool, kMin, kMax, 1, "true", "Disable Memory gating logic"},
    {"has_crypto", 0x1000008F, kBool, kMin, kMax, 0, "false", "Sigilbox Included. 0:No, 1: Yes"},
    {"platform_type", 0x1000005C, kInt, 0, 4, 0, "0", "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 ; 3:TAVI; 4:gorsel"},
    {"APBPPCEXP_DIS0", 0x1000005E, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP0 and APBPPPCEXP0 buses"},
    {"APBPPCEXP_DIS1", 0x1000005F, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP1 and APBPPPCEXP1 buses"},
    {"APBPPCEXP_DIS2", 0x10000060, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP2 and APBPPPCEXP2 buses"},
    {"APBPPCEXP_DIS3", 0x10000061, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the APBNSPPCEXP3 and APBPPPCEXP3 buses"},
    {"AHBPPCEXP_DIS0", 0x10000062, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP0 and AHBPPPCEXP0 buses"},
    {"AHBPPCEXP_DIS1", 0x10000063, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP1 and AHBPPPCEXP1 buses"},
    {"AHBPPCEXP_DIS2", 0x10000064, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP2 and AHBPPPCEXP2 buses"},
    {"AHBPPCEXP_DIS3", 0x10000065, kInt, 0, 65535, 0, "0x0000", "Disables support for individual bits on the AHBNSPPCEXP3 and AHBPPPCEXP3 buses"},
};
// clang-format on

TEST(HLX200Factory, TheOwnEntryDescribesTheTypeAndItsFifteenParameters) {
    FactoryHandle factory(gen::create_HLX200_factory());
    // Entry 0 is the component itself; its children start at index 1.
    const loom::ComponentInstanceInfo* own = factory->getEntry(0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->instancePath, "");
    EXPECT_STREQ(own->targetInfo->targetName, "HLX200");
    EXPECT_STREQ(own->targetInfo->version, "11.22.38");
    EXPECT_STREQ(own->targetInfo->description, "HLX-200 subsystem");
    EXPECT_STREQ(own->targetInfo->classification, "System");
    // Must stop the test on a mismatch, since the loop indexes the entry's parameters up to the
    // size of the table.
    ASSERT_EQ(own->parameterCount, std::size(kOwnRecords));
    for (size_t i = 0; i < std::size(kOwnRecords); ++i) {
        // Records are paired by position. The order isn't that of the ids: 0x1000005A comes first
        // and 0x10000000 third, so sorting either side by id would break the match.
        hlx200_test::expectRecord(own->parameterInfos[i], kOwnRecords[i]);
    }
}

// The HLX-200 as the board makes it, on a fake scheduler, with the
// parent's control port bound to its "$control".
class HLX200Tree : public ::testing::Test {
protected:
    // Builds the instance with an empty value list, so the parameters keep their defaults. The
    // factory handle is local and ends with this constructor, while the component lives on in its
    // own pointer.
    HLX200Tree() {
        // Done ahead of building, so that the maker is in place by the time a test calls configure
        // and expects a debug adapter.
        glr::installDebugAdapterMaker();
        FactoryHandle factory(gen::create_HLX200_factory());
        component.reset(factory->instantiate("hlx200", zrk_test::FakeScheduler::context(), {}));
        hlx = dynamic_cast<gen::Component__HLX200*>(component.get());
        // The tests call configure, populateQEDIMap, getProperty and terminate through this
        // connection, not on the component directly.
        control.connectTo(component->findPort("$control"));
    }

    // Declared first so that it is destroyed last: members go in reverse order, which takes down
    // the control port, then the component, and only then the scheduler.
    zrk_test::FakeScheduler scheduler;
    std::unique_ptr<loom::ComponentBase> component;
    // A second view of the object that component owns, never deleted through this pointer. It is
    // null if the factory made another type, which the tests check before using it.
    gen::Component__HLX200* hlx = nullptr;
    loom::LOOMControlProtocol control;
};

TEST_F(HLX200Tree, EveryChildIsBuiltOfItsTypeAndNothingIsReported) {
    ASSERT_NE(hlx, nullptr);
    for (size_t i = 0; i < gen::hlx200::kChildCount; ++i) {
        const gen::TypedChildRow& child = gen::hlx200::kChildren[i];
        SCOPED_TRACE(child.instanceName);
        // Fatal because the child is dereferenced just below.
        ASSERT_NE(hlx->child(i), nullptr);
        const gen::ComponentTypeRow* type = kPlatformComponentTypes.find(child.typeName);
        // A type row may carry no instance check; for such a child only its presence is tested.
        if (type->isInstance) {
            EXPECT_TRUE(type->isInstance(*hlx->child(i)));
        }
        // Children and ports are looked up separately, so a child's name must not resolve to a
        // port of the parent.
        EXPECT_EQ(hlx->lookupPort(child.instanceName), nullptr);
    }
    // Read after the whole build, so a message queued while making a child or connecting the
    // control port would show up here.
    EXPECT_TRUE(hlx->queuedMessages().empty());
}

TEST(HLX200TreeValues, ABuiltChildReceivesItsValue) {
    // This test builds its own tree because the fixture passes no parameter values. The scheduler
    // is declared ahead of the component so that it outlives it.
    zrk_test::FakeScheduler scheduler;
    FactoryHandle factory(gen::create_HLX200_factory());
    std::unique_ptr<loom::ComponentBase> component(
        factory->instantiate("hlx200", zrk_test::FakeScheduler::context(), {{"platform_type", "4"}}));
    auto* hlx = dynamic_cast<gen::Component__HLX200*>(component.get());
    ASSERT_NE(hlx, nullptr);
    // Index 63 counts the built children, not the published entries. Only 58 direct children are
    // published, so the numbering includes unpublished ones, and adding or moving a child can
    // shift it. The cast catches that by giving null for another type.
    auto* router = dynamic_cast<gen::Component__SignalRouter*>(hlx->child(63));
    ASSERT_NE(router, nullptr);
    // The value isn't handed down unchanged: the parent is given 4, the top of its range of 0 to
    // 4, and the router must hold 2.
    EXPECT_EQ(router->platformType(), 2);
    EXPECT_EQ(router->getHierarchicalName(), "hlx200.signal_router");
}

TEST_F(HLX200Tree, ConfigureBuildsTheMapOfDebugInterfacesOnce) {
    ASSERT_NE(hlx, nullptr);
    control.connector.configure({});
    ASSERT_NE(hlx->debugInterface(), nullptr);
    // Filled with an empty prefix, so the keys start at the component's own name, as in
    // "hlx200.timer0".
    loom::InterfaceMap first;
    control.connector.populateQEDIMap(first, "");
    EXPECT_EQ(first.at("hlx200"), hlx->debugInterface());
    for (const char* built :
         {"hlx200.timer0", "hlx200.s32k_timer", "hlx200.qwell_dualtimer", "hlx200.signal_router"})
        EXPECT_NE(first.count(built), 0u) << built;

    // Filling a second map must hand out the interfaces that exist already: "hlx200.timer0"
    // becomes "board.hlx200.timer0" with the same pointer behind it.
    loom::InterfaceMap prefixed;
    control.connector.populateQEDIMap(prefixed, "board.");
    // Equal sizes, together with the loop finding each prefixed key, leave no room for extra
    // entries in the second map.
    EXPECT_EQ(prefixed.size(), first.size());
    for (const auto& [key, face] : first) {
        // Fatal, because at() on the next line would throw for a missing key.
        ASSERT_NE(prefixed.count("board." + key), 0u) << key;
        EXPECT_EQ(prefixed.at("board." + key), face) << key;
    }

    // Proxies are keyed by the child's name alone, without the "hlx200." that the map puts in
    // front.
    const auto& proxies = hlx->childParameterProxies();
    EXPECT_NE(proxies.find("signal_router"), nullptr);
    EXPECT_NE(proxies.find("mhu0"), nullptr);
    EXPECT_EQ(proxies.find("pdcm"), nullptr) << "a filtered child without a debug interface";
    // The timer is in the map above and still has no proxy, so having a debug interface isn't
    // enough to get one.
    EXPECT_EQ(proxies.find("timer0"), nullptr);
}

TEST_F(HLX200Tree, TheAdapterListsTheFifteenParametersAndThePropertiesNameTheType) {
    ASSERT_NE(hlx, nullptr);
    control.connector.configure({});
    auto* adapter = dynamic_cast<quorix::QEDI*>(hlx->debugInterface());
    ASSERT_NE(adapter, nullptr);
    // One slot more than the fifteen expected, so a sixteenth parameter would raise the count
    // instead of being cut off by the array.
    quorix::QEDIParameterInfo_t infos[16];
    uint32_t count = 0;
    ASSERT_EQ(adapter->QEDIGetParameters(0, 16, &count, infos), quorix::QEDI_RET_OK);
    // Fatal because the count bounds the loop, and a count of 16 would read past the fifteen
    // records.
    ASSERT_EQ(count, std::size(kOwnRecords));
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_STREQ(infos[i].name, kOwnRecords[i].name);
        EXPECT_EQ(infos[i].id, kOwnRecords[i].id);
    }
    const std::pair<const char*, const char*> properties[] = {
        {"component_name", "HLX200"},
        {"component_type", "System"},
        {"description", "HLX-200 subsystem"},
        {"version", "11.22.38"},
        {"has_qedi", "1"},
        {"documentation_file", ""},
        {"expose_extern_sub_component_qedi", "1"},
    };
    for (const auto& [key, value] : properties) EXPECT_EQ(control.connector.getProperty(key), value) << key;
}

TEST_F(HLX200Tree, TerminateTwiceReleasesTheAdapterOnce) {
    ASSERT_NE(hlx, nullptr);
    control.connector.configure({});
    loom::InterfaceMap map;
    control.connector.populateQEDIMap(map, "");
    control.connector.terminate();
    // After terminate only the component is asked; the map filled above may still hold the pointer
    // it was given, so its interfaces aren't used again.
    EXPECT_EQ(hlx->debugInterface(), nullptr);
    EXPECT_EQ(hlx->childParameterProxies().find("signal_router"), nullptr);
    // The second call starts with no interface left and has to return with the pointer still null.
    control.connector.terminate();
    EXPECT_EQ(hlx->debugInterface(), nullptr);
}

}  // namespace
