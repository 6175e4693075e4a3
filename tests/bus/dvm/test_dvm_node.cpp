// DVM nodes: neighbour records, sends and their selection, contexts, the
// loop guard, port handles, trace texts and the dump.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bus/dvm/dvm_message.h"
#include "bus/dvm/dvm_node_simple.h"
#include "framework/trace/component_trace.h"
#include "framework/trace/event_class.h"

namespace {

using DVM::RESPONSE_ERROR;
using DVM::RESPONSE_OK;

// Binary mode keeps line ends as stored, so they are part of the comparison. A file that cannot be
// opened gives an empty string, which shows up as a mismatch against the text under test.
std::string readDvmGolden(const std::string& name) {
    std::ifstream file(std::string(ZRK_BUS_DVM_GOLDEN_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every message handed to a fake neighbour, as "<name>:<side>:<arc>", side
// "up" for handleDVMMessageFromUpstream and "down" for FromDownstream.
using HandOverLog = std::vector<std::string>;

// A neighbour that registers with any visitor, logs what it is handed and
// answers a chosen result. It may stand for another node.
class FakeDvmNode : public DVMNode {
public:
    // The log is borrowed and has to outlive the node; several fakes share one log so that the
    // order between them can be checked. Without standsFor the node is its own identity.
    FakeDvmNode(std::string name, HandOverLog* log, DVMNode* standsFor = nullptr)
        : name_(std::move(name)), log_(log), identity_(standsFor != nullptr ? standsFor : this) {}

    qfx::PortRef* getPortRef(uint32_t) override { return nullptr; }
    // Does what a real neighbour does during discovery: it hands itself and its arc to the
    // visitor, which records them under the context open at that moment.
    void registerWithDownstreamVisitor(DVM::DownstreamVisitor* visitor, uint32_t arc) override {
        visitor->visit(this, arc);
    }
    void registerWithUpstreamVisitor(DVM::UpstreamVisitor* visitor, uint32_t arc) override {
        visitor->visit(this, arc);
    }
    const std::string& getName() const override { return name_; }
    void reset() override {}
    void dump(std::ostream&, const std::string&) override {}
    DVM::error_response_t handleDVMMessageFromDownstream(DVMNode* sender, uint32_t arc,
                                                         DVM::Message* message) override {
        return handle("down", sender, arc, message);
    }
    DVM::error_response_t handleDVMMessageFromUpstream(DVMNode* sender, uint32_t arc,
                                                       DVM::Message* message) override {
        return handle("up", sender, arc, message);
    }
    // Merging of records and exclusion of a sender go by this pointer, not by the object's own
    // address.
    DVMNode* getIdentity() override { return identity_; }

    DVM::error_response_t answer = RESPONSE_OK;
    // Called after the hand-over has been logged, so a hook that throws still leaves its entry in
    // the log.
    std::function<void()> onHandle;
    DVMNode* lastSender = nullptr;
    DVM::Message* lastMessage = nullptr;

private:
    DVM::error_response_t handle(const char* side, DVMNode* sender, uint32_t arc, DVM::Message* message) {
        log_->push_back(name_ + ":" + side + ":" + std::to_string(arc));
        lastSender = sender;
        lastMessage = message;
        if (onHandle) onHandle();
        return answer;
    }

    std::string name_;
    HandOverLog* log_;
    DVMNode* identity_;
};

// One discovery step of `node` on port `portId` (port set 1 << portId unless
// given) that `neighbour` answers with `arc`.
void discoverBelow(DVMNodeSimpleImpl& node, DVMNode& neighbour, uint32_t arc, uint32_t portId,
                   uint32_t portSet = 0) {
    // The context must be open while the neighbour registers, since the visitor takes the port set
    // and port id from it. A portSet of 0 means "derive it from portId", so a test that wants a
    // real port set 0 has to push the context itself.
    DVM::DownstreamVisitor* visitor =
        node.pushDownstreamContext(portSet != 0 ? portSet : 1u << portId, portId);
    neighbour.registerWithDownstreamVisitor(visitor, arc);
    node.popDownstreamContext();
}

// The mirror image for the upstream side, with the port set derived from the port id.
void discoverAbove(DVMNodeSimpleImpl& node, DVMNode& neighbour, uint32_t arc, uint32_t portId) {
    DVM::UpstreamVisitor* visitor = node.pushUpstreamContext(1u << portId, portId);
    neighbour.registerWithUpstreamVisitor(visitor, arc);
    node.popUpstreamContext();
}

// Writes one entry per record in stored order, with the port set in hexadecimal and the arc and
// port id in decimal.
std::string recordsOf(const DVMNodeSimpleImpl::undired_base_stream_t& stream) {
    std::ostringstream text;
    for (const auto& record : stream)
        text << record.node->getName() << " set:" << std::hex << record.portSet << std::dec
             << " arc:" << record.arc << " port:" << record.portId << ";";
    return text.str();
}

TEST(DvmNodeDiscovery, RecordsMergeOnlyUnderTheSameIdentityAndArc) {
    struct Visit {
        uint32_t portSet;
        uint32_t portId;
        int neighbour;  // 0: x, 1: y, 2: another object standing for x
        uint32_t arc;
    };
    struct Case {
        const char* title;
        std::vector<Visit> visits;
        const char* records;
    };
    // Merging ORs the port sets and keeps the rest of the first record: 0x1 and 0x4 give 5 with
    // port 0. When another object of the same identity registers, the record still names the first
    // one, x, and the set becomes 1 | 2 = 3.
    const Case cases[] = {
        {"merged port sets keep the first port id",
         {{0x1, 0, 0, 2}, {0x4, 2, 0, 2}},
         "x set:5 arc:2 port:0;"},
        {"two arcs, two records",
         {{0x1, 0, 0, 2}, {0x1, 0, 0, 3}},
         "x set:1 arc:2 port:0;x set:1 arc:3 port:0;"},
        {"same identity, other object", {{0x1, 0, 0, 2}, {0x2, 1, 2, 2}}, "x set:3 arc:2 port:0;"},
        {"other node, same arc",
         {{0x1, 0, 0, 2}, {0x1, 0, 1, 2}},
         "x set:1 arc:2 port:0;y set:1 arc:2 port:0;"},
        {"port set 0", {{0x0, 3, 1, 9}}, "y set:0 arc:9 port:3;"},
    };
    for (const Case& c : cases) {
        HandOverLog log;
        FakeDvmNode x("x", &log), y("y", &log), xAgain("x-again", &log, &x);
        DVMNode* neighbours[] = {&x, &y, &xAgain};
        DVMNodeSimpleImpl node("n");
        for (const Visit& v : c.visits) {
            // Pushed on the stream directly because one case needs port set 0, which discoverBelow
            // would replace.
            node.downstreamNodes.pushContext(v.portSet, v.portId);
            neighbours[v.neighbour]->registerWithDownstreamVisitor(&node.downstreamNodes, v.arc);
            node.popDownstreamContext();
        }
        EXPECT_EQ(recordsOf(node.downstreamNodes), c.records) << c.title;
        EXPECT_TRUE(node.upstreamNodes.empty()) << c.title;
    }
}

TEST(DvmNodeDiscovery, VisitOutsideADiscoveryStepIsRefused) {
    HandOverLog log;
    FakeDvmNode x("x", &log);
    DVMNodeSimpleImpl node("n");
    // No context has been pushed, so the visitor has no port to record the neighbour under; it
    // throws and leaves the list as it was.
    EXPECT_THROW(x.registerWithUpstreamVisitor(&node.upstreamNodes, 1), std::logic_error);
    EXPECT_TRUE(node.upstreamNodes.empty());
}

TEST(DvmNodeDiscovery, PortMaskHasAnEntryUpToTheLargestPortId) {
    HandOverLog log;
    FakeDvmNode x("x", &log), y("y", &log);
    DVMNodeSimpleImpl node("n");
    EXPECT_TRUE(node.getPortMask(false).empty());
    // Port ids 3 and 0 give four entries, with false for the unused ids 1 and 2. A side without
    // records gives an empty vector.
    discoverBelow(node, x, 1, 3);
    discoverBelow(node, y, 1, 0);
    EXPECT_EQ(node.getPortMask(false), (std::vector<bool>{true, false, false, true}));
    EXPECT_TRUE(node.getPortMask(true).empty());
}

TEST(DvmNodeDiscovery, EleventhOpenStepThrowsAndItsPopBalances) {
    DVMNodeSimpleImpl node("n");
    // Ten nested steps are allowed, and each push returns the node's own stream as the visitor.
    for (uint32_t i = 0; i < 10; ++i) ASSERT_EQ(node.pushDownstreamContext(1, 0), &node.downstreamNodes);
    try {
        node.pushDownstreamContext(1, 0);
        FAIL() << "no exception";
    } catch (const DVM::potential_infiniteness_exception& loop) {
        EXPECT_TRUE(loop.empty());
    }
    EXPECT_TRUE(node.upstreamNodes.noContext());
    // The push that threw counts as well, so eleven pops are needed. A pop returns whether a step
    // is still open: true ten times, then false. Callers must therefore pop even after a failed
    // push.
    for (int open = 10; open > 0; --open) EXPECT_TRUE(node.popDownstreamContext());
    EXPECT_FALSE(node.popDownstreamContext());
    EXPECT_TRUE(node.downstreamNodes.noContext());
}

TEST(DvmNodeDiscovery, PortHandlesAreMadeOnceAndForwardTheirIndex) {
    HandOverLog log;
    DVMNodeSimpleImpl node("n"), other("other");
    // Handles are kept per index. The largest 32-bit value is an ordinary index too, so a table
    // sized by the index would not do.
    qfx::PortRef* handle = node.getPortRef(0xFFFFFFFF);
    EXPECT_EQ(node.getPortRef(0xFFFFFFFF), handle);
    EXPECT_EQ(qfx::bindMapperPort(node, 0xFFFFFFFF), handle);
    EXPECT_NE(node.getPortRef(5), handle);
    EXPECT_EQ(node.getPortRef(5)->getIndex(), 5u);

    // The handle registers its own node with the visitor it is given and passes its index as the
    // arc, which is why the records below show arcs 4294967295 and 5.
    handle->discoverUpstreamParentDVMNodes(other.pushUpstreamContext(0x2, 1));
    other.popUpstreamContext();
    node.getPortRef(5)->discoverDownstreamChildDVMNodes(other.pushDownstreamContext(0x1, 0));
    other.popDownstreamContext();
    EXPECT_EQ(recordsOf(other.upstreamNodes), "n set:2 arc:4294967295 port:1;");
    EXPECT_EQ(recordsOf(other.downstreamNodes), "n set:1 arc:5 port:0;");
}

// A node with neighbours on both sides:
//   downstream a (port 0, arc 10), b (port 1, arc 11, answers error),
//              a again under arc 12 (port 0), z (port id 3, port set 0);
//   upstream   u (port 2, arc 20).
class DvmNodeSends : public ::testing::Test {
protected:
    // The order of these calls fixes the order of the records, and with it the order of the
    // hand-overs that the tests expect.
    DvmNodeSends() {
        b.answer = RESPONSE_ERROR;
        discoverBelow(node, a, 10, 0);
        discoverBelow(node, b, 11, 1);
        discoverBelow(node, a, 12, 0);
        // Port set 0 cannot be given through discoverBelow, so the context is pushed by hand.
        node.downstreamNodes.pushContext(0, 3);
        z.registerWithDownstreamVisitor(&node.downstreamNodes, 13);
        node.popDownstreamContext();
        discoverAbove(node, u, 20, 2);
    }

    HandOverLog log;
    FakeDvmNode a{"a", &log}, b{"b", &log}, z{"z", &log}, u{"u", &log};
    // Not a neighbour itself. It stands for b, so passing it as the sender must leave b out.
    FakeDvmNode bAgain{"b-again", &log, &b};
    DVMNodeSimpleImpl node{"n"};
    DVM::TLBInvalidate message;
};

TEST_F(DvmNodeSends, SelectionExclusionAndCombinedResults) {
    struct Case {
        const char* title;
        std::function<DVM::error_response_t()> send;
        HandOverLog handed;
        DVM::error_response_t result;
    };
    // An error does not end a send: b answers with one, yet a is still reached under arc 12, and
    // the error shows up in the combined result.
    const Case cases[] = {
        {"broadcast: upstream first, port set 0 never",
         [&] { return node.broadcastDVMMessage(&message, nullptr); },
         {"u:down:20", "a:up:10", "b:up:11", "a:up:12"},
         RESPONSE_ERROR},
        {"broadcast excludes by identity",
         [&] { return node.broadcastDVMMessage(&message, &bAgain); },
         {"u:down:20", "a:up:10", "a:up:12"},
         RESPONSE_OK},
        {"send mask",
         [&] {
             // Mask 0x6 selects port sets 0x2 (b) and 0x4 (u) and leaves out a, whose set is 0x1.
             node.sendMask = 0x6;
             return node.broadcastDVMMessage(&message, nullptr);
         },
         {"u:down:20", "b:up:11"},
         RESPONSE_ERROR},
        {"port ids select port set 0",
         [&] {
             // Selection by port id looks at the id and not at the set, so z with id 3 is reached
             // here although no mask can match its empty set.
             return node.sendDVMMessageDownstream(&message, {true, false, false, true}, nullptr);
         },
         {"a:up:10", "a:up:12", "z:up:13"},
         RESPONSE_OK},
        {"port ids beyond the vector are not set",
         [&] {
             // The vector ends at id 1, so z's id 3 lies beyond it and counts as not selected.
             return node.sendDVMMessageDownstream(&message, {false, true}, nullptr);
         },
         {"b:up:11"},
         RESPONSE_ERROR},
        {"port ids ignore the send mask",
         [&] {
             // With mask 0 a broadcast would reach nobody; an explicit list of port ids goes to u
             // all the same.
             node.sendMask = 0;
             return node.sendDVMMessageUpstream(&message, {false, false, true}, nullptr);
         },
         {"u:down:20"},
         RESPONSE_OK},
        {"no port ids",
         [&] { return node.sendDVMMessageDownstream(&message, {}, nullptr); },
         {},
         RESPONSE_OK},
        {"from upstream: both sides but the sender",
         [&] { return node.handleDVMMessageFromUpstream(&bAgain, 7, &message); },
         {"u:down:20", "a:up:10", "a:up:12"},
         RESPONSE_OK},
        {"from downstream: upstream only, the sender included",
         [&] { return node.handleDVMMessageFromDownstream(&u, 7, &message); },
         {"u:down:20"},
         RESPONSE_OK},
    };
    for (const Case& c : cases) {
        log.clear();
        // Some cases change the mask, so it is opened again before each one.
        node.sendMask = ~0u;
        EXPECT_EQ(c.send(), c.result) << c.title;
        EXPECT_EQ(log, c.handed) << c.title;
    }
    // The last case to reach a was handled with bAgain as its sender. The node passes itself on as
    // the sender, not the one it received the message from.
    EXPECT_EQ(a.lastSender, &node);
    EXPECT_EQ(a.lastMessage, &message);
}

TEST_F(DvmNodeSends, LocalProcessingJoinsTheResult) {
    // This node has no neighbours, so the error can come from its own processing alone. It must
    // appear in the result on both receiving paths.
    struct Refusing : DVMNodeSimpleImpl {
        using DVMNodeSimpleImpl::DVMNodeSimpleImpl;
        DVM::error_response_t processDVMMessage(DVMNode*, uint32_t, DVM::Message*) override {
            return RESPONSE_ERROR;
        }
    } refusing("r");
    EXPECT_EQ(refusing.handleDVMMessageFromDownstream(&u, 0, &message), RESPONSE_ERROR);
    EXPECT_EQ(refusing.handleDVMMessageFromUpstream(&u, 0, &message), RESPONSE_ERROR);
    EXPECT_EQ(node.handleDVMMessageFromDownstream(&u, 0, &message), RESPONSE_OK);
}

TEST_F(DvmNodeSends, OtherExceptionsPassAndLeaveNoSendOpen) {
    a.onHandle = [] { throw std::runtime_error("neighbour failed"); };
    EXPECT_THROW(node.sendDVMMessageDownstream(&message, {true}, nullptr), std::runtime_error);
    // The depth counter has to drop back even when a neighbour throws. Otherwise each failure
    // would bring later sends closer to the loop guard.
    EXPECT_EQ(node.downstreamNodes.sendDepth, 0u);
    a.onHandle = nullptr;
    // The throwing call had already logged its hand-over to a.
    log.clear();
    EXPECT_EQ(node.sendDVMMessageDownstream(&message, {true}, nullptr), RESPONSE_OK);
    EXPECT_EQ(log, (HandOverLog{"a:up:10", "a:up:12"}));
}

TEST(DvmNodeLoop, ThreeNodesInACircleGiveOneReportAndOuterSendsCarryOn) {
    HandOverLog log;
    DVMNodeSimpleImpl first("first"), second("second"), third("third");
    FakeDvmNode outside("outside", &log);
    outside.answer = RESPONSE_ERROR;
    discoverBelow(first, second, 0, 0);
    discoverBelow(second, third, 0, 0);
    // Registered after third, so second turns to it when its send to third has returned.
    discoverBelow(second, outside, 1, 1);
    discoverBelow(third, first, 0, 0);

    // The loop report goes to stderr, and capturing has to start before the send.
    testing::internal::CaptureStderr();
    const DVM::error_response_t result = first.sendDVMMessageDownstream(nullptr, {true}, nullptr);
    const std::string report = testing::internal::GetCapturedStderr();

    // The first node's stream is entered for the 128th time while the others
    // are at their 127th. Innermost first, the exception passes the first
    // node at depths 128..2, the third at 127..1 and the second at 127..2;
    // the third node's outermost send reports it.
    std::ostringstream expected;
    expected << "Potential infinite loop involving nodes:-\n";
    // Nodes are listed by address and name, so the expected text must be built at run time and
    // cannot be a golden file.
    const auto line = [&](DVMNode& node) {
        expected << "    " << static_cast<const void*>(&node) << " : " << node.getName() << '\n';
    };
    // Each round adds first, third and second, innermost first. Second is missing from the last
    // round because its outermost send never sees the exception: 127 + 127 + 126 lines follow the
    // heading.
    for (uint32_t depth = 127; depth >= 1; --depth) {
        line(first);
        line(third);
        if (depth >= 2) line(second);
    }
    EXPECT_EQ(report, expected.str());
    // The second node's outermost send goes on to its other neighbour, once.
    EXPECT_EQ(log, (HandOverLog{"outside:up:1"}));
    EXPECT_EQ(result, RESPONSE_ERROR);
    for (DVMNodeSimpleImpl* node : {&first, &second, &third}) EXPECT_EQ(node->downstreamNodes.sendDepth, 0u);
}

// Keeps the texts of every event of the sources it listens to, in order.
struct DvmTraceTexts {
    std::vector<std::string> texts;
    std::vector<QTX::v1::EventClass*> classes;

    // The record is skipped by four bytes, two for the class id and two for the length. The string
    // is then read up to its terminator, so the length itself is not used.
    static void collect(void* self, QTX::v1::EventClass*, const uint8_t* record) {
        // Class id, then the text's 16-bit length (terminator included) and its bytes.
        static_cast<DvmTraceTexts*>(self)->texts.emplace_back(reinterpret_cast<const char*>(record + 4));
    }
    void listen(DVMNodeSimple& node) {
        classes.push_back(node.trace.getEventClass(1));
        classes.back()->registerCallback(&collect, this);
    }
    // Unregisters with the same function and pointer that were registered. The tests declare the
    // listener after its nodes, so it is destroyed first, while their trace sources still exist.
    ~DvmTraceTexts() {
        for (QTX::v1::EventClass* eventClass : classes) eventClass->unregisterCallback(&collect, this);
    }
    std::string joined() const {
        std::string all;
        for (const std::string& text : texts) all += text + "\n";
        return all;
    }
};

TEST(DvmNodeTrace, SourceDescribesItselfWhereStillEmpty) {
    loom::ComponentTrace registry;
    DVMNodeSimpleImpl node("n"), named("named");
    // A name set before registration must survive, while the description, still empty, is filled
    // in.
    named.trace.setName("MINE");
    node.registerTraceSource(&registry);
    named.registerTraceSource(&registry);
    EXPECT_STREQ(node.trace.getName(), "DVM_Message");
    EXPECT_STREQ(node.trace.getDescription(), "DISPLAY DVM_msg (%{DVM_MESSAGE}).");
    EXPECT_STREQ(named.trace.getName(), "MINE");
    EXPECT_STREQ(named.trace.getDescription(), "DISPLAY DVM_msg (%{DVM_MESSAGE}).");
    ASSERT_EQ(node.trace.getNumberOfFields(), 1u);
    EXPECT_STREQ(node.trace.getField(0)->getName(), "DVM_MESSAGE");
    EXPECT_STREQ(node.trace.getField(0)->getDescription(), "The DVM Message.");
    EXPECT_EQ(node.trace.getField(0)->getMaxSize(), 1024u);
    EXPECT_EQ(registry.getTraceSourceByName("DVM_Message"), &node.trace);

    // Without a registry the source stays bare, but the byte still follows it.
    DVMNodeSimpleImpl bare("bare");
    bare.registerTraceSource(nullptr);
    EXPECT_STREQ(bare.trace.getName(), "");
    EXPECT_EQ(bare.trace.getNumberOfFields(), 0u);
    DvmTraceTexts listener;
    // The activity byte follows the registered consumers and does not depend on a registry.
    listener.listen(bare);
    EXPECT_EQ(bare.traceActive, 1);
}

TEST(DvmNodeTrace, TextsFollowTheActivationAndAreCut) {
    loom::ComponentTrace registry;
    DVMNodeSimpleImpl node(std::string(2000, 'n'));
    node.registerTraceSource(&registry);
    // The node becomes its own neighbour, which gives it a record that reset must leave alone.
    discoverBelow(node, node, 1, 0);
    {
        DvmTraceTexts listener;
        listener.listen(node);
        EXPECT_EQ(node.traceActive, 1);
        node.reset();
        ASSERT_EQ(listener.texts.size(), 1u);
        // The text starts with the 2000-character name and is cut to 1023 characters, which with
        // the terminator fills the field's maximum of 1024.
        EXPECT_EQ(listener.texts[0], std::string(1023, 'n'));
    }
    // Without a consumer reset changes nothing.
    EXPECT_EQ(node.traceActive, 0);
    // The listener has gone out of scope and the byte is 0 again. Records and contexts have to be
    // the same after this reset as before it.
    node.reset();
    EXPECT_EQ(recordsOf(node.downstreamNodes), std::string(2000, 'n') + " set:1 arc:1 port:0;");
    EXPECT_TRUE(node.downstreamNodes.noContext());
}

TEST(DvmNodeTrace, GoldenTexts) {
    loom::ComponentTrace registry;
    DVMNodeSimpleImpl master("cpu0.master"), bus("bus");
    master.registerTraceSource(&registry);
    bus.registerTraceSource(&registry);
    // One listener on both nodes puts their texts into a single list, so the golden file also
    // fixes the order between the nodes. Moving any step below changes it.
    DvmTraceTexts listener;
    listener.listen(master);
    listener.listen(bus);
    DVM::TLBInvalidate message;

    discoverBelow(master, bus, 2, 0);
    // Makes master the upstream neighbour of bus through a port handle, so the two nodes know each
    // other from both sides.
    master.getPortRef(0xFFFFFFFF)->discoverUpstreamParentDVMNodes(bus.pushUpstreamContext(0x1, 0));
    bus.popUpstreamContext();
    master.sendDVMMessageDownstream(&message, master.getPortMask(false), nullptr);
    bus.broadcastDVMMessage(&message, nullptr);
    // An empty list of port ids selects no neighbour, so this send hands the message to nobody.
    bus.sendDVMMessageUpstream(&message, {}, nullptr);
    master.reset();
    // The next discovery then runs on a stream without an owner, so no node name can be taken from
    // it.
    bus.downstreamNodes.setOwner(nullptr);
    discoverBelow(bus, master, 7, 1);

    EXPECT_EQ(listener.joined(), readDvmGolden("dvm_node_trace.txt"));
}

TEST(DvmNodePrinting, DumpGolden) {
    HandOverLog log;
    FakeDvmNode upper("upper", &log), bus("bus", &log), far(std::string(45, 'f'), &log);
    DVMNodeSimpleImpl node("cpu0.master");
    discoverAbove(node, upper, 0xFFFFFFFF, 0);
    discoverBelow(node, bus, 2, 0);
    // Same node and arc as before, so this merges into the first record: port set 1 | 4 = 5, port
    // id 0.
    discoverBelow(node, bus, 2, 2);
    // Covers the extremes: a name of 45 characters and the highest bit of a 32-bit port set.
    discoverBelow(node, far, 0, 31);

    std::ostringstream os;
    // Leaves the stream in an unusual state on purpose, with hexadecimal numbers and a visible
    // fill character, so that any influence on the dump shows in the comparison.
    os << std::hex << std::setfill('*');
    node.dump(os, "  ");
    EXPECT_EQ(os.str(), readDvmGolden("dvm_node_dump.txt"));
    os.str("");
    // The dump leaves the stream in decimal and not in the hexadecimal set above; a caller that
    // needs hexadecimal must set it again.
    os << 255;
    EXPECT_EQ(os.str(), "255");
}

TEST(DvmNodePrinting, ArcIdRestoresTheStreamFormat) {
    std::ostringstream os;
    // The pending width of 16 must not pad the id, which is printed in decimal. Afterwards
    // hexadecimal and the fill character apply again, so 255 in four places gives 00ff right
    // behind id:4294967295.
    os << std::hex << std::setfill('0') << std::setw(16);
    DVM::printArcId(os, 0xFFFFFFFF);
    os << std::setw(4) << 255;
    EXPECT_EQ(os.str(), "id:429496729500ff");
}

}  // namespace
