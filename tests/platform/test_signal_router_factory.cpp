// The signal router's factory (its one entry, field by field, and
// instantiate) and its port-only class over the shared wrapper.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "debug/core/factory_handle.h"
#include "debug/core/qedi_target_records.h"
#include "platform/signal_router_factory.h"
#include "platform/signal_router_port_only.h"
#include "tests/platform/signal_router_fixture.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using router_test::Log;

using FactoryHandle = loom::FactoryHandle;

// The factory describes the router alone, so its single entry has the empty instance path, and
// looking up "" gives the same record as index 0.
TEST(SignalRouterFactory, OneEntryDescribesTheTypeAndItsParameter) {
    const FactoryHandle factory(gen::create_SignalRouter_factory());
    ASSERT_EQ(factory->getNumberOfEntries(), 1u);
    const loom::ComponentInstanceInfo* entry = factory->getEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(factory->findEntry(""), entry);
    // Index 1 is the first one past the end and gives null, so a caller can test the result
    // instead of catching an error.
    EXPECT_EQ(factory->getEntry(1), nullptr);
    EXPECT_EQ(entry->instancePath, "");

    const quorix::QEDITargetInfo_t& target = *entry->targetInfo;
    EXPECT_STREQ(target.targetName, "SignalRouter");
    EXPECT_STREQ(target.version, "unreleased");
    EXPECT_STREQ(target.description, "Signal router");
    EXPECT_STREQ(target.classification, "Other");
    // The number of parameters is held both in the target record and in the entry, and the two
    // have to agree.
    EXPECT_EQ(target.parameterCount, 1u);

    ASSERT_EQ(entry->parameterCount, 1u);
    const quorix::QEDIParameterInfo_t& parameter = entry->parameterInfos[0];
    EXPECT_EQ(parameter.id, 0x1000005Cu);
    EXPECT_STREQ(parameter.name, "platform_type");
    EXPECT_EQ(parameter.dataType, quorix::QEDI_PARAM_INT);
    EXPECT_STREQ(parameter.description, "0:TQB2/TQB3 ; 1:Tarn Kit ; 2:HLX-200/HLX-300 ; 3:TAVI");
    EXPECT_EQ(parameter.isRunTime, 0u);
    EXPECT_EQ(parameter.minValue, 0);
    EXPECT_EQ(parameter.maxValue, 3);
    // The default is kept as a number and as text. Both must say 0, which is also the type a
    // router takes when the parameter is absent.
    EXPECT_EQ(parameter.defaultValue, 0);
    EXPECT_STREQ(parameter.defaultString, "0");
}

TEST(SignalRouterFactory, InstantiateBuildsTheRouterFromTheGivenMap) {
    const FactoryHandle factory(gen::create_SignalRouter_factory());
    // The caller owns the new component, hence the unique_ptr. The instance path is split at the
    // colon, so "hlx200:signal_router" gives the name "signal_router".
    std::unique_ptr<loom::ComponentBase> component(
        factory->instantiate("hlx200:signal_router", nullptr, {{"platform_type", "2"}}));
    auto* router = dynamic_cast<gen::Component__SignalRouter*>(component.get());
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->getName(), "signal_router");
    EXPECT_EQ(router->platformType(), 2);
}

const loom::WrapperOptions kWrap{1, {}};

// The factory is a member so that it outlives the wrappers, which are locals of the tests and are
// given its plain pointer.
class SignalRouterPortOnly : public ::testing::Test {
protected:
    FactoryHandle factory{gen::create_SignalRouter_factory()};
};

// Checks both the number of peers and which peer it is, so a port bound twice fails just as one
// bound to the wrong place does. The cast is unchecked: outer must really be a Signal_45.
bool onlyPeer(loom::Port* outer, gen::Signal_45& inner) {
    const auto& peers = static_cast<gen::Signal_45*>(outer)->connector.setValue.peers();
    return peers.size() == 1 && peers[0] == &inner.connector.setValue;
}

TEST_F(SignalRouterPortOnly, EveryPortIsBoundOnceToTheRoutersPortOfTheSameName) {
    gen::MT::Component__SignalRouter wrapper(factory.get(), kWrap, "router", "board:signal_router", nullptr,
                                             {{"platform_type", "1"}});
    gen::Component__SignalRouter* router = wrapper.component();
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->platformType(), 1);
    // Ports 0 and 1 of the wrapper are the two interrupt arrays, and the second argument picks the
    // line within them.
    for (uint32_t line = 0; line < gen::signal_router::kLineCount; ++line) {
        EXPECT_TRUE(onlyPeer(wrapper.port(0, line), router->IRQ0[line])) << line;
        EXPECT_TRUE(onlyPeer(wrapper.port(1, line), router->IRQ1[line])) << line;
    }
    // The inputs follow the two arrays in table order, so port 2 is uart0_rx and port 87 is
    // dmac_trig_out_req0, which is input 85.
    for (uint32_t input = 0; input < gen::signal_router::kInputCount; ++input)
        EXPECT_TRUE(onlyPeer(wrapper.port(2 + input), router->inputs[input])) << input;
}

TEST_F(SignalRouterPortOnly, ValuesPassThroughTheWrapperBothWays) {
    gen::MT::Component__SignalRouter wrapper(factory.get(), kWrap, "router", "board:signal_router", nullptr,
                                             {{"platform_type", "1"}});
    router_test::LineRecorder lines;
    lines.watch(wrapper.port(1, 32), 1, 32);
    router_test::send(wrapper.port(2), 1);  // uart0_rx
    EXPECT_EQ(lines.log, (Log{"IRQ1[32]=1"}));
}

TEST_F(SignalRouterPortOnly, NoRouterIsAnError) {
    // With these options, unlike kWrap, the wrapper ends up without a router. Its constructor then
    // throws, so no wrapper exists whose component would be null.
    const loom::WrapperOptions keep{0, {{"tool", {"wrap"}}}};
    EXPECT_THROW(
        gen::MT::Component__SignalRouter(factory.get(), keep, "router", "board:signal_router", nullptr, {}),
        std::runtime_error);
}

}  // namespace
