// The trigger-input and GPO ports, and the trigger routing's connections,
// requests, acknowledges and releases with their refusals and events.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_trigger_routing.h"
#include "tests/dma/controller/dmac_lines.h"
#include "tests/dma/controller/dmac_probes.h"

namespace {

using dma_test::DmacProbes;
using dma_test::LineProbe;
using dma_test::ValueProbe;
using dmac_test::DmacFixture;
using loom::SignalState;
using ns_uvo_dmac::TriggerAckType;
using Lines = std::vector<std::string>;

// The routing takes the side of a channel's trigger input as a bool; the events show the same flag
// as IS_SRC=1 or 0.
constexpr bool kSource = true;
constexpr bool kDestination = false;

// A started controller with peers on trigger input 0's acknowledge and on
// trigger output 0's request, drivers of input 0's request and type, and
// every event logged from the end of the start on.
struct TriggerBench {
    explicit TriggerBench(const loom::Params& params = {})
        : fixture(params),
          probes(fixture),
          ack(fixture.dmac->trig_in_ack[0], &probes.traces, "trig_in_ack[0]"),
          ackType(fixture.dmac->trig_in_ack_type[0]),
          outRequest(fixture.dmac->trig_out_req[0]) {
        request.connectTo(&fixture.dmac->trig_in_req[0]);
        requestType.connectTo(&fixture.dmac->trig_in_req_type[0]);
        fixture.start();
        probes.traceAll();
        // The start's reset lowers the acknowledges and requests: not what the tests look at.
        probes.traces.take();
        ack.levels.clear();
        ackType.values.clear();
        outRequest.levels.clear();
    }
    uvo_dmac& dmac() { return *fixture.dmac; }
    UvoDmacTriggerRouting& routing() { return *fixture.dmac->triggerRouting(); }
    Lines events() { return probes.traces.take(); }

    // Declared first because the probes and ports below are bound to its controller; it is
    // constructed before them and destroyed after them.
    DmacFixture fixture;
    DmacProbes probes;
    // Of these three probes only this one writes to the shared event log. The type and the output
    // request keep just their own histories, so tests check those apart from the event lists.
    LineProbe ack;
    ValueProbe ackType;
    LineProbe outRequest;
    loom::Signal request;
    loom::ValuePort requestType;
};

TEST(UvoDmacTriggerPorts, RequestsAreTracedWithTheirTypeAndMarkedEachTime) {
    TriggerBench bench;
    bench.request.connector.setValue(SignalState::Asserted);
    // A new type alone is no request: nothing is traced until the level is driven again. That
    // record then carries the type valid at the time, 0x3, and counts as a request although the
    // level was already high.
    bench.requestType.connector.setValue(3);
    bench.request.connector.setValue(SignalState::Asserted);
    EXPECT_EQ(bench.events(), (Lines{"HW_TRIG_IN_REQ PORT=0x0 VALUE=1 REQ_TYPE=0x0",
                                     "HW_TRIG_IN_REQ PORT=0x0 VALUE=1 REQ_TYPE=0x3"}));
    EXPECT_TRUE(bench.routing().inputRequestPending(0));
    // A withdrawal clears the mark and acknowledges low with OKAY, type first.
    bench.request.connector.setValue(SignalState::Released);
    EXPECT_FALSE(bench.routing().inputRequestPending(0));
    EXPECT_EQ(bench.events(), (Lines{"HW_TRIG_IN_REQ PORT=0x0 VALUE=0 REQ_TYPE=0x3", "trig_in_ack[0]=0",
                                     "TRIG_IN_ACK PORT=0x0 ACK=0 ACK_TYPE=0x0"}));
    EXPECT_EQ(bench.ackType.values, std::vector<uint32_t>{0});
}

TEST(UvoDmacTriggerPorts, AcknowledgeNeedsBothPortsBound) {
    TriggerBench bench;
    // Input 1 has neither port bound at first, then only the level; both calls are dropped whole,
    // without a record. Input 0 has both and answers with type 2, DENY.
    bench.dmac().sendTriggerInAck(1, true, TriggerAckType::DENY);
    LineProbe levelOnly(bench.dmac().trig_in_ack[1]);
    bench.dmac().sendTriggerInAck(1, true, TriggerAckType::DENY);
    EXPECT_TRUE(levelOnly.levels.empty());
    bench.dmac().sendTriggerInAck(0, true, TriggerAckType::DENY);
    EXPECT_EQ(bench.events(), (Lines{"trig_in_ack[0]=1", "TRIG_IN_ACK PORT=0x0 ACK=1 ACK_TYPE=0x2"}));
    EXPECT_EQ(bench.ackType.values, std::vector<uint32_t>{2});
}

TEST(UvoDmacTriggerPorts, DisabledControllerNeitherTracesNorPassesOn) {
    DmacFixture fixture(loom::Params{{"DISABLE_DEVICE", "1"}});
    DmacProbes probes(fixture);
    LineProbe ack(fixture.dmac->trig_in_ack[0]);
    ValueProbe ackType(fixture.dmac->trig_in_ack_type[0]);
    ValueProbe gpo(fixture.dmac->gpo_ch[0]);
    loom::Signal request;
    request.connectTo(&fixture.dmac->trig_in_req[0]);
    probes.traceAll();
    request.connector.setValue(SignalState::Asserted);
    // On a working controller this withdrawal would send a low acknowledge with OKAY, so both
    // edges must be driven for the empty probes to mean something.
    request.connector.setValue(SignalState::Released);
    fixture.dmac->setGpoOutput(0, 1);
    EXPECT_EQ(probes.traces.take(), Lines{});
    EXPECT_TRUE(ack.levels.empty());
    EXPECT_TRUE(gpo.values.empty());
}

TEST(UvoDmacGpoPort, FiresWhetherOrNotBound) {
    TriggerBench bench;
    ValueProbe gpo(bench.dmac().gpo_ch[1]);
    bench.dmac().setGpoOutput(1, 0x5);
    // No peer is bound for channel 2, yet the value is traced, unlike an acknowledge on an unbound
    // input.
    bench.dmac().setGpoOutput(2, 0x6);
    EXPECT_EQ(bench.events(),
              (Lines{"GPO CHANNEL_INDEX=0x1 GPO_VALUE=0x5", "GPO CHANNEL_INDEX=0x2 GPO_VALUE=0x6"}));
    EXPECT_EQ(gpo.values, std::vector<uint32_t>{0x5});
}

// One routing operation, its answer (operations without one answer true) and
// its events.
struct Step {
    const char* label;
    std::function<bool(TriggerBench&)> operation;
    bool answer;
    Lines events;
};

bool connectIn(TriggerBench& b, bool side, uint32_t port, uint32_t channel) {
    return b.routing().connectTriggerIn(side, port, channel);
}

// Adapts operations without a result to Step, so that && can add a check of the state they leave.
bool done(const std::function<void()>& operation) {
    operation();
    return true;
}

// Channel 0 secure, channel 1 non-secure; trigger input 1 and output 1
// non-secure; channel 0's trigger output is internal.
void splitWorlds(TriggerBench& b) {
    b.dmac().DMASECCFG_SCFG_CHSEC0.value = 0x2;
    b.dmac().DMASECCFG_SCFG_TRIGINSEC0.value = 0x2;
    b.dmac().DMASECCFG_SCFG_TRIGOUTSEC0.value = 0x2;
    // Without an internal trigger output, channel 0 would be refused as the start of an internal
    // connection for that reason alone, hiding the refusals for itself and for the other world.
    b.dmac().DMACH0_CH_TRIGOUTCFG.value = 3u << 8;
}

// The steps share one bench, so each starts from the connections, masks and pending marks left by
// those before it, and their order matters. Reading the events after every step empties the log,
// which ties a stray record to the step that caused it.
void runSteps(TriggerBench& bench, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        EXPECT_EQ(step.operation(bench), step.answer);
        EXPECT_EQ(bench.events(), step.events);
    }
}

// Follows channel 0 through the routing: refusals, connection, request, acknowledge and release,
// ending with its ports free again and only the pending mark left. A refusal must leave nothing
// behind, as input 0 and output 0 are each connected right after being refused for a mask.
TEST(UvoDmacTriggerRouting, WithTheSecurityExtension) {
    TriggerBench bench;
    splitWorlds(bench);
    UvoDmacTriggerRouting& r = bench.routing();
    ns_uvo_dmac::UvoDmacChannel& ch0 = bench.dmac().channel(0);
    runSteps(
        bench,
        {
            {"input beyond the inputs",
             [](TriggerBench& b) { return connectIn(b, kSource, 2, 0); },
             false,
             {}},
            {"input of the other world",
             [](TriggerBench& b) { return connectIn(b, kSource, 1, 0); },
             false,
             {}},
            {"masked input",
             [&](TriggerBench& b) {
                 // The second argument picks inputs (true) or outputs (false), and bit 0 of the
                 // mask bars port 0. The world matches and the port is free here, so the mask
                 // alone causes the refusal.
                 ch0.setTriggerMask(true, true, 0x1);
                 return connectIn(b, kSource, 0, 0);
             },
             false,
             {}},
            {"input",
             [&](TriggerBench& b) {
                 // The mask is checked at the time of connecting, so lifting it is enough.
                 // Connecting an input publishes nothing, whereas connecting an output writes a
                 // TRIG_OUT_CONFIG record.
                 ch0.setTriggerMask(true, true, 0);
                 return connectIn(b, kSource, 0, 0);
             },
             true,
             {}},
            {"input already connected, same channel",
             [](TriggerBench& b) { return connectIn(b, kDestination, 0, 0); },
             false,
             {}},
            {"non-secure input to the non-secure channel",
             [](TriggerBench& b) { return connectIn(b, kDestination, 1, 1); },
             true,
             {}},
            {"output of the other world",
             [&](TriggerBench&) { return r.connectTriggerOut(1, 0); },
             false,
             {}},
            {"output beyond the outputs",
             [&](TriggerBench&) { return r.connectTriggerOut(2, 1); },
             false,
             {}},
            {"masked output",
             [&](TriggerBench&) {
                 ch0.setTriggerMask(true, false, 0x1);
                 return r.connectTriggerOut(0, 0);
             },
             false,
             {}},
            {"output",
             [&](TriggerBench&) {
                 ch0.setTriggerMask(true, false, 0);
                 return r.connectTriggerOut(0, 0);
             },
             true,
             {"TRIG_OUT_CONFIG PORT=0x0 CHANNEL=0x0"}},
            {"output already connected", [&](TriggerBench&) { return r.connectTriggerOut(0, 0); }, false, {}},
            {"internal to itself",
             [&](TriggerBench&) { return r.connectInternalTrigger(kSource, 0, 0); },
             false,
             {}},
            {"internal across worlds",
             [&](TriggerBench&) { return r.connectInternalTrigger(kSource, 0, 1); },
             false,
             {}},
            {"internal beyond the channels",
             [&](TriggerBench&) { return r.connectInternalTrigger(kSource, 0, 2); },
             false,
             {}},
            {"request of a connected input",
             [](TriggerBench& b) {
                 // The request reaches channel 0 through the connection made above. The channel
                 // was not waiting, hence the invalid-request record, but the mark stays set and
                 // the next step finds it pending.
                 return done([&] { b.request.connector.setValue(SignalState::Asserted); });
             },
             true,
             {"HW_TRIG_IN_REQ PORT=0x0 VALUE=1 REQ_TYPE=0x0",
              "TRIG_IN CH_NUM=0x0 REQ_TYPE=0x0 TYPE=0x2 IS_SRC=1",
              "TRIG_IN_INVALID_REQ INDEX=0x0 IS_SRC_TRIG=1 MSG=Trig in request will have no effect as model "
              "wasn't waiting for a trigger"}},
            {"pending for its channel", [&](TriggerBench&) { return r.hasPendingTriggerIn(0); }, true, {}},
            {"not pending for another", [&](TriggerBench&) { return r.hasPendingTriggerIn(1); }, false, {}},
            {"acknowledge of the other side finds no port",
             [&](TriggerBench&) {
                 // Port 0 serves the source side of channel 0, so an acknowledge for the
                 // destination side finds nothing to answer, even with the request pending.
                 return done([&] { r.acknowledgeTriggerIn(0, kDestination, TriggerAckType::OKAY); });
             },
             true,
             {}},
            {"acknowledge",
             [&](TriggerBench&) {
                 // LAST_OKAY goes out as type 1. Acknowledging does not clear the pending mark:
                 // the peer has not withdrawn its request, and the last step still finds it.
                 return done([&] { r.acknowledgeTriggerIn(0, kSource, TriggerAckType::LAST_OKAY); });
             },
             true,
             {"trig_in_ack[0]=1", "TRIG_IN_ACK PORT=0x0 ACK=1 ACK_TYPE=0x1"}},
            {"trigger output request",
             [&](TriggerBench&) { return done([&] { r.requestTriggerOut(0); }); },
             true,
             {"TRIG_OUT PORT=0x0 STATUS=1"}},
            {"rising acknowledge ends the connection",
             [&](TriggerBench&) { return done([&] { r.triggerOutAcknowledge(0, true); }); },
             true,
             {}},
            {"output free again",
             [&](TriggerBench&) { return r.connectTriggerOut(0, 0); },
             true,
             {"TRIG_OUT_CONFIG PORT=0x0 CHANNEL=0x0"}},
            {"a high level again is no rising edge",
             [&](TriggerBench&) {
                 // The level has been high since the rising edge two steps back. Connecting again
                 // did not reset it, so a further high ends nothing and the new connection
                 // survives.
                 return done([&] { r.triggerOutAcknowledge(0, true); }) && r.output(0).connected;
             },
             true,
             {}},
            {"release of the channel",
             [&](TriggerBench&) { return done([&] { r.releaseChannel(0); }); },
             true,
             {}},
            {"input and output free again",
             [&](TriggerBench& b) { return connectIn(b, kSource, 0, 0) && r.connectTriggerOut(0, 0); },
             true,
             {"TRIG_OUT_CONFIG PORT=0x0 CHANNEL=0x0"}},
            {"release of trigger outputs keeps inputs",
             [&](TriggerBench&) {
                 return done([&] { r.releaseTriggerOuts(0); }) && !r.output(0).connected &&
                        r.input(0).connected;
             },
             true,
             {}},
            {"pending marks stay through a release",
             [&](TriggerBench&) { return done([&] { r.releaseChannel(0); }) && r.inputRequestPending(0); },
             true,
             {}},
        });
}

// Without the extension the world registers and masks are still filled in but ignored, so
// connections of the kind refused in the test above now succeed.
TEST(UvoDmacTriggerRouting, InternalTriggersWithoutTheSecurityExtension) {
    TriggerBench bench(loom::Params{{"SECEXT_PRESENT", "0"}});
    splitWorlds(bench);
    UvoDmacTriggerRouting& r = bench.routing();
    // The 3 in bits 8 and 9 makes the destination input of channel 1 internally triggered. It
    // comes back as TYPE=0x3 in the TRIG_IN record, and that side's acknowledge goes to the
    // internal connection instead of a port.
    bench.dmac().DMACH1_CH_DESTRIGINCFG.value = 3u << 8;
    runSteps(
        bench,
        {
            {"worlds do not count", [&](TriggerBench& b) { return connectIn(b, kSource, 1, 0); }, true, {}},
            {"nor masks",
             [&](TriggerBench& b) {
                 b.dmac().channel(1).setTriggerMask(false, false, 0x1);
                 return r.connectTriggerOut(0, 1);
             },
             true,
             {"TRIG_OUT_CONFIG PORT=0x0 CHANNEL=0x1"}},
            {"from a channel without an internal output",
             [&](TriggerBench&) { return r.connectInternalTrigger(kSource, 1, 0); },
             false,
             {}},
            {"internal",
             [&](TriggerBench&) { return r.connectInternalTrigger(kDestination, 0, 1); },
             true,
             {"INTERNAL_TRIG_CONFIG OUT_CHANNEL=0x0 IN_CHANNEL=0x1 IS_SRC_TRIG=0"}},
            {"internal already connected",
             [&](TriggerBench&) { return r.connectInternalTrigger(kSource, 0, 1); },
             false,
             {}},
            {"one request per connection",
             [&](TriggerBench&) {
                 // The first request uses up the connection: the second publishes nothing, and the
                 // next step can connect the same pair again without an acknowledge in between.
                 return done([&] {
                     r.internalTriggerRequest(0);
                     r.internalTriggerRequest(0);
                 });
             },
             true,
             {"INTERNAL_TRIG_REQ OUT_CHANNEL=0x0 IN_CHANNEL=0x1 IS_SRC_TRIG=0",
              "TRIG_IN CH_NUM=0x1 REQ_TYPE=0x2 TYPE=0x3 IS_SRC=0",
              "TRIG_IN_INVALID_REQ INDEX=0x1 IS_SRC_TRIG=0 MSG=Trig in request will have no effect as model "
              "wasn't waiting for a trigger"}},
            {"connected again",
             [&](TriggerBench&) { return r.connectInternalTrigger(kDestination, 0, 1); },
             true,
             {"INTERNAL_TRIG_CONFIG OUT_CHANNEL=0x0 IN_CHANNEL=0x1 IS_SRC_TRIG=0"}},
            {"acknowledged by the internally triggered side",
             [&](TriggerBench&) {
                 // The acknowledge names the receiving channel 1; the routing finds the connection
                 // from output channel 0 by it and ends that connection.
                 return done([&] { r.acknowledgeTriggerIn(1, kDestination, TriggerAckType::OKAY); }) &&
                        !r.internal(0).connected;
             },
             true,
             {"INTERNAL_TRIG_ACK OUT_CHANNEL=0x0 IN_CHANNEL=0x1 IS_SRC_TRIG=0"}},
        });
}

// A pending request on a port that no longer serves the channel is not
// answered on the channel's behalf.
TEST(UvoDmacTriggerRouting, AcknowledgeWithoutAConnectedPortDoesNothing) {
    TriggerBench bench;
    // The request comes before the connection, and its mark outlasts the release of the channel,
    // so only the missing connection keeps the acknowledge from going out.
    bench.request.connector.setValue(SignalState::Asserted);
    ASSERT_TRUE(bench.routing().connectTriggerIn(kSource, 0, 0));
    bench.routing().releaseChannel(0);
    bench.events();
    bench.routing().acknowledgeTriggerIn(0, kSource, TriggerAckType::OKAY);
    EXPECT_EQ(bench.events(), Lines{});
    EXPECT_TRUE(bench.ack.levels.empty());
}

TEST(UvoDmacTriggerRouting, ResetLowersAcknowledgesThenRequestsAndKeepsEntries) {
    TriggerBench bench;
    ASSERT_TRUE(bench.routing().connectTriggerOut(0, 0));
    bench.events();
    // Neither level was raised by the test, but reset drives both low anyway. The other input and
    // output have no peers and leave no record. The connection entry survives, so lowering the
    // lines does not free the output.
    bench.routing().reset();
    EXPECT_EQ(bench.events(), (Lines{"trig_in_ack[0]=0", "TRIG_IN_ACK PORT=0x0 ACK=0 ACK_TYPE=0x0",
                                     "TRIG_OUT PORT=0x0 STATUS=0"}));
    EXPECT_TRUE(bench.routing().output(0).connected);
}

// A request raised on a trigger output, and the input acknowledges, fall at
// either reset.
TEST(UvoDmacTriggerRouting, BothResetsLowerRequestsAndAcknowledges) {
    for (bool viaResetIn : {false, true}) {
        SCOPED_TRACE(viaResetIn ? "reset_in" : "control reset");
        TriggerBench bench;
        ASSERT_TRUE(bench.routing().connectTriggerOut(0, 0));
        bench.routing().requestTriggerOut(0);
        bench.events();
        // The two routes are the reset_in line, where asserting it is enough, and the reset of the
        // control connector. Both must lower the same lines.
        if (viaResetIn)
            bench.probes.reset.connector.setValue(SignalState::Asserted);
        else
            bench.fixture.control.connector.reset(0);
        EXPECT_EQ(bench.outRequest.levels, (std::vector<bool>{true, false}));
        // The acknowledge was not raised before, so its history is the one low that the reset
        // drove.
        EXPECT_EQ(bench.ack.levels, std::vector<bool>{false});
    }
}

}  // namespace
