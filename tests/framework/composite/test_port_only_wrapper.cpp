// The shared port-only wrapper: its ports bound once each to the wrapped
// component's ports of the same name, arrays element by element; the error
// when nothing is wrapped; and a scheduler-thread type as a row of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "debug/core/component_factory.h"
#include "framework/composite/port_only_wrapper.h"
#include "framework/threadcomp/generated_factories.h"
#include "framework/threadcomp/thread_port_only.h"
#include "tests/framework/component/component_test_support.h"

namespace {

using component_test::GenComponent;

// Checks a wrapper whose ports are described by a table of rows and bound to the ports of the
// component it wraps. The stub factory hands out a GenComponent whatever name or parameters it is
// given, and the wrapper obtains its component through it. The tests then compare the wrapper's
// ports with the component's, provoke the error for a missing component, and repeat the
// construction with a generated wrapper type and its own factory. In each test the factory
// outlives the wrapper.
class GenFactory : public loom::ComponentFactory {
public:
    // Nothing to free, as the tests keep this factory on the stack.
    void release() override {}
    uint32_t getNumberOfEntries() override { return 0; }
    const loom::ComponentInstanceInfo* getEntry(uint32_t) override { return nullptr; }
    const loom::ComponentInstanceInfo* findEntry(const std::string&) override { return nullptr; }
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params&) override {
        return new GenComponent(name, engine);
    }
};

// A port is addressed by its row index. The third field is the array length: 0 makes a single
// port, 2 makes irq elements 0 and 1.
const loom::CompositePortRow kGenPortRows[] = {
    {"clk_in", loom::makePortOf<loom::Signal>, 0, loom::CompositePortRole::kSlave},
    {"irq", loom::makePortOf<loom::Signal>, 2, loom::CompositePortRole::kMaster},
};
const loom::PortOnlyRow kGenPorts = {"Gen", kGenPortRows, std::size(kGenPortRows)};

const loom::WrapperOptions kWrap{1, {}};

// Exactly one peer is required, so a port bound twice fails like an unbound one. The size is
// tested first, which keeps peers[0] from being read on an empty list. The static_cast is
// unchecked and holds because the rows above make Signal ports.
bool onlyPeer(loom::Port* outer, loom::Signal& inner) {
    const auto& peers = static_cast<loom::Signal*>(outer)->connector.setValue.peers();
    return peers.size() == 1 && peers[0] == &inner.connector.setValue;
}

TEST(PortOnlyWrapper, BindsEveryPortOnceToTheComponentsPortOfTheSameName) {
    GenFactory factory;
    loom::PortOnlyWrapperOf<GenComponent> wrapper(kGenPorts, &factory, kWrap, "gen", "top:gen", nullptr, {});
    GenComponent* gen = wrapper.component();
    ASSERT_NE(gen, nullptr);
    EXPECT_EQ(wrapper.getName(), "gen");
    EXPECT_TRUE(onlyPeer(wrapper.port(0), gen->clock));
    EXPECT_TRUE(onlyPeer(wrapper.port(1, 0), gen->irq[0]));
    EXPECT_TRUE(onlyPeer(wrapper.port(1, 1), gen->irq[1]));
}

TEST(PortOnlyWrapper, NothingToWrapIsAnErrorNamingTheWrapper) {
    GenFactory factory;
    // With these options the constructor ends up without a component and throws. The message
    // combines the row's type name "Gen" with the full name "top:gen".
    const loom::WrapperOptions keep{0, {{"tool", {"wrap"}}}};
    try {
        loom::PortOnlyWrapper wrapper(kGenPorts, &factory, keep, "gen", "top:gen", nullptr, {});
        FAIL() << "constructed without a component";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "MT::Component__Gen 'top:gen': no component to wrap");
    }
}

TEST(PortOnlyWrapper, ASchedulerThreadTypeIsARowOfTheWrapper) {
    loom::ComponentFactory* factory =
        ZRK_TQB2_Tessel_Z44_UVO_NMS::new_SchedulerThreadEvent_ComponentFactory();
    {
        // The inner block destroys the wrapper before the factory is released below.
        ZRK_TQB2_Tessel_Z44_UVO_NMS::MT::Component__SchedulerThreadEvent wrapper(factory, kWrap, "thread",
                                                                                 "top:thread", nullptr, {});
        ASSERT_NE(wrapper.component(), nullptr);
        EXPECT_EQ(wrapper.component()->getName(), "thread");
        using Control = ZRK_TQB2_Tessel_Z44_UVO_NMS::SchedulerThreadEventControl_45;
        EXPECT_NE(dynamic_cast<Control*>(wrapper.port(0)), nullptr);
        // The wrapper's port is an object of its own, not the component's port handed on.
        EXPECT_NE(wrapper.port(0), wrapper.component()->findPort("control"));
    }
    factory->release();
}

}  // namespace
