// The VGA interface's register window (the board's LEDs and DIP switches,
// a constant word and the board identification), declared once for the
// device's offsets and the component reference. Its debug view lists none
// of them; a debugger's access through a core's memory space acts as the
// bus access does.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"

namespace loom::periph {

enum VgaRegister : uint32_t {
    VGA_LED = 0x004,
    VGA_DIP_SWITCHES = 0x00C,
    VGA_CONSTANT = 0xFF8,
    VGA_SCC_ID = 0xFFC,
};

inline constexpr uint32_t kVgaConstant = 0x03200708;

namespace vga_fields {

using A = FieldAccess;

inline constexpr RegisterField kLed[] = {
    {31, 8, "kept", A::ReadWrite, "kept by the board's window; no effect"},
    {7, 0, "LED", A::ReadWrite, "bit n lights user LED n of the board's window"},
};
inline constexpr RegisterField kSwitches[] = {
    {31, 8, "reserved", A::ReadsZero, "reads 0"},
    {7, 0, "SWITCHES", A::ReadOnly, "bit 7 - n is 1 while DIP switch n of the board's window is on"},
};
inline constexpr RegisterField kConstant[] = {
    {31, 0, "CONSTANT", A::ReadOnly, "a fixed word, 0x03200708"},
};
inline constexpr RegisterField kSccIdFixedHigh{31, 24, "FIXED", A::ReadOnly, "0x5C, fixed"};
inline constexpr RegisterField kSccIdVariant{23, 20, "VARIANT", A::ReadOnly,
                                             "X of the FPGA version rXpY: the parameter SCC_ID.Variant"};
inline constexpr RegisterField kSccIdFixedLow{19, 16, "FIXED", A::ReadOnly, "0x4, fixed"};
inline constexpr RegisterField kSccIdApplicationNote{15, 4, "AN", A::ReadOnly,
                                                     "the application note number: the parameter SCC_ID.AN"};
inline constexpr RegisterField kSccIdRevision{3, 0, "REVISION", A::ReadOnly,
                                              "Y of the FPGA version rXpY: the parameter SCC_ID.Revision"};
inline constexpr RegisterField kSccId[] = {
    kSccIdFixedHigh, kSccIdVariant, kSccIdFixedLow, kSccIdApplicationNote, kSccIdRevision,
};

}  // namespace vga_fields

inline constexpr RegisterRow kVgaRegisterRows[] = {
    {VGA_LED, "LED", "", fieldsOf(vga_fields::kLed), 0, 0, ResetNote::Live,
     "only a write of the whole word at 0x004 reaches the LEDs", 4, -1, false},
    {VGA_DIP_SWITCHES, "SWITCHES", "", fieldsOf(vga_fields::kSwitches), 0, 0, ResetNote::Live, nullptr, 4, -1,
     false},
    {VGA_CONSTANT, "CONSTANT", "", fieldsOf(vga_fields::kConstant), kVgaConstant, kVgaConstant,
     ResetNote::Plain, nullptr, 4, -1, false},
    {VGA_SCC_ID, "SCC_ID", "", fieldsOf(vga_fields::kSccId), 0x5C041EE1, 0x5C041EE1, ResetNote::Setting,
     "the value after reset is the board's: application note 0x1EE, version r0p1", 4, -1, false},
};

inline constexpr RegisterTable kVgaRegisterTable = tableOf(kVgaRegisterRows);

}  // namespace loom::periph
