// Binding ports behaviour by behaviour: shared names only, compatibility,
// unbinding, interceptor decisions and the fatal report of an incompatible
// pair.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/framework/port/port_test_support.h"
#include "tests/support/scratch_path.h"

namespace port_test {
namespace {

// Exercises port binding on small ports assembled in place, looking at the links of the individual
// connectors as well as at the returned result. The fixture's two ports overlap only in "b", and
// only the slave side has implementations, so a log entry proves that a call crossed a link.
// Further cases let an interceptor override or observe the binding, and use ports with a fixed
// member layout to show how names are matched. The fatal case runs in a child process and is
// judged by its exit status and by a report file.
class PortBinding : public testing::Test {
protected:
    std::vector<std::string> log;
    Recorder slaveB{"slave.b", &log};
    Recorder slaveC{"slave.c", &log};

    // master {a, b} and slave {b, c}, every behaviour a slave connector.
    LoosePort master{"master"};
    // The references below are initialised by adding to the ports, so both ports must be declared
    // before them.
    LoosePort slave{"slave"};
    VoidSlave& masterA = master.add<VoidSlave>("a");
    VoidSlave& masterB = master.add<VoidSlave>("b");
    VoidSlave& slaveBConnector = slave.add<VoidSlave>("b");
    VoidSlave& slaveCConnector = slave.add<VoidSlave>("c");

    void SetUp() override {
        slaveBConnector.addBehaviourBinding(VoidSlave::binding<&Recorder::take>(&slaveB));
        slaveCConnector.addBehaviourBinding(VoidSlave::binding<&Recorder::take>(&slaveC));
    }
};

TEST_F(PortBinding, BindsOnlyTheBehavioursBothPortsHave) {
    EXPECT_TRUE(master.connectTo(&slave));
    EXPECT_TRUE(masterA.isUnbound());
    masterB(7);
    EXPECT_EQ(log, std::vector<std::string>{"slave.b:7"});
    ASSERT_EQ(masterB.connectedTo().size(), 1u);
    EXPECT_EQ(masterB.connectedTo()[0], static_cast<loom::DirectedConnectorBase*>(&slaveBConnector));
    EXPECT_TRUE(slaveCConnector.connectedFrom().empty());
}

TEST_F(PortBinding, CompatibilityNeedsACounterpartForEveryOwnBehaviour) {
    // The slave has no "a", so one missing counterpart is enough to fail.
    EXPECT_FALSE(master.isCompatibleWith(&slave));

    LoosePort onlyB;
    onlyB.add<VoidSlave>("b");
    EXPECT_TRUE(onlyB.isCompatibleWith(&slave));
    // The relation is not symmetric: "c" has no counterpart in the smaller port, while the smaller
    // port's only behaviour is matched.
    EXPECT_FALSE(slave.isCompatibleWith(&onlyB));

    LoosePort empty;
    // With no behaviours of its own there is nothing left unmatched.
    EXPECT_TRUE(empty.isCompatibleWith(&slave));
    EXPECT_FALSE(slave.isCompatibleWith(&empty));

    LoosePort otherKind;
    otherKind.add<VoidMaster>("b");
    // The name matches but the connector kind does not, so a shared name alone is not enough.
    EXPECT_FALSE(onlyB.isCompatibleWith(&otherKind));
}

TEST_F(PortBinding, ObjectsThatAreNotPortsAreRefused) {
    // A connector is a connectable too, so this compiles, and the refusal has to happen at run
    // time.
    EXPECT_FALSE(master.connect(&slaveBConnector));
    EXPECT_FALSE(master.connectLabelled(&slaveBConnector, nullptr));
    EXPECT_FALSE(master.isCompatibleWith(&slaveBConnector));
    EXPECT_FALSE(master.disconnect(&slaveBConnector));
    EXPECT_FALSE(master.connect(nullptr));
    EXPECT_FALSE(master.connectTo(nullptr));
    EXPECT_FALSE(master.disconnectFrom(nullptr));
    EXPECT_TRUE(masterB.isUnbound());
}

TEST_F(PortBinding, ConnectThroughTheConnectableInterfaceBindsAsMaster) {
    loom::Connectable& asConnectable = master;
    EXPECT_TRUE(asConnectable.connect(&slave));
    EXPECT_FALSE(masterB.isUnbound());
}

TEST_F(PortBinding, DisconnectFromUnbindsTheSamePairs) {
    ASSERT_TRUE(master.connectTo(&slave));
    EXPECT_TRUE(master.disconnectFrom(&slave));
    EXPECT_TRUE(masterB.isUnbound());
    EXPECT_TRUE(slaveBConnector.connectedFrom().empty());

    // Linked again because the first half removed the link; disconnect must have the same effect
    // as disconnectFrom.
    ASSERT_TRUE(master.connectTo(&slave));
    EXPECT_TRUE(master.disconnect(&slave));
    EXPECT_TRUE(masterB.isUnbound());
}

TEST_F(PortBinding, DisconnectAllDropsEveryLinkOfEveryConnector) {
    LoosePort second;
    // Gives "a" a link to another peer, so that disconnectAll has to clear two connectors linked
    // to two different ports.
    second.add<VoidSlave>("a");
    ASSERT_TRUE(master.connectTo(&slave));
    ASSERT_TRUE(master.connectTo(&second));
    master.disconnectAll();
    EXPECT_TRUE(masterA.connectedTo().empty());
    EXPECT_TRUE(masterB.connectedTo().empty());
    EXPECT_TRUE(slaveBConnector.connectedFrom().empty());
}

TEST_F(PortBinding, AnInterceptorDecidesTheWholeBinding) {
    ProbeInterceptor interceptor;
    // Installed on the slave although the master starts the binding, so the peer's interceptor has
    // a say as well.
    slave.setInterceptor(&interceptor, 0);

    interceptor.portDecision = loom::Interceptor::kRefused;
    EXPECT_FALSE(master.connectTo(&slave));
    // This decision reports success while the port itself binds nothing.
    interceptor.portDecision = loom::Interceptor::kDone;
    EXPECT_TRUE(master.connectTo(&slave));
    EXPECT_TRUE(masterB.isUnbound());

    // As an answer for whole ports this value does not stop the binding, and the behaviours are
    // linked as usual.
    interceptor.portDecision = loom::Interceptor::kRefusedConnector;
    EXPECT_TRUE(master.connectTo(&slave));
    EXPECT_FALSE(masterB.isUnbound());
    // The interceptor is a local that dies before the fixture's ports, so it is taken off while it
    // still exists.
    slave.setInterceptor(nullptr, 0);
}

TEST_F(PortBinding, OwnInterceptorHearsUnbinding) {
    ProbeInterceptor interceptor;
    master.setInterceptor(&interceptor, 0);
    ASSERT_TRUE(master.connectTo(&slave));
    master.disconnectFrom(&slave);
    master.disconnectAll();
    // The count stays at one because disconnectAll is reported through its own callback and not as
    // a port disconnection.
    EXPECT_EQ(interceptor.portDisconnects, 1);
    EXPECT_EQ(interceptor.disconnectAlls, 1);
    EXPECT_TRUE(masterB.isUnbound());
    master.setInterceptor(nullptr, 0);
}

TEST_F(PortBinding, ANullConnectorIsNotRegistered) {
    LoosePort port{"port"};
    const std::string err = captureOutput([&] { port.addBehaviour("x", nullptr); }).first;
    EXPECT_TRUE(port.behaviours().empty());
    EXPECT_EQ(err, "Port port: behaviour 'x' has no connector; ignored\n");
}

// A port class whose layout names its behaviours `first` and `second` as
// its arguments say; each pair of names is a class of its own.
template <const char* kFirst, const char* kSecond>
class PairPort : public loom::Port {
public:
    PairPort() {
        // Built once per pair of names, from the first port made, and reused by later ports of
        // that class.
        static const MemberLayout kLayout(*this, {{kFirst, &first}, {kSecond, &second}});
        useMemberLayout(kLayout);
    }
    VoidSlave first;
    VoidSlave second;
};

// Named arrays are needed because a string literal cannot be a template argument for a pointer
// parameter.
constexpr char kNameA[] = "a";
constexpr char kNameB[] = "b";
using TwinPort = PairPort<kNameA, kNameA>;

TEST(PortBindingLayout, EachBehaviourBindsToThePeersFirstOfItsName) {
    TwinPort master;
    TwinPort slave;
    ASSERT_TRUE(master.connectTo(&slave));
    // Both of the master's behaviours are called "a" and each lookup stops at the slave's first
    // "a", so that one receives two links and the second none.
    EXPECT_EQ(slave.first.connectedFrom().size(), 2u);
    EXPECT_TRUE(slave.second.connectedFrom().empty());
}

// Two port classes with the same names in the other order.
TEST(PortBindingLayout, BehavioursBindByNameWhateverTheirPlaceInThePeersClass) {
    PairPort<kNameA, kNameB> master;
    PairPort<kNameB, kNameA> slave;
    ASSERT_TRUE(master.connectTo(&slave));
    // The slave's class lists "b" before "a", so its "a" is the second member.
    VoidSlave& slaveA = slave.second;
    VoidSlave& slaveB = slave.first;
    ASSERT_EQ(slaveA.connectedFrom().size(), 1u);
    EXPECT_EQ(slaveA.connectedFrom()[0], static_cast<loom::DirectedConnectorBase*>(&master.first));
    ASSERT_EQ(slaveB.connectedFrom().size(), 1u);
    EXPECT_EQ(slaveB.connectedFrom()[0], static_cast<loom::DirectedConnectorBase*>(&master.second));
}

// The pair "b" differs in signature; the report goes to standard output,
// which the child writes to a file.
TEST(PortBindingFailure, AnIncompatiblePairReportsAndEndsTheProcessWithStatusOne) {
    const std::string reportFile = zrk_test::scratchPath("port_binding_failure.txt");
    // Removes any report left by an earlier run, so that the text read below comes from this
    // child.
    std::remove(reportFile.c_str());
    LoosePort master{"top"};
    // This pair is compatible; the failure has to come from "b".
    master.add<VoidSlave>("a");
    master.add<VoidSlave>("b");
    LoosePort slave{"child"};
    slave.add<VoidSlave>("a");
    slave.add<loom::SlaveConnector<void(unsigned long)>>("b");

    // Status 2 means the redirection failed and 3 means connectTo returned; both differ from the
    // expected 1. The empty pattern accepts any standard error, as the report is read from the
    // file instead.
    EXPECT_EXIT(
        {
            if (std::freopen(reportFile.c_str(), "w", stdout) == nullptr) std::_Exit(2);
            master.connectTo(&slave);
            std::_Exit(3);
        },
        testing::ExitedWithCode(1), "");

    std::ifstream in(reportFile);
    std::stringstream text;
    text << in.rdbuf();
    const std::string report = text.str();
    const std::string head =
        "Connecting 'b' from top.b to child.b : FAILED\n"
        "\n"
        "*** ERROR: incompatible 'b' behavior in port protocols.\n"
        "  Cannot connect the following two behaviors:\n"
        "    Source: \"top.b\" (" +
        master.findBehaviour("b")->getTypeName() +
        ")\n"
        "    Target: \"child.b\" (" +
        slave.findBehaviour("b")->getTypeName() +
        ")\n"
        "\n"
        "----- detailed dumps of failing connectors -----\n"
        "SlaveConnector:  top.b(";
    EXPECT_EQ(report.substr(0, head.size()), head);
    const size_t targetDump = report.find("SlaveConnector:  child.b(");
    EXPECT_NE(targetDump, std::string::npos);
    const std::string tail = "----- end detailed dumps of failing connectors -----\n\n";
    // Stops the test when the report is too short, since the unsigned subtraction below would wrap
    // around.
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
    std::remove(reportFile.c_str());
}

}  // namespace
}  // namespace port_test
