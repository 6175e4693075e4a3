// The Ethernet controller's registers, declared once for the device (the
// byte numbers its register file decodes, its debug view) and for the
// component reference: 16-bit registers (and four byte registers) at
// offsets 0x0 to 0xD of the bank that the bank select at 0xE chooses.
// Values after reset are those of an enabled controller whose cache_size
// and mac_address are not set.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"

// Offsets within a bank (the bank select, at 0xE, is in every bank).
namespace smsc_offset {
// Values repeat because offsets start again in each bank, so an offset identifies a register only
// together with its bank. TCR and CONFIG are both 0x0, but their byte numbers are 0 and 16. The
// bank comes from the rows of kSmscRegisterRows, not from here.
enum Offset : uint32_t {
    TCR = 0x0,
    EPH = 0x2,
    RCR = 0x4,
    COUNTER = 0x6,
    MIR = 0x8,
    RPCR = 0xA,
    SPARE = 0xC,
    BANK_SELECT = 0xE,
    // Bank 1 starts here.
    CONFIG = 0x0,
    BASE = 0x2,
    IA0_1 = 0x4,
    IA2_3 = 0x6,
    IA4_5 = 0x8,
    GP = 0xA,
    CONTROL = 0xC,
    // Bank 2 starts here. It holds the byte registers, which sit in pairs: a 16-bit access at 0x2
    // covers PNR in its low byte and ALLOCATED in its high byte.
    MMU_COMMAND = 0x0,
    PNR = 0x2,
    ALLOCATED = 0x3,
    FIFO_PORTS = 0x4,
    POINTER = 0x6,
    // Takes up four bytes, 0x8 to 0xB, which is why the next register is at 0xC.
    DATA = 0x8,
    INTERRUPT = 0xC,
    INTERRUPT_MASK = 0xD,
    // Bank 3 starts here.
    MT0_1 = 0x0,
    MT2_3 = 0x2,
    MT4_5 = 0x4,
    MT6_7 = 0x6,
    MGMT = 0x8,
    REVISION = 0xA,
    ERCV = 0xC,
};
}  // namespace smsc_offset

namespace smsc_fields {
using loom::FieldAccess;
// Short names that keep each field on one line in the lists below.
constexpr FieldAccess RW = FieldAccess::ReadWrite, RO = FieldAccess::ReadOnly,
                      W1C = FieldAccess::WriteOneToClear, WO = FieldAccess::WriteOnly,
                      RZ = FieldAccess::ReadsZero;
constexpr const char* kKept = "kept, no effect";
constexpr const char* kNotModelled = "kept, not modelled";

// In this and the following lists a field gives its high bit before its low bit, and the fields
// run upwards without gaps or overlaps, reserved bits included under an empty name. An example for
// TCR: 0x2001 sets TXENA and EPH_LOOP, so frames are sent but return to the receiver.
inline constexpr loom::RegisterField kTcr[] = {
    {0, 0, "TXENA", RW, "1: transmit; a rising edge sends the packets queued (MMU command 6) while it was 0"},
    {1, 1, "LOOP", RW, kNotModelled},
    {2, 2, "FORCOL", RW, kNotModelled},
    {6, 3, "", RW, kKept},
    {7, 7, "PAD_EN", RW, kNotModelled},
    {8, 8, "NOCRC", RW, kNotModelled},
    {9, 9, "", RW, kKept},
    {10, 10, "MON_CSN", RW, kNotModelled},
    {11, 11, "FDUPLX", RW, "full duplex: kept, no effect"},
    {12, 12, "STP_SQET", RW, kNotModelled},
    {13, 13, "EPH_LOOP", RW, "1: frames sent come back to the receiver instead of leaving"},
    {14, 14, "", RW, kKept},
    {15, 15, "SWFDUP", RW, kNotModelled},
};
inline constexpr loom::RegisterField kEph[] = {
    {7, 0, "", RO, "status of the last frame sent: never set, reads 0"},
    {15, 8, "", RW, kKept},
};
// SOFT_RST acts on the change from 0 to 1, so it must be written back to 0 before it can reset
// again. Because the registers survive that reset, RXEN keeps whatever value the same write gave
// it.
inline constexpr loom::RegisterField kRcr[] = {
    {0, 0, "RX_ABORT", RW, kNotModelled},
    {1, 1, "PRMS", RW, "1: promiscuous, every frame is received (the address filter is off)"},
    {2, 2, "ALMUL", RW, "1: every multicast frame is received"},
    {7, 3, "", RW, kKept},
    {8, 8, "RXEN", RW, "1: frames are received into the packet memory"},
    {9, 9, "STRIP_CRC", RW, kNotModelled},
    {12, 10, "", RW, kKept},
    {13, 13, "ABORT_ENB", RW, kNotModelled},
    {14, 14, "FILT_CAR", RW, kNotModelled},
    {15, 15, "SOFT_RST", RW,
     "a rising edge resets the PHY and the packet memory (the registers keep their values)"},
};
inline constexpr loom::RegisterField kCounter[] = {
    {7, 0, "", RO, "MAC statistics: never counted, reads 0"},
    {15, 8, "", RW, kKept},
};
// Both halves count the same unit. With 8192 bytes, SIZE is 8192 / 2048 = 4 and FREE is 32 pages /
// 8 = 4, giving 0x0404. One allocation of 2048 bytes takes 8 pages, and the register then reads
// 0x0304.
inline constexpr loom::RegisterField kMir[] = {
    {7, 0, "SIZE", RO,
     "the packet memory in 2048-byte units: cache_size / 2048 (4 unless cache_size is set)"},
    {15, 8, "FREE", RO, "its free part in 2048-byte units (free 256-byte pages / 8)"},
};
// Shared by the registers that just hold what was written: RPCR, SPARE and GP.
inline constexpr loom::RegisterField kKeptWord[] = {{15, 0, "", RW, kKept}};
// The fixed upper byte shows in each 16-bit read: with bank 2 selected the register reads 0x3302.
inline constexpr loom::RegisterField kBankSelect[] = {
    {7, 0, "BANK", RW,
     "the bank of offsets 0x0 to 0xD, one byte shared by all banks (banks 0 to 3 exist; a 32-bit write at "
     "0xC "
     "sets it alone)"},
    {15, 8, "", RO, "reads 0x33"},
};
// The reset value 0xA0B1 has EPH_POWER_EN set and EXT_PHY, GPCNTRL and NO_WAIT clear; its other
// set bits lie in the unnamed fields.
inline constexpr loom::RegisterField kConfig[] = {
    {8, 0, "", RW, kKept},
    {9, 9, "EXT_PHY", RW, kNotModelled},
    {10, 10, "GPCNTRL", RW, kNotModelled},
    {11, 11, "", RW, kKept},
    {12, 12, "NO_WAIT", RW, kNotModelled},
    {14, 13, "", RW, kKept},
    {15, 15, "EPH_POWER_EN", RW, kNotModelled},
};
inline constexpr loom::RegisterField kBase[] = {{15, 0, "", RW, "base address: kept, no effect on the map"}};
// The address is stored lowest byte first, so 0a:5c reads as the 16-bit value 0x5C0A.
inline constexpr loom::RegisterField kIa0[] = {
    {7, 0, "IA0", RW,
     "MAC address byte 0, from mac_address (0a:5c:71:ef:xx:xx by default) or the host bridge; writes do not "
     "change the host side's address"},
    {15, 8, "IA1", RW, "MAC address byte 1"},
};
inline constexpr loom::RegisterField kIa2[] = {
    {7, 0, "IA2", RW, "MAC address byte 2"},
    {15, 8, "IA3", RW, "MAC address byte 3"},
};
inline constexpr loom::RegisterField kIa4[] = {
    {7, 0, "IA4", RW, "MAC address byte 4: by default byte 4 of the host's first interface"},
    {15, 8, "IA5", RW, "MAC address byte 5: by default byte 5 of the host's first interface"},
};
// The reset value 0x1210 sets bits 4, 9 and 12 and leaves AUTO_RELEASE clear, so sent packets are
// reported through the sent FIFO until software writes, for example, 0x1A10.
inline constexpr loom::RegisterField kControl[] = {
    {0, 0, "STORE", WO, "1 starts an EEPROM store, which finds no EEPROM; reads 0"},
    {1, 1, "RELOAD", WO, "1 starts an EEPROM reload, which finds no EEPROM; reads 0"},
    {4, 2, "", RW, kKept},
    {5, 5, "TE_ENABLE", RW, kNotModelled},
    {6, 6, "CR_ENABLE", RW, kNotModelled},
    {7, 7, "LE_ENABLE", RW, kNotModelled},
    {10, 8, "", RW, kKept},
    {11, 11, "AUTO_RELEASE", RW,
     "1: a packet is released as soon as it is sent, and its number is not reported"},
    {13, 12, "", RW, kKept},
    {14, 14, "RCV_BAD", RW, kNotModelled},
    {15, 15, "", RW, kKept},
};
// The command number sits in bits 7:5, so the value to write is the number times 32: 0x20
// allocates, 0xA0 releases packet PNR and 0xC0 queues it. To send, software allocates, copies the
// number from ALLOCATED to PNR, fills the packet through POINTER and DATA, and then queues it. PNR
// must be set before commands 5 and 6, which act on the packet it names.
inline constexpr loom::RegisterField kMmuCommand[] = {
    {0, 0, "BUSY", RO, "1 while a command runs: commands complete at once, so it reads 0"},
    {4, 1, "", RW, "kept (an allocation always takes 2048 bytes)"},
    {7, 5, "COMMAND", RW,
     "written: the command runs at once: 1 allocate a packet (ALLOCATED, ALLOC_INT), 2 reset the packet "
     "memory, "
     "3 remove the received packet at the head, 4 remove and release it, 5 release packet PNR, 6 queue "
     "packet "
     "PNR for sending, 7 empty the sent and pending FIFOs"},
    {15, 8, "", RW, kKept},
};
inline constexpr loom::RegisterField kPnr[] = {
    {5, 0, "PNR", RW, "the packet that POINTER and DATA reach and commands 5 and 6 name"},
    {7, 6, "", RW, kKept},
};
// Test bit 7 before using the number: a value of 0x80 or above is no packet. The register also
// starts at 0x80, before any allocation.
inline constexpr loom::RegisterField kAllocated[] = {
    {5, 0, "PACKET", RO, "the packet the last allocation gave"},
    {6, 6, "", RO, "reads 0 after a successful allocation"},
    {7, 7, "FAILED", RO, "1: the last allocation failed (no packet or memory free)"},
};
// Bit 7 of each byte marks an empty FIFO, so the two halves are tested separately. With packet 3
// sent and nothing received, the register reads 0x8003.
inline constexpr loom::RegisterField kFifoPorts[] = {
    {7, 0, "TX_DONE", RO, "the packet at the head of the sent FIFO; 0x80 while it is empty"},
    {15, 8, "RX", RO, "the packet at the head of the receive FIFO; 0x80 while it is empty"},
};
// Writing 0xC000 sets RCV and AUTO_INCR with POINTER at 0, so successive DATA reads walk the
// received packet from its first byte. The eleven pointer bits span 2048 bytes, the size of one
// allocation; after 0x7FF the pointer returns to 0 and leaves the upper bits alone.
inline constexpr loom::RegisterField kPointer[] = {
    {10, 0, "POINTER", RW, "the byte of the packet that DATA reaches"},
    {11, 11, "", RZ, "reads 0"},
    {12, 12, "ETEN", RW, kNotModelled},
    {13, 13, "READ", RW, kKept},
    {14, 14, "AUTO_INCR", RW, "1: each DATA byte moves POINTER on by one (within bits 10:0)"},
    {15, 15, "RCV", RW, "1: DATA reads the received packet at the head of the receive FIFO instead of PNR's"},
};
// Described as 16 bits wide although the port spans four bytes; the row's remark covers the other
// two.
inline constexpr loom::RegisterField kData[] = {
    {15, 0, "DATA", RW,
     "the packet's bytes at POINTER, one per byte accessed: a read returns the bytes, a write stores them"},
};
// The W1C fields are bits 1, 2, 4, 6 and 7, together 0xD6, and must agree with
// smsc_int::ACKNOWLEDGEABLE. RCV_INT cannot be acknowledged here: it falls once the receive FIFO
// has been emptied by MMU commands. The reset value 0x04 follows from the sent FIFO starting
// empty.
inline constexpr loom::RegisterField kInterrupt[] = {
    {0, 0, "RCV_INT", RO, "1 while the receive FIFO holds a packet"},
    {1, 1, "TX_INT", W1C,
     "1: a packet was sent (or refused); writing 1 drops the head of the sent FIFO and clears it"},
    {2, 2, "TX_EMPTY_INT", W1C,
     "1 while the sent FIFO is empty: set again at every read while it stays empty"},
    {3, 3, "ALLOC_INT", RO, "1: an allocation completed; cleared by the next allocation"},
    {4, 4, "RX_OVRN_INT", W1C, "never set"},
    {5, 5, "EPH_INT", RO, "never set"},
    {7, 6, "", W1C, "never set"},
};
// Since TX_EMPTY_INT is 1 from reset, a mask of 0x04 asserts the line at once, while 0x01 leaves
// it low until a packet arrives.
inline constexpr loom::RegisterField kInterruptMask[] = {
    {7, 0, "MASK", RW,
     "the interrupt line is asserted while INTERRUPT AND MASK is not 0: the cores see it raised (its "
     "IRQ_LEVEL bit reads 1), as every other block's line"},
};
// One list serves all four table registers, byte numbers 48 to 55.
inline constexpr loom::RegisterField kMulticast[] = {
    {15, 0, "", RW,
     "two bytes of the multicast table, the low byte first; each write hands the table to the host side"},
};
// MDO has to hold its bit when MCLK rises, as that edge takes it in; each further bit needs MCLK
// back at 0 first. MDI is the PHY's answer, so writes do not set it.
inline constexpr loom::RegisterField kMgmt[] = {
    {0, 0, "MDO", RW, "the data bit to the PHY"},
    {1, 1, "MDI", RO, "the data bit from the PHY"},
    {2, 2, "MCLK", RW, "the management clock: a rising edge clocks MDO into the PHY's frame"},
    {3, 3, "MDOE", RW, kKept},
    {7, 4, "", RW, kKept},
    {13, 8, "", RW, kKept},
    {14, 14, "MSK_CRS100", RW, kNotModelled},
    {15, 15, "", RW, kKept},
};
// The reset value 0x3391 splits into REV 1, CHIP 9 and the fixed upper byte 0x33.
inline constexpr loom::RegisterField kRevision[] = {
    {3, 0, "REV", RO, "the chip's revision: 1"},
    {7, 4, "CHIP", RO, "the chip: 9"},
    {15, 8, "", RO, "reads 0x33"},
};
inline constexpr loom::RegisterField kErcv[] = {{15, 0, "", RW, "early receive threshold: kept, no effect"}};
}  // namespace smsc_fields

// clang-format off
#define ZRK_SMSC_ROW(bank, offset, name, title, fields, reset, note, remark, bytes) \
    {smsc_offset::offset, name, title, loom::fieldsOf(smsc_fields::fields), reset, reset, \
     loom::ResetNote::note, remark, bytes, bank}
// The single source for the byte numbers, the debug view and the reference. Within a bank, row
// order is the order the debugger shows. Bank -1 marks the bank select, and the debug view depends
// on exactly one such row, which it repeats at the end of each group. SPARE is written out without
// the macro because it also sets the last member, inDebugView, to false. A renamed row must be
// renamed in the smscNumberOf calls too.
inline constexpr loom::RegisterRow kSmscRegisterRows[] = {
    ZRK_SMSC_ROW(0, TCR, "TCR", "Transmit control", kTcr, 0x0000, Plain, nullptr, 2),
    ZRK_SMSC_ROW(0, EPH, "EPH", "Status of last transmitted frame", kEph, 0x0000, Plain, nullptr, 2),
    ZRK_SMSC_ROW(0, RCR, "RCR", "Receive control", kRcr, 0x0000, Plain, nullptr, 2),
    ZRK_SMSC_ROW(0, COUNTER, "COUNTER", "Counts of MAC statistics", kCounter, 0x0000, Plain, nullptr, 2),
    ZRK_SMSC_ROW(0, MIR, "MIR", "Memory information", kMir, 0x0404, Plain,
                 "8192 bytes of packet memory unless cache_size is set on the command line (the 65536 the "
                 "parameter list shows applies only once given)", 2),
    ZRK_SMSC_ROW(0, RPCR, "RPCR", "Receive/Phy control", kKeptWord, 0x0000, Plain,
                 "receive and PHY control (LED select, speed)", 2),
    {smsc_offset::SPARE, "(unnamed)", "", loom::fieldsOf(smsc_fields::kKeptWord), 0, 0, loom::ResetNote::Plain,
     "0 from power-up, not reset", 2, 0, false},
    ZRK_SMSC_ROW(-1, BANK_SELECT, "BANK", "Bank select", kBankSelect, 0x3300, Plain, nullptr, 2),
    ZRK_SMSC_ROW(1, CONFIG, "CONFIG", "Configuration", kConfig, 0xA0B1, Plain, nullptr, 2),
    ZRK_SMSC_ROW(1, BASE, "BASE", "Base address", kBase, 0x1800, Plain, nullptr, 2),
    ZRK_SMSC_ROW(1, IA0_1, "IA0_1", "MAC address 0,1", kIa0, 0x5C0A, Plain, nullptr, 2),
    ZRK_SMSC_ROW(1, IA2_3, "IA2_3", "MAC address 2,3", kIa2, 0xEF71, Plain, nullptr, 2),
    ZRK_SMSC_ROW(1, IA4_5, "IA4_5", "MAC address 4,5", kIa4, 0x0000, Setting, nullptr, 2),
    ZRK_SMSC_ROW(1, GP, "GP", "General purpose", kKeptWord, 0x0000, Plain, nullptr, 2),
    ZRK_SMSC_ROW(1, CONTROL, "CONTROL", "Control", kControl, 0x1210, Plain, nullptr, 2),
    ZRK_SMSC_ROW(2, MMU_COMMAND, "MMU_COMMAND", "MMU commands", kMmuCommand, 0x0000, Plain, nullptr, 2),
    ZRK_SMSC_ROW(2, PNR, "PNR", "Packet number", kPnr, 0x00, Plain, nullptr, 1),
    ZRK_SMSC_ROW(2, ALLOCATED, "ALLOCATED", "Allocated packet number", kAllocated, 0x80, Plain, nullptr, 1),
    ZRK_SMSC_ROW(2, FIFO_PORTS, "FIFO_PORTS", "TX/RX fifo packet number", kFifoPorts, 0x8080, Plain, nullptr, 2),
    ZRK_SMSC_ROW(2, POINTER, "POINTER", "Address to access in tx/rx", kPointer, 0x0000, Plain, nullptr, 2),
    ZRK_SMSC_ROW(2, DATA, "DATA", "Data register", kData, 0x0000, ReadEffect,
                 "offsets 0x8 to 0xB, each byte accessed one packet byte; a 32-bit access moves four", 2),
    ZRK_SMSC_ROW(2, INTERRUPT, "INTERRUPT", "Interrupt status", kInterrupt, 0x04, Plain, nullptr, 1),
    ZRK_SMSC_ROW(2, INTERRUPT_MASK, "INTERRUPT_MASK", "Interrupt masks", kInterruptMask, 0x00, Plain, nullptr, 1),
    ZRK_SMSC_ROW(3, MT0_1, "MT0_1", "Multicast table 0,1", kMulticast, 0x0000, Plain, nullptr, 2),
    ZRK_SMSC_ROW(3, MT2_3, "MT2_3", "Multicast table 2,3", kMulticast, 0x0000, Plain, nullptr, 2),
    ZRK_SMSC_ROW(3, MT4_5, "MT4_5", "Multicast table 4,5", kMulticast, 0x0000, Plain, nullptr, 2),
    ZRK_SMSC_ROW(3, MT6_7, "MT6_7", "Multicast table 6,7", kMulticast, 0x0000, Plain, nullptr, 2),
    ZRK_SMSC_ROW(3, MGMT, "MGMT", "Management interface", kMgmt, 0x3300, Plain,
                 "the PHY's serial management frames, bit by bit (PHY address 0, 32 registers)", 2),
    ZRK_SMSC_ROW(3, REVISION, "REVISION", "chip revision id", kRevision, 0x3391, Plain,
                 "a 16-bit write is ignored; a 32-bit write here writes ERCV from its upper half", 2),
    ZRK_SMSC_ROW(3, ERCV, "ERCV", "Early receive", kErcv, 0x001F, Plain, nullptr, 2),
};
#undef ZRK_SMSC_ROW
// clang-format on

inline constexpr loom::RegisterTable kSmscRegisterTable = loom::tableOf(kSmscRegisterRows);

// The register file's byte number of a row's first byte: 16 x bank + offset
// (the bank select's in bank 0). A name no row has does not compile.
constexpr uint32_t smscNumberOf(const char* name) {
    // Rows are searched in table order and the first match wins, so a name needs to be unique to
    // be reachable.
    for (const loom::RegisterRow& row : kSmscRegisterRows) {
        const char* a = row.name;
        const char* b = name;
        while (*a != '\0' && *a == *b) ++a, ++b;
        // The loop above stops at the first difference or at the end of the row's name, so
        // equality here means both strings ended together. A prefix does not match: INTERRUPT ends
        // where INTERRUPT_MASK still has an underscore. For INTERRUPT the result is 16 x 2 + 0xC =
        // 44; the bank select counts as bank 0 and gives 14.
        if (*a == *b) return 16u * static_cast<uint32_t>(row.bank < 0 ? 0 : row.bank) + row.offset;
    }
    // Reaching a throw ends constant evaluation, which turns a misspelt name in a constexpr
    // initializer into a compile error. A call evaluated at run time would throw this string
    // instead.
    throw "no Ethernet register of this name";
}
