// The component forwarder of port-only wrappers and wrapped creation.
#include <gtest/gtest.h>

#include <algorithm>

#include "component_test_support.h"
#include "debug/core/component_factory.h"
#include "framework/component/component_forwarder.h"
#include "framework/port/null_port.h"

namespace component_test {
namespace {

// Lists no entries, so a test that gets a component from it can only have done so through
// instantiate, whose calls are counted.
class HandFactory : public loom::ComponentFactory {
public:
    // Does nothing because the tests keep their factories on the stack; deleting itself here would
    // be wrong for them.
    void release() override {}
    uint32_t getNumberOfEntries() override { return 0; }
    const loom::ComponentInstanceInfo* getEntry(uint32_t) override { return nullptr; }
    const loom::ComponentInstanceInfo* findEntry(const std::string&) override { return nullptr; }
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params&) override {
        ++instantiations;
        // The caller receives the new component and has to delete it or pass it to an owner.
        return new HandComponent(name, engine);
    }

    int instantiations = 0;
};

// Looks only at the outgoing links of `from`, so swapping the arguments asks a different question;
// the direction test depends on this.
bool linked(loom::DirectedConnectorBase& from, loom::DirectedConnectorBase& to) {
    const auto& targets = from.connectedTo();
    return std::find(targets.begin(), targets.end(), &to) != targets.end();
}

TEST(Forwarder, ForwardsEveryOperationToItsTarget) {
    loom::ComponentBaseForwarder wrapper(new HandComponent("top:uart", nullptr));
    // The target is compared directly with the wrapper's answers. The cast holds because the
    // wrapper was given a HandComponent on the line above.
    auto& target = static_cast<HandComponent&>(*wrapper.target());
    EXPECT_EQ(wrapper.getName(), "uart");
    EXPECT_EQ(wrapper.getHierarchicalName(), "top.uart");
    EXPECT_EQ(wrapper.getTypeName(), target.getTypeName());
    EXPECT_EQ(wrapper.findPort("reset_in"), &target.reset);
    EXPECT_EQ(wrapper.lookupPort("nope"), nullptr);
    // "reset_in" exists as a single port, yet the indexed lookup answers null, even for index 0.
    EXPECT_EQ(wrapper.lookupPortIndexed("reset_in", 0), nullptr);
    loom::ComponentWithPorts parent("top");
    // Set through the wrapper alone and then read from both sides, which shows that the target
    // itself received the parent.
    wrapper.setParent(&parent);
    EXPECT_EQ(wrapper.getParent(), &parent);
    EXPECT_EQ(target.getParent(), &parent);
}

TEST(Forwarder, ConnectPortBindsByDirection) {
    loom::ComponentBaseForwarder wrapper(new HandComponent("uart", nullptr));
    auto& targetControl = static_cast<loom::LOOMControlProtocol&>(*wrapper.target()->findPort("$control"));
    auto& targetInit = targetControl.connector.init;
    loom::LOOMControlProtocol outer[4];
    for (int32_t direction = 0; direction < 4; ++direction)
        wrapper.connectPort(direction, "$control", &outer[direction]);
    // Direction 0 leads from the target's port to the outer one, while 1 and 2 lead from the outer
    // port to the target's. Direction 3 must leave the port without links either way.
    EXPECT_TRUE(linked(targetInit, outer[0].connector.init));
    EXPECT_TRUE(linked(outer[1].connector.init, targetInit));
    EXPECT_TRUE(linked(outer[2].connector.init, targetInit));
    EXPECT_TRUE(outer[3].connector.init.connectedTo().empty());
    EXPECT_TRUE(outer[3].connector.init.connectedFrom().empty());
}

TEST(Forwarder, ConnectPortArrayBindsEachElement) {
    loom::ComponentBaseForwarder wrapper(new GenComponent("gen", nullptr));
    auto& target = static_cast<GenComponent&>(*wrapper.target());
    loom::Signal outer[2];
    // The call takes an array of Port pointers, so the signals are listed by address; element i
    // must be bound to irq[i] of the target.
    loom::Port* ports[] = {&outer[0], &outer[1]};
    wrapper.connectPortArray(1, "irq", ports, 2);
    for (int i = 0; i < 2; ++i) {
        const auto& peers = outer[i].connector.setValue.peers();
        EXPECT_NE(std::find(peers.begin(), peers.end(), &target.irq[i].connector.setValue), peers.end()) << i;
    }
}

TEST(Forwarder, WithoutTargetNothingIsForwarded) {
    loom::ComponentBaseForwarder wrapper;
    loom::LOOMControlProtocol outer;
    loom::Port* ports[] = {&outer};
    // The output is captured around all the calls and searched afterwards, so the errors are
    // checked for their presence and not for their order.
    const std::string out = stdoutOf([&] {
        // The two lookups differ when there is no target: findPort answers the shared NullPort,
        // which a caller can go on using, while lookupPort answers null.
        EXPECT_EQ(wrapper.findPort("clk_in"), loom::NullPort::instance());
        EXPECT_EQ(wrapper.findPortIndexed("irq", 0), loom::NullPort::instance());
        EXPECT_EQ(wrapper.lookupPort("clk_in"), nullptr);
        EXPECT_EQ(wrapper.getName(), "");
        EXPECT_EQ(wrapper.getParent(), nullptr);
        wrapper.setParent(nullptr);
        wrapper.connectPort(0, "$control", &outer);
        wrapper.connectPortArray(1, "irq", ports, 1);
    });
    EXPECT_NE(out.find("ERROR: ComponentBaseForwarder::connectPort: no wrapped component"),
              std::string::npos);
    EXPECT_NE(out.find("ERROR: ComponentBaseForwarder::connectPortArray: no wrapped component"),
              std::string::npos);
    EXPECT_NE(out.find("ERROR: ComponentBaseForwarder::findPort: no wrapped component"), std::string::npos);
    EXPECT_TRUE(outer.connector.init.connectedTo().empty());
}

// What a generated port-only wrapper does in its constructor.
class Wrapper : public loom::ComponentBaseForwarder {
public:
    // The target has to be set before connectPort, which passes its call on to it.
    // createWrappedComponent may give null, and then connectPort has nothing to bind to.
    Wrapper(loom::ComponentFactory* factory, const loom::WrapperOptions& options, const std::string& name) {
        setTarget(loom::createWrappedComponent(factory, options, name, name, nullptr, {}));
        connectPort(1, "reset_in", &reset);
    }

    loom::Signal reset;
};

TEST(Forwarder, WrapperWithoutWrappedComponentReportsInsteadOfCrashing) {
    HandFactory factory;
    // Default options with the non-empty name "top:uart" create no component. The whole output is
    // compared, so the one connectPort call must report exactly once and setting a null target
    // must print nothing.
    const std::string out = stdoutOf([&] { Wrapper wrapper(&factory, {}, "top:uart"); });
    EXPECT_EQ(factory.instantiations, 0);
    EXPECT_EQ(out, "ERROR: ComponentBaseForwarder::connectPort: no wrapped component to pass the call to\n");
}

struct WrapCase {
    uint8_t flag;
    std::vector<loom::WrapperOption> options;
    const char* name;
    bool created;
};

TEST(Forwarder, CreateWrappedComponentFollowsTheToolOption) {
    // An empty name or a set flag is enough to create. Otherwise the first "tool" option decides
    // by its first value: {"no_wrap", "x"} creates, an empty list does not, and "wrap" followed by
    // a second "tool" option with "no_wrap" does not either.
    const WrapCase cases[] = {
        {0, {}, "", true},
        {0, {}, "top:uart", false},
        {1, {}, "top:uart", true},
        {0, {{"tool", {"no_wrap"}}}, "top:uart", true},
        {0, {{"other", {"no_wrap"}}, {"tool", {"no_wrap", "x"}}}, "top:uart", true},
        {0, {{"tool", {}}}, "top:uart", false},
        {0, {{"tool", {"wrap"}}, {"tool", {"no_wrap"}}}, "top:uart", false},
    };
    for (const WrapCase& c : cases) {
        // A new factory for each case, so the count is 0 or 1 for that case alone.
        HandFactory factory;
        loom::ComponentBase* created =
            loom::createWrappedComponent(&factory, {c.flag, c.options}, c.name, "uart", nullptr, {});
        EXPECT_EQ(created != nullptr, c.created) << c.name << " flag " << int(c.flag);
        EXPECT_EQ(factory.instantiations, c.created ? 1 : 0);
        // Deleting null does nothing, so the cases that create no component need no check.
        delete created;
    }
    // The empty name would normally lead to a component, so the null result here is due to the
    // absent factory alone.
    EXPECT_EQ(loom::createWrappedComponent(nullptr, {}, "", "uart", nullptr, {}), nullptr);
}

}  // namespace
}  // namespace component_test
