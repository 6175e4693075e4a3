// The controller's trigger routing: which channel each hardware trigger
// input, each trigger output and each channel's internal trigger output is
// connected to, with the request, acknowledge and release operations that
// the ports and the channels call.
#pragma once

#include <cstdint>
#include <vector>

#include "dma/controller/uvo_dmac_config.h"
#include "dma/controller/uvo_dmac_enums.h"

class uvo_dmac;

namespace ns_uvo_dmac {
class UvoDmacChannel;
}

class UvoDmacTriggerRouting {
public:
    struct InputEntry {
        bool connected = false;
        bool sourceSide = false;
        bool requestPending = false;
        std::uint32_t ackType = 0;
        std::uint32_t channel = 0;
    };
    struct OutputEntry {
        bool connected = false;
        bool ackLevel = false;
        std::uint32_t channel = 0;
    };
    struct InternalEntry {
        bool connected = false;
        bool sourceSide = true;
        std::uint32_t target = 0;
        // The request went out and waits for the target's acknowledge.
        bool awaitingAck = false;
    };

    UvoDmacTriggerRouting(const UvoDmacConfig& config, uvo_dmac& controller);

    void addChannel(ns_uvo_dmac::UvoDmacChannel* channel) { channels_.push_back(channel); }
    void resizeTables();
    // Acknowledges low with OKAY, then requests low; the entries stay.
    void reset();

    bool connectTriggerIn(bool sourceSide, std::uint32_t port, std::uint32_t channel);
    bool connectTriggerOut(std::uint32_t port, std::uint32_t channel);
    bool connectInternalTrigger(bool sourceSide, std::uint32_t from, std::uint32_t to);

    // The request input of a hardware port rose, or fell.
    void hardwareTriggerInRequest(std::uint32_t port, std::uint32_t requestType);
    void hardwareTriggerInWithdrawn(std::uint32_t port);
    bool hasPendingTriggerIn(std::uint32_t channel) const;
    void acknowledgeTriggerIn(std::uint32_t channel, bool sourceSide, ns_uvo_dmac::TriggerAckType type);
    // The channel's internal trigger output fires: one request per connection.
    void internalTriggerRequest(std::uint32_t channel);
    void requestTriggerOut(std::uint32_t channel);
    void triggerOutAcknowledge(std::uint32_t port, bool level);
    void releaseTriggerOuts(std::uint32_t channel);
    void releaseChannel(std::uint32_t channel);

    // Queries of the security control blocks.
    bool inputConnected(std::uint32_t port) const { return inputs_.at(port).connected; }
    bool inputRequestPending(std::uint32_t port) const { return inputs_.at(port).requestPending; }
    bool outputAckLevel(std::uint32_t port) const { return outputs_.at(port).ackLevel; }
    bool inputPortSecure(std::uint32_t port) const;
    bool outputPortSecure(std::uint32_t port) const;

    const InputEntry& input(std::uint32_t port) const { return inputs_.at(port); }
    const OutputEntry& output(std::uint32_t port) const { return outputs_.at(port); }
    const InternalEntry& internal(std::uint32_t channel) const { return internals_.at(channel); }

private:
    ns_uvo_dmac::UvoDmacChannel& channel(std::uint32_t index) const { return *channels_.at(index); }

    const UvoDmacConfig* config_;
    uvo_dmac* controller_;
    std::vector<ns_uvo_dmac::UvoDmacChannel*> channels_;
    std::vector<InputEntry> inputs_;
    std::vector<OutputEntry> outputs_;
    std::vector<InternalEntry> internals_;
};
