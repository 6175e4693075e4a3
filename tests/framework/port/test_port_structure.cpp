// A port's own state: behaviour table, protocol name, dump and clone.
#include "framework/protocol/signal_port.h"
#include "tests/framework/port/port_test_support.h"

namespace port_test {
namespace {

// Looks at what a port holds apart from its links: the ordered behaviour table, the protocol name,
// the printed dump and the result of cloning. The ports are partly assembled by the tests and
// partly of a class with a shared behaviour list, which shows what belongs to one port alone.
// Ownership is checked by counting live connectors.
TEST(PortStructure, ANewPortIsUnpublishedAndEmpty) {
    loom::Port port;
    EXPECT_EQ(port.getName(), "(unpublished port)");
    EXPECT_EQ(port.getParent(), nullptr);
    EXPECT_EQ(port.getProtocolName(), "");
    EXPECT_TRUE(port.behaviours().empty());
    EXPECT_FALSE(port.ownsConnectors());
    EXPECT_EQ(port.asPort(), &port);
    EXPECT_EQ(port.asDirectedConnector(), nullptr);
    EXPECT_EQ(port.asPeerConnector(), nullptr);
}

TEST(PortStructure, AddBehaviourNamesAndParentsTheConnector) {
    LoosePort port{"irq"};
    VoidPeer& first = port.add<VoidPeer>("setValue");
    // Duplicate names are kept as separate entries in order of addition, and lookup by name
    // returns the earlier one.
    VoidPeer& second = port.add<VoidPeer>("setValue");
    ASSERT_EQ(port.behaviours().size(), 2u);
    EXPECT_EQ(first.getName(), "setValue");
    EXPECT_EQ(first.getParent(), &port);
    EXPECT_EQ(first.getHierarchicalName(), "irq.setValue");
    EXPECT_EQ(port.findBehaviour("setValue"), static_cast<loom::Connectable*>(&first));
    EXPECT_EQ(port.behaviours()[1].connector, static_cast<loom::Connectable*>(&second));
    EXPECT_EQ(port.findBehaviour("other"), nullptr);
}

struct ProtocolNameCase {
    const char* name;
    bool valid;
};

TEST(PortStructure, ProtocolNamesMustBeScopedNamesWithOneDottedPart) {
    // The valid rows have identifiers joined by "::" and then exactly one dot with an identifier
    // after it. Identifiers may start with an underscore but not with a digit, and blanks are
    // rejected.
    const ProtocolNameCase cases[] = {
        {"VELK::Builtin.ControlProtocol", true},
        {"VELK::qfx.QFXBus", true},
        {"A::B::C._d9", true},
        {"loom.Signal", true},
        {"VELK::Builtin", false},
        {"VELK::Builtin.", false},
        {"VELK::.Signal", false},
        {"VELK::loom.Signal.x", false},
        {"VELK::loom.9Signal", false},
        {"VELK:loom.Signal", false},
        {"9VELK::loom.Signal", false},
        {" VELK::loom.Signal", false},
        {"", false},
    };
    for (const ProtocolNameCase& c : cases) {
        loom::Port port;
        // Sets a known name first, so that a rejected one can be seen to leave it untouched.
        ASSERT_TRUE(port.setProtocolName("Old::Name.Kept"));
        EXPECT_EQ(port.setProtocolName(c.name), c.valid) << c.name;
        EXPECT_EQ(port.getProtocolName(), c.valid ? c.name : "Old::Name.Kept") << c.name;
        port.setProtocolNameChecked("Checked::Name.X");
        EXPECT_EQ(port.getProtocolName(), "Checked::Name.X");
        // Rows with a valid name pass "Not::Valid" instead, which lacks the dotted part, so this
        // call gets a malformed name in every round.
        port.setProtocolNameChecked(c.valid ? "Not::Valid" : c.name);
        EXPECT_EQ(port.getProtocolName(), "Checked::Name.X") << c.name;
        EXPECT_EQ(loom::Port::optionalProtocolName(c.name).str(), c.valid ? c.name : "") << c.name;
    }
}

TEST(PortStructure, DumpListsConnectorsBetweenPortLines) {
    LoosePort port{"p"};
    port.add<VoidSlave>("b");
    const std::string plain = captureOutput([&] { port.dump(); }).second;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(plain.rfind("<<< Port: p\nSlaveConnector:  p.b(", 0), 0u) << plain;
    EXPECT_EQ(plain.find("ProtocolID"), std::string::npos);
    // The closing line is 12 characters long, counting its newline.
    EXPECT_EQ(plain.substr(plain.size() - 12), ">>> Port: p\n");

    ASSERT_TRUE(port.setProtocolName("VELK::loom.Signal"));
    const std::string named = captureOutput([&] { port.dump(); }).second;
    // The protocol line is printed only once a name is set, and comes just before the closing
    // line.
    const std::string end = "ProtocolID : Protocol[VELK::loom.Signal]\n>>> Port: p\n";
    ASSERT_GE(named.size(), end.size());
    EXPECT_EQ(named.substr(named.size() - end.size()), end);
}

// A port class shares one behaviour list among its ports; a behaviour added
// to one of them is that port's alone.
TEST(PortStructure, ABehaviourAddedToAClassPortStaysWithThatPort) {
    loom::Signal grown;
    VoidPeer extra;
    grown.addBehaviour("extra", &extra);
    ASSERT_EQ(grown.behaviours().size(), 2u);
    EXPECT_EQ(grown.behaviours()[0].connector, &grown.connector.setValue);
    EXPECT_EQ(grown.behaviours()[1].connector, &extra);
    EXPECT_EQ(grown.findBehaviour("extra"), &extra);
    EXPECT_EQ(extra.getParent(), &grown);

    // Made after the other port was extended, so an addition that leaked into the shared list
    // would show up here.
    loom::Signal plain;
    ASSERT_EQ(plain.behaviours().size(), 1u);
    EXPECT_EQ(plain.behaviours()[0].connector, &plain.connector.setValue);
    EXPECT_EQ(plain.findBehaviour("extra"), nullptr);
}

// Counts live instances, so the test sees which connectors a port deletes.
class CountedSlave : public VoidSlave {
public:
    static inline int live = 0;
    CountedSlave() { ++live; }
    ~CountedSlave() override { --live; }
    // Keeps clones of the counted type; an inherited clone would escape the count and fail the
    // cast in the test below.
    Connectable* clone() override { return new CountedSlave; }
};

TEST(PortStructure, ACloneIsAPlainPortThatOwnsFreshConnectors) {
    std::vector<std::string> log;
    Recorder recorder{"r", &log};
    {
        LoosePort original{"orig"};
        CountedSlave& source = original.add<CountedSlave>("b");
        original.add<VoidPeer>("c");
        ASSERT_TRUE(original.setProtocolName("VELK::loom.Signal"));
        source.addBehaviourBinding(VoidSlave::binding<&Recorder::take>(&recorder));
        LoosePort peer;
        peer.add<CountedSlave>("b");
        ASSERT_TRUE(original.connectTo(&peer));
        // One in the original and one in the peer; the clone raises the count to 3.
        ASSERT_EQ(CountedSlave::live, 2);

        std::unique_ptr<loom::Connectable> made(original.clone());
        loom::Port* copy = made->asPort();
        ASSERT_NE(copy, nullptr);
        // The copy is a plain port and not a LoosePort, so the connectors are no longer held by
        // the test class.
        EXPECT_EQ(copy->getTypeName(), loom::runtimeTypeName(typeid(loom::Port)));
        EXPECT_EQ(copy->getName(), "(unpublished port)");
        EXPECT_EQ(copy->getProtocolName(), "VELK::loom.Signal");
        EXPECT_TRUE(copy->ownsConnectors());
        ASSERT_EQ(copy->behaviours().size(), 2u);
        EXPECT_EQ(copy->behaviours()[0].name(), "b");
        EXPECT_EQ(copy->behaviours()[1].name(), "c");
        auto* clonedB = dynamic_cast<CountedSlave*>(copy->behaviours()[0].connector);
        ASSERT_NE(clonedB, nullptr);
        EXPECT_EQ(clonedB->getParent(), copy);
        // The source had both an implementation and a link to a peer, and neither is carried over.
        EXPECT_TRUE(clonedB->isUnbound());
        EXPECT_TRUE(clonedB->connectedTo().empty());
        EXPECT_EQ(CountedSlave::live, 3);
    }
    // Leaving the scope destroyed the copy as well, so zero shows that it deleted the connector it
    // had cloned.
    EXPECT_EQ(CountedSlave::live, 0);
}

}  // namespace
}  // namespace port_test
