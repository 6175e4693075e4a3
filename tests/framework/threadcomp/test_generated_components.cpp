// The generated scheduler and clocking types: factories, properties,
// parameter functions and the wiring of their children.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clock_test_support.h"
#include "tests/support/fake_scheduler.h"
#include "framework/threadcomp/clock_timer_thread.h"
#include "framework/threadcomp/generated_factories.h"
#include "framework/threadcomp/scheduler_thread.h"

namespace {

using namespace clock_test;
using zrk_test::FakeScheduler;
namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// One row per generated type: the function that makes its factory, the names its type record has
// to carry, and the instance paths its factory entries have to list, in that order.
struct TypeCase {
    loom::ComponentFactory* (*make)();
    const char* typeName;
    const char* category;
    // Paths are relative to the component and use dots for nesting, so "timer.thread" lies inside
    // the child "timer". The order counts, because the whole vector is compared.
    std::vector<std::string> paths;
};

// Several tests pick the ClockTimerThread row as kTypes[3]; inserting or reordering rows changes
// which type they run on.
const TypeCase kTypes[] = {
    {&gen::new_SchedulerThread_ComponentFactory, "SchedulerThread", "Scheduler", {""}},
    {&gen::new_SchedulerThreadEvent_ComponentFactory, "SchedulerThreadEvent", "Scheduler", {""}},
    {&gen::new_ClockTimerThread64_ComponentFactory,
     "ClockTimerThread64",
     "Clocking",
     {"", "thread", "thread_event"}},
    {&gen::new_ClockTimerThread_ComponentFactory,
     "ClockTimerThread",
     "Clocking",
     {"", "timer", "timer.thread", "timer.thread_event"}},
};

// Builds a component named "top:" plus its type name on the fake scheduler's context. The callers
// create a FakeScheduler first and keep it as a local, so it is destroyed after the component.
std::unique_ptr<loom::ComponentBase> instantiate(const TypeCase& type, const loom::Params& params = {}) {
    loom::ComponentFactory* factory = type.make();
    std::unique_ptr<loom::ComponentBase> component(
        factory->instantiate("top:" + std::string(type.typeName), FakeScheduler::context(), params));
    // The factory is released before the component is handed back, so the component has to work
    // without it.
    factory->release();
    return component;
}

TEST(GeneratedTypes, FactoriesListTheTypeRecordThenTheChildren) {
    for (const TypeCase& type : kTypes) {
        loom::ComponentFactory* factory = type.make();
        std::vector<std::string> paths;
        for (uint32_t i = 0; i < factory->getNumberOfEntries(); ++i)
            paths.push_back(factory->getEntry(i)->instancePath);
        EXPECT_EQ(paths, type.paths) << type.typeName;
        // Entry 0 is the type's own record; the entries after it belong to the children. A type
        // without children, such as SchedulerThread, has just this one.
        const quorix::QEDITargetInfo_t* record = factory->getEntry(0)->targetInfo;
        EXPECT_STREQ(record->targetName, type.typeName);
        EXPECT_STREQ(record->classification, type.category);
        EXPECT_STREQ(record->version, "11.22.38");
        EXPECT_EQ(record->parameterCount, 0u);
        factory->release();
    }
}

TEST(GeneratedTypes, PropertiesAnswerFromTheFixedTable) {
    FakeScheduler scheduler;
    for (const TypeCase& type : kTypes) {
        std::unique_ptr<loom::ComponentBase> component = instantiate(type);
        ControlDriver driver(*component);
        // This refers to a member inside the driver, so it may be used only while the driver of
        // this round is alive.
        auto& getProperty = driver.port.connector.getProperty;
        EXPECT_EQ(getProperty("component_name"), type.typeName);
        EXPECT_EQ(getProperty("component_type"), type.category);
        EXPECT_EQ(getProperty("has_implicit_clk_in"), "1");
        EXPECT_EQ(getProperty("hidden"), "0");
        EXPECT_EQ(getProperty("no such key"), "");
    }
    std::unique_ptr<loom::ComponentBase> timer = instantiate(kTypes[3]);
    // rfind with start position 0 can match only at the very beginning, so 0 means the description
    // starts with this text, and any other description gives npos. The temporary driver lives
    // until the end of the full expression, long enough for the call.
    EXPECT_EQ(
        ControlDriver(*timer).port.connector.getProperty("description").rfind("A ClockTimerThread(64) is", 0),
        0u);
}

TEST(GeneratedTypes, ParameterFunctionsKnowNoParameter) {
    FakeScheduler scheduler;
    std::unique_ptr<loom::ComponentBase> component = instantiate(kTypes[3]);
    // The parameter functions are called on the concrete generated class, hence the cast from the
    // base pointer; a wrong row in kTypes would stop the test at the assertion.
    auto* typed = dynamic_cast<gen::Component__ClockTimerThread*>(component.get());
    ASSERT_NE(typed, nullptr);
    uint64_t value = 0;
    std::string text;
    // The functions report unknown ids on standard output, so the capture has to start before the
    // first call.
    testing::internal::CaptureStdout();
    // Code 1 means an unknown id and code 3 a null pointer. The null calls use the same unknown id
    // 0x12 and still give 3, and they add no line to the output, so the pointer is checked before
    // the id.
    EXPECT_EQ(typed->parameter_read_func(0x12, &value), 1u);
    EXPECT_EQ(typed->parameter_read_func(0x12, nullptr), 3u);
    EXPECT_EQ(typed->parameter_write_func(0x12, nullptr), 3u);
    // The id is printed as eight lowercase hex digits: 0x12 becomes 0x00000012 and 0xABCDEF01
    // becomes 0xabcdef01.
    EXPECT_EQ(typed->parameter_write_string_func(0xABCDEF01, text), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: Component__ClockTimerThread::parameter_read_func: undefined parameter id '0x00000012'\n"
              "error: Component__ClockTimerThread::parameter_write_string_func: undefined parameter id "
              "'0xabcdef01'\n");
    EXPECT_EQ(gen::Component__ClockTimerThread::getParameterIdByName(""), 0xFFFFFFFFu);
    EXPECT_EQ(gen::Component__ClockTimerThread::getParameterIdByName("x"), 0u);
}

TEST(GeneratedTypes, ClockTimerThreadTimerControlReachesTheInnerClockTimer) {
    FakeScheduler scheduler;
    std::unique_ptr<loom::ComponentBase> component = instantiate(kTypes[3]);
    loom::TimerControl control;
    control.connectTo(component->findPort("timer_control"));
    // The largest 32-bit count is used to show that the value passes through the port at full
    // width. No cycle runs between set and remaining, so it reads back undiminished.
    control.connector.set(0xFFFFFFFFu);
    EXPECT_TRUE(control.connector.isSet());
    EXPECT_EQ(control.connector.remaining(), 0xFFFFFFFFu);
    control.connector.cancel();
    EXPECT_FALSE(control.connector.isSet());
}

}  // namespace
