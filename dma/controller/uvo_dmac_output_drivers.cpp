// The output drivers in their common form, and the trigger-input, GPO and
// trigger-output-acknowledge ports.
#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_trace_sources.h"
#include "dma/controller/uvo_dmac_trigger_routing.h"

namespace {

loom::SignalState stateOf(bool high) {
    return high ? loom::SignalState::Asserted : loom::SignalState::Released;
}

// No peer is connected: the port's own do-nothing default is all a call would reach.
bool peerless(const loom::PeerConnectorBase& connector) {
    return connector.peers().empty();
}

}  // namespace

// While this is false a driver does nothing at all: no trace event, no port call and no change to
// a remembered level.
bool uvo_dmac::outputConnected(loom::Signal& port) const {
    return !disabled_ && !peerless(port.connector.setValue);
}

void uvo_dmac::driveChannelOutput(loom::Signal& port, loom::EventSource<unsigned int, bool>& source,
                                  unsigned index, bool level, bool* lastLevel) {
    if (!outputConnected(port)) return;
    // Only drivers with a remembered level filter repeats: after a driven high, a second high is
    // dropped and the next low passes. The level is updated only when it is really driven, so it
    // reflects what the peer last saw.
    if (lastLevel != nullptr) {
        if (*lastLevel == level) return;
        *lastLevel = level;
    }
    // The trace comes before the port call, so events caused by the peer's reaction follow it in
    // the trace.
    source.fireTwoFields(index, level);
    port.connector.setValue(stateOf(level));
}

void uvo_dmac::driveSingleOutput(loom::Signal& port, loom::EventSource<bool>& source, bool level) {
    if (!outputConnected(port)) return;
    source.fireOneField(level);
    port.connector.setValue(stateOf(level));
}

// One name serves for both the port array and its trace source, and the filtered form below adds a
// third member, the name followed by Levels_. Renaming one means renaming the others.
#define DMA_CHANNEL_OUTPUT(driver, port)                                                \
    void uvo_dmac::driver(unsigned index, bool level) {                                 \
        driveChannelOutput(port.at(index), traceSources_->port, index, level, nullptr); \
    }
#define DMA_FILTERED_CHANNEL_OUTPUT(driver, port)                                                        \
    void uvo_dmac::driver(unsigned index, bool level) {                                                  \
        driveChannelOutput(port.at(index), traceSources_->port, index, level, &port##Levels_.at(index)); \
    }
#define DMA_SINGLE_OUTPUT(driver, port)                      \
    void uvo_dmac::driver(bool level) {                      \
        driveSingleOutput(port, traceSources_->port, level); \
    }
#include "dma/controller/uvo_dmac_output_drivers.def"
#undef DMA_SINGLE_OUTPUT
#undef DMA_FILTERED_CHANNEL_OUTPUT
#undef DMA_CHANNEL_OUTPUT

void uvo_dmac::onTrigOutAck(uint32_t output, loom::SignalState state) {
    if (disabled_) return;
    const bool high = state == loom::SignalState::Asserted;
    traceSources_->hw_trig_out_ack.fireTwoFields(output, high);
    if (triggerRouting_) triggerRouting_->triggerOutAcknowledge(output, high);
    // Only a rising acknowledge lowers the request. The handshake runs request high, acknowledge
    // high, request low, acknowledge low, and the last step is just passed to the routing.
    if (high) setTrigOutReq(output, false);
}

void uvo_dmac::onTriggerInRequest(uint32_t input, loom::SignalState state) {
    if (disabled_) return;
    const bool high = state == loom::SignalState::Asserted;
    // The type is the one held for this input when the level changes, so a peer has to deliver it
    // before raising the request.
    const uint32_t type = trigInReqTypes_[input];
    traceSources_->hw_trig_in_req.fire(input, high, static_cast<ns_uvo_dmac::TriggerReqType>(type));
    if (high) {
        if (triggerRouting_) triggerRouting_->hardwareTriggerInRequest(input, type);
        return;
    }
    if (triggerRouting_) triggerRouting_->hardwareTriggerInWithdrawn(input);
    // Lowering the acknowledge closes the handshake once the request is withdrawn. OKAY is just
    // the type that goes with the low level.
    sendTriggerInAck(input, false, ns_uvo_dmac::TriggerAckType::OKAY);
}

void uvo_dmac::sendTriggerInAck(uint32_t input, bool ack, ns_uvo_dmac::TriggerAckType type) {
    if (disabled_) return;
    loom::ValuePort& typePort = trig_in_ack_type.at(input);
    loom::Signal& levelPort = trig_in_ack.at(input);
    // Both ports need a peer, otherwise neither is driven and nothing is traced. The type goes out
    // before the level, so that it is valid when the peer sees the acknowledge rise.
    if (peerless(typePort.connector.setValue) || peerless(levelPort.connector.setValue)) return;
    typePort.connector.setValue(static_cast<unsigned int>(type));
    levelPort.connector.setValue(stateOf(ack));
    traceSources_->hw_trig_in_ack.fire(input, ack, type);
}

void uvo_dmac::setGpoOutput(unsigned channel, uint32_t value) {
    if (disabled_) return;
    // Traced even when no peer is connected, unlike the outputs above.
    traceSources_->gpo.fire(channel, value);
    gpo_ch.at(channel).connector.setValue(value);
}
