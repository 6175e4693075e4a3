// A component of the generated layout with a filtered child: the child's map
// through the filter, the parameter proxy made on the first
// "populateQEDIMap" and deleted after the children's "terminate".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/framework/component/adapter_maker_fixture.h"
#include "tests/support/fake_scheduler.h"
#include "debug/core/basic_component_factory.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/threadcomp/generated_component.h"

namespace {

using zrk_test::FakeScheduler;

// Gives a parent two children from the same factory maker, one behind a parameter filter and one
// plain, and follows the filtered one from its parameter values to the end of its proxy. Children
// and parent write to a shared log from onTerminate, noting whether the parent still keeps that
// proxy, so the log shows when it is deleted. Log and parent pointer are global, and the fixture
// sets them up for each test.
constexpr loom::ParameterRow kFilterRows[] = {
    loom::overrideEntry(loom::intParameter("NUMIRQ", 0, 15, 8, "8", false, "Interrupts")),
    loom::setByParentEntry(loom::intParameter("master_id", 0, 0xFFFF, 0, "0x0", false, "Bus master")),
};
ZRK_PARAMETER_FILTER(LeafFilter, kFilterRows)

const loom::PassedValue kPassedValues[] = {{"master_id", nullptr, "master_id", nullptr}};

// The parent's own parameter that it forwards to its filtered child.
constexpr loom::ParameterRow kParentParameters[] = {
    loom::intParameter("master_id", 0, 0xFFFF, 3, "3", false, "Bus master"),
};

std::vector<std::string> recordedChildren;
class Parent;
// Must point to a live parent whenever a component terminates, as recordProxy() uses it without a
// check.
Parent* theParent = nullptr;

// Declared ahead because Leaf calls it, while its body needs the complete Parent.
void recordProxy(const char* who);

const loom::GeneratedTypeInfo kLeafType = {"Leaf", "Test", "A child that records its own terminate."};
const loom::GeneratedTypeRow kLeafRow = {&kLeafType, nullptr, 0, nullptr, 0, nullptr};

class Leaf : public loom::GeneratedComponent {
public:
    Leaf(const std::string& name, loom::SimulationEngine* engine, const loom::Params& params)
        : GeneratedComponent(name.c_str(), engine, params, kLeafRow) {}

protected:
    void onTerminate() override { recordProxy(getName().c_str()); }
};

class LeafFactory : public loom::BasicComponentFactory {
public:
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override {
        return new Leaf(name, engine, params);
    }
};

loom::ComponentFactory* makeLeafFactory() {
    return new LeafFactory;
}

// The first row carries a filter and one passed value; the second has neither, so its parameters
// arrive as given.
const loom::GeneratedChildRow kParentChildren[] = {
    {"filtered", &makeLeafFactory, &loom::makeParameterFilter<LeafFilter>, kPassedValues, 1},
    {"plain", &makeLeafFactory, nullptr, nullptr, 0},
};

const loom::GeneratedTypeInfo kParentType = {"Parent", "Test", "Filters one of its two children."};
// The counts 1 and 2 must match the lengths of the parameter and child arrays.
const loom::GeneratedTypeRow kParentRow = {&kParentType, kParentParameters, 1, kParentChildren, 2, nullptr};

class Parent : public loom::GeneratedComponent {
public:
    Parent(loom::SimulationEngine* engine, const loom::Params& params)
        : GeneratedComponent("top:parent", engine, params, kParentRow) {
        // Row order fixes the indexes: child(0) is "filtered" and child(1) is "plain".
        for (const loom::GeneratedChildRow& child : kParentChildren) children_.push_back(createChild(child));
    }
    LoomComposerComponent& child(size_t index) {
        return *dynamic_cast<LoomComposerComponent*>(children_[index]);
    }

protected:
    void onTerminate() override { recordProxy(getName().c_str()); }

private:
    std::vector<loom::ComponentBase*> children_;
};

// "<who> proxy" while the parent keeps the filtered child's proxy, else "<who>".
void recordProxy(const char* who) {
    // Looks up the filtered child's proxy whoever is asking, so the entry of the plain child tells
    // of it too.
    const bool kept = theParent->childParameterProxies().find("filtered") != nullptr;
    recordedChildren.push_back(std::string(who) + (kept ? " proxy" : ""));
}

class FilteredChildren : public testing::Test {
protected:
    FilteredChildren()
        : parent(FakeScheduler::context(), {{"filtered.NUMIRQ", "12"}, {"plain.NUMIRQ", "20"}}) {
        // Set before any control call can reach onTerminate, and cleared in the destructor before
        // `parent` itself is destroyed.
        theParent = &parent;
        recordedChildren.clear();
        control.connectTo(parent.findPort("$control"));
    }
    ~FilteredChildren() override { theParent = nullptr; }

    quorix::CAInterface* adapterOf(size_t child) { return parent.child(child).debugInterface(); }

    FakeScheduler scheduler;
    setup_test::ScopedTestAdapterMaker maker;
    Parent parent;
    loom::LOOMControlProtocol control;
};

// "filtered.NUMIRQ" reaches its child as NUMIRQ, 12, and master_id comes from the parent's own
// default of 3. The plain child gets no master_id and keeps 20, which lies above the filter's
// maximum of 15.
TEST_F(FilteredChildren, EachChildGetsItsMapThroughItsRow) {
    EXPECT_EQ(parent.child(0).parameters(), (loom::Params{{"NUMIRQ", "12"}, {"master_id", "3"}}));
    EXPECT_EQ(parent.child(1).parameters(), (loom::Params{{"NUMIRQ", "20"}}));
}

TEST_F(FilteredChildren, TheFirstPopulateMakesAProxyForTheFilteredChildOnly) {
    control.connector.configure({});
    // Configure has made the adapters by now, but the proxy waits for the first populate.
    EXPECT_EQ(parent.childParameterProxies().find("filtered"), nullptr);

    loom::InterfaceMap map;
    control.connector.populateQEDIMap(map, "");
    QEDIParameterProxy* proxy = parent.childParameterProxies().find("filtered");
    ASSERT_NE(proxy, nullptr);
    // The proxy stands in front of the child's own adapter, so that adapter has to exist first.
    EXPECT_EQ(proxy->target(), dynamic_cast<quorix::QEDI*>(adapterOf(0)));
    EXPECT_EQ(parent.childParameterProxies().find("plain"), nullptr);
    // The published map keeps the children's own interfaces.
    EXPECT_EQ(map.at("parent.filtered"), adapterOf(0));
    EXPECT_EQ(map.at("parent.plain"), adapterOf(1));

    // A second populate must keep the existing proxy, so pointers to it stay valid until
    // terminate.
    control.connector.populateQEDIMap(map, "");
    EXPECT_EQ(parent.childParameterProxies().find("filtered"), proxy);
    control.connector.terminate();
}

TEST_F(FilteredChildren, TerminateDeletesTheProxyAfterTheChildrenAndBeforeTheOwnPart) {
    control.connector.configure({});
    loom::InterfaceMap map;
    control.connector.populateQEDIMap(map, "");
    control.connector.terminate();
    // Both children still see the proxy, even the one that terminates last; the parent's own part
    // runs after them and no longer does, so the deletion falls in between.
    EXPECT_EQ(recordedChildren, (std::vector<std::string>{"filtered proxy", "plain proxy", "parent"}));
}

}  // namespace
