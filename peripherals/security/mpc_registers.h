// The register block of the memory protection controller (4 KiB): its
// offsets, the CTRL bits the controller acts on, and its register rows,
// from which the debug view and the component reference are made.
#pragma once

#include <array>
#include <cstdint>

#include "framework/composite/leaf_table.h"
#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"
#include "peripherals/common/register_row_bits.h"

namespace loom::periph::mpc_reg {

// Byte offsets from the start of the block. The enum is unscoped with a fixed type, so an offset
// converts to uint32_t and compares with a bus offset or a row number without a cast.
enum : uint32_t {
    CTRL = 0x000,
    BLK_MAX = 0x010,
    BLK_CFG = 0x014,
    BLK_IDX = 0x018,
    BLK_LUT = 0x01C,
    INT_STAT = 0x020,
    INT_CLEAR = 0x024,
    INT_EN = 0x028,
    INT_INFO1 = 0x02C,
    INT_INFO2 = 0x030,
    INT_SET = 0x034,
};

// CTRL bits; a write keeps only the writable ones.
constexpr uint32_t CTRL_ERROR_RESPONSE = 1u << 4;
// While this bit is set, the controller's remap holds or refuses data accesses that are not debug
// ones, so the table can be rewritten without an access being judged by a half-changed word.
constexpr uint32_t CTRL_GATING_REQUEST = 1u << 6;
// Left out of CTRL_WRITABLE: software cannot write it directly, it only follows bit 6.
constexpr uint32_t CTRL_GATING_ACKNOWLEDGE = 1u << 7;
constexpr uint32_t CTRL_AUTO_INCREMENT = 1u << 8;
// Also left out of CTRL_WRITABLE, so a value written with bit 31 set loses that bit in the mask.
constexpr uint32_t CTRL_SECURITY_LOCK = 1u << 31;
// Bits 4, 6 and 8 give 0x010 + 0x040 + 0x100 = 0x150. Masking a write of 0xFFFFFFFF with it leaves
// 0x150. A bit added here also needs a ReadWrite field in kCtrlFields, or the static_assert below
// fails.
constexpr uint32_t CTRL_WRITABLE = CTRL_ERROR_RESPONSE | CTRL_GATING_REQUEST | CTRL_AUTO_INCREMENT;
// Only bit 8 is set (0x100). With bit 4 clear, refused accesses read 0 and lose their writes until
// software asks for error responses.
constexpr uint32_t CTRL_RESET = CTRL_AUTO_INCREMENT;

// Part number 0x860, revision 0; PIDR3 is not implemented and reads 0.
inline constexpr IdentificationValues kMpcIdentification{0x860, 0, 0x00, 0, DesignerLayout::Jep106};

namespace rows {

// Short forms that keep the field tables in columns. RZ marks the reserved ranges, which carry
// neither name nor text.
constexpr FieldAccess RW = FieldAccess::ReadWrite;
constexpr FieldAccess RO = FieldAccess::ReadOnly;
constexpr FieldAccess WO = FieldAccess::WriteOnly;
constexpr FieldAccess RZ = FieldAccess::ReadsZero;

// clang-format off
inline constexpr RegisterField kCtrlFields[] = {
    {3, 0, "", RZ, ""},
    {4, 4, "SEC_RESP", RW, "1: a refused access answers with an error; 0: it reads 0 and writes are ignored"},
    {5, 5, "", RZ, ""},
    {6, 6, "GATING_REQ", RW, "1: data accesses wait (GATE_RESP 0, the board's) or fail (GATE_RESP 1) while the "
                             "memory is reprogrammed; writing 0 releases the waiting ones"},
    {7, 7, "GATING_ACK", RO, "follows GATING_REQ: set by a write of GATING_REQ 1, cleared by one of 0"},
    {8, 8, "AUTO_INC", RW, "1: BLK_IDX advances after each BLK_LUT read or write (up to BLK_MAX)"},
    {30, 9, "", RZ, ""},
    {31, 31, "SEC_LOCK", RO, "security lock, reads 0: no write sets it (while set, CTRL, BLK_LUT and INT_EN would "
                             "ignore writes)"},
};
// With the board's value 3 the table has 3 + 1 = 4 words, so 4 x 32 = 128 blocks. The value is an
// index, not a count, hence the + 1 wherever a size is derived from it.
inline constexpr RegisterField kBlockMaxFields[] = {
    {31, 0, "BLK_MAX", RO, "the index of the last look-up table word: the memory covers (BLK_MAX + 1) x 32 blocks"},
};
// For the value 3 a block is 2^(3 + 5) = 256 bytes and one table word spans 32 x 256 = 8 KiB.
// Together with BLK_MAX 3 that covers 32 KiB.
inline constexpr RegisterField kBlockCfgFields[] = {
    {31, 0, "BLK_CFG", RO, "the block size, 2^(BLK_CFG + 5) bytes (3 on the board: 256 bytes)"},
};
// The index and the data register work as a pair: software writes the word number here, then goes
// through BLK_LUT.
inline constexpr RegisterField kBlockIndexFields[] = {
    {31, 0, "BLK_IDX", RW, "the look-up table word BLK_LUT reads and writes, 0 to BLK_MAX; a larger value is "
                           "ignored"},
};
// Example with 256-byte blocks: offset 0x2100 lies in block 0x2100 / 0x100 = 33, which is word 1,
// bit 1, since 32 x 1 + 1 = 33.
inline constexpr RegisterField kBlockLutFields[] = {
    {31, 0, "LUT", RW, "look-up table word BLK_IDX: bit b is block 32 x BLK_IDX + b, 1 non-secure, 0 secure"},
};
// The bit shows the stored interrupt state, which the gating also reads to decide whether a
// violation is the first one.
inline constexpr RegisterField kIntStatFields[] = {
    {31, 1, "", RZ, ""},
    {0, 0, "IRQ", RO, "1: the interrupt is raised (the controller's line is set)"},
};
inline constexpr RegisterField kIntClearFields[] = {
    {31, 1, "", RZ, ""},
    {0, 0, "IRQ_CLR", WO, "writing 1 clears the interrupt and INT_STAT"},
};
// While this is 0, a violation is still refused, but it neither raises the interrupt nor changes
// the recorded access.
inline constexpr RegisterField kIntEnFields[] = {
    {31, 1, "", RZ, ""},
    {0, 0, "IRQ_EN", RW, "1: a refused access raises the interrupt and is recorded in INT_INFO1 and INT_INFO2, "
                         "the first one only until INT_CLEAR"},
};
inline constexpr RegisterField kIntInfo1Fields[] = {
    {31, 0, "ADDR", RO, "the address (low 32 bits) of the recorded refused access"},
};
// Example: a non-secure access by master 5 to a secure block has gate 0 and NS 1, and reads
// 0x00010005. In a violation bits 16 and 17 always differ, because an access whose NS equals the
// gate bit is permitted.
inline constexpr RegisterField kIntInfo2Fields[] = {
    {31, 18, "", RZ, ""},
    {17, 17, "GATE", RO, "the gate bit of that access's block (1 non-secure)"},
    {16, 16, "NS", RO, "1: that access was non-secure"},
    {15, 0, "MASTER", RO, "that access's master id"},
};
// Lets software raise the interrupt without a refused access, for instance to try out its handler.
inline constexpr RegisterField kIntSetFields[] = {
    {31, 1, "", RZ, ""},
    {0, 0, "IRQ_SET", WO, "writing 1 raises the interrupt while IRQ_EN is 1"},
};
// clang-format on

}  // namespace rows

// clang-format off
inline constexpr RegisterRow kMpcRegisterRows[] = {
    {CTRL, "CTRL", "CTRL", fieldsOf(rows::kCtrlFields), CTRL_RESET, CTRL_RESET, ResetNote::Plain,
     "A write keeps bits 4, 6 and 8 and sets bit 7 with bit 6."},
    {BLK_MAX, "BLK_MAX", "BLK_MAX", fieldsOf(rows::kBlockMaxFields), 3, 3, ResetNote::Setting,
     "The parameter BLK_MAX."},
    {BLK_CFG, "BLK_CFG", "BLK_CFG", fieldsOf(rows::kBlockCfgFields), 3, 3, ResetNote::Setting,
     "The parameter BLK_CFG."},
    {BLK_IDX, "BLK_IDX", "BLK_IDX", fieldsOf(rows::kBlockIndexFields)},
    {BLK_LUT, "BLK_LUT", "BLK_LUT[n]", fieldsOf(rows::kBlockLutFields), 0, 0, ResetNote::ReadEffect,
     "With AUTO_INC (set after reset) a read advances BLK_IDX, from the debug view too. A reset makes every "
     "block secure."},
    {INT_STAT, "INT_STAT", "INT_STAT", fieldsOf(rows::kIntStatFields), 0, 0, ResetNote::Plain,
     "A reset leaves it (0 when the board starts)."},
    {INT_CLEAR, "INT_CLEAR", "INT_CLEAR", fieldsOf(rows::kIntClearFields)},
    {INT_EN, "INT_EN", "INT_EN", fieldsOf(rows::kIntEnFields)},
    {INT_INFO1, "INT_INFO1", "INT_INFO1", fieldsOf(rows::kIntInfo1Fields)},
    {INT_INFO2, "INT_INFO2", "INT_INFO2", fieldsOf(rows::kIntInfo2Fields)},
    {INT_SET, "INT_SET", "INT_SET", fieldsOf(rows::kIntSetFields)},
    identificationRow(kMpcIdentification, 0xFD0, "PIDR4", "Peripheral ID 4"),
    identificationRow(kMpcIdentification, 0xFD4, "PIDR5", "Peripheral ID 5"),
    identificationRow(kMpcIdentification, 0xFD8, "PIDR6", "Peripheral ID 6"),
    identificationRow(kMpcIdentification, 0xFDC, "PIDR7", "Peripheral ID 7"),
    identificationRow(kMpcIdentification, 0xFE0, "PIDR0", "Peripheral ID 0"),
    identificationRow(kMpcIdentification, 0xFE4, "PIDR1", "Peripheral ID 1"),
    identificationRow(kMpcIdentification, 0xFE8, "PIDR2", "Peripheral ID 2"),
    identificationRow(kMpcIdentification, 0xFEC, "PIDR3", "", false),
    identificationRow(kMpcIdentification, 0xFF0, "CIDR0", "Component ID 0"),
    identificationRow(kMpcIdentification, 0xFF4, "CIDR1", "Component ID 1"),
    identificationRow(kMpcIdentification, 0xFF8, "CIDR2", "Component ID 2"),
    identificationRow(kMpcIdentification, 0xFFC, "CIDR3", "Component ID 3"),
};
// clang-format on

inline constexpr RegisterTable kMpcRegisterTable = tableOf(kMpcRegisterRows);
// Ties the documentation to the behaviour: the ReadWrite fields of the CTRL row must add up to
// 0x150. Changing the mask or a field's access alone stops the build.
static_assert(readWriteBits(kMpcRegisterTable, CTRL) == CTRL_WRITABLE,
              "the row keeps what a CTRL write keeps");

// The debug view: the rows under their offsets, where INT_INFO1 and
// INT_INFO2 go by the names INT_INFO1_virtual and INT_INFO2_virtual.
constexpr auto mpcDebugView() {
    // The view is a local copy, so the renaming below leaves the names in kMpcRegisterRows as the
    // component reference shows them.
    auto view = debugViewOf<debugViewCount(kMpcRegisterRows)>(kMpcRegisterRows);
    for (LeafRegisterRow& row : view) {
        // Rows are matched by offset rather than position, so adding or moving table rows does not
        // disturb the renaming.
        if (row.number == INT_INFO1) row.name = "INT_INFO1_virtual";
        if (row.number == INT_INFO2) row.name = "INT_INFO2_virtual";
    }
    return view;
}

// Built at compile time and kept in static storage, because the controller's leaf description
// holds a pointer to its data.
inline constexpr auto kMpcDebugView = mpcDebugView();
// The table has 23 rows, 11 registers and 12 identification words. One stays out of the view:
// PIDR3 is the row made with an empty name and false. A new visible register needs this count
// raised.
static_assert(kMpcDebugView.size() == 22, "the debug view lists 22 registers");

}  // namespace loom::periph::mpc_reg
