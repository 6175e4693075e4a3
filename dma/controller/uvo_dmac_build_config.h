// The build configuration registers as the controller shows them after every
// reset: the fields it writes from its configuration, over the register's
// word (every other bit keeps its value). The controller and the component
// reference both take them from here.
#pragma once

#include <cstdint>

#include "dma/controller/uvo_dmac_config.h"

namespace ns_uvo_dmac {

// DMA_BUILDCFG0: NUM_CHANNELS, ADDR_WIDTH, DATA_WIDTH and CHID_WIDTH.
std::uint32_t withDmaBuildConfig0(std::uint32_t word, const UvoDmacConfig& config);
// DMA_BUILDCFG1: NUM_TRIGGER_IN, NUM_TRIGGER_OUT, HAS_TRIGSEL and HAS_STREAMSEL.
std::uint32_t withDmaBuildConfig1(std::uint32_t word, const UvoDmacConfig& config);
// DMA_BUILDCFG2: HAS_GPOSEL, the security extension, HAS_RET, HAS_VCH and HAS_CHCTRL_MASK.
std::uint32_t withDmaBuildConfig2(std::uint32_t word, const UvoDmacConfig& config);
// CH_BUILDCFG0: ADDR_WIDTH and DATA_WIDTH.
std::uint32_t withChannelBuildConfig0(std::uint32_t word, const UvoDmacConfig& config);
// CH_BUILDCFG1: the feature fields from HAS_XSIZEHI to GPO_WIDTH.
std::uint32_t withChannelBuildConfig1(std::uint32_t word, const UvoDmacConfig& config);

}  // namespace ns_uvo_dmac
