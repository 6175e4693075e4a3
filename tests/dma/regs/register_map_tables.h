// The channel and global register maps, transcribed row by row, with the
// reset values of the default designer code and product number.
#pragma once

#include <cstdint>
#include <vector>

#include "dma/regs/register_bank.h"

namespace ns_uvo_dmac::testing {

// Holds the expected register map as two constant tables, one row per channel register kind and
// one per global register, for tests to compare with the bank. A channel row stands for sixteen
// registers: in channel n its offset is 0x1000 + 0x100 * n + windowOffset, so CH_CTRL of channel 2
// is at 0x1000 + 0x200 + 0x0C = 0x120C. A global row describes a single register at a fixed
// offset. Row order is part of the data, because it matches the bank's member order: the channels
// take members 0 to 655 and the globals 656 to 692.
struct ChannelKindRow {
    // Offset inside the channel's window of 0x100 bytes, a multiple of 4. The offsets rise from
    // row to row but leave gaps, for example at 0x5C between CH_GPOEN0 and CH_GPOVAL0.
    std::uint32_t windowOffset;
    // Register name without the channel prefix. expectedRegisters puts the prefix in front, so
    // CH_CMD of channel 3 becomes DMACH3_CH_CMD.
    const char* kind;
    // Value the register holds after construction. No row sets a bit outside its read mask, so a
    // masked read of a fresh register gives this value unchanged. Among the channel rows, CH_IIDR
    // alone depends on the designer code and product number.
    std::uint32_t resetValue;
    // Bits that a masked read lets through; the others read as 0 even when they are stored. With
    // CH_CTRL's mask a stored 0xFFFFFFFF reads as 0x3FFC7EF7.
    std::uint32_t readMask;
    // Bits that a write can change; the others keep what is stored. A mask of 0 makes the register
    // read-only, and no row lets a write reach a bit that cannot be read. CH_SRCTMPLT's 0xFFFFFFFE
    // leaves bit 0 at its reset value of 1, so writing 0x12345678 stores 0x12345679.
    std::uint32_t writeMask;
    // Copied unchanged into ExpectedRegister::title, so punctuation and spacing carry over,
    // including the two blanks in the title of CH_GPOEN0.
    const char* title;
    // Points to the bank's data member that lists this kind's offsets, not to a list itself, so a
    // bank is needed to follow it, as in bank.*row.offsets. Entries of such a list serve as keys
    // into allRegs, as the identification test does with offsets_CH_IIDR.
    std::vector<std::uint64_t> UvoDmacRegs::*offsets;
};

// Takes the kind once and forms both the text and the offsets_ member from it, so the two cannot
// disagree, and a kind for which the bank has no such member does not compile. CH_CMD gives the
// string "CH_CMD" and the pointer &UvoDmacRegs::offsets_CH_CMD. The values are listed in the order
// of ChannelKindRow's fields, so reordering the struct means changing this macro as well.
#define KIND_ROW(offset, kind, reset, readMask, writeMask, title) \
    { offset, #kind, reset, readMask, writeMask, title, &UvoDmacRegs::offsets_##kind }

// In kind order: kind i of channel n is member 41 * n + i.
inline const ChannelKindRow kChannelKinds[] = {
    KIND_ROW(0x00, CH_CMD, 0x00000000, 0x0177003F, 0x0177003F, "Channel DMA Command Register"),
    KIND_ROW(0x04, CH_STATUS, 0x00000000, 0x073F070F, 0x000F0000, "Channel Status Register"),
    KIND_ROW(0x08, CH_INTREN, 0x00000000, 0x0000070F, 0x0000070F, "Channel Interrupt Enable Register"),
    KIND_ROW(0x0C, CH_CTRL, 0x00200200, 0x3FFC7EF7, 0x3FFC7EF7, "Channel Control Register"),
    KIND_ROW(0x10, CH_SRCADDR, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, "Channel Source Address Register"),
    KIND_ROW(0x14, CH_SRCADDRHI, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF,
             "Channel Source Address Register High Bits [63:32]"),
    KIND_ROW(0x18, CH_DESADDR, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, "Channel Destination Address Register"),
    KIND_ROW(0x1C, CH_DESADDRHI, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF,
             "Channel Destination Address Register, High Bits [63:32]"),
    KIND_ROW(0x20, CH_XSIZE, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF,
             "Channel X Dimension Size Register, Lower Bits [15:0]"),
    KIND_ROW(0x24, CH_XSIZEHI, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF,
             "Channel X Dimension Size Register, High Bits [31:16]"),
    KIND_ROW(0x28, CH_SRCTRANSCFG, 0x000F0400, 0x000F0FFF, 0x000F0FFF,
             "Channel Source Transfer Configuration Register"),
    KIND_ROW(0x2C, CH_DESTRANSCFG, 0x000F0400, 0x000F0FFF, 0x000F0FFF,
             "Channel Destination Transfer Configuration Register"),
    KIND_ROW(0x30, CH_XADDRINC, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF,
             "Channel X Dimension Address Increment Register"),
    KIND_ROW(0x34, CH_YADDRSTRIDE, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF,
             "Channel Y Dimension Address Stride Register"),
    KIND_ROW(0x38, CH_FILLVAL, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, "Channel Fill Pattern Value Register"),
    KIND_ROW(0x3C, CH_YSIZE, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, "Channel Y Dimensions Size Register"),
    KIND_ROW(0x40, CH_TMPLTCFG, 0x00000000, 0x001F1F00, 0x001F1F00,
             "Channel Template Configuration Register"),
    KIND_ROW(0x44, CH_SRCTMPLT, 0x00000001, 0xFFFFFFFF, 0xFFFFFFFE,
             "Channel Source Template Pattern Register"),
    KIND_ROW(0x48, CH_DESTMPLT, 0x00000001, 0xFFFFFFFF, 0xFFFFFFFE,
             "Channel Destination Template Pattern Register"),
    KIND_ROW(0x4C, CH_SRCTRIGINCFG, 0x00000000, 0x00FF0FFF, 0x00FF0FFF,
             "Channel Source Trigger In Configuration Register"),
    KIND_ROW(0x50, CH_DESTRIGINCFG, 0x00000000, 0x00FF0FFF, 0x00FF0FFF,
             "Channel Destination Trigger In Configuration Register"),
    KIND_ROW(0x54, CH_TRIGOUTCFG, 0x00000000, 0x0000033F, 0x0000033F,
             "Channel Trigger Out Configuration Register"),
    KIND_ROW(0x58, CH_GPOEN0, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, "Channel GPO  Driving Enable Register 0"),
    KIND_ROW(0x60, CH_GPOVAL0, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, "Channel GPO Value Register 0"),
    KIND_ROW(0x68, CH_STREAMINTCFG, 0x00000000, 0x00000600, 0x00000600,
             "Channel Stream Interface Configuration Register"),
    KIND_ROW(0x70, CH_LINKATTR, 0x00000000, 0x000003FF, 0x000003FF,
             "Channel Link Address Memory Attributes Register"),
    KIND_ROW(0x74, CH_AUTOCFG, 0x00000000, 0x0001FFFF, 0x0001FFFF,
             "Channel Automatic Command Restart Configuration Register"),
    KIND_ROW(0x78, CH_LINKADDR, 0x00000000, 0xFFFFFFFD, 0xFFFFFFFD, "Channel Link Address Register"),
    KIND_ROW(0x7C, CH_LINKADDRHI, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF,
             "Channel Link Address Register, High Bits [63:32]"),
    KIND_ROW(0x80, CH_GPOREAD0, 0x00000000, 0xFFFFFFFF, 0x00000000, "Channel GPO Read Value Register 0"),
    KIND_ROW(0x88, CH_WRKREGPTR, 0x00000000, 0x0000000F, 0x0000000F,
             "Channel Working Register Pointer Register"),
    KIND_ROW(0x8C, CH_WRKREGVAL, 0x00000000, 0xFFFFFFFF, 0x00000000,
             "Channel - Working Register Value Register"),
    KIND_ROW(0x90, CH_ERRINFO, 0x00000000, 0xFFFF009F, 0x00000000, "Channel Error Information Register"),
    KIND_ROW(0xC8, CH_IIDR, 0x6E1005A7, 0xFFFFFFFF, 0x00000000,
             "Channel Implementation Identification Register"),
    KIND_ROW(0xCC, CH_AIDR, 0x00000000, 0x000000FF, 0x00000000,
             "Channel Architecture Identification Register"),
    KIND_ROW(0xE8, CH_USER0, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, "Channel User Register 0"),
    KIND_ROW(0xEC, CH_USER1, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, "Channel User Register 1"),
    KIND_ROW(0xF0, CH_USER2, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, "Channel User Register 2"),
    KIND_ROW(0xF4, CH_USER3, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, "Channel User Register 3"),
    KIND_ROW(0xF8, CH_BUILDCFG0, 0x3CFF0001, 0x3DFFFFFF, 0x00000000,
             "Channel Build Configuration and Capability Register 0"),
    KIND_ROW(0xFC, CH_BUILDCFG1, 0x00080FFF, 0x03FFFFFF, 0x00000000,
             "Channel Build Configuration and Capability Register 1"),
};
#undef KIND_ROW

// One register outside the channel windows. It carries its full name, whole offset and member
// index, because none of these can be worked out from a channel number.
struct GlobalRow {
    // Position in the bank's member order. The first is 656 because 16 channels of 41 registers
    // come before it, so one more channel kind would shift each of these numbers by 16.
    unsigned member;
    // Name with its group prefix, such as DMAINFO_IIDR, where the dump tests use the short form
    // IIDR.
    const char* name;
    // Offset from the start of the bank, used as it stands. The global offsets lie below 0x1000,
    // where the channel windows begin. They do not rise with the member index: the rows from 0x200
    // come first, then those from 0x100, then those from 0x000.
    std::uint32_t offset;
    // Picks the bank's map for the register's group: nsecCtrlRegs, secCtrlRegs, secCfgRegs or
    // infoRegs. As a pointer to member it is tied to no bank, so one table serves each bank a test
    // builds.
    UvoDmacRegs::RegisterMap UvoDmacRegs::*groupMap;
    // Zero outside the DMAINFO rows. Some DMAINFO values are derived from the two codes: with
    // product number 0x6E1 and designer code 0x5A7, IIDR is 0x6E1 << 20 | 0x5A7 = 0x6E1005A7, and
    // PIDR0 is the low byte of the product number, 0xE1.
    std::uint32_t resetValue;
    // Can be wider than the write mask: NSEC_STATUS has 0x000E000F here and 0x000E0000 there, so
    // its bits 3:0 can be read but not written.
    std::uint32_t readMask;
    // The secure and non-secure rows are not plain copies of each other: SEC_CTRL has 0xF800030F
    // and NSEC_CTRL 0xF000030F, so bit 27 can be written through the secure register alone. The
    // DMAINFO rows have 0 here.
    std::uint32_t writeMask;
    const char* title;
};

// In member order.
inline const GlobalRow kGlobals[] = {
    {656, "DMANSECCTRL_NSEC_CHINTRSTATUS0", 0x200, &UvoDmacRegs::nsecCtrlRegs, 0, 0xFFFFFFFF, 0,
     "Non-Secure Channel Interrupt Status Register 0"},
    {657, "DMANSECCTRL_NSEC_STATUS", 0x208, &UvoDmacRegs::nsecCtrlRegs, 0, 0x000E000F, 0x000E0000,
     "Non-Secure Status Register"},
    {658, "DMANSECCTRL_NSEC_CTRL", 0x20C, &UvoDmacRegs::nsecCtrlRegs, 0, 0xF800030F, 0xF000030F,
     "Non-Secure Control Register"},
    {659, "DMANSECCTRL_NSEC_CHPTR", 0x214, &UvoDmacRegs::nsecCtrlRegs, 0, 0x0000003F, 0x0000003F,
     "Non-Secure Channel Pointer"},
    {660, "DMANSECCTRL_NSEC_CHCFG", 0x218, &UvoDmacRegs::nsecCtrlRegs, 0, 0x0003FFFF, 0x0003FFFF,
     "Non-Secure Channel Configuration Register"},
    {661, "DMANSECCTRL_NSEC_STATUSPTR", 0x2F0, &UvoDmacRegs::nsecCtrlRegs, 0, 0x0000000F, 0x0000000F,
     "Non-Secure Unit Status Pointer Register"},
    {662, "DMANSECCTRL_NSEC_STATUSVAL", 0x2F4, &UvoDmacRegs::nsecCtrlRegs, 0, 0xFFFFFFFF, 0,
     "Non-Secure Unit Status Value Register"},
    {663, "DMANSECCTRL_NSEC_SIGNALPTR", 0x2F8, &UvoDmacRegs::nsecCtrlRegs, 0, 0x0000000F, 0x0000000F,
     "Non-Secure Unit Signal Pointer"},
    {664, "DMANSECCTRL_NSEC_SIGNALVAL", 0x2FC, &UvoDmacRegs::nsecCtrlRegs, 0, 0xFFFFFFFF, 0xFFFFFFFF,
     "Non-Secure Unit Signal Value Register"},
    {665, "DMASECCTRL_SEC_CHINTRSTATUS0", 0x100, &UvoDmacRegs::secCtrlRegs, 0, 0xFFFFFFFF, 0,
     "Secure Channel Interrupt Status Register 0"},
    {666, "DMASECCTRL_SEC_STATUS", 0x108, &UvoDmacRegs::secCtrlRegs, 0, 0x000E000F, 0x000E0000,
     "Secure Status Register"},
    {667, "DMASECCTRL_SEC_CTRL", 0x10C, &UvoDmacRegs::secCtrlRegs, 0, 0xF800030F, 0xF800030F,
     "Secure Control Register"},
    {668, "DMASECCTRL_SEC_CHPTR", 0x114, &UvoDmacRegs::secCtrlRegs, 0, 0x0000003F, 0x0000003F,
     "Secure Channel Pointer"},
    {669, "DMASECCTRL_SEC_CHCFG", 0x118, &UvoDmacRegs::secCtrlRegs, 0, 0x0003FFFF, 0x0003FFFF,
     "Secure Channel Configuration Register"},
    {670, "DMASECCTRL_SEC_STATUSPTR", 0x1F0, &UvoDmacRegs::secCtrlRegs, 0, 0x0000000F, 0x0000000F,
     "Secure Unit Status Pointer Register"},
    {671, "DMASECCTRL_SEC_STATUSVAL", 0x1F4, &UvoDmacRegs::secCtrlRegs, 0, 0xFFFFFFFF, 0,
     "Secure Unit Status Value Register"},
    {672, "DMASECCTRL_SEC_SIGNALPTR", 0x1F8, &UvoDmacRegs::secCtrlRegs, 0, 0x0000000F, 0x0000000F,
     "Secure Unit Signal Pointer"},
    {673, "DMASECCTRL_SEC_SIGNALVAL", 0x1FC, &UvoDmacRegs::secCtrlRegs, 0, 0xFFFFFFFF, 0xFFFFFFFF,
     "Secure Unit Signal Value Register"},
    {674, "DMASECCFG_SCFG_CHSEC0", 0x000, &UvoDmacRegs::secCfgRegs, 0, 0xFFFFFFFF, 0xFFFFFFFF,
     "Secure Configuration Channel Security Mapping Register 0"},
    {675, "DMASECCFG_SCFG_TRIGINSEC0", 0x008, &UvoDmacRegs::secCfgRegs, 0, 0xFFFFFFFF, 0xFFFFFFFF,
     "Secure Configuration Trigger Input Security Mapping Register 0"},
    {676, "DMASECCFG_SCFG_TRIGOUTSEC0", 0x028, &UvoDmacRegs::secCfgRegs, 0, 0xFFFFFFFF, 0xFFFFFFFF,
     "Secure Configuration Trigger Output Security Mapping Register 0"},
    {677, "DMASECCFG_SCFG_CTRL", 0x040, &UvoDmacRegs::secCfgRegs, 0, 0x80000003, 0x80000003,
     "Secure Configuration Control"},
    {678, "DMASECCFG_SCFG_INTRSTATUS", 0x044, &UvoDmacRegs::secCfgRegs, 0, 0x00010001, 0x00010000,
     "Secure Configuration Interrupt Status"},
    {679, "DMAINFO_DMA_BUILDCFG0", 0xFB0, &UvoDmacRegs::infoRegs, 0x0013FCF0, 0x01F7FFF7, 0,
     "DMA Build Configuration Register 0"},
    {680, "DMAINFO_DMA_BUILDCFG1", 0xFB4, &UvoDmacRegs::infoRegs, 0x00014020, 0x0101FFFF, 0,
     "DMA Build Configuration Register 1"},
    {681, "DMAINFO_DMA_BUILDCFG2", 0xFB8, &UvoDmacRegs::infoRegs, 0x00000300, 0x00000F80, 0,
     "DMA Build Configuration Register 2"},
    {682, "DMAINFO_IIDR", 0xFC8, &UvoDmacRegs::infoRegs, 0x6E1005A7, 0xFFFFFFFF, 0,
     "Implementation Identification Register"},
    {683, "DMAINFO_AIDR", 0xFCC, &UvoDmacRegs::infoRegs, 0, 0xFF, 0, "Architecture Identification Register"},
    {684, "DMAINFO_PIDR4", 0xFD0, &UvoDmacRegs::infoRegs, 0x15, 0xFF, 0, "Peripheral ID4 Register"},
    {685, "DMAINFO_PIDR0", 0xFE0, &UvoDmacRegs::infoRegs, 0xE1, 0xFF, 0, "Peripheral ID0 Register"},
    {686, "DMAINFO_PIDR1", 0xFE4, &UvoDmacRegs::infoRegs, 0x76, 0xFF, 0, "Peripheral ID1 Register"},
    {687, "DMAINFO_PIDR2", 0xFE8, &UvoDmacRegs::infoRegs, 0x0A, 0xFF, 0, "Peripheral ID2 Register"},
    {688, "DMAINFO_PIDR3", 0xFEC, &UvoDmacRegs::infoRegs, 0, 0xFF, 0, "Peripheral ID 3 Register"},
    {689, "DMAINFO_CIDR0", 0xFF0, &UvoDmacRegs::infoRegs, 0x0D, 0xFF, 0, "Component ID0 Register"},
    {690, "DMAINFO_CIDR1", 0xFF4, &UvoDmacRegs::infoRegs, 0xF0, 0xFF, 0, "Component ID1 Register"},
    {691, "DMAINFO_CIDR2", 0xFF8, &UvoDmacRegs::infoRegs, 0x05, 0xFF, 0, "Component ID2 Register"},
    {692, "DMAINFO_CIDR3", 0xFFC, &UvoDmacRegs::infoRegs, 0xB1, 0xFF, 0, "Component ID3 Register"},
};

}  // namespace ns_uvo_dmac::testing
