// The secure and the non-secure control block: one register layout twice,
// each seeing only the channels and triggers of its world. Every hook is
// installed on both blocks, bound with `secure` true on the SEC_ register
// and false on the NSEC_ one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dma/controller/uvo_dmac_config.h"
#include "dma/controller/uvo_dmac_register_handle.h"

class uvo_dmac;

namespace ns_uvo_dmac {

class UvoDmacChannel;

class UvoDmacSecCtrl {
public:
    // CTRL: the two all-channel requests.
    static constexpr std::uint32_t kAllChStop = 1u << 8;
    static constexpr std::uint32_t kAllChPause = 1u << 9;

    UvoDmacSecCtrl(const UvoDmacConfig& config, uvo_dmac& controller);

    void addChannel(UvoDmacChannel* channel) { channels_.push_back(channel); }

    // Register hooks.
    void writeChCfg(std::uint32_t value, bool secure);
    std::uint32_t readChCfg(std::uint32_t stored, bool secure);
    void writeCtrl(std::uint32_t value, bool secure);
    void writeStatus(std::uint32_t value, bool secure);
    std::uint32_t readStatusVal(std::uint32_t stored, bool secure);
    void writeSignalVal(std::uint32_t value, bool secure);
    std::uint32_t readSignalVal(std::uint32_t stored, bool secure);

    void updateChIntrStatus(unsigned channel, bool secure, bool set);
    void checkAllChStopped(bool secure);
    void checkAllChPaused(bool secure);
    void checkAllChIdle(bool secure);
    // Asked before every bus access of every channel.
    bool isAllChStop(bool secure) const { return (block(secure).ctrl.value() & kAllChStop) != 0; }
    bool isAllChPause(bool secure) const {
        const std::uint32_t ctrl = block(secure).ctrl.value();
        return (ctrl & kAllChStop) == 0 && (ctrl & kAllChPause) != 0;
    }
    // Either request: all channels of the world stop or pause.
    bool holdsAllChannels(bool secure) const {
        return (block(secure).ctrl.value() & (kAllChStop | kAllChPause)) != 0;
    }

private:
    // The nine registers of one block.
    struct Block {
        RegisterHandle chIntrStatus;
        RegisterHandle status;
        RegisterHandle ctrl;
        RegisterHandle chPtr;
        RegisterHandle chCfg;
        RegisterHandle statusPtr;
        RegisterHandle statusVal;
        RegisterHandle signalPtr;
        RegisterHandle signalVal;
    };

    const Block& block(bool secure) const { return blocks_[secure]; }
    void driveCombined(bool secure, bool level);
    // The channel the block's CHPTR names, when it is of the block's world.
    UvoDmacChannel* pointedChannel(bool secure) const;
    using ChannelTest = bool (UvoDmacChannel::*)() const;
    // Bit n for each channel n of the world for which `test` holds.
    std::uint32_t channelBits(bool secure, ChannelTest test) const;
    // Once every channel of the world meets `condition`: the status of
    // `result` (1 idle, 2 stopped, 3 paused) with its interrupt when enabled,
    // then the requests `cleared` end. Nothing while `request` is not set.
    void checkAllChannels(bool secure, std::uint32_t request, ChannelTest condition, unsigned result,
                          std::uint32_t cleared);

    const UvoDmacConfig* config_;
    uvo_dmac* controller_;
    // By world: [false] DMANSECCTRL, [true] DMASECCTRL.
    std::array<Block, 2> blocks_;
    std::vector<UvoDmacChannel*> channels_;
};

}  // namespace ns_uvo_dmac
