// The bus master port: the bus master it builds and its names, accesses
// through the port, snoop forwarding, DVM delivery and downstream discovery.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bus/dvm/dvm_message.h"
#include "bus/dvm/snoop_request.h"
#include "bus/master/bus_master.h"
#include "bus/master/qfxbusmaster.h"
#include "framework/component/component.h"
#include "framework/trace/component_trace.h"
#include "framework/trace/event_class.h"
#include "tests/bus/master/master_fixture.h"

namespace qfx::testing {
namespace {

// Sets up master ports on local owner components and checks what they create and what they carry:
// accesses down to a bound memory, snoops and DVM messages up to handlers, and discovery in both
// directions. A port is initialised first, then connected, and only then used. Which initialise
// overload is called decides whether the port has a DVM node, and the snoop handler argument
// decides whether snoops are bound. Owners, handlers and the far ends of the bus are declared
// before the port, so they outlive it.
TEST(MasterPortNames, BusMasterIsNamedAfterThePortAndItsId) {
    struct Case {
        uint32_t portId;
        bool withOwner;
        const char* instanceName;  // the constructed name is "board.cpu:" and this
    };
    const Case cases[] = {
        {0, true, "bus[0].qfxbusmaster"}, {12, true, "bus[12].qfxbusmaster"}, {3, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.portId);
        loom::Component owner("board:cpu", nullptr);
        qfxbusmaster_t port;
        port.initialise(c.portId, "bus", c.withOwner ? &owner : nullptr, nullptr);

        // The port reaches the bus master's control port, wherever it lives.
        std::unique_ptr<TransactionGenerator> legacy(port.control.connector.createTransactionGenerator());
        EXPECT_NE(legacy, nullptr);
        // Without an owner the port still has a working bus master, but the component declared
        // here gains no child, so there is no name to compare and the row's empty string is never
        // read.
        if (!c.withOwner) {
            EXPECT_EQ(owner.children().count(), 0u);
            continue;
        }
        ASSERT_EQ(owner.children().count(), 1u);
        auto* master = dynamic_cast<BusMaster*>(owner.children().list().front());
        ASSERT_NE(master, nullptr);
        EXPECT_EQ(master->getName(), std::string(c.instanceName));
        // The hierarchical name has a dot where the owner's constructed name has a colon:
        // board:cpu gives board.cpu.bus[12].qfxbusmaster for port 12.
        EXPECT_EQ(master->getHierarchicalName(), std::string("board.cpu.") + c.instanceName);
    }
}

// A master port bound to a fake memory, as to an interconnect.
struct PortOnMemory {
    // Initialises before connecting. The defaults give port 0 without a snoop handler, which
    // leaves both snoop connectors unbound.
    explicit PortOnMemory(uint32_t portId = 0, qfxbusmaster_t::snoop_handler_t* snoop = nullptr) {
        port.initialise(portId, "bus", &owner, snoop);
        port.connectTo(&memory.port);
    }

    FakeMemory memory;
    loom::Component owner{"board:cpu", nullptr};
    qfxbusmaster_t port;
};

TEST(MasterPortAccess, ReadsAndWritesReachTheBoundMemory) {
    PortOnMemory bus;
    TransactionAttributes attributes;
    RequestContext context;
    uint8_t written[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    AccessDescriptor descriptor;
    descriptor.size = 3;
    descriptor.data = written;
    EXPECT_EQ(bus.port.write(&attributes, &context, 0x1008, descriptor), Tx_Result::OK);
    EXPECT_EQ(std::memcmp(bus.memory.bytes(0x1008), written, 8), 0);

    uint8_t read[8] = {};
    // Only the data pointer changes; size code 3, 8 bytes, carries over to the read, hence 8x1 in
    // both log entries.
    descriptor.data = read;
    EXPECT_EQ(bus.port.read(&attributes, &context, 0x1008, descriptor), Tx_Result::OK);
    EXPECT_EQ(std::memcmp(read, written, 8), 0);
    EXPECT_EQ(bus.memory.log, (std::vector<std::string>{"write 1008 8x1", "read 1008 8x1"}));
}

// Records each snoop without answering it. Requests are compared by address, so a match means the
// very same object was handed through, not an equal copy.
struct SnoopLog : qfxbusmaster_t::snoop_handler_t {
    void aceSnoop(uint32_t portId, ACE::SnoopRequest* request) override {
        seen.push_back({"ace", portId, request});
    }
    void debugAceSnoop(uint32_t portId, ACE::SnoopRequest* request) override {
        seen.push_back({"debug", portId, request});
    }
    struct Entry {
        std::string kind;
        uint32_t portId;
        ACE::SnoopRequest* request;
        bool operator==(const Entry& o) const {
            return kind == o.kind && portId == o.portId && request == o.request;
        }
    };
    std::vector<Entry> seen;
};

TEST(MasterPortSnoops, ForwardedWithThePortIdOnlyWithAHandler) {
    {
        PortOnMemory bus;
        EXPECT_TRUE(bus.port.connector.aceSnoopRequest.isUnbound());
        EXPECT_TRUE(bus.port.connector.debugACESnoopRequest.isUnbound());
    }
    SnoopLog handler;
    PortOnMemory bus(5, &handler);
    ACE::SnoopRequest first, second;
    // Both calls start at the memory's end of the bus and travel up to the handler, which learns
    // the port only from the id given at initialisation, here 5.
    bus.memory.port.connector.aceSnoopRequest(&first);
    bus.memory.port.connector.debugACESnoopRequest(&second);
    EXPECT_EQ(handler.seen, (std::vector<SnoopLog::Entry>{{"ace", 5, &first}, {"debug", 5, &second}}));
}

// --- DVM ---

struct DvmLog : qfxbusmaster_t::dvm_handler_t {
    bool handleDVMMessage(uint32_t portId, DVM::Message* message) override {
        seen.emplace_back(portId, message);
        return answer;
    }
    bool answer = true;
    std::vector<std::pair<uint32_t, DVM::Message*>> seen;
};

// An interconnect stage below the port: its node answers the port's
// downstream discovery through its port handle `arc`, and finds the port's
// node by upstream discovery.
struct DvmStage {
    // The arc given here is the number the port's node later records for this stage, 2 in these
    // tests. The binding refers to node, so the stage has to stay alive while the port may
    // discover through it.
    explicit DvmStage(uint32_t arc) {
        loom::bindBehaviour<&PortRef::discoverDownstreamChildDVMNodes>(
            port.connector.discoverDownstreamChildDVMNodes, node.getPortRef(arc));
    }
    // The port adds its node while the visitor call runs, so the context has to be pushed before
    // the call and popped after it.
    void discoverAbove() {
        DVM::UpstreamVisitor* visitor = node.pushUpstreamContext(1, 0);
        port.connector.discoverUpstreamParentDVMNodes(visitor);
        node.popUpstreamContext();
    }

    DVMNodeSimpleImpl node{"stage"};
    Bus port;
};

class MasterPortDvm : public ::testing::Test {
protected:
    void SetUp() override {
        // The overload that takes a DVM handler first gives the port its node; the one without it
        // leaves dvmNode() null.
        port.initialise(&handler, 3, "bus", &owner, nullptr);
        port.connectTo(&stage.port);
    }

    DvmLog handler;
    DvmStage stage{2};
    loom::Component owner{"board:cpu", nullptr};
    qfxbusmaster_t port;
};

TEST_F(MasterPortDvm, MessagesFromBelowReachTheHandler) {
    ASSERT_NE(port.dvmNode(), nullptr);
    EXPECT_EQ(port.dvmNode()->getName(), "Unknown");
    // Messages sent upstream go to the nodes found by discovery, so this has to run before
    // anything is sent.
    stage.discoverAbove();
    ASSERT_EQ(stage.node.upstreamNodes.size(), 1u);
    EXPECT_EQ(stage.node.upstreamNodes[0].node, port.dvmNode());
    EXPECT_EQ(stage.node.upstreamNodes[0].arc, 0xFFFFFFFFu);

    DVM::TLBInvalidate message;
    for (bool answer : {true, false}) {
        handler.answer = answer;
        EXPECT_EQ(stage.node.sendDVMMessageUpstream(&message, {true}, nullptr),
                  answer ? DVM::RESPONSE_OK : DVM::RESPONSE_ERROR);
    }
    using Seen = std::vector<std::pair<uint32_t, DVM::Message*>>;
    // Both messages arrive with port id 3, the refused one included.
    EXPECT_EQ(handler.seen, (Seen{{3, &message}, {3, &message}}));
    // Delivered, not passed on.
    EXPECT_TRUE(port.dvmNode()->upstreamNodes.empty());
}

// Keeps the texts of the events of one DVM node's trace source.
struct PortTraceTexts {
    explicit PortTraceTexts(DVMNodeSimple& node) : eventClass(node.trace.getEventClass(1)) {
        eventClass->registerCallback(&collect, this);
    }
    ~PortTraceTexts() { eventClass->unregisterCallback(&collect, this); }
    // Static because the callback is a plain function with the object passed as self. The text is
    // read up to its terminating zero; the length in the record is not used.
    static void collect(void* self, QTX::v1::EventClass*, const uint8_t* record) {
        // Class id and the text's length precede its bytes.
        static_cast<PortTraceTexts*>(self)->texts.emplace_back(reinterpret_cast<const char*>(record + 4));
    }

    QTX::v1::EventClass* eventClass;
    std::vector<std::string> texts;
};

TEST(MasterPortDvmTrace, DownstreamDiscoveryIsTraced) {
    loom::ComponentTrace registry;
    DvmLog handler;
    DvmStage stage(2);
    loom::Component owner("board:cpu", nullptr);
    qfxbusmaster_t port;
    port.initialise(&handler, 3, "bus", &owner, nullptr, nullptr, false, &registry);
    port.connectTo(&stage.port);
    EXPECT_EQ(registry.getTraceSourceByName("DVM_Message"), &port.dvmNode()->trace);

    // Listens before discovery starts, or the first text would be missed.
    PortTraceTexts listener(*port.dvmNode());
    port.discoverDownstreamDVMNodes();
    ASSERT_FALSE(listener.texts.empty());
    // The port set is a bit mask: port id 3 gives 1 << 3 = 0x8.
    EXPECT_EQ(listener.texts[0], "Unknown: discovering down-stream ports for port_id '3' and port_set '0x8");
}

// Port id 3 appears in two forms: as bit 3 of the mask, 0x8, and as the fourth entry of
// downstreamPorts, which grows just far enough to hold it. The arc is the stage's 2, and no
// discovery context is left open afterwards.
TEST_F(MasterPortDvm, DownstreamDiscoveryKeepsThePortIdsFound) {
    port.discoverDownstreamDVMNodes();
    const auto& below = port.dvmNode()->downstreamNodes;
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0].node, &stage.node);
    EXPECT_EQ(below[0].portSet, 0x8u);
    EXPECT_EQ(below[0].arc, 2u);
    EXPECT_EQ(port.dvmNode()->downstreamPorts, (std::vector<bool>{false, false, false, true}));
    EXPECT_TRUE(below.noContext());
}

// Two ways to have nothing to discover: a port without a node, and a port with a node that was
// never connected. Both calls return quietly and leave no entries behind.
TEST(MasterPortDvmDiscovery, NothingWithoutANodeOrABinding) {
    DvmLog handler;
    loom::Component owner("board:cpu", nullptr);
    qfxbusmaster_t withoutNode, unbound;
    withoutNode.initialise(0, "plain", &owner, nullptr);
    withoutNode.discoverDownstreamDVMNodes();
    EXPECT_EQ(withoutNode.dvmNode(), nullptr);

    unbound.initialise(&handler, 0, "bus", &owner, nullptr);
    unbound.discoverDownstreamDVMNodes();
    EXPECT_TRUE(unbound.dvmNode()->downstreamNodes.empty());
    EXPECT_TRUE(unbound.dvmNode()->downstreamPorts.empty());
}

TEST(MasterPortDvmDiscovery, LoopsAreReportedOtherFailuresPassWithTheStepClosed) {
    DvmLog handler;
    Bus below;
    std::function<void()> fail;
    // Holds a pointer to fail, not a copy, so each later assignment changes what the already bound
    // behaviour throws.
    struct Thrower {
        std::function<void()>* fail;
        void discover(DVM::DownstreamVisitor*) { (*fail)(); }
    } thrower{&fail};
    loom::bindBehaviour<&Thrower::discover>(below.connector.discoverDownstreamChildDVMNodes, &thrower);
    loom::Component owner("board:cpu", nullptr);
    qfxbusmaster_t port;
    port.initialise(&handler, 0, "bus", &owner, nullptr);
    port.connectTo(&below);

    fail = [] { throw DVM::potential_infiniteness_exception(); };
    ::testing::internal::CaptureStderr();
    port.discoverDownstreamDVMNodes();
    // The report holds the node's address, so the text is built at run time. The cast to DVMNode*
    // comes first because a base's address can differ from that of the whole object.
    std::ostringstream expected;
    expected << "Potential infinite loop involving nodes:-\n    "
             << static_cast<const void*>(static_cast<DVMNode*>(port.dvmNode())) << " : Unknown\n";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected.str());
    EXPECT_TRUE(port.dvmNode()->downstreamNodes.noContext());

    fail = [] { throw std::runtime_error("broken"); };
    // Other exceptions reach the caller, yet the context is closed on this path too; one left open
    // would still be there at the next discovery.
    EXPECT_THROW(port.discoverDownstreamDVMNodes(), std::runtime_error);
    EXPECT_TRUE(port.dvmNode()->downstreamNodes.noContext());
}

}  // namespace
}  // namespace qfx::testing
