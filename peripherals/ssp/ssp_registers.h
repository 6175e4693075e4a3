// The synchronous serial port's registers, declared once for the device (its
// offsets and its debug view, identification registers included) and for
// the component reference. The control, prescale and DMA control words are
// kept without effect: words move at the moment of the register access.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"

namespace loom::periph {

// The device's read and write switches use these offsets as their cases, so a register added here
// needs a case there as well as a row in kSspRegisterRows.
enum SspRegister : uint32_t {
    SSPCR0 = 0x000,
    SSPCR1 = 0x004,
    SSPDR = 0x008,
    SSPSR = 0x00C,
    SSPCPSR = 0x010,
    SSPIMSC = 0x014,
    SSPRIS = 0x018,
    SSPMIS = 0x01C,
    SSPICR = 0x020,
    SSPDMACR = 0x024,
    // The device finds the byte to return from the distance to this offset, so the four registers
    // must stay consecutive and 4 bytes apart.
    SSPPeriphID0 = 0xFE0,
    SSPPeriphID1 = 0xFE4,
    SSPPeriphID2 = 0xFE8,
    SSPPeriphID3 = 0xFEC,
    SSPBrindleID0 = 0xFF0,
    SSPBrindleID1 = 0xFF4,
    SSPBrindleID2 = 0xFF8,
    SSPBrindleID3 = 0xFFC,
};

namespace ssp_fields {

using A = FieldAccess;

// Shared by SSPCR0, SSPCR1 and SSPDMACR, which the device stores unmasked and returns as written.
inline constexpr RegisterField kKeptWord[] = {
    {31, 0, "kept", A::ReadWrite, "kept as written; no effect on transfers, interrupts or requests"},
};

// The two halves differ because a sent word goes out with all 32 bits while a FIFO entry holds 16:
// writing 0x12345678 sends all of it, but a received 0x12345678 reads back as 0x5678.
inline constexpr RegisterField kData[] = {
    {31, 16, "DataHigh", A::WriteOnly,
     "write: sent to the peer with bits 15:0 (the whole word goes out, whatever the data size); reads 0"},
    {15, 0, "Data", A::ReadWrite,
     "write: the word to send, handed to the peer at once; read: the oldest received word, taken from the "
     "receive FIFO (0 when it is empty)"},
};

// The single status fields have names of their own because the device takes its masks from them;
// moving a bit here moves it in the device too.
inline constexpr RegisterField kStatusTransmitEmpty{
    0, 0, "TFE", A::ReadOnly, "transmit FIFO empty: always 1 (a word leaves as it is written)"};
inline constexpr RegisterField kStatusTransmitNotFull{1, 1, "TNF", A::ReadOnly,
                                                      "transmit FIFO not full: always 1"};
// Recomputed from the FIFO count after each word stored or read and again after a reset, so it can
// be 1 straight after a reset if words were kept.
inline constexpr RegisterField kStatusReceiveNotEmpty{2, 2, "RNE", A::ReadOnly,
                                                      "receive FIFO not empty: 1 while it holds a word"};
inline constexpr RegisterField kStatusReceiveFull{3, 3, "RFF", A::ReadOnly,
                                                  "receive FIFO full: 1 while it holds eight words"};
// Listed from bit 31 down to bit 0 with no gap, the reserved bits included.
inline constexpr RegisterField kStatus[] = {
    {31, 4, "reserved", A::ReadsZero, "reads 0"},
    kStatusReceiveFull,
    kStatusReceiveNotEmpty,
    kStatusTransmitNotFull,
    kStatusTransmitEmpty,
};

// Its mask, 0xFE, is applied to each write of SSPCPSR, so 0x1FF is kept as 0xFE and the two
// neighbouring fields below read 0.
inline constexpr RegisterField kPrescaleDivisor{7, 1, "CPSDVSR", A::ReadWrite,
                                                "the clock prescale divisor's bits 7:1; kept, no effect"};
inline constexpr RegisterField kPrescale[] = {
    {31, 8, "reserved", A::ReadsZero, "reads 0"},
    kPrescaleDivisor,
    {0, 0, "zero", A::ReadsZero, "reads 0: the divisor is even"},
};

// SSPIMSC's bits, whose positions SSPRIS, SSPMIS and SSPICR share.
inline constexpr RegisterField kMaskTransmit{3, 3, "TXIM", A::ReadWrite,
                                             "kept: the transmit interrupt is never raised"};
// Setting this bit while SSPRIS bit 2 is already 1 makes SSPMIS show it at once, but the lines
// wait for a data read.
inline constexpr RegisterField kMaskReceive{
    2, 2, "RXIM", A::ReadWrite,
    "1 lets the receive interrupt (SSPRIS bit 2) raise rxintr and intr at the next data read that sets it; 0 "
    "masks it and lowers them"};
inline constexpr RegisterField kMaskTimeout{1, 1, "RTIM", A::ReadWrite,
                                            "kept: the receive time-out interrupt is never raised"};
// An overrun that was recorded while masked does not raise the lines when this bit is set later;
// the next dropped word does.
inline constexpr RegisterField kMaskOverrun{
    0, 0, "RORIM", A::ReadWrite,
    "1 lets a receive overrun (SSPRIS bit 0) raise rorintr and intr at each word that overruns"};
// The device keeps the whole word, so bits 31:4 read back as written although no interrupt uses
// them.
inline constexpr RegisterField kInterruptMask[] = {
    {31, 4, "kept", A::ReadWrite, "kept; no effect"}, kMaskTransmit, kMaskReceive, kMaskTimeout, kMaskOverrun,
};
// Bit 2 changes only when words move. Filling from four to five words clears it and reading from
// five back to four sets it; after a reset it stays 0, even with an empty FIFO, until the first
// data read.
inline constexpr RegisterField kRawInterrupt[] = {
    {31, 4, "reserved", A::ReadsZero, "reads 0"},
    {3, 3, "TXRIS", A::ReadOnly, "1 from reset on: the transmit FIFO is always ready"},
    {2, 2, "RXRIS", A::ReadOnly,
     "receive: set by a data read that leaves four words or fewer in the receive FIFO, cleared when a word "
     "received makes it hold more than four"},
    {1, 1, "RTRIS", A::ReadOnly, "receive time-out: always 0"},
    {0, 0, "RORRIS", A::ReadOnly,
     "receive overrun: set when a word arrives while eight are held (the word is "
     "dropped); stays set until reset"},
};
// Worked out at each read rather than stored for it: SSPRIS 0xC with SSPIMSC 0x4 reads 0x4.
inline constexpr RegisterField kMaskedInterrupt[] = {
    {31, 4, "reserved", A::ReadsZero, "reads 0"},
    {3, 3, "TXMIS", A::ReadOnly, "SSPRIS bit 3 AND SSPIMSC bit 3"},
    {2, 2, "RXMIS", A::ReadOnly, "SSPRIS bit 2 AND SSPIMSC bit 2"},
    {1, 1, "RTMIS", A::ReadOnly, "SSPRIS bit 1 AND SSPIMSC bit 1"},
    {0, 0, "RORMIS", A::ReadOnly, "SSPRIS bit 0 AND SSPIMSC bit 0"},
};
// Only bits 1 and 0 act. The receive interrupt has no clear bit, since it drops by itself when the
// FIFO fills above four words or when it is masked.
inline constexpr RegisterField kInterruptClear[] = {
    {31, 2, "reserved", A::ReadsZero, "reads 0"},
    {1, 1, "RTIC", A::WriteOnly, "1 lowers rtintr and intr"},
    {0, 0, "RORIC", A::WriteOnly,
     "1 lowers rorintr and intr; SSPRIS and SSPMIS keep their bits, so a later read still shows them"},
};

// One layout serves all eight identification registers; the byte itself is the reset value in each
// row.
inline constexpr RegisterField kIdentificationByte[] = {
    {31, 8, "reserved", A::ReadsZero, "reads 0"},
    {7, 0, "ID", A::ReadOnly, "the identification byte"},
};

}  // namespace ssp_fields

// The debug view is built from these rows, so a change here shows in the debugger as well. The
// reset values of the identification rows are also what the device answers on the bus, whereas
// those of SSPSR and SSPRIS are repeated as constants in the device and must be kept equal to
// them.
inline constexpr RegisterRow kSspRegisterRows[] = {
    {SSPCR0, "SSPCR0", "Control register 0", fieldsOf(ssp_fields::kKeptWord)},
    {SSPCR1, "SSPCR1", "Control register 1", fieldsOf(ssp_fields::kKeptWord)},
    {SSPDR, "SSPDR", "FIFO data", fieldsOf(ssp_fields::kData), 0, 0, ResetNote::ReadEffect,
     "the receive FIFO keeps its words across reset. Beyond the description: a write whose transfer brings "
     "no word back from the peer receives a 0 word, as a serial port receives while it sends; the board's "
     "peer, the LCD controller, never answers, so each word written leaves a 0 word to read"},
    {SSPSR, "SSPSR", "Status", fieldsOf(ssp_fields::kStatus), 0x3, 0x3, ResetNote::Plain,
     "a deliberate departure from the description, where bit 2 always reads 1: here it follows the receive "
     "FIFO, so a driver that reads SSPDR while bit 2 is 1 stops when the FIFO is empty"},
    {SSPCPSR, "SSPCPSR", "Clock prescale", fieldsOf(ssp_fields::kPrescale)},
    {SSPIMSC, "SSPIMSC", "Interrupt mask set/clear", fieldsOf(ssp_fields::kInterruptMask)},
    {SSPRIS, "SSPRIS", "Raw interrupt status", fieldsOf(ssp_fields::kRawInterrupt), 0x8, 0x8,
     ResetNote::Plain,
     "departing from the description on purpose, the receive interrupt is a level: bit 2 drops when the FIFO "
     "holds more than four words again, and rxintr (with intr, when nothing else holds it) drops with SSPMIS "
     "bit 2"},
    {SSPMIS, "SSPMIS", "Masked interrupt status", fieldsOf(ssp_fields::kMaskedInterrupt)},
    {SSPICR, "SSPICR", "Interrupt clear", fieldsOf(ssp_fields::kInterruptClear)},
    {SSPDMACR, "SSPDMACR", "DMA control", fieldsOf(ssp_fields::kKeptWord), 0, 0, ResetNote::Plain,
     "receive DMA requests go to the peer whatever it holds: after a word arrives, 1 below four words held "
     "and 2 from four; after a data read, 1 at four or fewer and 2 above"},
    {SSPPeriphID0, "SSPPeriphID0", "Peripheral ID bits 7:0", fieldsOf(ssp_fields::kIdentificationByte), 0x23,
     0x23},
    {SSPPeriphID1, "SSPPeriphID1", "Peripheral ID bits 15:8", fieldsOf(ssp_fields::kIdentificationByte), 0xC2,
     0xC2},
    {SSPPeriphID2, "SSPPeriphID2", "Peripheral ID bits 23:16", fieldsOf(ssp_fields::kIdentificationByte),
     0x05, 0x05},
    {SSPPeriphID3, "SSPPeriphID3", "Peripheral ID bits 31:24", fieldsOf(ssp_fields::kIdentificationByte),
     0x00, 0x00},
    {SSPBrindleID0, "SSPBrindleID0", "Brindle ID bits 7:0", fieldsOf(ssp_fields::kIdentificationByte), 0x0D,
     0x0D},
    {SSPBrindleID1, "SSPBrindleID1", "Brindle ID bits 15:8", fieldsOf(ssp_fields::kIdentificationByte), 0xF0,
     0xF0},
    {SSPBrindleID2, "SSPBrindleID2", "Brindle ID bits 23:16", fieldsOf(ssp_fields::kIdentificationByte), 0x05,
     0x05},
    {SSPBrindleID3, "SSPBrindleID3", "Brindle ID bits 31:24", fieldsOf(ssp_fields::kIdentificationByte), 0xB1,
     0xB1},
};

// Looks rows up by offset, also at compile time: the device joins its peripheral identification
// word from here as a constant.
inline constexpr RegisterTable kSspRegisterTable = tableOf(kSspRegisterRows);

}  // namespace loom::periph
