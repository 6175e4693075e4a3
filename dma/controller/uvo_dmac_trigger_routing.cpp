/*
 * Keeps three tables that tie channels to hardware trigger inputs, trigger outputs and each
 * other's internal triggers. A connect method claims a free entry after range and, with the
 * security extension, security checks. Requests then travel through that entry to a channel or a
 * port, and the acknowledge travels back through it. Output and internal connections serve one
 * handshake and are dropped when it is acknowledged, whereas an input connection lasts until its
 * channel is released.
 */
#include "dma/controller/uvo_dmac_trigger_routing.h"

#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_trace_sources.h"

namespace {

// Bit `port` of an assignment register is clear: the trigger is secure.
bool secureIn(std::uint32_t assignment, std::uint32_t port) {
    // Ports from 32 up count as non-secure, which also keeps the shift within the register width.
    // With an assignment of 0x5, port 1 is secure (bit clear) and port 2 is not.
    return port < 32 && ((assignment >> port) & 1u) == 0;
}

}  // namespace

// Only the addresses of both arguments are kept, so the configuration and the controller must
// outlive this object.
UvoDmacTriggerRouting::UvoDmacTriggerRouting(const UvoDmacConfig& config, uvo_dmac& controller)
    : config_(&config), controller_(&controller) {
    resizeTables();
}

// Entries that still fit keep their state, and added ones start disconnected. The sizes are read
// from the configuration on each call, so a changed count takes effect here.
void UvoDmacTriggerRouting::resizeTables() {
    inputs_.resize(config_->NUM_TRIGGER_IN);
    outputs_.resize(config_->NUM_TRIGGER_OUT);
    internals_.resize(config_->NUM_CHANNELS);
}

void UvoDmacTriggerRouting::reset() {
    resizeTables();
    for (std::uint32_t port = 0; port < inputs_.size(); ++port)
        controller_->sendTriggerInAck(port, false, ns_uvo_dmac::TriggerAckType::OKAY);
    for (std::uint32_t port = 0; port < outputs_.size(); ++port) controller_->setTrigOutReq(port, false);
}

bool UvoDmacTriggerRouting::inputPortSecure(std::uint32_t port) const {
    return config_->SECEXT_PRESENT && secureIn(controller_->DMASECCFG_SCFG_TRIGINSEC0.read(), port);
}

bool UvoDmacTriggerRouting::outputPortSecure(std::uint32_t port) const {
    return config_->SECEXT_PRESENT && secureIn(controller_->DMASECCFG_SCFG_TRIGOUTSEC0.read(), port);
}

// False means nothing was changed. A request that arrived before the connection is not forwarded
// here; it only becomes visible through hasPendingTriggerIn.
bool UvoDmacTriggerRouting::connectTriggerIn(bool sourceSide, std::uint32_t port, std::uint32_t index) {
    if (port >= inputs_.size()) return false;
    const ns_uvo_dmac::UvoDmacChannel& ch = channel(index);
    if (config_->SECEXT_PRESENT &&
        (ch.channelIsSecure() != inputPortSecure(port) || ch.triggerMasked(true, port)))
        return false;
    InputEntry& entry = inputs_[port];
    if (entry.connected) return false;
    entry.connected = true;
    entry.sourceSide = sourceSide;
    entry.channel = index;
    return true;
}

bool UvoDmacTriggerRouting::connectTriggerOut(std::uint32_t port, std::uint32_t index) {
    const ns_uvo_dmac::UvoDmacChannel& ch = channel(index);
    if (config_->SECEXT_PRESENT && ch.channelIsSecure() != outputPortSecure(port)) return false;
    if (port >= outputs_.size() || outputs_[port].connected) return false;
    if (config_->SECEXT_PRESENT && ch.triggerMasked(false, port)) return false;
    outputs_[port].connected = true;
    outputs_[port].channel = index;
    controller_->traceSources().trig_out_config.fire(port, index);
    return true;
}

bool UvoDmacTriggerRouting::connectInternalTrigger(bool sourceSide, std::uint32_t from, std::uint32_t to) {
    // Each channel has one outgoing connection and cannot trigger itself, but several channels may
    // name the same target.
    if (from >= internals_.size() || from == to || internals_[from].connected) return false;
    // A target beyond the channels has no trigger input to take the request.
    if (to >= internals_.size()) return false;
    if (config_->SECEXT_PRESENT && channel(from).channelIsSecure() != channel(to).channelIsSecure())
        return false;
    if (!channel(from).usesInternalTriggerOut()) return false;
    // A request still waiting for its acknowledge stays known.
    internals_[from] = {true, sourceSide, to, internals_[from].awaitingAck};
    controller_->traceSources().internal_trig_config.fire(from, to, sourceSide);
    return true;
}

void UvoDmacTriggerRouting::hardwareTriggerInRequest(std::uint32_t port, std::uint32_t requestType) {
    if (port >= inputs_.size()) return;
    InputEntry& entry = inputs_[port];
    entry.requestPending = true;
    // OKAY is the starting value, so a LAST_OKAY left from an earlier request cannot make this one
    // look finished when it is withdrawn.
    entry.ackType = static_cast<std::uint32_t>(ns_uvo_dmac::TriggerAckType::OKAY);
    // Without a connection the request is only remembered as pending.
    if (entry.connected)
        channel(entry.channel)
            .triggerRequest(entry.sourceSide, static_cast<ns_uvo_dmac::TriggerReqType>(requestType & 3),
                            ns_uvo_dmac::trig_type_t::HW);
}

void UvoDmacTriggerRouting::hardwareTriggerInWithdrawn(std::uint32_t port) {
    // Only a fall that ends a pending request is reported, so a repeated fall does nothing.
    if (port >= inputs_.size() || !inputs_[port].requestPending) return;
    InputEntry& entry = inputs_[port];
    entry.requestPending = false;
    // The request counts as finished only if the last acknowledge sent for it was LAST_OKAY; with
    // any other answer, or none, the channel is told false.
    const bool finished = entry.ackType == static_cast<std::uint32_t>(ns_uvo_dmac::TriggerAckType::LAST_OKAY);
    if (entry.connected) channel(entry.channel).triggerInRequestOutcome(entry.sourceSide, finished);
}

// Covers hardware inputs on either side of the channel; internal requests are not considered.
bool UvoDmacTriggerRouting::hasPendingTriggerIn(std::uint32_t index) const {
    for (const InputEntry& entry : inputs_)
        if (entry.connected && entry.channel == index && entry.requestPending) return true;
    return false;
}

void UvoDmacTriggerRouting::acknowledgeTriggerIn(std::uint32_t index, bool sourceSide,
                                                 ns_uvo_dmac::TriggerAckType type) {
    if (channel(index).usesInternalTriggerIn(sourceSide)) {
        // Only requests that went out are answered; an armed connection
        // whose output has not fired yet keeps waiting for it.
        for (std::uint32_t from = 0; from < internals_.size(); ++from) {
            // The loop does not stop at the first match, because several channels may be waiting
            // on this target and each must be answered.
            InternalEntry& entry = internals_[from];
            if (!entry.awaitingAck || entry.target != index) continue;
            channel(from).triggerOutAcknowledged();
            entry.connected = entry.awaitingAck = false;
            controller_->traceSources().internal_trig_ack.fire(from, index, entry.sourceSide);
        }
        return;
    }
    // Only the port connected to this side of the channel is answered; with
    // none (released meanwhile) there is no one to acknowledge.
    for (std::uint32_t port = 0; port < inputs_.size(); ++port) {
        InputEntry& entry = inputs_[port];
        if (!entry.connected || entry.channel != index || entry.sourceSide != sourceSide) continue;
        if (entry.requestPending) {
            controller_->sendTriggerInAck(port, true, type);
            // Kept for hardwareTriggerInWithdrawn, which derives the outcome from it once the
            // request falls.
            entry.ackType = static_cast<std::uint32_t>(type);
        }
        return;
    }
}

void UvoDmacTriggerRouting::internalTriggerRequest(std::uint32_t index) {
    if (index >= internals_.size() || !internals_[index].connected) return;
    InternalEntry& entry = internals_[index];
    controller_->traceSources().internal_trig_req.fire(index, entry.target, entry.sourceSide);
    // The connection carries this one request; it stays known until the
    // target acknowledges it.
    entry.connected = false;
    // Set before the target is called: if the target acknowledges from within that call,
    // acknowledgeTriggerIn already finds the entry waiting.
    entry.awaitingAck = true;
    channel(entry.target)
        .triggerRequest(entry.sourceSide, ns_uvo_dmac::TriggerReqType::BLOCK,
                        ns_uvo_dmac::trig_type_t::INTERNAL);
}

// Raises the lowest-numbered port connected to the channel, and does nothing if there is none.
void UvoDmacTriggerRouting::requestTriggerOut(std::uint32_t index) {
    for (std::uint32_t port = 0; port < outputs_.size(); ++port) {
        if (outputs_[port].connected && outputs_[port].channel == index) {
            controller_->setTrigOutReq(port, true);
            return;
        }
    }
}

void UvoDmacTriggerRouting::triggerOutAcknowledge(std::uint32_t port, bool level) {
    if (port >= outputs_.size()) return;
    OutputEntry& entry = outputs_[port];
    // Only a low-to-high change counts: levels 0, 1, 1, 0, 1 give rising edges at the second and
    // fifth calls. The level is stored even for an unconnected port, so one that was already high
    // before a connection is not taken as its acknowledge.
    const bool rising = level && !entry.ackLevel;
    entry.ackLevel = level;
    if (!rising || !entry.connected) return;
    // Freed before the channel is told, so a connection the channel makes during the call finds
    // the port available and is not wiped afterwards.
    entry.connected = false;
    channel(entry.channel).triggerOutAcknowledged();
}

void UvoDmacTriggerRouting::releaseTriggerOuts(std::uint32_t index) {
    for (OutputEntry& entry : outputs_)
        if (entry.channel == index) entry.connected = false;
}

void UvoDmacTriggerRouting::releaseChannel(std::uint32_t index) {
    // requestPending is left as it is, since it mirrors the port's request and not the connection.
    for (InputEntry& entry : inputs_)
        if (entry.channel == index) entry.connected = false;
    releaseTriggerOuts(index);
    // Removes both the channel's own outgoing entry and those of other channels that target it.
    // Clearing awaitingAck means a later acknowledge no longer reaches the channels that were
    // waiting.
    for (std::uint32_t from = 0; from < internals_.size(); ++from)
        if (from == index || internals_[from].target == index)
            internals_[from].connected = internals_[from].awaitingAck = false;
}
