// Interceptors, checked with a fake: connect decisions, detach, and calls
// forwarded through call lists.
#include <stdexcept>

#include "connect_fixture.h"
#include "framework/connect/behaviour_binding.h"

namespace connect_test {
namespace {

using loom::CallId;
using loom::Interceptor;
using IntSlave = loom::SlaveConnector<int(int)>;
using IntPeer = loom::PeerConnector<int(int)>;

// Names its targets in order, using the context's position as cursor.
class FakeCallList : public Interceptor::CallList {
public:
    std::vector<loom::InvokeBase*> targets;
    // One id is stored per request, including the last one, which is answered with null.
    std::vector<CallId> ids;

    // The cursor lives in the context and not in the list, so the same list can be walked again
    // from the start by the next call. Null marks the end of the targets.
    loom::InvokeBase* next(Interceptor::CallContext& context) override {
        ids.push_back(context.id);
        return context.position < targets.size() ? targets[context.position++] : nullptr;
    }
};

// A scripted interceptor: the hooks return what the public fields say and count or record how they
// were called. Tests set the fields before the action and read the counters after it.
class FakeInterceptor : public Interceptor {
public:
    // Passed back unchanged by all connect hooks. It is a plain int, so a test can also return
    // numbers such as 7.
    int decision = kLinkNormally;
    std::vector<bool> compatibleSeen;
    bool handleDisconnect = false;
    int detached = 0;
    int listRequests = 0;
    // Handed out unchanged by getCallList, so a test can change the list or its intercepted flag
    // between two calls.
    CallListInfo answer;

    int onConnectPorts(const EdgeLabelRef&, loom::Port*, loom::Port*) override { return decision; }
    int onConnectPeers(const EdgeLabelRef&, loom::PeerConnectorBase*, loom::PeerConnectorBase*,
                       bool compatible) override {
        // Keeps the caller's own verdict on the pair, which the decision may overrule.
        compatibleSeen.push_back(compatible);
        return decision;
    }
    int onConnectDirected(const EdgeLabelRef&, loom::DirectedConnectorBase*, loom::DirectedConnectorBase*,
                          bool compatible) override {
        compatibleSeen.push_back(compatible);
        return decision;
    }
    void onDisconnectAll(const void*) override {}
    bool onDisconnectPorts(loom::Port*, loom::Port*) override { return false; }
    bool onDisconnectPeers(loom::PeerConnectorBase*, loom::PeerConnectorBase*) override {
        return handleDisconnect;
    }
    bool onDisconnectDirected(loom::DirectedConnectorBase*, loom::DirectedConnectorBase*) override {
        return handleDisconnect;
    }
    void onLocalOnlyChanged(loom::InvokeBase&, bool) override {}
    void detach(loom::InvokeBase&) override { ++detached; }
    void reserved() override { ++reservedCalls; }
    int reservedCalls = 0;
    CallListInfo getCallList(loom::InvokeBase&) override {
        ++listRequests;
        return answer;
    }
};

class FakeLabel : public Interceptor::EdgeLabel {
public:
    using EdgeLabel::EdgeLabel;
    Interceptor::EdgeLabelRef labelFor(loom::Port*, loom::Port*) override { return nullptr; }
};

// `answer` is what connect returns and `linked` whether a link exists afterwards. They are
// separate because an interceptor can have the call answered with true although no link was made.
struct DecisionCase {
    int decision;
    bool compatible;
    bool answer;
    bool linked;
};

class ConnectDecision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(ConnectDecision, DirectedAndPeerConnectorsObeyIt) {
    const DecisionCase& c = GetParam();
    FakeInterceptor interceptor;
    interceptor.decision = c.decision;

    // Incompatible by signature: a master connector would close a cycle.
    Slave a, compatibleSlave;
    loom::SlaveConnector<void(int)> incompatibleSlave;
    // Both candidates are slave connectors, so in the incompatible case it is the signature that
    // differs and the cycle check does not interfere.
    loom::DirectedConnectorBase& b =
        c.compatible ? static_cast<loom::DirectedConnectorBase&>(compatibleSlave) : incompatibleSlave;
    b.setInterceptor(&interceptor, 0);  // the peer's interceptor decides
    EXPECT_EQ(a.connect(b.asDirectedConnector()), c.answer);
    EXPECT_EQ(a.connectedTo().size(), c.linked ? 1u : 0u);

    Peer p;
    loom::PeerConnector<void(unsigned long)> otherSignature;
    Peer samePeer;
    loom::PeerConnectorBase& q =
        c.compatible ? static_cast<loom::PeerConnectorBase&>(samePeer) : otherSignature;
    p.setInterceptor(&interceptor, 0);  // this side's own, the peer having none
    EXPECT_EQ(p.connect(q.asPeerConnector()), c.answer);
    EXPECT_EQ(p.peers().size(), c.linked ? 1u : 0u);
    // One entry comes from the directed connect and one from the peer connect. Both hooks must be
    // told the real compatibility, whatever they decide.
    EXPECT_EQ(interceptor.compatibleSeen, (std::vector<bool>{c.compatible, c.compatible}));
}

// Decisions 0 and 7 link, even when the pair is incompatible. 1 and 3 refuse, even when it is
// compatible. 2 answers true but makes no link.
INSTANTIATE_TEST_SUITE_P(
    Interceptor, ConnectDecision,
    ::testing::Values(DecisionCase{0, true, true, true}, DecisionCase{0, false, true, true},
                      DecisionCase{1, true, false, false}, DecisionCase{2, false, true, false},
                      DecisionCase{3, true, false, false}, DecisionCase{7, false, true, true}));

TEST(Interceptor, ASlaveLinkedToAMasterWouldCloseACycleAndIsRefused) {
    // Linked normally, the slave would follow the master through "connected
    // to" and the master the slave through "connected from".
    FakeInterceptor interceptor;
    std::vector<std::string> log;
    Recorder inSlave{"s", &log}, inMaster{"m", &log};
    Slave s;
    Master m;
    loom::bindBehaviour<&Recorder::take>(s, &inSlave);
    loom::bindBehaviour<&Recorder::take>(m, &inMaster);
    // The fake's default decision is to link normally, so the pair gets past the compatibility
    // question and the refusal comes from the cycle check.
    m.setInterceptor(&interceptor, 0);

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(s.connect(&m));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("would close a cycle of connectors"),
              std::string::npos);
    EXPECT_TRUE(s.connectedTo().empty());
    EXPECT_TRUE(m.connectedFrom().empty());
    EXPECT_FALSE(s.isUnbound());
    // Neither side may keep half of the refused link, so each connector still calls just its own
    // binding.
    EXPECT_EQ(calls(s, log), (std::vector<std::string>{"s:1"}));
    EXPECT_EQ(calls(m, log), (std::vector<std::string>{"m:1"}));
}

TEST(Interceptor, AChangeAtAMasterReachesWhatDependsOnItAcrossAnAdmittedLink) {
    // m is linked to a slave (admitted by the interceptor, no cycle) and to
    // a master-kind follower; the follower depends on m, the slave does not.
    FakeInterceptor interceptor;
    std::vector<std::string> log;
    Recorder inMaster{"m", &log}, inSlave{"s", &log};
    Master m, follower;
    Slave s;
    loom::bindBehaviour<&Recorder::take>(s, &inSlave);
    s.setInterceptor(&interceptor, 0);
    // This link is followed by neither end: a master looks at its incoming links and a slave at
    // its outgoing ones, and here m holds the outgoing end. That is why it closes no cycle.
    ASSERT_TRUE(m.connect(&s));
    ASSERT_TRUE(m.connect(&follower));
    // These two questions resolve both connectors before m changes, so the staleness checked below
    // can come only from the change.
    EXPECT_TRUE(follower.isUnbound());
    EXPECT_FALSE(s.isUnbound());

    loom::bindBehaviour<&Recorder::take>(m, &inMaster);
    EXPECT_FALSE(follower.isResolved());
    EXPECT_EQ(calls(follower, log), (std::vector<std::string>{"m:1"}));
    EXPECT_EQ(calls(s, log), (std::vector<std::string>{"s:1"}));
}

TEST(Interceptor, TheReservedOperationIsNeverCalled) {
    FakeInterceptor interceptor;
    auto list = std::make_shared<FakeCallList>();
    // The list names no targets, so a forwarded call asks once and ends.
    interceptor.answer = {list, true, 0};
    {
        // The inner scope destroys the connectors before the counters are read, so the detach made
        // by each intercepted one is included.
        Slave a, b;
        Peer p, q;
        a.setInterceptor(&interceptor, 0);
        p.setInterceptor(&interceptor, 0);
        ASSERT_TRUE(a.connect(&b));
        ASSERT_TRUE(p.connect(&q));
        a.setLocalOnly(true);
        // Without this observer binding the call would not get as far as asking the interceptor
        // for a call list.
        a.addDefaultBehaviour();
        a(1);
        a.disconnect(&b);
        p.disconnect(&q);
        a.disconnectAll();
    }
    EXPECT_EQ(interceptor.listRequests, 1);
    EXPECT_EQ(interceptor.detached, 2);
    EXPECT_EQ(interceptor.reservedCalls, 0);
}

TEST(Interceptor, TheFormNamingTheInvocationPartInstallsOnIt) {
    FakeInterceptor interceptor;
    interceptor.decision = Interceptor::kRefused;
    Slave a, b;
    // Same effect as the member form, with the connector passed as an argument. The interceptor
    // and the number 9 must end up on b and leave a untouched.
    loom::InvokeBase::setInterceptor(&interceptor, b, 9);
    EXPECT_EQ(b.interceptor(), &interceptor);
    EXPECT_EQ(b.cookie(), 9u);
    EXPECT_EQ(a.interceptor(), nullptr);
    EXPECT_FALSE(a.connect(&b));

    // Like the two-argument form it forgets the call list.
    interceptor.answer = {std::make_shared<FakeCallList>(), true, 0};
    b.addDefaultBehaviour();
    // The call fetches the list and marks b as intercepted, so there is something for the removal
    // below to clear.
    b(1);
    ASSERT_TRUE(b.intercepted());
    // Passing null removes the interceptor together with the cached list and the intercepted
    // state. The connect that was refused before then succeeds.
    loom::InvokeBase::setInterceptor(nullptr, b, 0);
    EXPECT_FALSE(b.intercepted());
    EXPECT_EQ(b.callList(), nullptr);
    EXPECT_TRUE(a.connect(&b));
}

// Neither connector has an interceptor, so the one carried by the label is asked and refuses. A
// label without one leaves the normal linking in force.
TEST(Interceptor, LabelDecidesWhenNeitherSideHasOne) {
    FakeInterceptor interceptor;
    interceptor.decision = Interceptor::kRefused;
    Slave a, b;
    EXPECT_FALSE(a.connectLabelled(&b, std::make_shared<FakeLabel>(&interceptor, false)));
    EXPECT_TRUE(a.connectLabelled(&b, std::make_shared<FakeLabel>(nullptr, true)));
}

TEST(Interceptor, HandledDisconnectSkipsTheUnlink) {
    FakeInterceptor interceptor;
    interceptor.handleDisconnect = true;
    Slave a, b;
    // Linked before the interceptor is installed, so only the disconnect is put to it.
    ASSERT_TRUE(a.connect(&b));
    a.setInterceptor(&interceptor, 0);
    EXPECT_TRUE(a.disconnect(&b));
    // By answering true the interceptor claims to have dealt with the disconnect. The connector
    // reports success and leaves its own link alone.
    EXPECT_EQ(a.connectedTo().size(), 1u);
}

TEST(Interceptor, DestructionDetachesOnce) {
    FakeInterceptor interceptor;
    {
        Slave slave;
        Peer peer;
        slave.setInterceptor(&interceptor, 1);
        peer.setInterceptor(&interceptor, 2);
    }
    EXPECT_EQ(interceptor.detached, 2);
}

// Target whose result is its value plus the argument, so the sum shows which target answered. The
// call-id form also keeps the ids it was given.
struct Answer {
    int value;
    std::vector<CallId> ids = {};
    int give(int x) { return value + x; }
    int giveWithId(CallId id, int x) {
        ids.push_back(id);
        return value + x;
    }
    int fail(int) { throw std::runtime_error("target failed"); }
};

// The source has no implementation, only the observer binding that forwards its calls to the
// interceptor's list. The two targets differ on purpose: the first takes call ids, the second is a
// single normal binding that is entered directly.
class Forwarding : public ::testing::Test {
protected:
    FakeInterceptor interceptor;
    std::shared_ptr<FakeCallList> list = std::make_shared<FakeCallList>();
    IntSlave source, first, second;
    Answer one{10}, two{20};

    void SetUp() override {
        first.addCallIdBindingNotify(IntSlave::callIdBinding<&Answer::giveWithId>(&one));
        second.addBehaviourBinding(IntSlave::binding<&Answer::give>(&two));
        list->targets = {&first, &second};
        interceptor.answer = {list, true, 42};
        source.setInterceptor(&interceptor, 0);
        source.addDefaultBehaviour();
    }
};

TEST_F(Forwarding, TargetsAreCalledInListOrderAndTheLastResultWins) {
    // The first target returns 10 + 5 = 15 and the second 20 + 5 = 25. Both run, and the later
    // result is kept.
    EXPECT_EQ(source(5), 25);
    ASSERT_EQ(one.ids.size(), 1u);
    // The target sees a marked id in place of a number: its connector is the invocation part of
    // the source and its sequence is kForwarded.
    EXPECT_EQ(one.ids[0], (CallId{static_cast<loom::InvokeBase*>(&source), CallId::kForwarded}));
    // The context carried the source's own call id.
    EXPECT_EQ(list->ids.front(), (CallId{static_cast<loom::ConnectorBase*>(&source), 1}));

    // A target resolved to anything but the numbered broadcast keeps its own
    // id, on this call and the next.
    const CallId own{static_cast<loom::ConnectorBase*>(&second), 1};
    EXPECT_EQ(second.currentCallId(), own);
    EXPECT_EQ(source(5), 25);
    EXPECT_EQ(second.currentCallId(), own);

    // The forwarded id took no number from the target's own sequence.
    first(0);
    EXPECT_EQ(one.ids.back(), (CallId{static_cast<loom::ConnectorBase*>(&first), 3}));
}

TEST_F(Forwarding, AValidListIsReusedAndAnInvalidOneReplaced) {
    source(1);
    source(1);
    // The second call uses the list cached by the first and does not ask the interceptor again.
    EXPECT_EQ(interceptor.listRequests, 1);
    // Clearing the flag on the list itself is enough: the next call sees it, drops the cached
    // handle and asks for a new one. The fresh list names only the second target, hence 20 + 1 =
    // 21.
    list->valid.store(false);
    auto fresh = std::make_shared<FakeCallList>();
    fresh->targets = {&second};
    interceptor.answer.list = fresh;
    EXPECT_EQ(source(1), 21);
    EXPECT_EQ(interceptor.listRequests, 2);
}

TEST_F(Forwarding, InactiveListCallsNothingAndIsKept) {
    // The list exists but is marked as not intercepting. It is cached all the same, so the second
    // call makes no new request, and the result is zero.
    interceptor.answer.intercepted = false;
    EXPECT_EQ(source(1), 0);
    EXPECT_EQ(source(1), 0);
    EXPECT_EQ(interceptor.listRequests, 1);
    EXPECT_TRUE(one.ids.empty());
}

TEST_F(Forwarding, EmptyHandleIsAskedForAgainOnEveryCall) {
    // Unlike an inactive list, a null handle is not remembered as an answer, so both calls put the
    // question again.
    interceptor.answer.list = nullptr;
    EXPECT_EQ(source(1), 0);
    EXPECT_EQ(source(1), 0);
    EXPECT_EQ(interceptor.listRequests, 2);
}

TEST_F(Forwarding, AThrowingTargetReleasesTheList) {
    IntSlave failing;
    Answer bad{0};
    failing.addBehaviourBinding(IntSlave::binding<&Answer::fail>(&bad));
    // The failing target comes first, so the empty id list at the end shows that the exception
    // stopped the walk.
    list->targets = {&failing, &first};
    // At this point the fixture and the interceptor's answer hold the list. After the call the
    // source's cache is the one additional holder, so a handle leaked by the exception would show
    // as a higher count.
    const long uses = list.use_count();
    EXPECT_THROW(source(0), std::runtime_error);
    // Only the source's cached handle remains; the call's own was released.
    EXPECT_EQ(source.callList(), list);
    EXPECT_EQ(list.use_count(), uses + 1);
    EXPECT_TRUE(one.ids.empty());
}

TEST_F(Forwarding, TargetsOfAnotherSignatureAreSkipped) {
    // Its signature differs from the source's, so it cannot take the int argument or give a
    // result. The walk reports it and goes on to the second target, which returns 20 + 2 = 22.
    Slave wrong;
    list->targets = {&wrong, &second};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(source(2), 22);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("skipped"), std::string::npos);
}

TEST(ForwardingForms, PeerFormIgnoresCallsAnInterceptorPassedOn) {
    FakeInterceptor interceptor;
    IntPeer peer, target;
    Answer answer{3};
    target.addBehaviourBinding(IntPeer::binding<&Answer::give>(&answer));
    auto list = std::make_shared<FakeCallList>();
    list->targets = {&target};
    interceptor.answer = {list, true, 0};
    peer.setInterceptor(&interceptor, 0);

    // Calls the peer form directly with an id already marked as forwarded. It must return zero
    // without even asking for a call list.
    EXPECT_EQ(loom::PeerConnectorN<int(int)>::forwardToCallList(
                  static_cast<loom::ConcreteConnectorBaseN<int(int)>*>(&peer),
                  CallId{nullptr, CallId::kForwarded}, 1),
              0);
    EXPECT_EQ(interceptor.listRequests, 0);
    peer.addDefaultBehaviour();
    // An ordinary call carries the peer's own id, so it is forwarded, and the target returns 3 + 1
    // = 4.
    EXPECT_EQ(peer(1), 4);
    EXPECT_EQ(interceptor.listRequests, 1);
}

TEST(ForwardingForms, DirectedFormForwardsCallsAnInterceptorPassedOn) {
    FakeInterceptor interceptor;
    IntSlave source, target;
    Answer answer{3};
    target.addBehaviourBinding(IntSlave::binding<&Answer::give>(&answer));
    auto list = std::make_shared<FakeCallList>();
    list->targets = {&target};
    interceptor.answer = {list, true, 0};
    source.setInterceptor(&interceptor, 0);
    // The same marked id as in the peer test, but the directed form passes the call on and returns
    // the target's 3 + 1 = 4.
    EXPECT_EQ(loom::DirectedConnectorN<int(int)>::forwardToCallList(
                  static_cast<loom::ConcreteConnectorBaseN<int(int)>*>(&source),
                  CallId{nullptr, CallId::kForwarded}, 1),
              4);
}

TEST(ForwardingForms, ObserverWithoutInterceptorLeavesTheConnectorNotIntercepted) {
    Answer answer{7};
    IntSlave master, slave, observedOnly;
    slave.addBehaviourBinding(IntSlave::binding<&Answer::give>(&answer));
    ASSERT_TRUE(master.bindTo(&slave));
    // The master collects this observer through the link along with the real binding. That is what
    // makes it use the numbered broadcast.
    slave.addDefaultBehaviour();
    observedOnly.addDefaultBehaviour();

    ::testing::internal::CaptureStderr();
    // The observer finds no interceptor and forwards nothing, so the result 7 + 1 = 8 comes from
    // the normal binding that runs after it.
    EXPECT_EQ(master(1), 8);
    // An observer counts as a binding, so a connector with nothing else returns zero without the
    // undefined-behaviour report.
    EXPECT_EQ(observedOnly(1), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(master.entryIs(&IntSlave::callWithCallIds));
    EXPECT_FALSE(slave.intercepted());
}

}  // namespace
}  // namespace connect_test
