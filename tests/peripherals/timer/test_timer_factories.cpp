// The factories of the counter module and the timers: their entry lists, the
// components they make, the filters of the bus slaves and the undefined-id
// report of types without parameters. Nothing here runs a simulation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "debug/core/component_factory.h"
#include "debug/core/factory_handle.h"
#include "framework/component/component_with_ports.h"
#include "framework/composite/composite_component.h"
#include "peripherals/timer/timer_factories.h"
#include "peripherals/timer/timer_filters.h"
#include "tests/support/fake_scheduler.h"

namespace {

using namespace ZRK_TQB2_Tessel_Z44_UVO_NMS;

// One expected line of a factory's entry list. The path is relative to the instance, and an empty
// one stands for the type itself.
struct Entry {
    std::string path;
    uint32_t parameterCount;
};

// What one factory must report and build. The entries and the children are separate lists because
// they differ: the bus slaves and the counter module's "timer" are created as children but have no
// entry.
struct FactoryCase {
    // A function and not a factory, so that each test makes a fresh one and its handle can own it.
    loom::ComponentFactory* (*make)();
    const char* typeName;
    const char* category;
    const char* description;
    std::vector<Entry> entries;
    // The children of an instance, in creation order.
    std::vector<std::string> children;
};

// Entries start with the type itself, while children are listed as created. The dual timer makes
// "clk_div1" before "clk_div0", and both lists keep that order.
const FactoryCase kFactories[] = {
    {&create_CounterModule_factory,
     "CounterModule",
     "Other",
     "Internal component used by BT841 Timer module",
     {{"", 0}},
     {"timer"}},
    {&create_QWELL_Timer_factory,
     "QWELL_Timer",
     "Peripheral",
     "VELK Timer Module",
     {{"", 0}, {"clk_div", 2}, {"counter", 0}},
     {"clk_div", "busslave", "counter"}},
    {&create_QWELL_DualTimer_factory,
     "QWELL_DualTimer",
     "Peripheral",
     "VELK Dual-Timer Module",
     {{"", 0}, {"clk_div1", 2}, {"clk_div0", 2}, {"counter0", 0}, {"counter1", 0}},
     {"clk_div1", "clk_div0", "busslave", "counter0", "counter1"}},
};

using FactoryPtr = loom::FactoryHandle;

// Compares the list entry by entry, then the target information of entry 0, which describes the
// type, and finally asks for the index just past the end, which must give a null pointer.
TEST(TimerFactories, EntryListsNameTheTypeAndItsChildrenWithTheirParameterCounts) {
    for (const FactoryCase& c : kFactories) {
        SCOPED_TRACE(c.typeName);
        FactoryPtr factory(c.make());
        // Fatal on a mismatch, because the loop below dereferences an entry for each expected line
        // and an index past the end gives null.
        ASSERT_EQ(factory->getNumberOfEntries(), c.entries.size());
        for (uint32_t i = 0; i < c.entries.size(); ++i) {
            const loom::ComponentInstanceInfo* entry = factory->getEntry(i);
            EXPECT_EQ(entry->instancePath, c.entries[i].path);
            EXPECT_EQ(entry->parameterCount, c.entries[i].parameterCount) << c.entries[i].path;
        }
        // Refers to data reached through the factory, so it is used while the handle is still in
        // scope.
        const quorix::QEDITargetInfo_t& own = *factory->getEntry(0)->targetInfo;
        EXPECT_STREQ(own.targetName, c.typeName);
        EXPECT_STREQ(own.classification, c.category);
        EXPECT_STREQ(own.description, c.description);
        EXPECT_STREQ(own.version, "11.22.38");
        EXPECT_EQ(factory->getEntry(static_cast<uint32_t>(c.entries.size())), nullptr);
    }
}

TEST(TimerFactories, InstantiateMakesTheTypeWithItsChildrenInOrder) {
    // Declared before the components so that it is destroyed after them; they are given its
    // context when they are made.
    zrk_test::FakeScheduler scheduler;
    for (const FactoryCase& c : kFactories) {
        SCOPED_TRACE(c.typeName);
        FactoryPtr factory(c.make());
        // The caller owns the instance. It is released at the end of each round, before the next
        // type is made under the same name.
        std::unique_ptr<loom::ComponentBase> component(
            factory->instantiate("top:dut", zrk_test::FakeScheduler::context(), {}));
        // A cast to a reference throws when the type does not fit, so a component without ports
        // fails the test here and is not used further.
        auto& withPorts = dynamic_cast<loom::ComponentWithPorts&>(*component);
        // Matches a part of the name, which leaves room for whatever surrounds it, such as a
        // namespace.
        EXPECT_THAT(component->getTypeName(), testing::HasSubstr(std::string("Component__") + c.typeName));
        std::vector<std::string> children;
        // Collected as names in list order, so the comparison below catches a child that is
        // missing, added or out of place.
        for (loom::ComponentBase* child : withPorts.children().list()) children.push_back(child->getName());
        EXPECT_EQ(children, c.children);
    }
}

// The read goes through the common base class, but the message must name the concrete type, so
// each type is checked with its own expected text.
TEST(TimerFactories, TypesWithoutParametersReportEveryIdAsUndefined) {
    zrk_test::FakeScheduler scheduler;
    for (const FactoryCase& c : kFactories) {
        FactoryPtr factory(c.make());
        std::unique_ptr<loom::ComponentBase> component(
            factory->instantiate("top:dut", zrk_test::FakeScheduler::context(), {}));
        auto& shell = dynamic_cast<loom::CompositeComponent&>(*component);
        uint64_t value = 0;
        // Opened just before the call and closed by GetCapturedStdout, so the text holds what this
        // one read prints. The check in between must stay non-fatal: an early return would leave
        // the capture open.
        testing::internal::CaptureStdout();
        EXPECT_EQ(shell.parameter_read_func(0x10000077, &value), 1u);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("error: Component__") + c.typeName +
                      "::parameter_read_func: undefined parameter id '0x10000077'\n");
    }
}

// Both filters must hold one row, "size", which is hidden and otherwise unrestricted: its limits
// are those of a signed 64-bit integer.
TEST(TimerFactories, BusSlaveFiltersHideTheWindowSizeAsSetByTheParent) {
    const std::unique_ptr<ParameterFilter> filters[] = {
        std::make_unique<ParameterFilter_busslave_of_QFXBusSlave_to_QWELL_Timer>(),
        std::make_unique<ParameterFilter_busslave_of_QFXBusSlave_to_QWELL_DualTimer>(),
    };
    for (const auto& filter : filters) {
        ASSERT_EQ(filter->table().size(), 1u);
        const loom::ParameterRow* size = filter->find("size");
        // Fatal, because the checks that follow read through this pointer.
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(size->id, 0x90000077u);
        EXPECT_TRUE(ParameterFilter::hides(*size));
        EXPECT_EQ(size->dataType, quorix::QEDI_PARAM_INT);
        EXPECT_EQ(size->minValue, std::numeric_limits<int64_t>::min());
        EXPECT_EQ(size->maxValue, std::numeric_limits<int64_t>::max());
        // The default is kept both as a number and as text, and the two have to agree.
        EXPECT_EQ(size->defaultValue, 0);
        EXPECT_STREQ(size->defaultString, "0");
        EXPECT_STREQ(size->description, "Addressable range of device (0 means 2^64)");
    }
}

}  // namespace
