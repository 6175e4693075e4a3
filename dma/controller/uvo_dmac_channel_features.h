// What a channel does with each register it holds, by the build features
// the register depends on: locked while the channel is enabled, reset when
// the channel is cleared, locked for good when its feature is absent.
#pragma once

#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_config.h"

namespace ns_uvo_dmac {

enum class ChannelFeature { Always, Addr64, XSizeHi, TwoD, Wrap, Template };

class ChannelFeatures {
public:
    explicit ChannelFeatures(const UvoDmacConfig& config) : config_(config) {}

    bool has(ChannelFeature feature) const {
        switch (feature) {
            case ChannelFeature::Always:
                return true;
            case ChannelFeature::Addr64:
                return config_.ADDR_WIDTH == 64;
            case ChannelFeature::XSizeHi:
                return config_.HAS_XSIZEHI;
            case ChannelFeature::TwoD:
                return config_.HAS_2D;
            case ChannelFeature::Wrap:
                return config_.HAS_WRAP;
            case ChannelFeature::Template:
                return config_.HAS_TMPLT;
        }
        return false;
    }

private:
    const UvoDmacConfig& config_;
};

struct HeldRegisterUse {
    ChannelReg which;
    ChannelFeature feature;
    bool enableLocked;
    bool clearReset;
};

inline constexpr HeldRegisterUse kHeldRegisterUses[] = {
#define DMA_HELD_REGISTER(kind, feature, enableLocked, clearReset) \
    {ChannelReg::kind, ChannelFeature::feature, enableLocked, clearReset},
#include "dma/controller/uvo_dmac_channel_registers.def"
#undef DMA_HELD_REGISTER
};

}  // namespace ns_uvo_dmac
