// The register window of the small DMA controller, declared once for the
// device (its offsets, its debug view and the channel engine's decoding of
// the control, configuration and linked-list words) and for the component
// reference: the controller registers, the five registers of each channel,
// and the identification values at 0xFE0 to 0xFFC (which the debug view
// does not list). Every register reads 0 after reset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"

namespace loom::periph {

// Byte offsets from the start of the window, one 32-bit word apart. The enum is unscoped so that
// its values can be used directly as row offsets and in address sums.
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
    // The first four offsets follow the word order of a linked-list item: source, destination,
    // next LLI, control. The configuration word is not part of an item, so a chain runs under the
    // configuration its channel already has.
    ChannelSrcAddr = 0x00,
    ChannelDstAddr = 0x04,
    ChannelLLI = 0x08,
    ChannelControl = 0x0C,
    ChannelConfig = 0x10,
};

inline constexpr uint32_t kDmacChannelBase = 0x100;
// The five registers fill 0x14 bytes of each block; the remaining 0x0C bytes have no row in the
// table below.
inline constexpr uint32_t kDmacChannelStride = 0x20;
// One past the last channel byte: 0x100 + 8 * 0x20 = 0x200. The 8 has to agree with the number of
// channel row groups in the table below.
inline constexpr uint32_t kDmacChannelEnd = kDmacChannelBase + 8 * kDmacChannelStride;

// The channel whose registers hold `offset` (within [kDmacChannelBase,
// kDmacChannelEnd)).
constexpr uint32_t dmacChannelOf(uint32_t offset) {
    // Integer division drops the offset within the block: 0x14C gives 0x4C / 0x20 = 2, and the
    // remainder 0x0C is that channel's control register. An offset below the base wraps around as
    // unsigned and gives a huge index, so the range has to be checked before the call.
    return (offset - kDmacChannelBase) / kDmacChannelStride;
}

// Part number 0x417, the older designer byte, revision 1, configuration 0x0A.
inline constexpr IdentificationValues kDmacIdentification{0x417, 1, 0x0A, 0, DesignerLayout::DesignerByte};

namespace dmac_fields {

using A = FieldAccess;

// ---- Controller registers ----

inline constexpr RegisterField kIntStatus[] = {
    {31, 8, "reserved", A::ReadsZero, "reads 0"},
    {7, 0, "Status", A::ReadOnly,
     "bit n is 1 while channel n has a terminal count whose mask (CnConfig bit 15) is 1 or an error whose "
     "mask (CnConfig bit 14) is 1: the level of the combined line intr"},
};
// This is the raw terminal count seen through the channel masks: with raw bits 0x05 and a mask of
// 1 on channel 2 alone, it reads 0x04.
inline constexpr RegisterField kIntTCStatus[] = {
    {31, 8, "reserved", A::ReadsZero, "reads 0"},
    {7, 0, "TCStatus", A::ReadOnly,
     "bit n is 1 while channel n has a terminal count and its mask (CnConfig bit 15) is 1: the line inttc"},
};
// Writing ones to clear lets a handler acknowledge one channel without touching the others: 0x04
// clears channel 2, and a terminal count that channel 5 sets meanwhile survives.
inline constexpr RegisterField kIntTCClear[] = {
    {31, 8, "reserved", A::ReadsZero, "reads 0"},
    {7, 0, "TCClear", A::WriteOnly,
     "writing 1 to bit n clears channel n's terminal count (RawIntTCStatus bit n) and lowers the lines it "
     "held; 0 leaves it"},
};
// Together with IntTCStatus this makes up IntStatus, which has a channel's bit set when either of
// the two has it.
inline constexpr RegisterField kIntErrorStatus[] = {
    {31, 8, "reserved", A::ReadsZero, "reads 0"},
    {7, 0, "ErrorStatus", A::ReadOnly,
     "bit n is 1 while channel n has an error and its mask (CnConfig bit 14) is 1: the line interr"},
};
inline constexpr RegisterField kIntErrClear[] = {
    {31, 8, "reserved", A::ReadsZero, "reads 0"},
    {7, 0, "ErrorClear", A::WriteOnly,
     "writing 1 to bit n clears channel n's error (RawIntErrorStatus bit n) and lowers the lines it held; 0 "
     "leaves it"},
};
// Because the mask plays no part here, software can poll for completion with interrupts masked. An
// item whose control bit 31 is 0 leaves no trace in this register.
inline constexpr RegisterField kRawIntTCStatus[] = {
    {31, 8, "reserved", A::ReadsZero, "reads 0"},
    {7, 0, "RawTCStatus", A::ReadOnly,
     "bit n is set when channel n completes an item whose control word has bit 31 set, whatever its mask; "
     "IntTCClear clears it"},
};
// A failing channel shows up twice: its bit is set here and its bit in EnabledChannels drops.
// Clearing the error does not enable the channel again; that takes a new write of its
// configuration.
inline constexpr RegisterField kRawIntErrorStatus[] = {
    {31, 8, "reserved", A::ReadsZero, "reads 0"},
    {7, 0, "RawErrorStatus", A::ReadOnly,
     "bit n is set when a bus access of channel n fails (the channel is then disabled), whatever its mask; "
     "IntErrClear clears it"},
};
// In a chain the bit stays 1 between items and falls after the last one, so it tells the end of
// the whole chain, not of one item.
inline constexpr RegisterField kEnabledChannels[] = {
    {31, 8, "reserved", A::ReadsZero, "reads 0"},
    {7, 0, "Enabled", A::ReadOnly,
     "bit n is 1 while channel n is enabled: from the write of CnConfig bit 0 until its last item completes, "
     "an error or a write of 0"},
};

// clang-format off
#define ZRK_DMAC_SOFT_REQUEST_FIELDS(kind)                                                           \
    {31, 16, "reserved", A::ReadsZero, "reads 0"},                                                   \
    {15, 0, "Lines", A::WriteOneToSet,                                                               \
     "writing 1 to bit k makes a " kind " request on line k for the channel that uses the line (0 "  \
     "leaves the bit); bit k reads 1 while line k requests, until that channel completes its item "  \
     "or the controller is disabled"}
// clang-format on
inline constexpr RegisterField kSoftBReq[] = {ZRK_DMAC_SOFT_REQUEST_FIELDS("burst")};
// The macro argument has to be a string literal, since it is joined to the text around it.
// Requests add up: writing 0x0001 and then 0x0100 reads back 0x0101 while both lines are still
// requesting.
inline constexpr RegisterField kSoftSReq[] = {ZRK_DMAC_SOFT_REQUEST_FIELDS("single")};
inline constexpr RegisterField kSoftLBReq[] = {ZRK_DMAC_SOFT_REQUEST_FIELDS("last burst")};
// The last requests matter to flow controls 4 to 7, where a peripheral and not the transfer size
// ends the item. The 16 bits match the 4-bit line numbers in the channel configuration.
inline constexpr RegisterField kSoftLSReq[] = {ZRK_DMAC_SOFT_REQUEST_FIELDS("last single")};
#undef ZRK_DMAC_SOFT_REQUEST_FIELDS

// Fields that are defined on their own can be used by name to decode a word and are also placed in
// the register's list, so decoding and documentation share the same bit positions.
inline constexpr RegisterField kConfigurationEnable{
    0, 0, "Enable", A::ReadWrite,
    "1 runs the controller; 0 stops it (channels keep their state and go on when it is enabled again) "
    "and clears every software request"};
// Since a channel takes the byte order at those two moments, changing this bit during an item does
// not affect the data that item still has to move.
inline constexpr RegisterField kConfigurationMaster0BigEndian{
    1, 1, "M0BigEndian", A::ReadWrite,
    "byte order of bus master 0: 1 big-endian, 0 little-endian; a channel takes it when it is enabled or "
    "loads an item"};
inline constexpr RegisterField kConfigurationMaster1BigEndian{2, 2, "M1BigEndian", A::ReadWrite,
                                                              "byte order of bus master 1, as bit 1"};
// Field lists run from the high bits to the low ones and cover all 32 bits without gaps or
// overlap, reserved bits included. Splitting or moving a field means adjusting its neighbours.
inline constexpr RegisterField kConfiguration[] = {
    {31, 3, "reserved", A::ReadsZero, "reads 0"},
    kConfigurationMaster1BigEndian,
    kConfigurationMaster0BigEndian,
    kConfigurationEnable,
};
inline constexpr RegisterField kSyncKept{15, 0, "Sync", A::ReadWrite, "kept; no effect"};
inline constexpr RegisterField kSync[] = {
    {31, 16, "reserved", A::ReadsZero, "reads 0"},
    kSyncKept,
};

// ---- Channel registers ----

inline constexpr RegisterField kSrcAddr[] = {
    {31, 0, "SrcAddr", A::ReadWrite,
     "the address of the next source item; advances by the item size after each read when the source "
     "increments"},
};
// With a word-sized destination, 0x1000 becomes 0x1004 after one write. Source and destination
// step by their own widths, so the two addresses can advance at different rates.
inline constexpr RegisterField kDstAddr[] = {
    {31, 0, "DstAddr", A::ReadWrite,
     "the address of the next destination item; advances by the item size after each write when the "
     "destination increments"},
};

// The address is the register word with its two low bits cleared, not the field shifted down:
// 0x20001001 means the item at 0x20001000, fetched through master 1. Items therefore have to start
// on a word boundary.
inline constexpr RegisterField kLliItem{
    31, 2, "Item", A::ReadWrite,
    "the address of the next linked-list item, four words: source, destination, next LLI and control; "
    "0 when the current item is the last"};
inline constexpr RegisterField kLliZero{1, 1, "zero", A::ReadsZero, "reads 0"};
// This selects the master for reading the item's four words only; the data the item moves goes
// through the masters chosen by bits 24 and 25 of the control word.
inline constexpr RegisterField kLliMaster{
    0, 0, "Master", A::ReadWrite, "the bus master that fetches the next item: 0 master 0, 1 master 1"};
inline constexpr RegisterField kLli[] = {kLliItem, kLliZero, kLliMaster};

// Each item in a chain brings its own control word, so setting this bit in the last item alone
// gives one terminal count for the whole chain, and setting it in every item gives one per item.
inline constexpr RegisterField kControlTerminalCount{
    31, 31, "TCEnable", A::ReadWrite,
    "1: the channel's terminal count is set when the item completes (RawIntTCStatus bit n); 0: it is not"};
inline constexpr RegisterField kControlProtection{30, 28, "Protection", A::ReadWrite,
                                                  "kept; the accesses always use the default attributes"};
// Leaving this 0 suits a peripheral whose data register stays at one address, while the memory
// side of the same transfer increments.
inline constexpr RegisterField kControlDstIncrement{
    27, 27, "DstIncrement", A::ReadWrite, "1: the destination address advances after each item; 0: it stays"};
inline constexpr RegisterField kControlSrcIncrement{
    26, 26, "SrcIncrement", A::ReadWrite, "1: the source address advances after each item; 0: it stays"};
inline constexpr RegisterField kControlDstMaster{25, 25, "DstMaster", A::ReadWrite,
                                                 "the bus master that writes the destination: 0 or 1"};
inline constexpr RegisterField kControlSrcMaster{24, 24, "SrcMaster", A::ReadWrite,
                                                 "the bus master that reads the source: 0 or 1"};
// Codes 0 to 2 mean 1 << code bytes, but that shift must not be applied to 3 to 7, which fall back
// to one byte.
inline constexpr RegisterField kControlDstWidth{
    23, 21, "DstWidth", A::ReadWrite, "destination item size: 0 byte, 1 halfword, 2 word (3 to 7: byte)"};
inline constexpr RegisterField kControlSrcWidth{
    20, 18, "SrcWidth", A::ReadWrite, "source item size: 0 byte, 1 halfword, 2 word (3 to 7: byte)"};
// Codes from 1 up mean 2 to the power of code + 1, so 3 gives 16 and 7 gives 256. Code 0 breaks
// the pattern: it means 1 and not 2.
inline constexpr RegisterField kControlDstBurst{
    17, 15, "DstBurst", A::ReadWrite,
    "destination burst, in items: 0 1, 1 4, 2 8, 3 16, 4 32, 5 64, 6 128, 7 256"};
inline constexpr RegisterField kControlSrcBurst{14, 12, "SrcBurst", A::ReadWrite,
                                                "source burst, in items: as DstBurst"};
// Twelve bits allow at most 4095 items. The count is in source items: 6 words are 24 bytes, which
// a halfword destination takes in 12 writes. As the field reads 0 once written, reading the
// control word, changing another bit and writing it back also writes a transfer size of 0.
inline constexpr RegisterField kControlTransferSize{
    11, 0, "TransferSize", A::WriteOnly,
    "write: the number of source items the item moves (the destination writes as many bytes); reads 0 "
    "once written"};
// For example, 0x8C489006 sets the terminal count, increments both addresses, uses master 0 and
// word items on both sides with bursts of 4, and moves 6 items.
inline constexpr RegisterField kControl[] = {
    kControlTerminalCount, kControlProtection, kControlDstIncrement, kControlSrcIncrement,
    kControlDstMaster,     kControlSrcMaster,  kControlDstWidth,     kControlSrcWidth,
    kControlDstBurst,      kControlSrcBurst,   kControlTransferSize,
};

inline constexpr RegisterField kConfigKept{31, 19, "kept", A::ReadWrite, "kept; no effect"};
// A milder stop than clearing Enable: Halt holds back source reads and the next item, whereas
// disabling the channel throws away what its FIFO holds.
inline constexpr RegisterField kConfigHalt{
    18, 18, "Halt", A::ReadWrite,
    "1 halts the channel: it waits instead of taking further source items, and an item it completes "
    "loads no next one; 0 lets it go on"};
// Derived from the FIFO, so the value written to this bit does not matter. Software can watch it
// to see whether data is still on its way to the destination.
inline constexpr RegisterField kConfigFifoNotEmpty{17, 17, "Active", A::ReadOnly,
                                                   "1 while the channel's FIFO holds data"};
inline constexpr RegisterField kConfigKept16{16, 16, "kept", A::ReadWrite, "kept; no effect"};
// A 1 lets the interrupt through and a 0 holds it back, the reverse of what the word mask may
// suggest. The same goes for bit 14.
inline constexpr RegisterField kConfigTerminalCountMask{
    15, 15, "TCMask", A::ReadWrite,
    "1: the channel's terminal count shows in IntTCStatus and raises inttc and intr"};
inline constexpr RegisterField kConfigErrorMask{
    14, 14, "ErrorMask", A::ReadWrite,
    "1: the channel's error shows in IntErrorStatus and raises interr and intr"};
// The code settles two things at once: which sides wait for request lines, and who ends the item:
// the transfer size for 0 to 3, the destination for 4 and 5, the source for 6 and 7. Writing
// another code to a channel that is already enabled does not change the flow it is running with.
inline constexpr RegisterField kConfigFlowControl{
    13, 11, "FlowControl", A::ReadWrite,
    "source and destination, taken when the channel is enabled: 0 memory to memory; 1 memory to "
    "peripheral; 2 peripheral to memory; 3 peripheral to peripheral (each ending after the transfer size); "
    "4 peripheral to peripheral and 5 memory to peripheral, ending at the destination's last request; 6 "
    "peripheral to memory and 7 peripheral to peripheral, ending at the source's last request"};
inline constexpr RegisterField kConfigKept10{10, 10, "kept", A::ReadWrite, "kept; no effect"};
inline constexpr RegisterField kConfigDstLine{
    9, 6, "DstPeripheral", A::ReadWrite,
    "the destination's request line 0-15, taken when the channel "
    "is enabled with a flow control whose destination is a peripheral"};
inline constexpr RegisterField kConfigKept5{5, 5, "kept", A::ReadWrite, "kept; no effect"};
inline constexpr RegisterField kConfigSrcLine{4, 1, "SrcPeripheral", A::ReadWrite,
                                              "the source's request line 0-15, taken when the channel is "
                                              "enabled with a flow control whose source is a peripheral"};
// Request lines and flow control are latched when this bit goes from 0 to 1, so changing them
// means disabling the channel first, which also drops any data in its FIFO.
inline constexpr RegisterField kConfigEnable{
    0, 0, "Enable", A::ReadWrite,
    "1 enables the channel (it reads 1 until its last item completes or it fails); 0 disables it and "
    "discards its FIFO"};
inline constexpr RegisterField kConfig[] = {
    kConfigKept,      kConfigHalt,        kConfigFifoNotEmpty, kConfigKept16,  kConfigTerminalCountMask,
    kConfigErrorMask, kConfigFlowControl, kConfigKept10,       kConfigDstLine, kConfigKept5,
    kConfigSrcLine,   kConfigEnable,
};

}  // namespace dmac_fields

// clang-format off
#define ZRK_DMAC_CHANNEL_ROWS(n)                                                                       \
    {kDmacChannelBase + (n) * kDmacChannelStride + ChannelSrcAddr, "C" #n "SrcAddr",                   \
     "Channel Source Address", fieldsOf(dmac_fields::kSrcAddr)},                                       \
    {kDmacChannelBase + (n) * kDmacChannelStride + ChannelDstAddr, "C" #n "DstAddr",                   \
     "Channel Dest Address", fieldsOf(dmac_fields::kDstAddr)},                                         \
    {kDmacChannelBase + (n) * kDmacChannelStride + ChannelLLI, "C" #n "LLI", "Channel Linked List",    \
     fieldsOf(dmac_fields::kLli), 0, 0, ResetNote::Plain,                                              \
     "written with bit 1 cleared; a channel follows the chain when its item completes"},               \
    {kDmacChannelBase + (n) * kDmacChannelStride + ChannelControl, "C" #n "Control", "Channel Control", \
     fieldsOf(dmac_fields::kControl), 0, 0, ResetNote::Plain,                                          \
     "written to an enabled channel it takes effect in the transfer in progress"},                     \
    {kDmacChannelBase + (n) * kDmacChannelStride + ChannelConfig, "C" #n "Config", "Channel Config",   \
     fieldsOf(dmac_fields::kConfig)},
// clang-format on

// The controller's registers, then channel by channel, as the debug view
// lists them.
inline constexpr RegisterRow kDmacRegisterRows[] = {
    {IntStatus, "IntStatus", "Interrupt Status (R0)", fieldsOf(dmac_fields::kIntStatus)},
    {IntTCStatus, "IntTCStatus", "Terminal Condition Status (R0)", fieldsOf(dmac_fields::kIntTCStatus)},
    {IntTCClear, "IntTCClear", "Terminal Condition Clear (W0)", fieldsOf(dmac_fields::kIntTCClear)},
    {IntErrorStatus, "IntErrorStatus", "Error Status (R0)", fieldsOf(dmac_fields::kIntErrorStatus)},
    {IntErrClear, "IntErrClear", "Error Status Clear (WO)", fieldsOf(dmac_fields::kIntErrClear)},
    {RawIntTCStatus, "RawIntTCStatus", "Raw TC Status", fieldsOf(dmac_fields::kRawIntTCStatus)},
    {RawIntErrorStatus, "RawIntErrorStatus", "Raw Error Status", fieldsOf(dmac_fields::kRawIntErrorStatus)},
    {EnabledChannels, "EnabledChannels", "Enabled Channels", fieldsOf(dmac_fields::kEnabledChannels)},
    {SoftBReq, "SoftBReq", "Software Burst Request", fieldsOf(dmac_fields::kSoftBReq)},
    {SoftSReq, "SoftSReq", "Software Single Request", fieldsOf(dmac_fields::kSoftSReq)},
    {SoftLBReq, "SoftLBReq", "Software Last Burst Request", fieldsOf(dmac_fields::kSoftLBReq)},
    {SoftLSReq, "SoftLSReq", "Software Last Single Request", fieldsOf(dmac_fields::kSoftLSReq)},
    {Configuration, "Configuration", "Configuration", fieldsOf(dmac_fields::kConfiguration), 0, 0,
     ResetNote::Plain, "a write with bits 2:0 as they are changes nothing"},
    {Sync, "Sync", "Synchronisation", fieldsOf(dmac_fields::kSync)},
    // clang-format off
    ZRK_DMAC_CHANNEL_ROWS(0)
    ZRK_DMAC_CHANNEL_ROWS(1)
    ZRK_DMAC_CHANNEL_ROWS(2)
    ZRK_DMAC_CHANNEL_ROWS(3)
    ZRK_DMAC_CHANNEL_ROWS(4)
    ZRK_DMAC_CHANNEL_ROWS(5)
    ZRK_DMAC_CHANNEL_ROWS(6)
    ZRK_DMAC_CHANNEL_ROWS(7)
    // clang-format on
};

#undef ZRK_DMAC_CHANNEL_ROWS

// Covers 54 rows: 14 for the controller and 5 for each of the 8 channels.
inline constexpr RegisterTable kDmacRegisterTable = tableOf(kDmacRegisterRows);

}  // namespace loom::periph
