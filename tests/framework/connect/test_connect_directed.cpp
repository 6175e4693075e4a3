// Directed connectors: links, lazy resolution in the direction of the
// connector kind, staleness, local-only, dumps and the refused cycle.
#include <sstream>
#include <utility>

#include "connect_fixture.h"

namespace connect_test {
namespace {

using Strings = std::vector<std::string>;

// A board holds tens of thousands of connectors: a directed one stays within
// thirteen words (three table pointers, the call entry, its links, name,
// parent, list cache, flags and two records made on first use), a peer
// within fourteen.
static_assert(sizeof(Slave) <= 13 * sizeof(void*), "a directed connector grew");
// Both limits are counted in pointers, so they follow the word size of the platform. Passing one
// stops the build.
static_assert(sizeof(Peer) <= 14 * sizeof(void*), "a peer connector grew");

// Three unlinked slave connectors, each with one binding that logs its own letter. A test adds the
// links it needs, and the log then shows which connectors were reached and in what order.
class DirectedGraph : public ::testing::Test {
protected:
    Strings log;
    // Declared before the connectors, so they are destroyed after them and the bindings do not
    // outlive their targets.
    Recorder ra{"a", &log}, rb{"b", &log}, rc{"c", &log};
    Slave a, b, c;

    void SetUp() override {
        a.addBehaviourBinding(Slave::binding<&Recorder::take>(&ra));
        b.addBehaviourBinding(Slave::binding<&Recorder::take>(&rb));
        c.addBehaviourBinding(Slave::binding<&Recorder::take>(&rc));
    }
};

TEST_F(DirectedGraph, SlaveConnectorFollowsConnectedTo) {
    ASSERT_TRUE(a.bindTo(&b));
    // A slave connector calls its own bindings first and then those of the connectors it is bound
    // to. The next check shows that the link is not followed backwards.
    EXPECT_EQ(calls(a, log), (Strings{"a:1", "b:1"}));
    EXPECT_EQ(calls(b, log), (Strings{"b:1"}));

    // A binding added downstream makes the upstream connector stale.
    b.addBehaviourBinding(Slave::binding<&Recorder::takeOther>(&rb));
    EXPECT_FALSE(a.isResolved());
    EXPECT_EQ(calls(a, log), (Strings{"a:1", "b:1", "b/other:1"}));
}

TEST_F(DirectedGraph, ChainsResolveDepthFirstAndOnce) {
    ASSERT_TRUE(a.bindTo(&b));
    ASSERT_TRUE(b.bindTo(&c));
    ASSERT_TRUE(a.bindTo(&c));
    // c is reached by two paths, through b and by the direct link, and its binding is listed once
    // for each. All of b's branch comes before the second link of a.
    EXPECT_EQ(calls(a, log), (Strings{"a:1", "b:1", "c:1", "c:1"}));
    // b was not called itself. Resolving a resolved it on the way, so a later change at c has to
    // reach both.
    EXPECT_TRUE(b.isResolved());
    c.addBehaviourBinding(Slave::binding<&Recorder::takeOther>(&rc));
    EXPECT_FALSE(b.isResolved());
    EXPECT_FALSE(a.isResolved());
}

TEST(DirectedConnector, MasterConnectorFollowsConnectedFrom) {
    Strings log;
    Recorder ra{"a", &log}, rb{"b", &log};
    Master a, b;
    a.addBehaviourBinding(Master::binding<&Recorder::take>(&ra));
    b.addBehaviourBinding(Master::binding<&Recorder::take>(&rb));
    ASSERT_TRUE(a.bindTo(&b));
    // For master connectors the direction is reversed: after a.bindTo(&b), b collects the bindings
    // of a, while a calls only its own.
    EXPECT_EQ(calls(b, log), (Strings{"b:1", "a:1"}));
    EXPECT_EQ(calls(a, log), (Strings{"a:1"}));
    a.addBehaviourBinding(Master::binding<&Recorder::takeOther>(&ra));
    EXPECT_EQ(calls(b, log), (Strings{"b:1", "a:1", "a/other:1"}));
}

// Connectors that hold no binding of their own and were resolved while
// unlinked: the first link makes the next call reach the partner, in both
// directions, and unlinking empties the list again.
TEST(DirectedConnector, ConnectorsResolvedBeforeTheirFirstLinkFollowIt) {
    Strings log;
    Recorder rs{"s", &log}, rm{"m", &log};
    Slave upstream, slave;
    Master master, downstream;
    slave.addBehaviourBinding(Slave::binding<&Recorder::take>(&rs));
    master.addBehaviourBinding(Master::binding<&Recorder::take>(&rm));
    // Asking whether a connector is unbound resolves it. Both now hold an empty result that the
    // links made next must invalidate.
    ASSERT_TRUE(upstream.isUnbound());
    ASSERT_TRUE(downstream.isUnbound());

    // The two links use opposite directions: the slave kind follows what it is bound to, the
    // master kind what was bound to it.
    ASSERT_TRUE(upstream.bindTo(&slave));
    ASSERT_TRUE(master.bindTo(&downstream));
    EXPECT_EQ(calls(upstream, log), (Strings{"s:1"}));
    EXPECT_EQ(calls(downstream, log), (Strings{"m:1"}));

    ASSERT_TRUE(upstream.disconnect(&slave));
    ASSERT_TRUE(master.disconnect(&downstream));
    EXPECT_TRUE(upstream.isUnbound());
    EXPECT_TRUE(downstream.isUnbound());
}

TEST_F(DirectedGraph, DoubleLinkCountsTwiceAndOneDisconnectRemovesBoth) {
    ASSERT_TRUE(a.bindTo(&b));
    ASSERT_TRUE(a.bindTo(&b));
    EXPECT_EQ(calls(a, log), (Strings{"a:1", "b:1", "b:1"}));
    // One disconnect removes all parallel links to the partner, and the lists at both ends must
    // become empty together.
    EXPECT_TRUE(a.disconnect(&b));
    EXPECT_TRUE(a.connectedTo().empty());
    EXPECT_TRUE(b.connectedFrom().empty());
    EXPECT_EQ(calls(a, log), (Strings{"a:1"}));
}

TEST_F(DirectedGraph, DisconnectInTheUnlinkedDirectionChangesNothing) {
    ASSERT_TRUE(a.bindTo(&b));
    // The link runs from a to b, so there is nothing to remove in this direction. The call still
    // answers true and leaves the existing link in place.
    EXPECT_TRUE(b.disconnect(&a));
    EXPECT_EQ(a.connectedTo().size(), 1u);
    EXPECT_EQ(calls(a, log), (Strings{"a:1", "b:1"}));
}

TEST_F(DirectedGraph, LocalOnlyKeepsOwnBindingsUntilCleared) {
    // The flag does not prevent linking; it stops resolution from following the link.
    a.setLocalOnly(true);
    ASSERT_TRUE(a.bindTo(&b));
    EXPECT_EQ(calls(a, log), (Strings{"a:1"}));
    b.addBehaviourBinding(Slave::binding<&Recorder::takeOther>(&rb));
    // While a is local-only it does not depend on b, so a change at b must not make it stale.
    EXPECT_TRUE(a.isResolved());

    // Clearing the flag has to drop the resolved entry, since the link and both of b's bindings
    // now count.
    a.setLocalOnly(false);
    EXPECT_FALSE(a.isResolved());
    EXPECT_EQ(calls(a, log), (Strings{"a:1", "b:1", "b/other:1"}));
}

TEST(DirectedConnector, IncompatiblePartnersAreRefused) {
    Slave slave;
    Master master;
    loom::SlaveConnector<void(int)> otherSignature;
    // Matches the slave connector in signature and kind, so the differing class is the sole reason
    // for refusing it.
    loom::DirectedConnectorN<void(unsigned int)> sameSignatureOtherClass(loom::DirectedConnectorBase::kSlave);
    Peer peer;
    // Each partner fails for another reason: kind, signature, class, being a peer, and being null.
    // A null pointer is answered with false, like the others.
    for (loom::Connectable* other : std::vector<loom::Connectable*>{
             &master, &otherSignature, &sameSignatureOtherClass, &peer, nullptr}) {
        EXPECT_FALSE(slave.isCompatibleWith(other));
        EXPECT_FALSE(slave.connect(other));
    }
    EXPECT_FALSE(slave.disconnect(&peer));
    EXPECT_TRUE(slave.connectedTo().empty());
}

TEST_F(DirectedGraph, DisconnectAllMakesFormerFollowersStale) {
    ASSERT_TRUE(a.bindTo(&b));
    ASSERT_TRUE(c.bindTo(&b));
    // All three are called first so that they are resolved. Otherwise the checks for staleness
    // below would hold without any disconnect.
    calls(a, log);
    calls(c, log);
    calls(b, log);
    // b is the receiving end of both links, so the unlinking has to update the lists of the other
    // connectors and not only its own.
    b.disconnectAll();
    EXPECT_FALSE(a.isResolved());
    EXPECT_FALSE(c.isResolved());
    EXPECT_FALSE(b.isResolved());
    EXPECT_TRUE(a.connectedTo().empty());
    EXPECT_EQ(calls(a, log), (Strings{"a:1"}));
}

TEST_F(DirectedGraph, DestroyedPartnerIsUnlinked) {
    {
        // Linked in both directions, so its destruction has to clean up the outgoing list of a and
        // the incoming list of b.
        Slave gone;
        ASSERT_TRUE(a.bindTo(&gone));
        ASSERT_TRUE(gone.bindTo(&b));
    }
    EXPECT_TRUE(a.connectedTo().empty());
    EXPECT_TRUE(b.connectedFrom().empty());
    EXPECT_EQ(calls(a, log), (Strings{"a:1"}));
}

TEST_F(DirectedGraph, LinkClosingACycleIsRefused) {
    Folder port("port");
    name(a, "a", &port);
    name(b, "b", &port);
    name(c, "c", &port);
    ASSERT_TRUE(a.bindTo(&b));
    ASSERT_TRUE(b.bindTo(&c));

    ::testing::internal::CaptureStderr();
    // With a following b and b following c, this link would make resolution run in a circle.
    // Linking a connector to itself is the shortest such cycle.
    EXPECT_FALSE(c.bindTo(&a));
    EXPECT_FALSE(a.bindTo(&a));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Refused to link connector port.c to port.a: the link would close a cycle of connectors\n"
              "Refused to link connector port.a to port.a: the link would close a cycle of connectors\n");
    EXPECT_TRUE(c.connectedTo().empty());
    // The refused attempts must leave the existing chain usable and unchanged.
    EXPECT_EQ(calls(a, log), (Strings{"a:1", "b:1", "c:1"}));
}

TEST(DirectedConnector, MasterKindCycleIsRefused) {
    Master a, b;
    ASSERT_TRUE(a.bindTo(&b));
    ::testing::internal::CaptureStderr();
    // The first link makes b follow a. This one would make a follow b, so the check has to use the
    // direction in which master connectors resolve.
    EXPECT_FALSE(b.bindTo(&a));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("would close a cycle"), std::string::npos);
    // A second parallel link is no cycle.
    EXPECT_TRUE(a.bindTo(&b));
}

TEST(DirectedConnector, CyclesAreFoundThroughSharedConnectors) {
    // a follows b and c, which both follow d; d follows e.
    Slave a, b, c, d, e;
    const std::pair<Slave*, Slave*> links[] = {{&a, &b}, {&a, &c}, {&b, &d}, {&c, &d}, {&d, &e}};
    for (const auto& [from, to] : links) ASSERT_TRUE(from->bindTo(to));

    ::testing::internal::CaptureStderr();
    // e reaches a again along both arms of the diamond. The next attempt closes a shorter cycle,
    // because c already follows d.
    EXPECT_FALSE(e.bindTo(&a));
    EXPECT_FALSE(d.bindTo(&c));
    ::testing::internal::GetCapturedStderr();
    // Shortcuts and links across the diamond close none.
    EXPECT_TRUE(a.bindTo(&e));
    // Joins the two arms of the diamond. It is allowed because c leads on to d and e but not back
    // to b.
    EXPECT_TRUE(b.bindTo(&c));
    EXPECT_TRUE(e.connectedTo().empty());
    EXPECT_EQ(d.connectedTo().size(), 1u);
}

// Prints the pointer as a stream does, which is the form in which the dump shows it.
std::string address(const loom::ConnectorBase& connector) {
    std::ostringstream text;
    text << static_cast<const void*>(&connector);
    return text.str();
}

TEST(DirectedConnector, DumpOfAConnectorNeverCalled) {
    Folder port("top.port");
    Master master;
    name(master, "beh", &port);
    ::testing::internal::CaptureStdout();
    // The dump must not resolve the connector: the active list is still shown at address 0 with no
    // behaviours.
    master.dump();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "MasterConnector: top.port.beh(" + address(master) +
                                                            "), not local, connected to 0 slaves\n"
                                                            "  connected from 0 masters\n"
                                                            "Active behaviour list @0: 0 behaviours\n"
                                                            "0 normal precall bindings\n"
                                                            "0 normal precall bindings\n");
}

TEST_F(DirectedGraph, DumpOfALinkedResolvedConnector) {
    Folder port("p");
    name(a, "a", &port);
    name(b, "b", &port);
    name(c, "c", &port);
    // a is placed in the middle of the chain, so that both the outgoing and the incoming list have
    // a name to print.
    ASSERT_TRUE(a.bindTo(&b));
    ASSERT_TRUE(c.bindTo(&a));
    // Keeps b's binding out of the active list, which is why the dump counts one normal behaviour
    // although a is linked to b.
    a.setLocalOnly(true);
    a.addCallIdBindingNotify(Slave::callIdBinding<&Recorder::takeWithId>(&ra));
    // Also resolves a, so the active list exists before its address is read for the expected text.
    ASSERT_FALSE(a.isUnbound());
    std::ostringstream cache;
    cache << static_cast<const void*>(a.activeListCache());

    ::testing::internal::CaptureStdout();
    a.dump();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "SlaveConnector:  p.a(" + address(a) +
                                                            "), local, connected to 1 slaves: \n"
                                                            "    p.b\n"
                                                            "  connected from 1 masters: \n"
                                                            "    p.c\n"
                                                            "Active behaviour list @" +
                                                            cache.str() +
                                                            ": 1 normal behaviours\n"
                                                            "1 call id behaviours\n"
                                                            "1 normal precall bindings\n"
                                                            "1 normal precall bindings\n");
}

}  // namespace
}  // namespace connect_test
