// The stream ports: beats written by a streaming peer to a channel's input,
// and beats a channel sends on its output.
#include <algorithm>
#include <cstring>

#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_trace_sources.h"

namespace {

// The stream attribute word: byte count in bits 0-15, last flag in bit 31.
constexpr uint32_t kBeatSizeMask = 0xFFFF;
constexpr unsigned kLastBit = 31;

}  // namespace

qfx::Tx_Result uvo_dmac::onStreamInWrite(uint32_t channel, qfx::WriteTransaction tx) {
    if (disabled_) return qfx::Tx_Result::OK;
    ns_uvo_dmac::StreamBeat beat;
    beat.channel = channel;
    const uint32_t flags = tx.getAttributeFlags();
    beat.size = static_cast<uint16_t>(flags & kBeatSizeMask);
    beat.last = ((flags >> kLastBit) & 1u) != 0;
    const qfx::RequestRecord* request = tx.getRequest();
    if (request != nullptr && tx.getData() != nullptr) {
        const uint64_t carried = uint64_t{tx.getAccessWidth()} * std::max<uint32_t>(request->beats, 1);
        std::memcpy(beat.data.data(), tx.getData(), std::min<uint64_t>(carried, beat.data.size()));
    }
    // A beat the channel does not store is refused, so the peer knows its
    // data went nowhere; an empty last beat carries no data.
    bool stored = false;
    if (channel < channels_.size())
        stored =
            channels_[channel]->acceptStreamInBeat(beat) == ns_uvo_dmac::UvoDmacChannel::BeatOutcome::Stored;
    const bool success = stored || (beat.size == 0 && beat.last);
    traceSources_->qfxbus_stream.fire(channel, true, success, beat.size, beat.last,
                                      ns_uvo_dmac::beatWord(beat, 0), ns_uvo_dmac::beatWord(beat, 1));
    return success ? qfx::Tx_Result::OK : qfx::Tx_Result::ABORT;
}

bool uvo_dmac::sendStreamOut(const ns_uvo_dmac::StreamBeat& beat) {
    if (disabled_ || beat.channel >= kChannels) return false;
    qfx::RandomContextTransactionGenerator* generator = streamOutGenerators_[beat.channel].get();
    bool delivered = false;
    if (generator != nullptr) {
        uint8_t data[16];
        std::memcpy(data, beat.data.data(), sizeof data);
        qfx::AccessDescriptor access;
        access.size = 4;
        access.data = data;
        qfx::TransactionAttributes attributes;
        attributes.flags = uint32_t{beat.size} | uint32_t{beat.last} << kLastBit;
        qfx::RequestContext context;
        delivered = generator->write(&attributes, &context, 0, access) != qfx::Tx_Result::ABORT;
    }
    traceSources_->qfxbus_stream.fire(beat.channel, false, delivered, beat.size, beat.last,
                                      ns_uvo_dmac::beatWord(beat, 0), ns_uvo_dmac::beatWord(beat, 1));
    return delivered;
}
