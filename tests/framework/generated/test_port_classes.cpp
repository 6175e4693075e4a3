// Generated port classes and the framework's signal ports: calls through the
// protocol objects, binding by behaviour name, and ports that go away while
// bound (peers leave their group and the rest keep working; directed
// connectors unlink), also when a constructor fails halfway.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/device_protocols.h"
#include "framework/protocol/signal_port.h"
#include "framework/protocol/signal_protocols.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using loom::SignalState;

// The model behind a line: keeps the last value set and answers it.
template <class T>
struct Line {
    T value{};
    // Counts the calls, so a test can tell a value delivered once from one delivered several
    // times.
    int sets = 0;

    void set(T v) {
        value = v;
        ++sets;
    }
    T get() { return value; }
};

// A ValueState_64_45 port whose owner implements both behaviours.
struct ValueStateOwner {
    // The bindings point at this object's own line, so an owner has to stay where it was built.
    ValueStateOwner() {
        loom::bindBehaviour<&Line<unsigned long>::set>(port.connector.setValue, &line);
        loom::bindBehaviour<&Line<unsigned long>::get>(port.connector.getValue, &line);
    }
    // Declared before the port, so the port and its bindings are destroyed while the line still
    // exists.
    Line<unsigned long> line;
    nms::ValueState_64_45 port;
};

struct CapturedOutput {
    std::string out;
    std::string err;
};

// Captures both streams around one call of work. The work has to return normally, because the
// captures are only ended by the two Get calls after it.
template <class Work>
CapturedOutput capture(Work work) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    work();
    CapturedOutput captured;
    captured.err = testing::internal::GetCapturedStderr();
    captured.out = testing::internal::GetCapturedStdout();
    return captured;
}

TEST(ValueStatePort, ProtocolObjectCallsThroughTheBoundConnectors) {
    ValueStateOwner owner;
    nms::ValueState_64_45 user;
    ASSERT_TRUE(user.connectTo(&owner.port));
    nms::protocol_ValueState_64& protocol = user.implementation;
    // The value needs more than 32 bits, so a narrowing anywhere on the way to the owner's line or
    // back would show.
    protocol.setValue(0x123456789ull);
    EXPECT_EQ(owner.line.value, 0x123456789ull);
    EXPECT_EQ(protocol.getValue(), 0x123456789ull);
}

TEST(ValueStatePort, UnboundGetValueAnswersTheUndefinedStrategy) {
    nms::ValueState_64_45 lonely;
    // Starts at 1, so the 0 checked below must have come from the call.
    unsigned long answer = 1;
    CapturedOutput output = capture([&] { answer = lonely.implementation.getValue(); });
    EXPECT_EQ(answer, 0u);
    // rfind with start position 0 can only match at the beginning, which makes this a prefix test;
    // whatever follows the first line is left open.
    EXPECT_EQ(output.err.rfind("*** Call to undefined behaviour:\n", 0), 0u) << output.err;
}

TEST(ValueStatePort, DestroyedBoundPeerLeavesItsGroupAndThePeersKeepWorking) {
    ValueStateOwner owner;
    nms::ValueState_64_45 survivor;
    ASSERT_TRUE(survivor.connectTo(&owner.port));
    {
        nms::ValueState_64_45 leaving;
        ASSERT_TRUE(leaving.connectTo(&owner.port));
        leaving.implementation.setValue(1);
        survivor.implementation.setValue(2);
        // A connector does not count itself among its peers: the owner's group has three members
        // here, and two of them are listed.
        ASSERT_EQ(owner.port.connector.setValue.peers().size(), 2u);
    }
    EXPECT_EQ(owner.port.connector.setValue.peers().size(), 1u);
    EXPECT_EQ(owner.port.connector.getValue.peers().size(), 1u);
    survivor.implementation.setValue(3);
    EXPECT_EQ(owner.line.value, 3u);
    // One call came from the port that is gone and two from the survivor. Three sets in total
    // means that each call reached the line once, however many peers were joined.
    EXPECT_EQ(owner.line.sets, 3);
    EXPECT_EQ(survivor.implementation.getValue(), 3u);
}

// The far side of a DMA request line, written by hand: the same behaviours
// as the generated port, registered in the other order.
class DmaPeerPort : public loom::Port {
public:
    // Registers the connectors by name and address. The order is response, then request, so a
    // connection made by position would join the wrong pair and the calls below would land in the
    // wrong line.
    explicit DmaPeerPort(Line<unsigned int>& requests) {
        addBehaviour("response", &response);
        addBehaviour("request", &request);
        loom::bindBehaviour<&Line<unsigned int>::set>(request, &requests);
    }
    loom::MasterConnector<void(unsigned int)> response;
    loom::SlaveConnector<void(unsigned int)> request;
};

TEST(DmaPort, ConnectsByBehaviourNameAndUnlinksWhenDestroyed) {
    Line<unsigned int> requests;
    Line<unsigned int> responses;
    nms::BD417_DMAC_DmaPortProtocol_45 device;
    // This binding belongs to the device itself and does not depend on any connection, which is
    // why response is still bound after the controller has gone.
    loom::bindBehaviour<&Line<unsigned int>::set>(device.connector.response, &responses);
    {
        DmaPeerPort controller(requests);
        ASSERT_TRUE(device.connectTo(&controller));
        device.implementation.request(5);
        EXPECT_EQ(requests.value, 5u);
        controller.response(6);
        EXPECT_EQ(responses.value, 6u);
    }
    // The device's request only led to the controller, so destroying the controller leaves it with
    // nothing to call.
    EXPECT_TRUE(device.connector.request.isUnbound());
    EXPECT_FALSE(device.connector.response.isUnbound());
}

TEST(GuiPollPort, ProtocolObjectCallsTheBoundCallback) {
    Line<unsigned int> polls;
    // A local class cannot use the function's local variables, so the counter is handed in as a
    // pointer.
    struct Poller {
        Line<unsigned int>* polls;
        void poll() { polls->set(polls->value + 1); }
    } poller{&polls};
    nms::GUIPollCallback_45 port;
    loom::bindBehaviour<&Poller::poll>(port.connector.gui_callback, &poller);
    port.implementation.gui_callback();
    port.implementation.gui_callback();
    EXPECT_EQ(polls.value, 2u);
}

// A port class in the generated pattern whose protocol object fails to
// construct after both connectors were built and joined to outside peers.
class HalfBuiltPort : public loom::Port {
public:
    // Joins the connectors directly, one by one, and then throws, so the port's constructor fails
    // at a moment when outside peers already refer to its members.
    struct FailingProtocolObject {
        FailingProtocolObject(HalfBuiltPort& port, nms::ValueState_64_45& outside) {
            port.connector.setValue.connect(&outside.connector.setValue);
            port.connector.getValue.connect(&outside.connector.getValue);
            throw std::runtime_error("protocol object failed");
        }
    };

    explicit HalfBuiltPort(nms::ValueState_64_45& outside) : implementation(*this, outside) {}

    // Has to stay ahead of the protocol object, because members are built in declaration order and
    // that object's constructor uses the connectors. When it throws, the finished connectors and
    // the base class are destroyed, but no destructor of HalfBuiltPort itself runs, so the
    // unlinking must happen in the connectors.
    struct Connectors {
        loom::PeerConnector<void(unsigned long)> setValue;
        loom::PeerConnector<unsigned long()> getValue;
    } connector;
    FailingProtocolObject implementation;
};

TEST(PortConstruction, FailureHalfwayDestroysWhatWasBuilt) {
    ValueStateOwner owner;
    EXPECT_THROW(HalfBuiltPort port(owner.port), std::runtime_error);
    EXPECT_TRUE(owner.port.connector.setValue.peers().empty());
    EXPECT_TRUE(owner.port.connector.getValue.peers().empty());
    // The owner's own binding must have survived the unlinking, so its port can still set and read
    // its line.
    owner.port.implementation.setValue(9);
    EXPECT_EQ(owner.port.implementation.getValue(), 9u);
}

// A StateSignal port whose owner keeps the level.
struct StateSignalOwner {
    // The two behaviours sit in different members: setValue in the connector, getValue in the
    // state connector.
    StateSignalOwner() {
        loom::bindBehaviour<&Line<SignalState>::set>(port.connector.setValue, &level);
        loom::bindBehaviour<&Line<SignalState>::get>(port.stateConnector.getValue, &level);
    }
    Line<SignalState> level{SignalState::Released};
    loom::StateSignal port;
};

TEST(StateSignalPort, CarriesSetValueThenGetValue) {
    loom::StateSignal port;
    EXPECT_EQ(port.getProtocolName(), "VELK::loom.StateSignal");
    ASSERT_EQ(port.behaviours().size(), 2u);
    EXPECT_EQ(port.behaviours()[0].name(), "setValue");
    EXPECT_EQ(port.behaviours()[0].connector, &port.connector.setValue);
    EXPECT_EQ(port.behaviours()[1].name(), "getValue");
    EXPECT_EQ(port.behaviours()[1].connector, &port.stateConnector.getValue);
    EXPECT_EQ(port.stateConnector.getValue.getParent(), &port);
    // The temporary port lives until the end of the full expression, so the raw pointer stays
    // valid during the call.
    EXPECT_TRUE(port.isCompatibleWith(std::make_unique<nms::StateSignal_45>().get()));
}

TEST(StateSignalPort, BoundSideAnswersGetValueAndPortsMayGoWhileBound) {
    // Held by pointer so that the owner can be destroyed in the middle of the test while the
    // reader is still joined to it.
    auto owner = std::make_unique<StateSignalOwner>();
    loom::StateSignal reader;
    ASSERT_TRUE(reader.connectTo(&owner->port));
    {
        loom::StateSignal leaving;
        ASSERT_TRUE(leaving.connectTo(&owner->port));
        leaving.connector.setValue(SignalState::Asserted);
    }
    // The level is kept by the owner, so the value set by the port that has gone can still be
    // read.
    EXPECT_EQ(reader.stateConnector.getValue(), SignalState::Asserted);
    reader.connector.setValue(SignalState::Released);
    EXPECT_EQ(reader.stateConnector.getValue(), SignalState::Released);

    owner.reset();
    EXPECT_TRUE(reader.stateConnector.getValue.peers().empty());
    EXPECT_TRUE(reader.stateConnector.getValue.isUnbound());
    // With no owner left, setting the signal must print nothing, unlike the unbound getValue of
    // the ValueState port above, which reports an undefined behaviour.
    CapturedOutput output = capture([&] { reader.connector.setValue(SignalState::Asserted); });
    EXPECT_EQ(output.err, "");
    EXPECT_EQ(output.out, "");
}

}  // namespace
