// Bus nodes: kinds, printed forms, naming, link lists, and what a destroyed
// node leaves behind.
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>

#include "tests/bus/topology/bus_map_fixture.h"

namespace bus_topology_test {
namespace {

using qfx::BusNode;
using qfx::BusNodeKind;

using NodeMaker = std::function<std::unique_ptr<BusNode>()>;

// Returns a factory, not a node. Nodes join the map when built, so a table of ready nodes would
// list all of them at once; this way each case builds its own when it is called. Node cannot be
// deduced from a lambda and has to be spelled out.
template <typename Node>
NodeMaker make(std::function<void(Node&)> fill = [](Node&) {}) {
    return [fill] {
        auto node = std::make_unique<Node>();
        fill(*node);
        return node;
    };
}

// The size is captured by value because the factory is called after this function has returned.
NodeMaker slaveOfSize(uint64_t size) {
    return make<qfx::SlaveBusNode>([size](qfx::SlaveBusNode& n) { n.size = size; });
}

// The geometry is fixed, so the printed form is "512x8x64" each time and only the ON or OFF mark
// depends on the argument.
NodeMaker cache(uint8_t enabled) {
    return make<qfx::CacheBusNode>([enabled](qfx::CacheBusNode& n) {
        n.enabled = enabled;
        n.sets = 512;
        n.ways = 8;
        n.lineBytes = 64;
    });
}

using NodeTest = BusMapTest;

// Two answers are easy to get wrong: a cache initiates accesses while a bridge does not. The
// profile is 2 for kinds other than a core, and 0 for a core that has no name yet.
TEST_F(NodeTest, EachKindAnswersItsCodeAndWhetherItInitiates) {
    const struct {
        NodeMaker make;
        BusNodeKind kind;
        bool initiator;
        int profile;
    } cases[] = {
        {make<BusNode>(), BusNodeKind::Plain, false, 2},
        {make<qfx::MasterBusNode>(), BusNodeKind::Master, true, 2},
        {make<qfx::CoreBusNode>(), BusNodeKind::Core, true, 0},
        {make<qfx::DecoderBusNode>(), BusNodeKind::Decoder, false, 2},
        {make<qfx::MapperBusNode>(), BusNodeKind::Mapper, false, 2},
        {make<qfx::SlaveBusNode>(), BusNodeKind::Slave, false, 2},
        {make<qfx::CacheBusNode>(), BusNodeKind::Cache, true, 2},
        {make<qfx::BridgeBusNode>(), BusNodeKind::Bridge, false, 2},
    };
    for (const auto& c : cases) {
        auto node = c.make();
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(node->kind(), c.kind);
        EXPECT_EQ(node->isInitiator(), c.initiator);
        EXPECT_EQ(node->coreProfile(), c.profile);
    }
}

// The short name is the part after the last dot. "soc.Tessel-M55.core" is searched as "core" and
// gives 0, though the model name stands earlier in it. The match may start anywhere in that part,
// so "xTessel-Mx" gives 1.
TEST_F(NodeTest, CoreProfileLooksForTheModelNameInTheShortNameOnly) {
    const struct {
        const char* name;
        int profile;
    } cases[] = {
        {"soc.cluster.Tessel-M55", 1}, {"Tessel-M3", 1},     {"soc.xTessel-Mx", 1},
        {"soc.Tessel-M55.core", 0},    {"soc.Tessel-A7", 0}, {"", 0},
    };
    for (const auto& c : cases) {
        qfx::CoreBusNode core;
        core.setName(c.name, false);
        EXPECT_EQ(core.coreProfile(), c.profile) << c.name;
    }
}

// Every kind printed with one upstream link and with two; only the slave
// shows its links.
TEST_F(NodeTest, PrintedForms) {
    // A single upstream link is printed without a number; from two links on, each line starts with
    // its index. The bounds are those stored in the links, padded to 16 hexadecimal digits.
    const char* const oneRange = "\nRange = [0x0000000000010000, 0x000000000001ffff]";
    const char* const twoRanges =
        "\nLink-0: Range = [0x0000000000010000, 0x000000000001ffff]"
        "\nLink-1: Range = [0x0000000000020000, 0x000000000002ffff]";
    const struct {
        const char* label;
        NodeMaker make;
        std::string oneLink;
        std::string twoLinks;
    } cases[] = {
        {"plain", make<BusNode>(), "", ""},
        {"master", make<qfx::MasterBusNode>(), "", ""},
        {"core", make<qfx::CoreBusNode>([](qfx::CoreBusNode& n) { n.masterId = 0x2Fab; }), "master_id = 2fab",
         "master_id = 2fab"},
        {"decoder", make<qfx::DecoderBusNode>([](qfx::DecoderBusNode& n) { n.ports = 12; }), "ports = 12",
         "ports = 12"},
        {"mapper", make<qfx::MapperBusNode>(), "", ""},
        {"slave", slaveOfSize(0x10000), std::string("size = 0x0000000000010000") + oneRange,
         std::string("size = 0x0000000000010000") + twoRanges},
        {"cache on", cache(1), "SxWxB = 512x8x64  (ON)", "SxWxB = 512x8x64  (ON)"},
        {"cache off", cache(0), "SxWxB = 512x8x64  (OFF)", "SxWxB = 512x8x64  (OFF)"},
        {"bridge", make<qfx::BridgeBusNode>([](qfx::BridgeBusNode& n) {
             n.upstreamProtocol = "QFXBus";
             n.downstreamProtocol = "Device";
         }),
         "QFXBus -> Device", "QFXBus -> Device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto node = c.make();
        qfx::MasterBusNode first;
        qfx::MasterBusNode second;
        std::ostringstream os;

        // The node is printed between the two link calls, so the same object shows first the form
        // for one link and then the form for two.
        link(&first, node.get(), 0x10000, 0x1ffff);
        node->print(os);
        EXPECT_EQ(os.str(), c.oneLink);

        link(&second, node.get(), 0x20000, 0x2ffff);
        // This empties the text only. Format flags left by the first print stay on the stream, so
        // the second form must come out right in spite of them.
        os.str("");
        node->print(os);
        EXPECT_EQ(os.str(), c.twoLinks);
    }
}

// The ranges come from upstream links alone: the slave has a link here, but a downstream one, and
// no range appears. The size of all ones checks that the full 64 bits are printed.
TEST_F(NodeTest, SlaveWithoutUpstreamLinkPrintsOnlyItsSize) {
    auto slave = slaveOfSize(~uint64_t{0})();
    qfx::MapperBusNode below;
    link(slave.get(), &below);
    std::ostringstream os;
    slave->print(os);
    EXPECT_EQ(os.str(), "size = 0xffffffffffffffff");
}

TEST_F(NodeTest, CoreLeavesTheStreamHexadecimalAndSlaveRestoresItsFormat) {
    qfx::CoreBusNode core;
    core.masterId = 10;
    std::ostringstream os;
    core.print(os);
    // The number shows the state of the stream after printing: 255 comes out as "ff" because the
    // core leaves hexadecimal switched on.
    os << " " << 255;
    EXPECT_EQ(os.str(), "master_id = a ff");

    qfx::SlaveBusNode slave;
    slave.size = 1;
    std::ostringstream restored;
    // A fill character other than the slave's own zero makes a missing restore visible. With the
    // format restored, 42 in a width of four prints as "**42"; a leftover hexadecimal base would
    // print 2a.
    restored << std::dec << std::setfill('*');
    slave.print(restored);
    restored << " " << std::setw(4) << 42;
    EXPECT_EQ(restored.str(), "size = 0x0000000000000001 **42");
}

// With the cut, "top.bus.ram" is stored as "top.bus", whose short name is "bus". A name without a
// dot has nothing to cut and stays whole. The first name is final: the later "other.name" is
// ignored.
TEST_F(NodeTest, SetNameCutsAtTheLastDotOnlyWhenAskedAndOnlyOnce) {
    const struct {
        const char* text;
        bool cut;
        const char* name;
        const char* shortName;
    } cases[] = {
        {"top.bus.ram", true, "top.bus", "bus"},
        {"top.bus.ram", false, "top.bus.ram", "ram"},
        {"ram", true, "ram", "ram"},
    };
    for (const auto& c : cases) {
        qfx::SlaveBusNode node;
        EXPECT_FALSE(node.hasName());
        node.setName(c.text, c.cut);
        node.setName("other.name", false);
        EXPECT_TRUE(node.hasName());
        EXPECT_STREQ(node.getName(), c.name);
        EXPECT_STREQ(node.getShortName(), c.shortName);
    }
}

// Null counts as a peer like any other, so the two unbound links leave one entry. Together with
// the slave that makes two entries from five calls, and the link from the master to itself shows
// up on neither side.
TEST_F(NodeTest, LinkListsHoldOneLinkPerPeerAndNoneToItself) {
    qfx::MasterBusNode master;
    qfx::SlaveBusNode slave;
    qfx::BusLink& first = link(&master, &slave);
    link(&master, &slave);
    link(&master, &master);
    link(&master, nullptr);
    link(&master, nullptr);

    ASSERT_EQ(master.numDownstreamLinks(), 2u);
    EXPECT_EQ(master.downstreamLink(0), &first);
    EXPECT_EQ(master.downstreamNode(1), nullptr);
    EXPECT_EQ(master.numUpstreamLinks(), 0u);
    EXPECT_EQ(upstreamOf(slave), std::vector<BusNode*>{&master});
    EXPECT_EQ(slave.upstreamLink(0), &first);
}

TEST_F(NodeTest, NodesAreListedFromConstructionToDestruction) {
    // The node is on the heap so that the test can destroy it while the slave lives on. Nodes are
    // listed in the order they were built, and the slave moves up when the master goes.
    auto master = std::make_unique<qfx::MasterBusNode>();
    qfx::SlaveBusNode slave;
    EXPECT_EQ(listed(), (std::vector<BusNode*>{master.get(), &slave}));
    EXPECT_EQ(qfx::BusMapSingleton::numNodes(), 2u);
    EXPECT_EQ(qfx::BusMapSingleton::node(1), &slave);
    master.reset();
    EXPECT_EQ(listed(), std::vector<BusNode*>{&slave});
}

// Three of the four links touch the mapper, and each loses only the end that pointed to it. The
// peers also drop those links from their lists, so the direct link becomes entry 0 for master and
// slave. The link records themselves must outlive the node, since the test reads them through
// references afterwards.
TEST_F(NodeTest, DestroyedNodeClearsItsEndsAndItsLinksStayInTheMap) {
    qfx::MasterBusNode master;
    qfx::SlaveBusNode slave;
    auto mapper = std::make_unique<qfx::MapperBusNode>();
    qfx::BusLink& in = link(&master, mapper.get());
    qfx::BusLink& out = link(mapper.get(), &slave);
    qfx::BusLink& direct = link(&master, &slave);
    qfx::BusLink& unbound = link(mapper.get(), nullptr);

    mapper.reset();

    EXPECT_EQ(in.from, &master);
    EXPECT_EQ(in.to, nullptr);
    EXPECT_EQ(out.from, nullptr);
    EXPECT_EQ(out.to, &slave);
    EXPECT_EQ(unbound.from, nullptr);
    EXPECT_EQ(qfx::BusMapSingleton::instance().links.size(), 4u);
    ASSERT_EQ(master.numDownstreamLinks(), 1u);
    EXPECT_EQ(master.downstreamLink(0), &direct);
    ASSERT_EQ(slave.numUpstreamLinks(), 1u);
    EXPECT_EQ(slave.upstreamLink(0), &direct);
    EXPECT_EQ(listed(), (std::vector<BusNode*>{&master, &slave}));
}

}  // namespace
}  // namespace bus_topology_test
