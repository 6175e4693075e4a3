// Calls through protocol ports: the implementation object forwards to its
// own port's connectors, default bindings answer unconnected ports, and
// behaviours nothing implements report and return the zero value.
#include "debug/core/qedi_records.h"
#include "framework/protocol/control_protocols.h"
#include "framework/protocol/execution_ports.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/protocol/signal_port.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "tests/framework/port/port_test_support.h"

namespace port_test {
namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// The tests compare this with the whole first string that captureOutput returns, so the report
// must consist of exactly this header line. Further detail may only appear in the second string,
// which the undefined-behaviour test merely expects to be non-empty.
const std::string kUndefinedCall = "*** Call to undefined behaviour:\n";

// A timer that records what reaches it.
struct Timer {
    // Borrowed from the test, which must keep the vector alive for as long as calls can arrive.
    std::vector<std::string>* log;
    unsigned int left = 0;

    void cancel() { log->push_back("cancel"); }
    void set(unsigned int ticks) {
        left = ticks;
        log->push_back("set " + std::to_string(ticks));
    }
    bool isSet() { return left != 0; }
    unsigned int remaining() { return left; }

    // The bindings store the address of this timer, so it must stay in place while the port can
    // still call it. Only the connector of the given port is touched, which is why the tests pass
    // the device side and make their calls on the user side.
    void implement(nms::TimerControl_45& port) {
        auto& c = port.connector;
        loom::bindBehaviour<&Timer::cancel>(c.cancel, this);
        loom::bindBehaviour<&Timer::set>(c.set, this);
        loom::bindBehaviour<&Timer::isSet>(c.isSet, this);
        loom::bindBehaviour<&Timer::remaining>(c.remaining, this);
    }
};

// Two separate user and device pairs run side by side, so a call that took the wrong port's
// connector would show up in the other log. `set(5)` leaves 5 in timer1, hence `isSet` is true and
// `remaining` is 5 there, while timer2 keeps its initial 0.
TEST(ProtocolCalls, EachOperationReachesItsOwnPortsConnector) {
    std::vector<std::string> log1, log2;
    Timer timer1{&log1}, timer2{&log2};
    nms::TimerControl_45 user1, user2, device1, device2;
    timer1.implement(device1);
    timer2.implement(device2);
    ASSERT_TRUE(user1.connectTo(&device1));
    ASSERT_TRUE(user2.connectTo(&device2));

    // Both references have the same protocol type, so a call through them can find its connector
    // only through the object itself, not through the static type.
    nms::protocol_TimerControl& control1 = user1.implementation;
    nms::protocol_TimerControl& control2 = user2.implementation;
    control1.set(5);
    control2.cancel();
    EXPECT_TRUE(control1.isSet());
    EXPECT_EQ(control1.remaining(), 5u);
    EXPECT_FALSE(control2.isSet());
    EXPECT_EQ(log1, std::vector<std::string>{"set 5"});
    EXPECT_EQ(log2, std::vector<std::string>{"cancel"});
    EXPECT_NE(&user1.connector.set, &user2.connector.set);
}

// A value holder of a peer group; `getValue` answers its own value.
struct ValueHolder {
    std::string name;
    std::vector<std::string>* log;
    unsigned int value;

    void setValue(unsigned int v) { log->push_back(name + " set " + std::to_string(v)); }
    unsigned int getValue() {
        log->push_back(name);
        return value;
    }
};

// The ports are linked as a chain, 0 to 1 and 1 to 2, and a call from the middle or from one end
// must reach all three holders. When several implementations return a value, the caller gets the
// one from the holder that ran last.
TEST(ProtocolCalls, AForwarderCallReachesEveryImplementationOfAPeerGroup) {
    std::vector<std::string> log;
    nms::ValueState_45 ports[3];
    ValueHolder holders[3] = {{"a", &log, 10}, {"b", &log, 20}, {"c", &log, 30}};
    for (int i = 0; i < 3; ++i) {
        auto& c = ports[i].connector;
        loom::bindBehaviour<&ValueHolder::setValue>(c.setValue, &holders[i]);
        loom::bindBehaviour<&ValueHolder::getValue>(c.getValue, &holders[i]);
    }
    ASSERT_TRUE(ports[0].connectTo(&ports[1]));
    ASSERT_TRUE(ports[1].connectTo(&ports[2]));

    // Only the number of entries is checked, because the order in which the holders run is not
    // part of what this test fixes.
    ports[1].implementation.setValue(4);
    EXPECT_EQ(log.size(), 3u);
    // Emptied so that the last entry names the last `getValue` call and not an earlier `setValue`.
    log.clear();
    const unsigned int result = ports[0].implementation.getValue();
    ASSERT_EQ(log.size(), 3u);
    // The log tells which holder answered last, so no order is assumed: if it ends with "b", the
    // result has to be 20.
    const ValueHolder* last = nullptr;
    for (const ValueHolder& holder : holders) {
        if (holder.name == log.back()) last = &holder;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(result, last->value);
}

// Unconnected ports with and without a default binding for "setValue".
template <class PortClass, class Value>
std::string setValueOnUnconnected(Value value) {
    // A fresh port without any connection, so the call can only end in a default binding or in the
    // undefined-behaviour report.
    PortClass port;
    auto [err, out] = captureOutput([&] { port.connector.setValue(value); });
    return err;
}

// An empty string means that a default binding swallowed the value, and the header means that
// nothing was bound. The last two port classes have no default for `setValue`, although their
// signatures match ports that do.
TEST(ProtocolCalls, DefaultBindingsLetUnconnectedValuePortsIgnoreValues) {
    EXPECT_EQ(setValueOnUnconnected<nms::Value_45>(1u), "");
    EXPECT_EQ(setValueOnUnconnected<nms::Value_64_45>(1ul), "");
    EXPECT_EQ(setValueOnUnconnected<loom::ValuePort>(1u), "");
    EXPECT_EQ(setValueOnUnconnected<loom::Signal>(loom::Signal::State::Asserted), "");
    EXPECT_EQ(setValueOnUnconnected<loom::Signal>(loom::Signal::State::Released), "");
    EXPECT_EQ(setValueOnUnconnected<nms::ValueState_45>(1u), kUndefinedCall);
    EXPECT_EQ(setValueOnUnconnected<nms::Signal_45>(loom::SignalState::Asserted), kUndefinedCall);
}

TEST(ProtocolCalls, DefaultBindingsBelongToTheirOwnPortObject) {
    nms::Value_45 first, second;
    ASSERT_EQ(first.connector.setValue.defaultBindings().size(), 1u);
    ASSERT_EQ(second.connector.setValue.defaultBindings().size(), 1u);
    // The default binding targets the port itself, so each object needs its own. A binding shared
    // between ports would make one of these two comparisons fail.
    EXPECT_EQ(first.connector.setValue.defaultBindings()[0].object, static_cast<void*>(&first));
    EXPECT_EQ(second.connector.setValue.defaultBindings()[0].object, static_cast<void*>(&second));
    EXPECT_TRUE(first.connector.setValue.normalBindings().empty());
}

struct Line {
    std::vector<loom::SignalState> seen;
    void setValue(loom::SignalState state) { seen.push_back(state); }
};

TEST(ProtocolCalls, ASignalReachesItsPeerAndFallsBackToTheDefaultWhenItLeaves) {
    loom::Signal source, sink;
    Line line;
    auto& sinkValue = sink.connector.setValue;
    // The binding is kept in a variable because the same value is needed later to remove it.
    // `sinkValue` is a reference, so its type has to be decayed before the static `binding` member
    // can be named.
    const loom::Binding binding = std::decay_t<decltype(sinkValue)>::binding<&Line::setValue>(&line);
    sinkValue.addBehaviourBinding(binding);
    ASSERT_TRUE(source.connectTo(&sink));

    source.connector.setValue(loom::Signal::State::Asserted);
    source.connector.setValue(loom::Signal::State::Released);
    EXPECT_EQ(line.seen,
              (std::vector<loom::SignalState>{loom::SignalState::Asserted, loom::SignalState::Released}));
    // Pins the numeric values as well as the order: Asserted is 0 and Released is 1.
    EXPECT_EQ(static_cast<int>(line.seen[0]), 0);
    EXPECT_EQ(static_cast<int>(line.seen[1]), 1);

    // The two signals stay connected, but the sink now has no normal binding. The next call must
    // therefore end silently in a default, and `line` must still hold two entries.
    sinkValue.removeBehaviourBinding(binding);
    const std::string err =
        captureOutput([&] { source.connector.setValue(loom::Signal::State::Asserted); }).first;
    EXPECT_EQ(err, "");
    EXPECT_EQ(line.seen.size(), 2u);
}

TEST(ProtocolCalls, UndefinedBehavioursReportAndReturnZeroValues) {
    nms::TimerControl_45 timer;
    loom::LOOMControlProtocol control;
    nms::Builtin__ControlProtocol_45 generatedControl;
    loom::QEDIProtocol qedi;
    loom::SimExecutionControlProtocolLoomComposer simExec;

    // Takes `auto` because each lambda passed in has its own type. The value checks run inside the
    // captured call, so the report and the returned value are tested together.
    auto expectReported = [](auto call) {
        auto [err, out] = captureOutput(call);
        EXPECT_EQ(err, kUndefinedCall);
        EXPECT_FALSE(out.empty());
    };
    expectReported([&] { EXPECT_FALSE(timer.implementation.isSet()); });
    expectReported([&] { EXPECT_EQ(timer.implementation.remaining(), 0u); });
    expectReported([&] { EXPECT_EQ(control.connector.getProperty("x"), ""); });
    expectReported([&] { EXPECT_EQ(control.connector.bypass("x"), ""); });
    expectReported([&] { control.connector.init(); });
    expectReported([&] { EXPECT_EQ(generatedControl.implementation.callSimEngine("x"), ""); });
    // A reference argument is not an output that gets zeroed. Starting from 17 makes any write to
    // it visible, while the returned status is still the zero value.
    expectReported([&] {
        unsigned long cycles = 17;
        EXPECT_EQ(qedi.connector.GetCycleCount(cycles, true), quorix::QEDI_RET_OK);
        EXPECT_EQ(cycles, 17u);
    });
    expectReported([&] { EXPECT_EQ(simExec.connector.getGlobalInterface(), nullptr); });
}

TEST(ProtocolCalls, OptionalBehavioursAreSkippedByTestingIsUnbound) {
    loom::LOOMControlProtocol control;
    EXPECT_TRUE(control.connector.message.isUnbound());
    EXPECT_TRUE(control.connector.populateQEDIMap.isUnbound());
    loom::QEDIProtocol qedi;
    EXPECT_TRUE(qedi.connector.qediRefresh.isUnbound());
    loom::ValuePort value;
    // A default binding counts as bound even on an unconnected port, so callers that test
    // `isUnbound` first will still make this call.
    EXPECT_FALSE(value.connector.setValue.isUnbound());
}

}  // namespace
}  // namespace port_test
