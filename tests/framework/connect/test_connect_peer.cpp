// Peer connectors: groups formed lazily in member order, dissolved on any
// change, and their dumps.
#include <sstream>

#include "connect_fixture.h"

namespace connect_test {
namespace {

using Strings = std::vector<std::string>;
using Members = std::vector<const loom::PeerConnectorBase*>;

// Three peers in a chain p - q - r, each with one recorder, so p and r reach each other through q.
// SetUp makes no call, so each test decides which connector resolves the group first, and with it
// the member order.
class PeerNet : public ::testing::Test {
protected:
    // Declared ahead of the recorders, which keep its address.
    Strings log;
    Recorder rp{"p", &log}, rq{"q", &log}, rr{"r", &log};
    Peer p, q, r;

    void SetUp() override {
        p.addBehaviourBinding(Peer::binding<&Recorder::take>(&rp));
        q.addBehaviourBinding(Peer::binding<&Recorder::take>(&rq));
        r.addBehaviourBinding(Peer::binding<&Recorder::take>(&rr));
        ASSERT_TRUE(p.connect(&q));
        ASSERT_TRUE(q.connect(&r));
    }

    // A peer without a group gives an empty list, so comparing with the expected members also
    // fails cleanly when no group was formed.
    static Members members(const Peer& peer) {
        return peer.group() == nullptr ? Members{}
                                       : Members(peer.group()->members.begin(), peer.group()->members.end());
    }
};

TEST_F(PeerNet, GroupOrderFollowsTheConnectorResolvedFirst) {
    EXPECT_EQ(calls(p, log), (Strings{"p:1", "q:1", "r:1"}));
    EXPECT_EQ(members(r), (Members{&p, &q, &r}));
    EXPECT_EQ(q.group(), p.group());

    // The links end up as they were, but the change dissolves the group that p had put in order.
    // The call through r then builds a new one from its own end: r, q, p.
    p.disconnect(&q);
    p.connect(&q);
    EXPECT_EQ(calls(r, log), (Strings{"r:1", "q:1", "p:1"}));
    EXPECT_EQ(members(p), (Members{&r, &q, &p}));
}

// A binding added at one end must reach peers that are not directly linked to it: p loses its
// group, and p and q go back to the resolving entry. The next call then runs both bindings of r at
// r's place, in the order they were added.
TEST_F(PeerNet, BindingChangeResetsEveryMember) {
    calls(p, log);
    calls(q, log);
    r.addBehaviourBinding(Peer::binding<&Recorder::takeOther>(&rr));
    EXPECT_EQ(p.group(), nullptr);
    EXPECT_TRUE(p.entryIs(&Peer::resolveAndCall));
    EXPECT_TRUE(q.entryIs(&Peer::resolveAndCall));
    EXPECT_EQ(calls(p, log), (Strings{"p:1", "q:1", "r:1", "r/other:1"}));
}

// Cutting q - r leaves two nets, {p, q} and {r}. Each call afterwards resolves just its own side,
// and r ends in a group of one.
TEST_F(PeerNet, UnlinkSplitsTheNet) {
    calls(p, log);
    ASSERT_TRUE(q.disconnect(&r));
    EXPECT_EQ(calls(p, log), (Strings{"p:1", "q:1"}));
    EXPECT_EQ(calls(r, log), (Strings{"r:1"}));
    EXPECT_EQ(members(p), (Members{&p, &q}));
    EXPECT_EQ(members(r), (Members{&r}));
}

TEST_F(PeerNet, RingsAreLegalAndVisitEachMemberOnce) {
    // The first connect closes the ring and the second repeats a link that exists. Both succeed,
    // and neither makes a member run twice although each can be reached by two ways.
    ASSERT_TRUE(r.connect(&p));
    ASSERT_TRUE(r.connect(&p));
    EXPECT_EQ(calls(q, log), (Strings{"q:1", "p:1", "r:1"}));
}

TEST_F(PeerNet, DestroyedMemberLeavesTheOthersUsable) {
    {
        // Lives in an inner scope so that its destructor runs while the group of four is formed.
        // It must unlink itself from r and dissolve the group for p too, which is linked to it
        // only through q and r.
        Peer extra;
        ASSERT_TRUE(extra.connect(&r));
        calls(p, log);
        EXPECT_EQ(members(p).size(), 4u);
    }
    EXPECT_EQ(p.group(), nullptr);
    EXPECT_EQ(r.peers().size(), 1u);
    EXPECT_EQ(calls(p, log), (Strings{"p:1", "q:1", "r:1"}));
}

// Disconnecting a compatible peer that was never linked counts as success and changes nothing,
// unlike the incompatible or null partner, which is refused. A connector with no peers still
// resolves, to a group holding itself.
TEST(PeerConnector, LoneConnectorAndNeverLinkedDisconnect) {
    Strings log;
    Recorder rp{"p", &log};
    Peer p, stranger;
    p.addBehaviourBinding(Peer::binding<&Recorder::take>(&rp));
    EXPECT_TRUE(p.disconnect(&stranger));
    EXPECT_TRUE(p.peers().empty());
    EXPECT_TRUE(stranger.peers().empty());
    EXPECT_EQ(calls(p, log), (Strings{"p:1"}));
    EXPECT_EQ(p.group()->members.size(), 1u);
}

TEST(PeerConnector, IncompatiblePartnersAreRefused) {
    Peer peer;
    loom::PeerConnector<void(unsigned long)> otherSignature;
    Slave slave;
    // The element type is spelled out because the pointers have different types and null has none
    // to deduce from.
    for (loom::Connectable* other : std::vector<loom::Connectable*>{&otherSignature, &slave, nullptr}) {
        EXPECT_FALSE(peer.isCompatibleWith(other));
        EXPECT_FALSE(peer.connect(other));
    }
    EXPECT_FALSE(peer.disconnect(&slave));
    EXPECT_FALSE(peer.disconnect(nullptr));
    EXPECT_TRUE(peer.peers().empty());
}

// Formats an address with the stream's own operator, since the text form of a pointer is up to the
// library and the dump must be compared exactly.
std::string pointer(const void* p) {
    std::ostringstream text;
    text << p;
    return text.str();
}

TEST(PeerConnector, DumpBeforeAndAfterResolution) {
    Folder port("net");
    Peer p, q;
    name(p, "p", &port);
    name(q, "q", &port);
    ASSERT_TRUE(p.connect(&q));
    // The cast picks the address of the ConnectorBase part, which need not equal that of the whole
    // object.
    const std::string self = pointer(static_cast<loom::ConnectorBase*>(&p));

    ::testing::internal::CaptureStdout();
    p.dump();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "PeerConnector: net.p(" + self +
                                                            "), connected to 1 peers: \n"
                                                            "    net.q\n"
                                                            "  NULL active behaviour list\n"
                                                            "  0 normal local bindings\n"
                                                            "  0 call id local bindings\n"
                                                            "  0 default bindings\n");

    Strings log;
    Recorder rq{"q", &log};
    q.addBehaviourBinding(Peer::binding<&Recorder::take>(&rq));
    // Asking whether p is unbound resolves it without calling a behaviour, so the second dump has
    // a group and a list to show. The binding sits on q: p counts 0 local bindings but 1 normal
    // behaviour in its active list.
    ASSERT_FALSE(p.isUnbound());
    ::testing::internal::CaptureStdout();
    p.dump();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "PeerConnector: net.p(" + self +
                  "), connected to 1 peers: \n"
                  "    net.q\n"
                  "  Peer Group @" +
                  pointer(p.group()) +
                  "\n"
                  "    net.p\n"
                  "    net.q\n"
                  "  Active behaviour list: " +
                  pointer(p.activeListCache()) +
                  " (1 normal behaviours and 0 call id behaviours)\n"
                  "  0 normal local bindings\n"
                  "  0 call id local bindings\n"
                  "  0 default bindings\n");
}

}  // namespace
}  // namespace connect_test
