// The version-0 power policy unit's registers as rows: the unit makes its
// register map (names, access codes, the stored registers' reset values and
// write masks) and so its debug view from them, and the component reference
// shows them. The values after reset that follow the unit's parameters are
// computed by ppu_v0_reset_values.h; the rows' own are those of one unit.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"
#include "peripherals/common/register_row_bits.h"
#include "peripherals/power/register_kit.h"

namespace PPUv0NS {

// Byte offsets of the registers that have a member of their own in the unit. The row macros turn
// these enumerator names into register names, so renaming one also renames the register in the
// debugger.
enum RegisterOffset : uint32_t {
    PPU_PWPR = 0x000,
    PPU_PWSR = 0x004,
    PPU_SCSR = 0x008,
    PPU_DISR = 0x00C,
    PPU_MISR = 0x010,
    PPU_STSR = 0x014,
    PPU_UNLK = 0x018,
    PPU_PWCR = 0x020,
    PPU_IMR = 0x030,
    PPU_ISR = 0x034,
    PPU_IESR = 0x038,
    // From here on every register is plain storage (KitsNS::RegisterMasked).
    FIRST_STORED_REGISTER = 0x050,
};

namespace rows {

using loom::FieldAccess;
using loom::RegisterField;
constexpr FieldAccess RW = FieldAccess::ReadWrite;
constexpr FieldAccess RO = FieldAccess::ReadOnly;
constexpr FieldAccess W1C = FieldAccess::WriteOneToClear;
constexpr FieldAccess WO = FieldAccess::WriteOnly;
// Fills the unused bits, so that the fields of each table below run from bit 31 down to bit 0
// without a gap.
constexpr FieldAccess RZ = FieldAccess::ReadsZero;

// clang-format off
inline constexpr RegisterField kPolicyFields[] = {
    {31, 13, "", RZ, ""},
    {12, 12, "", RW, "stored; copied into PPU_PWSR when a power-down completes"},
    {11, 10, "", RZ, ""},
    {9, 9, "", RW, "stored; copied into PPU_PWSR when a power-down completes"},
    {8, 8, "DYNAMIC", RW, "1: dynamic mode (taken when no transition is pending): a power request from the power "
                          "dependency matrix powers the domain up"},
    {7, 3, "", RZ, ""},
    {2, 0, "POLICY", RW, "the requested mode: 6 (ON) powers the domain up at once; 0 (OFF) powers it down, at once "
                         "or, on a unit that uses the device-active signal, when its core waits for interrupts; "
                         "1 to 5 and 7 are stored only"},
};
// The bit positions must match those of the policy fields, because a completed power-down copies
// the PPU_PWPR word as it is: 0x1100 there shows here as bit 12, dynamic mode and mode 0.
inline constexpr RegisterField kStatusFields[] = {
    {31, 13, "", RZ, ""},
    {12, 12, "", RO, "PPU_PWPR bit 12 as it was when the last power-down completed"},
    {11, 10, "", RZ, ""},
    {9, 9, "", RO, "PPU_PWPR bit 9 as it was when the last power-down completed"},
    {8, 8, "DYNAMIC", RO, "1: dynamic mode is in force"},
    {7, 3, "", RZ, ""},
    {2, 0, "MODE", RO, "the domain's mode: 6 (ON) or 0 (OFF)"},
};
// The mode must be a string literal, as it is joined with its neighbours: bit 13 gives "1:
// FUNC_RET is supported". The comma is part of the expansion, so uses follow each other without
// one.
#define ZRK_SUPPORT(bit, NAME, mode) {bit, bit, NAME, RO, "1: " mode " is supported"},
#define ZRK_DYNAMIC_SUPPORT(bit, NAME, mode) {bit, bit, NAME, RO, "1: " mode " is supported dynamically"},
// A mode's dynamic bit lies 8 above its support bit, as with 22 and 14 for ON. The row's value
// 0x0041C101 reads as ON and OFF dynamic (22, 16), WARM_RST, ON and OFF supported (15, 14, 8), and
// one device channel.
inline constexpr RegisterField kConfigurationFields[] = {
    {31, 24, "", RZ, ""},
    ZRK_DYNAMIC_SUPPORT(23, "WARM_RST_DYN", "WARM_RST") ZRK_DYNAMIC_SUPPORT(22, "ON_DYN", "ON")
    ZRK_DYNAMIC_SUPPORT(21, "FUNC_RET_DYN", "FUNC_RET") ZRK_DYNAMIC_SUPPORT(20, "MEM_OFF_DYN", "MEM_OFF")
    ZRK_DYNAMIC_SUPPORT(19, "FULL_RET_DYN", "FULL_RET") ZRK_DYNAMIC_SUPPORT(18, "LOGIC_RET_DYN", "LOGIC_RET")
    ZRK_DYNAMIC_SUPPORT(17, "MEM_RET_DYN", "MEM_RET") ZRK_DYNAMIC_SUPPORT(16, "OFF_DYN", "OFF")
    ZRK_SUPPORT(15, "WARM_RST", "WARM_RST (reads 1)") ZRK_SUPPORT(14, "ON", "ON (reads 1)")
    ZRK_SUPPORT(13, "FUNC_RET", "FUNC_RET") ZRK_SUPPORT(12, "MEM_OFF", "MEM_OFF")
    ZRK_SUPPORT(11, "FULL_RET", "FULL_RET") ZRK_SUPPORT(10, "LOGIC_RET", "LOGIC_RET")
    ZRK_SUPPORT(9, "MEM_RET", "MEM_RET") ZRK_SUPPORT(8, "OFF", "OFF (reads 1)")
    {7, 4, "", RZ, ""},
    {3, 0, "DEVCHAN", RO, "the number of device channels (0: P-channel)"},
};
#undef ZRK_SUPPORT
#undef ZRK_DYNAMIC_SUPPORT
inline constexpr RegisterField kDeviceInputFields[] = {
    {31, 24, "", RZ, ""},
    {23, 0, "", RO, "reads 0: the device interface's inputs are not modelled"},
};
inline constexpr RegisterField kMiscInputFields[] = {
    {31, 2, "", RZ, ""},
    {1, 0, "", RO, "reads 0: the miscellaneous inputs are not modelled"},
};
inline constexpr RegisterField kStoredStatusFields[] = {
    {31, 8, "", RZ, ""},
    {7, 0, "", RO, "reads 0"},
};
inline constexpr RegisterField kUnlockFields[] = {
    {31, 1, "", RZ, ""},
    {0, 0, "UNLK", WO, "stored only; no effect"},
};
// By the rule in the row's remark, four device channels give 0x00010F0F. Without channels, a
// PPU_SCSR whose only bit among 23:17 is bit 22 gives 0x00010041, as each bit moves down by 16.
inline constexpr RegisterField kPowerConfigurationFields[] = {
    {31, 17, "", RZ, ""},
    {16, 0, "PWCR", RW, "the device channel configuration, computed at reset (see the remark); stored only, no "
                        "behaviour depends on it"},
};
// The row's value 0x7A has bits 0 and 24 clear, so both transition interrupts start unmasked. In
// 0x0100007A bit 24 is set, which masks the dynamic one alone.
inline constexpr RegisterField kInterruptMaskFields[] = {
    {31, 25, "", RZ, ""},
    {24, 24, "DYN_POLICY_TRN", RW, "1 masks the dynamic transition interrupt (PPU_ISR bit 24)"},
    {23, 8, "", RZ, ""},
    {7, 1, "", RW, "stored only"},
    {0, 0, "STA_POLICY_TRN", RW, "1 masks the transition interrupt (PPU_ISR bit 0)"},
};
// Software has to clear each set bit before the line falls. From 0x00010001, writing 0x00010000
// leaves 1 and the line up; writing 1 then leaves 0 and releases it.
inline constexpr RegisterField kInterruptStatusFields[] = {
    {31, 25, "", RZ, ""},
    {24, 24, "DYN_POLICY_TRN", W1C, "a power-down completed in dynamic mode (raises the unit's line unless masked)"},
    {23, 23, "", W1C, "never set"},
    {22, 22, "WAKE_EDGE", W1C, "the wake-request edge PPU_IESR selects occurred, or a power-up while PPU_IESR bits "
                               "13:12 are not 0 (raises the unit's line)"},
    {21, 17, "", W1C, "never set"},
    {16, 16, "DEV_DOWN", W1C, "a power-down completed on a unit with device channels; a power-up clears it only "
                              "while PPU_IESR bits 13:12 are not 0 (it sets bit 22 then). With those bits at 0, "
                              "their value after reset, a power-up leaves it set: writing 1 or a reset clears it. "
                              "It raises no line itself, but while it is set the unit's line stays up: the line "
                              "falls only when PPU_ISR is 0"},
    {15, 9, "", RZ, ""},
    {8, 1, "", W1C, "never set"},
    {0, 0, "STA_POLICY_TRN", W1C, "a power-down completed (raises the unit's line unless masked)"},
};
// The unit shifts the word right by 12 and keeps two bits, so writing 0x2000 selects 2, the
// release. Selections 1 and 3 share the low bit, which is what the unit tests on a request.
inline constexpr RegisterField kEdgeSelectFields[] = {
    {31, 18, "", RZ, ""},
    {17, 14, "", RW, "stored only"},
    {13, 12, "WAKE_EDGE_SEL", RW, "the wake-request edge that sets PPU_ISR bit 22 and raises the line: 0 none, 1 "
                                  "a request (and, while not 0, a power-up), 2 a release, 3 a request only; writing 0 "
                                  "clears PPU_ISR bit 22"},
    {11, 0, "", RW, "stored only"},
};
// Defines a whole table, semicolon included: FUNRR with msb 7 gives kFUNRRFields with bits 31:8
// reading zero and 7:0 stored. The msb must be below 31, or the upper field would start at bit 32;
// the 32-bit EDTR0 is therefore written out by hand.
#define ZRK_STORED(NAME, msb)                                                                \
    inline constexpr RegisterField k##NAME##Fields[] = {{31, msb + 1, "", RZ, ""},        \
                                                        {msb, 0, #NAME, RW, "stored only; no effect"}};
ZRK_STORED(FUNRR, 7)
ZRK_STORED(FULRR, 7)
ZRK_STORED(MEMRR, 7)
ZRK_STORED(EDTR1, 15)
ZRK_STORED(DCCR0, 23)
ZRK_STORED(DCCR1, 15)
#undef ZRK_STORED
inline constexpr RegisterField kEDTR0Fields[] = {{31, 0, "EDTR0", RW, "stored only; no effect"}};
// The row's value is put together from these fields: 0x0B4 shifted left by 20, plus 0x5A7, is
// 0x0B4005A7.
inline constexpr RegisterField kImplementationFields[] = {
    {31, 20, "PRODUCT_ID", RO, "0x0B4"},
    {19, 12, "", RZ, ""},  // outside the register's read mask 0xFFF00FFF
    {11, 0, "IMPLEMENTER", RO, "0x5A7"},
};
inline constexpr RegisterField kArchitectureFields[] = {
    {31, 8, "", RZ, ""},
    {7, 0, "ARCH", RO, "the architecture revision: 0"},
};
// clang-format on

}  // namespace rows

// clang-format off
#define ZRK_ROW(offset, fields, reset) {offset, #offset, "", loom::fieldsOf(rows::fields), reset, reset}
// For registers whose value after reset depends on the unit's parameters; the remark says how. The
// name is the offset argument's spelling, so the argument must be an enumerator: a literal 0x050
// would name the register "0x050".
#define ZRK_SETTING_ROW(offset, fields, reset, remark) \
    {offset, #offset, "", loom::fieldsOf(rows::fields), reset, reset, loom::ResetNote::Setting, remark}
// The name is passed as a string because these offsets have no enumerators. Each register carries
// one byte of identification.
#define ZRK_ID_ROW(offset, name, byte) \
    {offset, name, "", loom::fieldsOf(loom::periph::kIdentificationByteFields), byte, byte}
// Rows stand in ascending offset order, each offset once. For those below 0x050 the unit takes the
// name and access code from here and passes its own reset values to the registers; for the others
// it also takes the reset value and the writable bits.
inline constexpr loom::RegisterRow kPpuV0RegisterRows[] = {
    ZRK_SETTING_ROW(PPU_PWPR, kPolicyFields, 0,
                    "After reset the policy is ON (6) where the unit starts powered (parameter "
                    "default_power_state_on), else OFF (0); cpu0core_ppu and cpu1core_ppu start powered unless "
                    "their processor is held at boot (tarnss_systemcontrol.cpu0wait and cpu1wait)."),
    ZRK_SETTING_ROW(PPU_PWSR, kStatusFields, 0, "After reset the mode of PPU_PWPR's policy."),
    ZRK_SETTING_ROW(PPU_SCSR, kConfigurationFields, 0x0041C101, "Computed at reset from the unit's parameters."),
    ZRK_ROW(PPU_DISR, kDeviceInputFields, 0),
    ZRK_ROW(PPU_MISR, kMiscInputFields, 0),
    ZRK_ROW(PPU_STSR, kStoredStatusFields, 0),
    ZRK_ROW(PPU_UNLK, kUnlockFields, 0),
    ZRK_SETTING_ROW(PPU_PWCR, kPowerConfigurationFields, 0x00010101,
                    "Computed at reset: with n device channels (1 to 8) the low n bits of bytes 0 and 1 and bit "
                    "16; with none, 0x00010001 with bits 7:1 from PPU_SCSR bits 23:17."),
    {PPU_IMR, "PPU_IMR", "", loom::fieldsOf(rows::kInterruptMaskFields), 0x7A, 0x7A, loom::ResetNote::Plain,
     "0x0100007A after reset on a unit of revision r0p8 (none on the board); writing it does not re-evaluate the "
     "line."},
    {PPU_ISR, "PPU_ISR", "", loom::fieldsOf(rows::kInterruptStatusFields), 0, 0, loom::ResetNote::Plain,
     "The unit's line falls when a write leaves the register 0."},
    ZRK_ROW(PPU_IESR, kEdgeSelectFields, 0),
    {0x050, "PPU_FUNRR", "", loom::fieldsOf(rows::kFUNRRFields)},
    {0x054, "PPU_FULRR", "", loom::fieldsOf(rows::kFULRRFields)},
    {0x058, "PPU_MEMRR", "", loom::fieldsOf(rows::kMEMRRFields)},
    {0x060, "PPU_EDTR0", "", loom::fieldsOf(rows::kEDTR0Fields)},
    {0x064, "PPU_EDTR1", "", loom::fieldsOf(rows::kEDTR1Fields)},
    {0x070, "PPU_DCCR0", "", loom::fieldsOf(rows::kDCCR0Fields)},
    {0x074, "PPU_DCCR1", "", loom::fieldsOf(rows::kDCCR1Fields)},
    {0xFC8, "PPU_IIDR", "", loom::fieldsOf(rows::kImplementationFields), 0x0B4005A7, 0x0B4005A7},
    {0xFCC, "PPU_AIDR", "", loom::fieldsOf(rows::kArchitectureFields)},
    ZRK_ID_ROW(0xFD0, "PERIPH_ID_4", 0x05), ZRK_ID_ROW(0xFD4, "PERIPH_ID_5", 0x00),
    ZRK_ID_ROW(0xFD8, "PERIPH_ID_6", 0x00), ZRK_ID_ROW(0xFDC, "PERIPH_ID_7", 0x00),
    ZRK_ID_ROW(0xFE0, "PERIPH_ID_0", 0xB4), ZRK_ID_ROW(0xFE4, "PERIPH_ID_1", 0x70),
    ZRK_ID_ROW(0xFE8, "PERIPH_ID_2", 0x07), ZRK_ID_ROW(0xFEC, "PERIPH_ID_3", 0x00),
    ZRK_ID_ROW(0xFF0, "COMPONENT_ID_0", 0x0D), ZRK_ID_ROW(0xFF4, "COMPONENT_ID_1", 0xF0),
    ZRK_ID_ROW(0xFF8, "COMPONENT_ID_2", 0x05), ZRK_ID_ROW(0xFFC, "COMPONENT_ID_3", 0xB1),
};
#undef ZRK_ROW
#undef ZRK_SETTING_ROW
#undef ZRK_ID_ROW
// clang-format on

inline constexpr loom::RegisterTable kPpuV0RegisterTable = loom::tableOf(kPpuV0RegisterRows);

// The register at `offset` (one of the table's).
constexpr const loom::RegisterRow& registerRow(uint32_t offset) {
    // The lookup result is dereferenced directly, so an offset such as 0x01C, which has no row,
    // must not be passed. The unit calls this with enumerators that each have one.
    return *kPpuV0RegisterTable.find(offset);
}

// The kit's access code of a row.
constexpr uint32_t kitAccess(const loom::RegisterRow& row) {
    switch (row.access()) {
        case loom::RegisterAccess::ReadOnly:
            return KitsNS::ReadOnly;
        case loom::RegisterAccess::WriteOnly:
            return KitsNS::WriteOnly;
        // Anything that is neither purely read-only nor purely write-only counts as read-write.
        // The debug adapter later lists read-only and read-write registers alike, with mode 0, and
        // gives only write-only ones mode 2.
        default:
            return KitsNS::ReadWrite;
    }
}

}  // namespace PPUv0NS
