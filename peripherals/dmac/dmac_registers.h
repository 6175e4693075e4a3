// The register window of the small DMA controller: the controller
// registers, the five registers of each channel and the debug view's rows
// (the identification registers have none).
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/composite/leaf_table.h"

namespace loom::periph {

enum DmacControllerRegister : uint32_t {
    IntStatus = 0x000,
    IntTCStatus = 0x004,
    IntTCClear = 0x008,
    IntErrorStatus = 0x00C,
    IntErrClear = 0x010,
    RawIntTCStatus = 0x014,
    RawIntErrorStatus = 0x018,
    EnabledChannels = 0x01C,
    SoftBReq = 0x020,
    SoftSReq = 0x024,
    SoftLBReq = 0x028,
    SoftLSReq = 0x02C,
    Configuration = 0x030,
    Sync = 0x034,
};

// Offsets within a channel's 0x20 bytes.
enum DmacChannelRegister : uint32_t {
    ChannelSrcAddr = 0x00,
    ChannelDstAddr = 0x04,
    ChannelLLI = 0x08,
    ChannelControl = 0x0C,
    ChannelConfig = 0x10,
};

inline constexpr uint32_t kDmacChannelBase = 0x100;
inline constexpr uint32_t kDmacChannelStride = 0x20;
inline constexpr uint32_t kDmacChannelEnd = kDmacChannelBase + 8 * kDmacChannelStride;

// The channel whose registers hold `offset` (within [kDmacChannelBase,
// kDmacChannelEnd)).
constexpr uint32_t dmacChannelOf(uint32_t offset) {
    return (offset - kDmacChannelBase) / kDmacChannelStride;
}

// The 54 registers of the debug view before "ETFR": the controller's, then
// channel by channel.
extern const LeafRegisterRow kDmacRegisterRows[];
extern const size_t kDmacRegisterRowCount;

}  // namespace loom::periph
