// A host bridge under test on the fake scheduler, with the controller's side
// of "eth" and "state", a parent that collects the bridge's messages, and a
// scripted back-end that records what the bridge asks of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/protocol/signal_port.h"
#include "net/bridge/host_bridge_component.h"
#include "net/bridge/vep_backend.h"
#include "net/vep/virtual_ethernet.h"
#include "tests/support/fake_scheduler.h"

namespace bridge_test {

using Frame = std::vector<uint8_t>;

// Takes the place of a real back-end: it records the calls made to it, while accept and openResult
// let a test choose whether transmit and open succeed.
class ScriptedBackend : public VEPBackend {
public:
    ScriptedBackend(HostBridgeComponent& owner, uint32_t offload)
        : VEPBackend(zrk_test::FakeScheduler::context(), owner, owner.ethPort(), offload) {}
    // Processing has to stop here and not in the base destructor, because by then the overrides
    // and the members they use are already gone.
    ~ScriptedBackend() override { stopProcess(); }

    using VEPBackend::putFrame;

    bool transmit(const uint8_t* data, uint32_t length, uint32_t*) override {
        // The frame is copied before accept is consulted, so refused frames are recorded too.
        sent.emplace_back(data, data + length);
        return accept;
    }
    void process() override {
        ++passes;
        // The pause keeps a loop that calls process() over and over from taking a whole processor.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool open() override { return openResult; }
    void prepare() override { calls.push_back("prepare"); }
    void wakeup() override { calls.push_back("wakeup"); }
    bool setOffload(uint32_t flags) override {
        // Flags are logged in decimal, so a value of 3 reads "setOffload 3"; the base class still
        // handles the change and gives the result.
        calls.push_back("setOffload " + std::to_string(flags));
        return VEPBackend::setOffload(flags);
    }
    uint64_t tapHeaderSize() override { return 12; }
    uint64_t tapMacAddress() override { return 0x665544332211; }
    std::string actualPorts() const override { return "8080->80"; }

    std::vector<Frame> sent;
    std::vector<std::string> calls;
    bool accept = true;
    bool openResult = true;
    // Atomic, so a test can watch the count while process() runs on another thread.
    std::atomic<int> passes{0};
};

// The controller's side of "eth" and "state".
class ControllerSide {
public:
    // The handler is bound before the ports are connected, so a frame that arrives at once finds
    // its receiver. The binding holds this object's address, so the object must stay where it is.
    explicit ControllerSide(HostBridgeComponent& bridge) {
        loom::bindBehaviour<&ControllerSide::receive>(eth.connector.sendToMaster, this);
        eth.connectTo(bridge.findPort("eth"));
        state.connectTo(bridge.findPort("state"));
    }

    // The frame is passed by value, so the caller's bytes stay untouched; both it and the
    // descriptor end with this call.
    void send(Frame frame) {
        EthernetFrame descriptor(frame.data(), static_cast<int32_t>(frame.size()));
        eth.connector.sendToSlave(&descriptor);
    }
    // Copies the bytes, since the frame is only lent for the call and its owner may reuse the
    // buffer.
    void receive(EthernetFrame* frame) { received.emplace_back(frame->data, frame->data + frame->length); }

    VirtualEthernet eth;
    loom::ValueStatePort64 state;
    std::vector<Frame> received;
};

// Binds as the bridge's parent and keeps the texts of its messages.
class Messages {
public:
    // As in ControllerSide, the binding stores this object's address, so it must not move while
    // connected.
    explicit Messages(loom::ComponentBase& component) {
        loom::bindBehaviour<&Messages::take>(control.connector.message, this);
        control.connectTo(component.findPort("$control"));
    }
    void take(const std::string& text, int severity) { taken.emplace_back(text, severity); }

    loom::LOOMControlProtocol control;
    std::vector<std::pair<std::string, int>> taken;
};

// Members are built in the order of their declaration: the scheduler before the bridge that uses
// its context, and the bridge before the two peers that look up its ports. Destruction runs the
// other way, so the peers go first and the scheduler last.
struct BridgeUnderTest {
    explicit BridgeUnderTest(const loom::Params& params = {})
        : bridge("top:hostbridge", zrk_test::FakeScheduler::context(), params),
          controller(bridge),
          messages(bridge) {}

    // Puts a scripted back-end in place and gives the bridge its "init".
    ScriptedBackend& script(uint32_t offload = 0) {
        auto owned = std::make_unique<ScriptedBackend>(bridge, offload);
        // The reference is taken before ownership moves to the bridge, and is good only as long as
        // the bridge keeps this back-end.
        ScriptedBackend& backend = *owned;
        bridge.adoptBackend(std::move(owned));
        // The init comes after the adoption, so the bridge already has the scripted back-end when
        // it starts up.
        messages.control.connector.init();
        return backend;
    }
    // The first value put on the port selects the state by number; the read that follows returns
    // its content.
    unsigned long read(unsigned long state) {
        controller.state.connector.setValue(state);
        return controller.state.connector.getValue();
    }
    // Both steps use setValue: the first call names the state, the second carries the value, so
    // their order is the protocol.
    void write(unsigned long state, unsigned long value) {
        controller.state.connector.setValue(state);
        controller.state.connector.setValue(value);
    }
    // The warnings so far, forgotten.
    std::vector<std::string> takeWarnings() {
        std::vector<std::string> texts;
        for (const auto& [text, severity] : messages.taken) {
            // Any other severity fails the test, but the text is still returned.
            EXPECT_EQ(severity, 0) << text;
            texts.push_back(text);
        }
        // Clearing means that each call returns only the messages since the one before.
        messages.taken.clear();
        return texts;
    }

    zrk_test::FakeScheduler scheduler;
    HostBridgeComponent bridge;
    ControllerSide controller;
    Messages messages;
};

}  // namespace bridge_test
