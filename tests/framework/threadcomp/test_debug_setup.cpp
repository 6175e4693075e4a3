// The debug adapters of the generated scheduler and clocking types: made by
// "configure" for every component of the tree, importing the children's
// register groups, and deleted again by "terminate".
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/framework/component/adapter_maker_fixture.h"
#include "tests/support/fake_scheduler.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/threadcomp/generated_factories.h"
#include "tests/debug/qedi/register_table_fixture.h"

namespace {

using regtest::groupNames;

using setup_test::TestAdapter;
using zrk_test::FakeScheduler;
namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// Every generated component of the tree under `component`, itself first.
void collectGenerated(loom::ComponentBase* component, std::vector<LoomComposerComponent*>& found) {
    // Null or a component of another kind ends this branch; its children are not visited.
    auto* composer = dynamic_cast<LoomComposerComponent*>(component);
    if (!composer) return;
    found.push_back(composer);
    for (loom::ComponentBase* child : composer->children().list()) collectGenerated(child, found);
}

// Builds the tree and connects to its "$control" port but does not configure it, so each test
// starts without adapters and calls configure itself. Scheduler and adapter maker are declared
// before the tree, so they exist before it is built and outlive it.
class ThreadComponentAdapters : public ::testing::Test {
protected:
    ThreadComponentAdapters() {
        loom::ComponentFactory* factory = gen::new_ClockTimerThread_ComponentFactory();
        top.reset(factory->instantiate("top:clock", FakeScheduler::context(), {}));
        // The factory is needed for one instance only; the tree then belongs to `top`.
        factory->release();
        control.connectTo(top->findPort("$control"));
        collectGenerated(top.get(), components);
    }
    // Gives null both for a component without an adapter and for an adapter of another class. The
    // index follows the order of `components` and is not checked.
    TestAdapter* adapterOf(size_t index) {
        return dynamic_cast<TestAdapter*>(components[index]->debugInterface());
    }

    FakeScheduler scheduler;
    setup_test::ScopedTestAdapterMaker maker;
    std::unique_ptr<loom::ComponentBase> top;
    loom::LOOMControlProtocol control;
    // clock (ClockTimerThread), timer (ClockTimerThread64), thread, thread_event.
    std::vector<LoomComposerComponent*> components;
};

TEST_F(ThreadComponentAdapters, ConfigureGivesEveryComponentAnAdapterOfItsType) {
    // The count is static and shared by the process, so the test compares differences rather than
    // absolute numbers.
    const int before = TestAdapter::alive;
    control.connector.configure({});
    // Stops here on a different size, because the loop below indexes `types`, which has four
    // entries.
    ASSERT_EQ(components.size(), 4u);
    const char* const types[] = {"ClockTimerThread", "ClockTimerThread64", "SchedulerThread",
                                 "SchedulerThreadEvent"};
    std::set<quorix::CAInterface*> adapters;
    for (size_t c = 0; c < components.size(); ++c) {
        TestAdapter* adapter = adapterOf(c);
        ASSERT_NE(adapter, nullptr) << types[c];
        EXPECT_EQ(adapter->typeName, types[c]);
        EXPECT_EQ(adapter->getInstanceName(), components[c]->getName());
        adapters.insert(adapter);
    }
    EXPECT_EQ(TestAdapter::alive, before + 4);

    loom::InterfaceMap map;
    control.connector.populateQEDIMap(map, "");
    std::set<quorix::CAInterface*> reported;
    for (const auto& [key, iface] : map) reported.insert(iface);
    // Compares the interfaces by identity: the map must report exactly the adapters that the
    // components hold, whatever their keys are.
    EXPECT_EQ(reported, adapters);

    control.connector.terminate();
    // Back at the starting count, the four adapters are really deleted and not merely unlinked
    // from their components.
    EXPECT_EQ(TestAdapter::alive, before);
    for (LoomComposerComponent* component : components) EXPECT_EQ(component->debugInterface(), nullptr);
}

// An adapter lists its own group first and then those of its children. `timer` has two children,
// so their names become prefixes; `clock` has one and adds no prefix, which is why the same group
// name appears twice in its list.
TEST_F(ThreadComponentAdapters, EachAdapterImportsTheGroupsOfItsChildren) {
    control.connector.configure({});
    EXPECT_EQ(groupNames(*adapterOf(1)),
              (std::vector<std::string>{"ExtendedTargetFeatureRegisterGroup",
                                        "thread.ExtendedTargetFeatureRegisterGroup",
                                        "thread_event.ExtendedTargetFeatureRegisterGroup"}));
    // One child, "timer": its groups come in as it names them, without "timer.".
    EXPECT_EQ(
        groupNames(*adapterOf(0)),
        (std::vector<std::string>{"ExtendedTargetFeatureRegisterGroup", "ExtendedTargetFeatureRegisterGroup",
                                  "thread.ExtendedTargetFeatureRegisterGroup",
                                  "thread_event.ExtendedTargetFeatureRegisterGroup"}));
    // Deletes the adapters that configure made while the tree still exists.
    control.connector.terminate();
}

}  // namespace
