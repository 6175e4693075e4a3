// Bit positions and fields of the channel registers that the command,
// transfer, trigger and command-link code of a channel reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ns_uvo_dmac::bits {

constexpr std::uint32_t field(std::uint32_t word, unsigned low, unsigned width) {
    return (word >> low) & ((1u << width) - 1u);
}
constexpr std::uint32_t bit(unsigned position) {
    return 1u << position;
}

// A side's half of the registers split by side (X counts, increments,
// strides, line counts): the source in bits 0-15, the destination in 16-31.
constexpr unsigned halfShift(bool sourceSide) {
    return sourceSide ? 0 : 16;
}
constexpr std::uint32_t halfOf(std::uint32_t word, bool sourceSide) {
    return (word >> halfShift(sourceSide)) & 0xFFFFu;
}

// A side's slot in the per-side arrays of a channel.
constexpr std::size_t kDestinationSlot = 0;
constexpr std::size_t kSourceSlot = 1;
constexpr std::size_t slotOf(bool sourceSide) {
    return sourceSide ? kSourceSlot : kDestinationSlot;
}

// CH_CMD.
constexpr unsigned kEnableCmd = 0;
constexpr unsigned kClearCmd = 1;
constexpr unsigned kDisableCmd = 2;
constexpr unsigned kStopCmd = 3;
constexpr unsigned kPauseCmd = 4;
constexpr unsigned kResumeCmd = 5;
constexpr unsigned kSrcSwTrigInReq = 16;
constexpr unsigned kSrcSwTrigInType = 17;
constexpr unsigned kDesSwTrigInReq = 20;
constexpr unsigned kDesSwTrigInType = 21;
constexpr unsigned kSwTrigOutAck = 24;
// Bits a CH_CMD write only sets, bits that take the written value, bits kept.
constexpr std::uint32_t kCmdSetOnly = 0x0111003F;
constexpr std::uint32_t kCmdWritable = 0x0177003F;
constexpr std::uint32_t kCmdKept = 0xFE88FFC0;

// CH_CTRL.
constexpr unsigned kTranSize = 0;
constexpr unsigned kXType = 9;
constexpr unsigned kYType = 12;
constexpr unsigned kRegReloadType = 18;
constexpr unsigned kDoneType = 21;
constexpr unsigned kDonePauseEn = 24;
constexpr unsigned kUseSrcTrigIn = 25;
constexpr unsigned kUseDesTrigIn = 26;
constexpr unsigned kUseTrigOut = 27;
constexpr unsigned kUseGpo = 28;
constexpr unsigned kUseStream = 29;

// CH_STATUS.
constexpr unsigned kStatDone = 16;
constexpr unsigned kStatErr = 17;
constexpr unsigned kStatStopped = 19;
constexpr unsigned kStatPaused = 20;
constexpr unsigned kStatSrcTrigInWait = 24;
constexpr unsigned kStatDesTrigInWait = 25;
constexpr unsigned kStatTrigOutAckWait = 26;

// CH_ERRINFO.
constexpr std::uint32_t kErrBus = bit(0);
constexpr std::uint32_t kErrCfg = bit(1);
constexpr std::uint32_t kErrSrcTrigInSel = bit(2);
constexpr std::uint32_t kErrDesTrigInSel = bit(3);
constexpr std::uint32_t kErrTrigOutSel = bit(4);
constexpr std::uint32_t kErrReadResponse = bit(16);
constexpr std::uint32_t kErrWriteResponse = bit(17);
constexpr std::uint32_t kErrStreamBeatSize = bit(19);
constexpr std::uint32_t kErrStreamEarlyLast = bit(21);
constexpr std::uint32_t kErrLinkHeader = bit(24);
constexpr std::uint32_t kErrRegVal = bit(25);
constexpr std::uint32_t kErrCfgConflict = bit(26);

// CH_SRCTRIGINCFG and CH_DESTRIGINCFG.
constexpr unsigned kTrigInSel = 0;
constexpr unsigned kTrigInType = 8;
constexpr unsigned kTrigInMode = 10;
constexpr unsigned kTrigInBlockSize = 16;
// CH_TRIGOUTCFG.
constexpr unsigned kTrigOutSel = 0;
constexpr unsigned kTrigOutType = 8;

// CH_SRCTRANSCFG and CH_DESTRANSCFG.
constexpr unsigned kNonSecAttr = 10;
constexpr unsigned kPrivAttr = 11;

// CH_STREAMINTCFG: STREAMTYPE bit 0 (no output) and bit 1 (no input).
constexpr unsigned kStreamNoOutput = 9;
constexpr unsigned kStreamNoInput = 10;

// CH_AUTOCFG.
constexpr unsigned kRestartInfinite = 16;

// CH_LINKADDR.
constexpr unsigned kLinkAddrEn = 0;

// Trigger modes and types as the configuration registers hold them.
constexpr std::uint32_t kModeCommand = 0;
constexpr std::uint32_t kModeDmaFlow = 2;
constexpr std::uint32_t kModePeriphFlow = 3;
constexpr std::uint32_t kTypeSoftware = 0;
constexpr std::uint32_t kTypeHardware = 2;
constexpr std::uint32_t kTypeInternal = 3;

}  // namespace ns_uvo_dmac::bits
