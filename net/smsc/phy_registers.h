// The Ethernet controller's PHY registers, declared once for the PHY (its
// values after reset) and for the component reference: 16-bit management
// registers numbered 0 to 31, reached through MGMT (phy.h). Registers no row
// lists reset to 0; every register keeps what is written to it.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"

namespace phy_registers {

using loom::FieldAccess;
inline constexpr loom::RegisterField kControlFields[] = {
    {13, 0, "", FieldAccess::ReadWrite, "kept, no effect"},
    {14, 14, "LOOPBACK", FieldAccess::ReadWrite,
     "1: frames sent come back to the receiver instead of leaving, as with TCR EPH_LOOP"},
    {15, 15, "RESET", FieldAccess::ReadsZero, "never stored: a write of 1 resets nothing and it reads 0"},
};
inline constexpr loom::RegisterField kKeptWord[] = {
    {15, 0, "", FieldAccess::ReadWrite,
     "kept, no effect: nothing changes it by itself (no link is modelled)"},
};

constexpr loom::RegisterRow row(uint32_t number, const char* name, const char* title,
                                loom::RegisterFieldList fields, uint16_t reset) {
    return {number, name, title, fields, reset, reset, loom::ResetNote::Plain, nullptr, 2};
}

inline constexpr loom::RegisterRow kRows[] = {
    row(0, "CONTROL", "Control", loom::fieldsOf(kControlFields), 0x3000),
    row(1, "STATUS", "Status", loom::fieldsOf(kKeptWord), 0x782D),
    row(2, "ID1", "Identifier, high part", loom::fieldsOf(kKeptWord), 0x0016),
    row(3, "ID2", "Identifier, low part", loom::fieldsOf(kKeptWord), 0xF840),
    row(4, "ADVERTISE", "Auto-negotiation advertisement", loom::fieldsOf(kKeptWord), 0x01E1),
    row(16, "R16", "", loom::fieldsOf(kKeptWord), 0x0022),
    row(17, "R17", "", loom::fieldsOf(kKeptWord), 0xFF00),
    row(18, "R18", "", loom::fieldsOf(kKeptWord), 0x0080),
    row(19, "R19", "", loom::fieldsOf(kKeptWord), 0xFFC0),
    row(20, "R20", "", loom::fieldsOf(kKeptWord), 0x00A0),
};
inline constexpr loom::RegisterTable kTable = loom::tableOf(kRows);

}  // namespace phy_registers
