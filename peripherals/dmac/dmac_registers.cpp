/*
 * Builds the flat list of register names, byte offsets, widths and descriptions for the DMA
 * controller: the controller-wide registers first, then the same five registers for channels 0 to
 * 7. Offsets come from the header's enums and channel constants, so moving a register there moves
 * its row here too.
 */
#include "peripherals/dmac/dmac_registers.h"

#include <iterator>

namespace loom::periph {

// The argument is turned into text and joined to its neighbours, and it also enters the offset sum
// without parentheses, so it has to be a plain digit. For 3, the LLI row is named C3LLI and lies
// at 0x100 + 3 * 0x20 + 0x08 = 0x168. The last row has no trailing comma; the place of use
// supplies it.
#define ZRK_DMAC_CHANNEL_ROWS(n)                                                                           \
    {"C" #n "SrcAddr", kDmacChannelBase + n * kDmacChannelStride + ChannelSrcAddr, 32,                     \
     "Channel Source Address"},                                                                            \
        {"C" #n "DstAddr", kDmacChannelBase + n * kDmacChannelStride + ChannelDstAddr, 32,                 \
         "Channel Dest Address"},                                                                          \
        {"C" #n "LLI", kDmacChannelBase + n * kDmacChannelStride + ChannelLLI, 32, "Channel Linked List"}, \
        {"C" #n "Control", kDmacChannelBase + n * kDmacChannelStride + ChannelControl, 32,                 \
         "Channel Control"},                                                                               \
    {                                                                                                      \
        "C" #n "Config", kDmacChannelBase + n *kDmacChannelStride + ChannelConfig, 32, "Channel Config"    \
    }

const LeafRegisterRow kDmacRegisterRows[] = {
    {"IntStatus", IntStatus, 32, "Interrupt Status (R0)"},
    {"IntTCStatus", IntTCStatus, 32, "Terminal Condition Status (R0)"},
    {"IntTCClear", IntTCClear, 32, "Terminal Condition Clear (W0)"},
    {"IntErrorStatus", IntErrorStatus, 32, "Error Status (R0)"},
    {"IntErrClear", IntErrClear, 32, "Error Status Clear (WO)"},
    {"RawIntTCStatus", RawIntTCStatus, 32, "Raw TC Status"},
    {"RawIntErrorStatus", RawIntErrorStatus, 32, "Raw Error Status"},
    {"EnabledChannels", EnabledChannels, 32, "Enabled Channels"},
    {"SoftBReq", SoftBReq, 32, "Software Burst Request"},
    {"SoftSReq", SoftSReq, 32, "Software Single Request"},
    {"SoftLBReq", SoftLBReq, 32, "Software Last Burst Request"},
    {"SoftLSReq", SoftLSReq, 32, "Software Last Single Request"},
    {"Configuration", Configuration, 32, "Configuration"},
    {"Sync", Sync, 32, "Synchronisation"},
    ZRK_DMAC_CHANNEL_ROWS(0),
    ZRK_DMAC_CHANNEL_ROWS(1),
    ZRK_DMAC_CHANNEL_ROWS(2),
    ZRK_DMAC_CHANNEL_ROWS(3),
    ZRK_DMAC_CHANNEL_ROWS(4),
    ZRK_DMAC_CHANNEL_ROWS(5),
    ZRK_DMAC_CHANNEL_ROWS(6),
    ZRK_DMAC_CHANNEL_ROWS(7),
};

#undef ZRK_DMAC_CHANNEL_ROWS

// Taken from the array itself, so it follows added rows: 14 controller rows plus 8 channels of 5
// rows give 54.
const size_t kDmacRegisterRowCount = std::size(kDmacRegisterRows);

}  // namespace loom::periph
