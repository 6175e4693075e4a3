// The entry lists of the catalogue types as the export layer and the parents
// see them: which children add entries, under which paths, and which records
// are the children's shared ones and which the parent's filtered copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog_test_support.h"
#include "framework/threadcomp/generated_factories.h"
#include "peripherals/catalog/catalog_factories.h"

namespace {

using namespace ZRK_TQB2_Tessel_Z44_UVO_NMS;
using catalog_test::make;

// Creates the catalogue's factories and checks the entries they publish: the type's own entry
// first, under the empty path, then those of publishing children, with dots between nested names.
// The first test compares whole path lists, and the other two compare record addresses to tell
// shared records from copies. A filtered child appears through a copy that lacks the hidden
// parameter, while an unfiltered child shows its own static record.
struct EntryCase {
    loom::ComponentFactory* (*create)();
    const char* name;
    std::vector<std::string> paths;
};

// clang-format off
const EntryCase kEntryLists[] = {
    {&new_QWELL_GPIO_ComponentFactory, "QWELL_GPIO", {""}},
    {&new_RAMDevice_ComponentFactory, "RAMDevice", {""}},
    {&new_TQB2_VGA_ComponentFactory, "TQB2_VGA", {""}},
    {&new_TarnSS_PeripheralProtectionController_ComponentFactory, "TarnSS_PeripheralProtectionController", {""}},
    {&new_QWELL_SysCtrl_ComponentFactory, "QWELL_SysCtrl", {""}},
    {&new_QWELL_Watchdog_ComponentFactory, "QWELL_Watchdog", {""}},
    {&new_LabellerIdauSecurity_ComponentFactory, "LabellerIdauSecurity", {""}},
    {&new_SecurityModifier_ComponentFactory, "SecurityModifier", {""}},
    {&new_OrGate_ComponentFactory, "OrGate", {""}},
    {&new_SchedulerThread_ComponentFactory, "SchedulerThread", {""}},
    {&new_SchedulerThreadEvent_ComponentFactory, "SchedulerThreadEvent", {""}},
    {&new_GPIO_Port_Transfer_ComponentFactory, "GPIO_Port_Transfer", {""}},
    {&new_GPIO1_Connection_Test_ComponentFactory, "GPIO1_Connection_Test", {""}},
    {&new_QWELL_UART_ComponentFactory, "QWELL_UART", {"", "clk_divider"}},
    {&new_GPIO_Connection_Test_ComponentFactory, "GPIO_Connection_Test",
     {"", "GPIO0_port_trans", "GPIO1_port_test"}},
    {&new_ClockTimerThread64_ComponentFactory, "ClockTimerThread64", {"", "thread", "thread_event"}},
    {&new_ClockTimerThread_ComponentFactory, "ClockTimerThread",
     {"", "timer", "timer.thread", "timer.thread_event"}},
    {&new_BD417_DMAC_ComponentFactory, "BD417_DMAC",
     {"", "timer", "timer.timer", "timer.timer.thread", "timer.timer.thread_event"}},
};
// clang-format on

TEST(CatalogEntries, EachTypeListsItsOwnEntryThenTheChildrenThatPublish) {
    for (const EntryCase& c : kEntryLists) {
        SCOPED_TRACE(c.name);
        // The handle releases the factory at the end of each pass, so entries are used only within
        // the pass.
        auto factory = make(c.create);
        std::vector<std::string> paths;
        for (uint32_t i = 0; i < factory->getNumberOfEntries(); ++i)
            paths.push_back(factory->getEntry(i)->instancePath);
        // Checks number, order and spelling at once. QWELL_UART must give "" and "clk_divider"
        // only, although it also has a bus slave and a timer as children.
        EXPECT_EQ(paths, c.paths);
        // The first index past the list must answer null, index 2 for QWELL_UART.
        EXPECT_EQ(factory->getEntry(static_cast<uint32_t>(c.paths.size())), nullptr);
        // Both lookups must return the same record, compared by address. Two entries under one
        // path would fail here, since findEntry can return only one of them.
        for (uint32_t i = 0; i < c.paths.size(); ++i)
            EXPECT_EQ(factory->findEntry(c.paths[i]), factory->getEntry(i)) << c.paths[i];
        // Types such as QWELL_GPIO do have a child of this name, but it publishes no entry and so
        // must not be found.
        EXPECT_EQ(factory->findEntry("busslave"), nullptr);
    }
}

// The two children are also created on their own, to have their unfiltered records at hand for
// comparison with what the parent publishes.
TEST(CatalogEntries, ConnectionTestPublishesItsFixturesThroughCopiesWithoutTheForwardedEnable) {
    auto factory = make(&new_GPIO_Connection_Test_ComponentFactory);
    auto transfer = make(&new_GPIO_Port_Transfer_ComponentFactory);
    auto fixture = make(&new_GPIO1_Connection_Test_ComponentFactory);

    // The parent's own entry is 0 and GPIO0_port_trans is 1, so this is the last one and index 3
    // must be null.
    EXPECT_EQ(factory->findEntry("GPIO1_port_test"), factory->getEntry(2));
    EXPECT_EQ(factory->getEntry(3), nullptr);
    // The parent keeps its own enable parameter; only the children's copies lose theirs.
    EXPECT_EQ(factory->getEntry(0)->parameterCount, 1u);

    const struct {
        const char* path;
        // Refers to a factory owned by the handles above, which must outlive this array.
        loom::ComponentFactory& child;
    } fixtures[] = {{"GPIO0_port_trans", *transfer}, {"GPIO1_port_test", *fixture}};
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.path);
        const loom::ComponentInstanceInfo* entry = factory->findEntry(f.path);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->parameterCount, 0u);
        // With every parameter hidden there is no array at all, not even a sentinel, so a reader
        // has to look at the count first.
        EXPECT_EQ(entry->parameterInfos, nullptr);
        // A copy in the parent's store: the child's own record still counts
        // its parameter.
        const quorix::QEDITargetInfo_t* own = f.child.getEntry(0)->targetInfo;
        EXPECT_NE(entry->targetInfo, own);
        EXPECT_STREQ(entry->targetInfo->targetName, own->targetName);
        EXPECT_EQ(entry->targetInfo->parameterCount, 0u);
        // Filtering must leave the child's record untouched, since it is shared by other factories
        // of that type.
        EXPECT_EQ(own->parameterCount, 1u);
    }
}

// The checks on targetInfo compare addresses, so a copy with equal contents would fail them.
TEST(CatalogEntries, UnfilteredChildrenShareTheChildsStaticRecords) {
    auto dmac = make(&new_BD417_DMAC_ComponentFactory);
    auto timer = make(&new_ClockTimerThread_ComponentFactory);
    auto timer64 = make(&new_ClockTimerThread64_ComponentFactory);
    auto thread = make(&new_SchedulerThread_ComponentFactory);
    EXPECT_EQ(dmac->findEntry("timer")->targetInfo, timer->getEntry(0)->targetInfo);
    // Each level of the path goes one child deeper: "timer" is a ClockTimerThread, "timer.timer"
    // its ClockTimerThread64 and "timer.timer.thread" the SchedulerThread in that. Sharing must
    // hold at every one of these depths.
    EXPECT_EQ(dmac->findEntry("timer.timer")->targetInfo, timer64->getEntry(0)->targetInfo);
    EXPECT_EQ(dmac->findEntry("timer.timer.thread")->targetInfo, thread->getEntry(0)->targetInfo);
    // Two factories of one type hand out the same records.
    auto other = make(&new_BD417_DMAC_ComponentFactory);
    EXPECT_EQ(other->getEntry(0)->targetInfo, dmac->getEntry(0)->targetInfo);
    EXPECT_EQ(other->getEntry(0)->parameterInfos, dmac->getEntry(0)->parameterInfos);

    auto uart = make(&new_QWELL_UART_ComponentFactory);
    // Checked by name only, as no separate clock divider factory is made here to compare addresses
    // with.
    EXPECT_STREQ(uart->findEntry("clk_divider")->targetInfo->targetName, "ClockDivider");
}

}  // namespace
