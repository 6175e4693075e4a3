// Bus discovery over small fake components: shared targets walked once,
// loops and fan-out reported once, unbound and unclaimed ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bus/topology/bus_map.h"
#include "tests/bus/topology/bus_map_fixture.h"
#include "tests/bus/topology/fake_bus_components.h"

namespace bus_topology_test {
namespace {

using Map = qfx::BusMapSingleton;
using Nodes = std::vector<qfx::BusNode*>;

class BusDiscoveryTest : public BusMapTest {
protected:
    // Runs discovery once; what it wrote on standard error (the warnings,
    // since no fake handler accepts them).
    static std::string discover() {
        ::testing::internal::CaptureStderr();
        // The map remembers that discovery has run, so a second call in one test walks nothing
        // unless the map is reset in between. Ports must be connected before the call.
        Map::startBusDiscoveryOnce();
        return ::testing::internal::GetCapturedStderr();
    }

    static bool isListed(const qfx::BusNode& node) {
        return std::find(listed().begin(), listed().end(), &node) != listed().end();
    }
};

// Each master's walk reaches the mapper, which makes two requests there. Only the first walk goes
// on through the output, so the slave sees one request. The second walk still adds its own link,
// from cpu1 to the bus.
TEST_F(BusDiscoveryTest, TwoMastersReachAMapperThatIsWalkedOnce) {
    FakeMaster cpu0("top.cpu0.master", true), cpu1("top.cpu1.master");
    FakeMapper bus("top.bus.mapper", 1);
    FakeSlave ram("top.ram.slave", 0x1000);
    ASSERT_TRUE(cpu0.port.connectTo(&bus.port));
    ASSERT_TRUE(cpu1.port.connectTo(&bus.port));
    ASSERT_TRUE(bus.ports[0].connectTo(&ram.port));

    EXPECT_EQ(discover(), "");
    EXPECT_EQ(bus.requests, 2);
    EXPECT_EQ(ram.requests, 1);
    // No component on this route narrows the addresses, so the slave is reached with the full
    // 64-bit range, from 0 to all ones.
    EXPECT_EQ(ram.lastChannelRange.first, 0u);
    EXPECT_EQ(ram.lastChannelRange.last, ~uint64_t{0});

    // Discovery drops the last part of the component's name: "top.cpu0.master" names the node
    // "top.cpu0".
    EXPECT_STREQ(cpu0.node.getName(), "top.cpu0");
    EXPECT_STREQ(bus.node.getName(), "top.bus");
    EXPECT_STREQ(ram.node.getName(), "top.ram");
    EXPECT_EQ(ram.node.size, 0x1000u);
    EXPECT_EQ(upstreamOf(bus.node), (Nodes{&cpu0.node, &cpu1.node}));
    EXPECT_EQ(downstreamOf(bus.node), Nodes{&ram.node});
    EXPECT_EQ(upstreamOf(ram.node), Nodes{&bus.node});
    // The flag given to cpu0's constructor ends up on its link. cpu1 leaves it at the default and
    // gets 0.
    EXPECT_EQ(cpu0.link->ace, 1);
    EXPECT_EQ(cpu1.link->ace, 0);
    EXPECT_EQ(cpu1.link->to, &bus.node);
    EXPECT_EQ(listed().size(), 4u);
    EXPECT_TRUE(Map::instance().discoveryStack.empty());

    // No step is pending now, so an ordinary access is not mistaken for
    // discovery, and a second start walks nothing.
    EXPECT_FALSE(ram.node.attachToDiscovery());
    const std::size_t links = Map::instance().links.size();
    Map::startBusDiscoveryOnce();
    EXPECT_EQ(ram.requests, 1);
    EXPECT_EQ(Map::instance().links.size(), links);
}

// Outputs 0 and 1 both lead back to the mapper's own input, yet one warning is expected for the
// two. Output 2 must still be followed afterwards, so a loop ends only the branch that closes it.
// The warning carries the full component name, while the node has the shortened one.
TEST_F(BusDiscoveryTest, ALoopIsReportedOnceNamingTheComponentAndNotEnteredAgain) {
    FakeMaster cpu("top.cpu.master");
    FakeMapper bus("top.bus.mapper", 3);
    FakeSlave ram("top.ram.slave", 0x100);
    ASSERT_TRUE(cpu.port.connectTo(&bus.port));
    ASSERT_TRUE(bus.ports[0].connectTo(&bus.port));
    ASSERT_TRUE(bus.ports[1].connectTo(&bus.port));
    ASSERT_TRUE(bus.ports[2].connectTo(&ram.port));

    EXPECT_EQ(discover(), "WARNING: Bus loop detected near component 'top.bus.mapper'\n");
    EXPECT_STREQ(bus.node.getName(), "top.bus");
    // Neither list of the mapper names the mapper itself, so the looping outputs leave no trace in
    // the topology.
    EXPECT_EQ(upstreamOf(bus.node), Nodes{&cpu.node});
    EXPECT_EQ(downstreamOf(bus.node), Nodes{&ram.node});
    EXPECT_STREQ(ram.node.getName(), "top.ram");
}

// One master port is connected to two slaves. The cases differ in whether ram1 already has a name
// when cpu's walk reaches it; only then does the warning end with "node=top.ram1".
TEST_F(BusDiscoveryTest, FanOutIsReportedByTheSecondSlaveAndTheLinkKeepsTheFirst) {
    const struct {
        bool secondSlaveNamedBefore;
        const char* warning;
    } cases[] = {
        {false, "WARNING: BusDiscovery: Illegal bus fan out detected slave=top.ram0\n"},
        {true, "WARNING: BusDiscovery: Illegal bus fan out detected slave=top.ram0 node=top.ram1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        // Each round needs a map whose discovery has not run yet. The reset comes before the
        // components are built, because their nodes join the map on construction and a later reset
        // would act on a map already in use.
        Map::resetForTests();
        // A master registered first names ram1 with a walk of its own.
        FakeMaster earlier("top.dma.master");
        FakeMaster cpu("top.cpu.master");
        FakeSlave ram0("top.ram0.slave", 0x100), ram1("top.ram1.slave", 0x200);
        if (c.secondSlaveNamedBefore) {
            ASSERT_TRUE(earlier.port.connectTo(&ram1.port));
        }
        ASSERT_TRUE(cpu.port.connectTo(&ram0.port));
        ASSERT_TRUE(cpu.port.connectTo(&ram1.port));

        EXPECT_EQ(discover(), c.warning);
        EXPECT_EQ(cpu.link->to, &ram0.node);
        EXPECT_EQ(downstreamOf(cpu.node), Nodes{&ram0.node});
        // The refused slave gets no link from cpu. Without the earlier master it has no upstream
        // node at all, although the walk still names it.
        EXPECT_EQ(upstreamOf(ram1.node), c.secondSlaveNamedBefore ? Nodes{&earlier.node} : Nodes{});
        EXPECT_STREQ(ram1.node.getName(), "top.ram1");
    }
}

TEST_F(BusDiscoveryTest, AnUnboundPortLinksToNoNodeAndAnUnclaimedOneToAPlainNode) {
    FakeMaster lonely("top.dma.master");
    FakeMaster cpu("top.cpu.master");
    Bystander quiet;
    ASSERT_TRUE(cpu.port.connectTo(&quiet.port));

    EXPECT_EQ(discover(), "");
    ASSERT_NE(lonely.link, nullptr);
    EXPECT_EQ(lonely.link->from, &lonely.node);
    EXPECT_EQ(lonely.link->to, nullptr);
    // This is a list of one null entry, not an empty list: an unbound port has a link, and that
    // link has no target.
    EXPECT_EQ(downstreamOf(lonely.node), Nodes{nullptr});

    EXPECT_EQ(quiet.requests, 1);
    qfx::BusNode* plain = cpu.link->to;
    ASSERT_NE(plain, nullptr);
    // The bystander receives the request without claiming it, so the link ends at an unnamed node
    // of the plain kind rather than at null.
    EXPECT_EQ(plain->kind(), qfx::BusNodeKind::Plain);
    EXPECT_FALSE(plain->hasName());
    EXPECT_EQ(upstreamOf(*plain), Nodes{&cpu.node});

    // The finalise step keeps the linked nodes only.
    EXPECT_FALSE(isListed(lonely.node));
    EXPECT_TRUE(isListed(cpu.node));
    EXPECT_TRUE(isListed(*plain));
}

}  // namespace
}  // namespace bus_topology_test
