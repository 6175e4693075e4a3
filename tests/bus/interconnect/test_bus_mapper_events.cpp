// What a bus mapper does besides forwarding: bus-map changes upstream or
// through its decision group, DVM discovery and messages, the reset signal
// and the owner's reset with the first-reset check, and the deadlock report.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/bus/interconnect/bus_mapper_route.h"
#include "tests/bus/interconnect/channel_handler_fixture.h"
#include "tests/framework/trace/trace_test_support.h"

namespace qfx::testing {
namespace {

using Changes = std::vector<std::pair<uint64_t, uint64_t>>;
// A change is a base and a size. The size of the full 64-bit space, 2^64, does not fit into
// uint64_t, so the largest value stands for it, together with base 0.
constexpr uint64_t kWholeSpace = ~uint64_t{0};

// Compared as a whole, so the path in front and the newline at the end are part of the expected
// text.
const char kLateResetText[] =
    "board.mapper - Initial reset is after bus transactions have been observed at the slave port.\n";

// One 4-byte read on a new route.
template <uint32_t N, uint32_t M>
Tx_Result readOnce(MapperRig<N, M>& rig, uint64_t address, uint32_t flags = 0) {
    // The route is new in every call and ends with it, so a call is a first access that the mapper
    // has to decide on, not a repeat over a route already set up.
    TransactionAttributes key;
    key.flags = flags;
    auto route = rig.template route<AccessRead>(key);
    uint8_t data[4] = {};
    RequestRecord record = fourByteRecord(data);
    return route.access(address, record);
}

// The channel handler of a route that the owner gave an intermediary.
struct WatchedRoute {
    // The constructor makes the first access itself, because that access is what makes the mapper
    // create the handler. It must run before any other intermediary route on the same rig, since
    // it takes the handler at index 0.
    template <uint32_t N, uint32_t M>
    explicit WatchedRoute(MapperRig<N, M>& rig) : route(rig.upstream.port) {
        // Borrowed for one access and put back below, so that routes made later in the test get
        // the rig's usual answer and no intermediary.
        auto previous = std::move(rig.owner.onRemap);
        // The lambda captures this, and the request receives the address of a member, so a
        // WatchedRoute has to stay where it was built.
        rig.owner.onRemap = [this](RemapRequest& request) {
            request.intermediary = &intermediary;
            return 0u;
        };
        uint8_t data[4] = {};
        RequestRecord record = fourByteRecord(data);
        route.access(0x8000, record);
        rig.owner.onRemap = std::move(previous);
        // Null when the handler is of another access type, which is why each test asserts the
        // pointer before using it.
        handler = dynamic_cast<ChannelHandler<AccessRead>*>(rig.mapper->handlerAt(0));
    }

    // Declared before the route, so it is destroyed after it and outlives the channel that was set
    // up to call it.
    FakeIntermediary intermediary;
    MapperRoute<AccessRead> route;
    ChannelHandler<AccessRead>* handler = nullptr;
};

TEST(MapperBusMapChanges, ATranslationSinceTheLastChangeWidensTheNextToTheWholeSpace) {
    MapperRig<1, 2> rig;
    WatchedRoute watched(rig);
    ASSERT_NE(watched.handler, nullptr);
    readOnce(rig, 0x1000);  // narrowed to its page: a translation
    ASSERT_TRUE(rig.mapper->translated_since_map_change);

    // The flag is set, so the reported range {0x1000, 0x100} goes up as {0, kWholeSpace}. The
    // slave names a downstream range, and after a translation the same numbers need not describe
    // the upstream addresses affected. Sending the change clears the flag.
    rig.slaves[1].port.connector.busMapChanged(0x1000, 0x100);
    EXPECT_EQ(rig.upstream.changes, (Changes{{0, kWholeSpace}}));
    EXPECT_FALSE(rig.mapper->translated_since_map_change);
    // With no translation since the last change the range now passes unaltered, here from the
    // other master port.
    rig.slaves[0].port.connector.busMapChanged(0x3000, 0x200);
    EXPECT_EQ(rig.upstream.changes, (Changes{{0, kWholeSpace}, {0x3000, 0x200}}));
    // One invalidation per change, whatever its range: the second change covers 0x3000 to 0x31FF,
    // while the watched route was opened at 0x8000.
    EXPECT_EQ(watched.handler->invalidationCount(), 2u);

    // An announcement by the owner covers the whole space even though the flag is clear at this
    // point.
    rig.owner.control.connector.allBusMapChanging();
    EXPECT_EQ(rig.upstream.changes.back(), (std::pair<uint64_t, uint64_t>{0, kWholeSpace}));
    EXPECT_EQ(watched.handler->invalidationCount(), 3u);
}

TEST(MapperBusMapChanges, TheDecisionGroupRevokesTheDecidedRoutesAndNothingGoesUpstream) {
    MapperRig<1, 2> rig(loom::Params{{"handling_of_upstream_busmapchanged", "use_remapdecisiongroup"}});
    auto route = rig.route<AccessRead>();
    FakeObserver<AccessRead> master;
    route.channel->addObserver(&master);
    uint8_t data[4] = {};
    RequestRecord record = fourByteRecord(data);
    route.access(0x1000, record);
    // Fixes the starting point: one event from the first access, so that the event checked after
    // the change must be a new one.
    ASSERT_TRUE(master.events.size() == 1u);  // the page narrowing

    // In this mode the change ends at the mapper. The group revokes the route, which its observer
    // sees as "invalidated", the upstream bus hears nothing, and the translation flag is cleared
    // just as in forwarding mode.
    rig.slaves[0].port.connector.busMapChanged(0x1000, 0x100);
    EXPECT_TRUE(rig.upstream.changes.empty());
    EXPECT_EQ(master.events.back(), "invalidated");
    EXPECT_FALSE(rig.mapper->translated_since_map_change);
    rig.owner.control.connector.allBusMapChanging();
    EXPECT_TRUE(rig.upstream.changes.empty());
}

TEST(MapperBusMapChanges, TheOwnerCanAnnounceAChangeOnOneSlavePort) {
    MapperRig<1, 1> single;
    // Index 1 is past the only slave port, and the call is ignored.
    single.owner.control.connector.sendAllBusMapChangingToUpstreamPort(1);
    EXPECT_TRUE(single.upstream.changes.empty());

    auto mapper = makeMapper<3, 5>(terminateAll());
    MapperOwner owner(*mapper);
    // A deque does not move its elements when it grows at the end, so each upstream stays at the
    // address at which it attached itself to its slave port.
    std::deque<MapperUpstream> upstream;
    for (uint32_t k = 0; k < 3; ++k) upstream.emplace_back(mapper->slavePort(k));
    owner.control.connector.sendAllBusMapChangingToUpstreamPort(1);
    // Three slave ports have the indices 0 to 2, so 3 must have no effect; the list for port 1
    // below shows the single change from the call before.
    owner.control.connector.sendAllBusMapChangingToUpstreamPort(3);
    EXPECT_TRUE(upstream[0].changes.empty());
    EXPECT_EQ(upstream[1].changes, (Changes{{0, kWholeSpace}}));
    EXPECT_TRUE(upstream[2].changes.empty());
}

// Runs a sequence of steps: 'T' a read, 'D' a debug read, 'A' and 'R'
// assert and release the reset signal, 'C' the owner's reset.
TEST(MapperResets, OnlyAFirstResetAfterBusActivityIsReported) {
    struct Case {
        const char* steps;
        std::size_t messages;
    };
    // "TR" shows that a release counts as a first reset even when no assertion came before it. In
    // "TCC" and "TARAR" only the first reset reports. In "ATRC" the assertion before the read was
    // already the first reset, so the later ones are silent. "DC" and "DA" show that debug reads
    // are not bus activity.
    const Case cases[] = {{"TA", 1}, {"TR", 1}, {"TCC", 1}, {"TARAR", 1}, {"ATRC", 0},
                          {"CT", 0}, {"DC", 0}, {"DA", 0},  {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        // A new rig for each case, because the mapper remembers both that it has seen traffic and
        // that it has seen a reset.
        MapperRig<1, 2> rig;
        loom::Signal line;
        line.connectTo(rig.mapper->findPort("reset"));
        // Runs up to the terminating zero, so the empty string performs no step and must give no
        // message.
        for (const char* step = c.steps; *step != 0; ++step) {
            switch (*step) {
                case 'T':
                    readOnce(rig, 0x1000);
                    break;
                case 'D':
                    readOnce(rig, 0x1000, attr::DEBUG);
                    break;
                case 'A':
                    line.connector.setValue(loom::SignalState::Asserted);
                    break;
                case 'R':
                    line.connector.setValue(loom::SignalState::Released);
                    break;
                case 'C':
                    rig.owner.control.connector.reset();
                    break;
            }
        }
        // Has to be an ASSERT: the lines below read messages[0], which exists only if the count is
        // right.
        ASSERT_EQ(rig.parent.messages.size(), c.messages);
        if (c.messages != 0) {
            EXPECT_EQ(rig.parent.messages[0], (std::pair<std::string, int>{kLateResetText, -2}));
        }
    }
}

TEST(MapperResets, ResetWorkIsDoneOnceOnEntryIntoReset) {
    MapperRig<1, 2> rig;
    WatchedRoute watched(rig);
    ASSERT_NE(watched.handler, nullptr);
    loom::Signal line;
    line.connectTo(rig.mapper->findPort("reset"));
    auto& setValue = line.connector.setValue;
    auto& ownerReset = rig.owner.control.connector.reset;

    // The second assertion finds the mapper already in reset and does no work, so the handler's
    // count stays at 1.
    setValue(loom::SignalState::Asserted);
    setValue(loom::SignalState::Asserted);
    EXPECT_EQ(watched.handler->resetCount(), 1u);
    EXPECT_TRUE(rig.mapper->in_reset);
    // The owner's reset ends a reset the signal holds, resetting nothing.
    ownerReset();
    EXPECT_EQ(watched.handler->resetCount(), 1u);
    EXPECT_FALSE(rig.mapper->in_reset);
    // The previous call left in_reset false, so this one is a reset of its own and raises the
    // count to 2.
    ownerReset();
    EXPECT_EQ(watched.handler->resetCount(), 2u);
    // A release followed by an assertion is a new entry into reset and raises the count to 3.
    setValue(loom::SignalState::Released);
    setValue(loom::SignalState::Asserted);
    EXPECT_EQ(watched.handler->resetCount(), 3u);
}

TEST(MapperResets, AResetRevokesTheRoutesOfTheDecisionGroup) {
    MapperRig<1, 2> rig;
    rig.owner.control.connector.reset();  // from now on, decisions are recorded
    auto route = rig.route<AccessRead>();
    FakeObserver<AccessRead> master;
    route.channel->addObserver(&master);
    uint8_t data[4] = {};
    RequestRecord record = fourByteRecord(data);
    route.access(0x1000, record);
    // Revokes the route through the decision recorded by the access above. Without the reset at
    // the start of the test the mapper would have recorded none, as this rig does not use decision
    // group mode.
    rig.owner.control.connector.reset();
    EXPECT_EQ(master.events.back(), "invalidated");
    // The route was made after the first reset, so its counter shows only the second.
    EXPECT_EQ(route.channel->resetCounters[Channel<AccessRead>::INTERCONNECT_RESETS], 1u);
}

TEST(MapperResets, APotentialDeadlockFiresOneEventWithTheThreeFlags) {
    MapperRig<1, 2> rig;
    auto& source = rig.mapper->bus_deadlock_trace;
    source.describeFields();
    trace_test::RecordCollector collector;
    // The source has three fields, and 7 has the lowest three bits set, one for each; a source
    // without fields is subscribed to with 0.
    collector.subscribe(source.getEventClass(7));
    // Makes the call through the Observer interface, so the test can report changed reset counters
    // without building routes whose handlers disagree.
    ChannelHandlerBase::Observer& observer = *rig.mapper;
    observer.handlerResetCountersChanged(true, false, true);
    ASSERT_EQ(collector.records.size(), 1u);
    const std::vector<uint8_t>& record = collector.records[0];
    ASSERT_GE(record.size(), 3u);
    // Only the last three bytes are compared, which leaves the content of the record before the
    // flags open. The size check above keeps end() - 3 within the vector.
    EXPECT_EQ(std::vector<uint8_t>(record.end() - 3, record.end()), (std::vector<uint8_t>{1, 0, 1}));
}

// --- DVM nodes ---

// A node that registers under a fixed arc and may stand for another node.
class StandInNode : public DVMNode {
public:
    // Without a canonical node the node is its own identity. With one, getIdentity() leads to the
    // other node, while visitors still receive this object.
    explicit StandInNode(uint32_t arc, DVMNode* canonical = nullptr) : arc_(arc), canonical_(canonical) {}

    PortRef* getPortRef(uint32_t) override { return nullptr; }
    void registerWithDownstreamVisitor(DVM::DownstreamVisitor* visitor, uint32_t) override {
        // Reports its own arc and ignores the one passed in, so a test can choose the arc under
        // which the node turns up.
        visitor->visit(this, arc_);
    }
    void registerWithUpstreamVisitor(DVM::UpstreamVisitor* visitor, uint32_t) override {
        visitor->visit(this, arc_);
    }
    const std::string& getName() const override { return name_; }
    void reset() override {}
    void dump(std::ostream&, const std::string&) override {}
    DVM::error_response_t handleDVMMessageFromDownstream(DVMNode*, uint32_t, DVM::Message*) override {
        return DVM::RESPONSE_OK;
    }
    DVM::error_response_t handleDVMMessageFromUpstream(DVMNode*, uint32_t, DVM::Message*) override {
        return DVM::RESPONSE_OK;
    }
    DVMNode* getIdentity() override { return canonical_ != nullptr ? canonical_ : this; }

private:
    uint32_t arc_;
    DVMNode* canonical_;
    std::string name_ = "stand-in";
};

// A neighbour's port whose DVM discovery registers `nodes` in order; it
// sits below the mapper on a master port, else above it on a slave port.
struct NeighbourPort {
    // Binds the discovery behaviours to this object before connecting, so they are in place once
    // the mapper can reach the port. The bindings hold this, so the object must not move. The bus
    // above connects to the bus below, hence the two directions of connectTo.
    NeighbourPort(Bus& mapperPort, bool below, std::vector<DVMNode*> registering)
        : nodes(std::move(registering)) {
        loom::bindBehaviour<&NeighbourPort::discoverChildren>(port.connector.discoverDownstreamChildDVMNodes,
                                                              this);
        loom::bindBehaviour<&NeighbourPort::discoverParents>(port.connector.discoverUpstreamParentDVMNodes,
                                                             this);
        if (below)
            mapperPort.connectTo(&port);
        else
            port.connectTo(&mapperPort);
    }
    void discoverChildren(DVM::DownstreamVisitor* visitor) {
        // The 0 is a mere filler, as StandInNode registers under its own arc.
        for (DVMNode* node : nodes) node->registerWithDownstreamVisitor(visitor, 0);
    }
    void discoverParents(DVM::UpstreamVisitor* visitor) {
        for (DVMNode* node : nodes) node->registerWithUpstreamVisitor(visitor, 0);
    }

    Bus port;
    std::vector<DVMNode*> nodes;
};

struct Visits : DVM::DownstreamVisitor {
    void visit(DVMNode* node, uint32_t arc) override { seen.emplace_back(node, arc); }
    const std::string& getName() const override { return name; }

    std::string name = "above";
    std::vector<std::pair<DVMNode*, uint32_t>> seen;
};

TEST(MapperDVM, ADiscoveryFromAboveFindsTheMapperTheNodesBehindItOrNothing) {
    struct Case {
        const char* mode;
        bool findsMapper;
        bool findsBehind;
    };
    // In "handle" mode the mapper shows itself and hides what lies below it, in "forward" mode it
    // is the other way round, and with "terminate" the visitor meets nobody.
    const Case cases[] = {{"handle", true, false}, {"forward", false, true}, {"terminate", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto mapper = makeMapper<1, 1>({{"handling_of_dvm_messages_from_upstream", c.mode}});
        MapperOwner owner(*mapper, MapperOwner::Hooks{true, false, true});
        StandInNode behind(7);
        NeighbourPort below(mapper->masterPort(0), true, {&behind});
        Bus above;
        above.connectTo(&mapper->slavePort(0));
        Visits visits;
        auto& discover = above.connector.discoverDownstreamChildDVMNodes;
        // The mapper may leave this behaviour unbound, and an unbound behaviour must not be
        // called. Skipping the call counts as a discovery that finds nothing.
        if (!discover.isUnbound()) discover(&visits);

        std::vector<std::pair<DVMNode*, uint32_t>> expected;
        // The mapper must register under arc 0, the node behind it under its own arc 7.
        if (c.findsMapper) expected.emplace_back(static_cast<DVMNode*>(mapper.get()), 0);
        if (c.findsBehind) expected.emplace_back(&behind, 7);
        EXPECT_EQ(visits.seen, expected);
    }
}

TEST(MapperDVM, DiscoveryRecordsEachNodeOncePerPortAndArc) {
    auto mapper = makeMapper<1, 2>(terminateAll());
    MapperOwner owner(*mapper);
    StandInNode node(5);
    StandInNode alias(5, &node);  // stands for the same node
    StandInNode otherArc(6, &node);
    StandInNode parent(9);
    // Three registrations on port 0 must give two records: alias has the identity and the arc of
    // node and is dropped, while otherArc has the same identity but another arc and is kept.
    NeighbourPort first(mapper->masterPort(0), true, {&node, &alias, &otherArc});
    // The same node and arc as on port 0, but on another port, which makes it a third record.
    NeighbourPort second(mapper->masterPort(1), true, {&node});
    NeighbourPort above(mapper->slavePort(0), false, {&parent});
    // One default record in each list, so that a failed query can be seen to leave them alone.
    std::vector<DVMNodeRecord> up{{}}, down{{}};
    auto& query = owner.control.connector.getDVMNodesCanSendTo;
    EXPECT_FALSE(query(up, down));
    EXPECT_EQ(up.size(), 1u);  // untouched

    // Discovery is part of the reset, so before this line the query had to fail.
    mapper->reset();
    mapper->reset();  // a second run rebuilds, it does not add
    ASSERT_TRUE(query(up, down));
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].node, &parent);
    EXPECT_EQ(up[0].id, 9u);
    EXPECT_TRUE(up[0].upstream);
    auto recordOf = [](const DVMNodeRecord& r) { return std::make_tuple(r.node, r.id, r.port, r.upstream); };
    ASSERT_EQ(down.size(), 3u);
    EXPECT_EQ(recordOf(down[0]), std::make_tuple(static_cast<DVMNode*>(&node), 5u, 0u, false));
    // The record names the node that registered, otherArc, and not the canonical node behind it.
    // Identity serves to recognise duplicates, not to replace the entry.
    EXPECT_EQ(recordOf(down[1]), std::make_tuple(static_cast<DVMNode*>(&otherArc), 6u, 0u, false));
    EXPECT_EQ(recordOf(down[2]), std::make_tuple(static_cast<DVMNode*>(&node), 5u, 1u, false));
    EXPECT_EQ(down[0].source, static_cast<DVMNode*>(mapper.get()));
}

TEST(MapperDVM, WithNothingConnectedTheFirstResetStillInitialisesBothLists) {
    auto mapper = makeMapper<1, 1>();
    MapperOwner owner(*mapper);
    mapper->reset();
    std::vector<DVMNodeRecord> up{{}}, down{{}};
    // True with empty lists means that discovery ran and found no one, which callers can tell from
    // the false they get before the first reset. The default records put in above must be gone.
    EXPECT_TRUE(owner.control.connector.getDVMNodesCanSendTo(up, down));
    EXPECT_TRUE(up.empty());
    EXPECT_TRUE(down.empty());
}

TEST(MapperDVM, MessagesGoToTheOwnerWithTheCanonicalSender) {
    const loom::Params handleBoth{{"handling_of_dvm_messages_from_upstream", "handle"},
                                  {"handling_of_dvm_messages_from_downstream", "handle"}};
    auto mapper = makeMapper<1, 1>(handleBoth);
    MapperOwner owner(*mapper, MapperOwner::Hooks{true, true, true});
    owner.dvmAnswer = DVM::RESPONSE_ERROR;
    StandInNode node(0);
    StandInNode alias(0, &node);
    int marker = 0;
    auto* message = reinterpret_cast<DVM::Message*>(&marker);  // passed on, never read
    DVMNode& self = *mapper;
    // The sender is alias, yet the owner must be told node: the mapper resolves the identity
    // before it hands the message on. Arc and message pass unchanged, and the owner's answer
    // returns to the caller.
    EXPECT_EQ(self.handleDVMMessageFromDownstream(&alias, 3, message), DVM::RESPONSE_ERROR);
    EXPECT_EQ(self.handleDVMMessageFromUpstream(&node, 4, message), DVM::RESPONSE_ERROR);
    ASSERT_EQ(owner.dvmMessages.size(), 2u);
    EXPECT_EQ(owner.dvmMessages[0].direction, "fromDownstream");
    EXPECT_EQ(owner.dvmMessages[0].arc, 3u);
    // The sender is recorded as void*, so the expected pointer is first taken to the DVMNode base,
    // the address that was passed.
    EXPECT_EQ(owner.dvmMessages[0].sender, static_cast<void*>(static_cast<DVMNode*>(&node)));
    EXPECT_EQ(owner.dvmMessages[0].message, message);
    EXPECT_EQ(owner.dvmMessages[1].direction, "fromUpstream");
    EXPECT_EQ(owner.dvmMessages[1].arc, 4u);
}

TEST(MapperDVMDeathTest, AVisitorInAModeOtherThanHandleAborts) {
    auto mapper = makeMapper<1, 1>();
    Visits visits;
    // The statement runs in a child process, so the mapper of this process is unaffected. The
    // empty pattern accepts whatever the dying process prints.
    EXPECT_DEATH(mapper->registerWithDownstreamVisitor(&visits, 0), "");
}

}  // namespace
}  // namespace qfx::testing
