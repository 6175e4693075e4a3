// The processor subsystem's system information block as register rows: two
// read-only words computed from its parameters, and identification bytes of
// its own (not the system's designer code), which the debug view leaves out.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"

namespace loom::periph::system_info {

enum : uint32_t { SYS_VERSION = 0x000, SYS_CONFIG = 0x004 };

// The full subsystem (platform types 2 and 3) and the others.
constexpr uint32_t VERSION_FULL = 0x22041743;
constexpr uint32_t VERSION_OTHER = 0x00041743;
// SYS_CONFIG without `has_crypto`: bits 3:0, 7:4, 9, 17:16 and 30.
constexpr uint32_t CONFIG_FULL = 0x40030234;
constexpr uint32_t CONFIG_OTHER = 0x00000031;
constexpr uint32_t CONFIG_HAS_CRYPTO = 1u << 11;

namespace rows {

constexpr FieldAccess RO = FieldAccess::ReadOnly;
constexpr FieldAccess RZ = FieldAccess::ReadsZero;

// clang-format off
inline constexpr RegisterField kVersionFields[] = {
    {31, 0, "SYS_VERSION", RO, "the subsystem's version: 0x22041743 at platform types 2 and 3, 0x00041743 at type 1"},
};
inline constexpr RegisterField kConfigFields[] = {
    {31, 31, "", RZ, ""},
    {30, 30, "", RO, "1 at platform types 2 and 3, 0 at type 1"},
    {29, 18, "", RZ, ""},
    {17, 16, "", RO, "3 at platform types 2 and 3, 0 at type 1"},
    {15, 12, "", RZ, ""},
    {11, 11, "HAS_CRYPTO", RO, "1: the subsystem includes the crypto unit (parameter has_crypto, false on the board)"},
    {10, 10, "", RZ, ""},
    {9, 9, "", RO, "1 at platform types 2 and 3, 0 at type 1"},
    {8, 8, "", RZ, ""},
    {7, 4, "", RO, "reads 3"},
    {3, 0, "", RO, "4 at platform types 2 and 3, 1 at type 1"},
};
// clang-format on

// PIDR4 to PIDR7, PIDR0 to PIDR3, CIDR0 to CIDR3: part 0x858, revision 0,
// designer identity 0x38 with continuation code 4.
constexpr uint32_t kIdentificationBytes[] = {0x04, 0x00, 0x00, 0x00, 0x58, 0x88,
                                             0x0B, 0x00, 0x0D, 0xF0, 0x05, 0xB1};

constexpr RegisterRow identification(uint32_t offset, const char* name) {
    const uint32_t byte = kIdentificationBytes[(offset - IDENTIFICATION_FIRST) / 4];
    return {offset, name, "",   fieldsOf(kIdentificationByteFields), byte, byte, ResetNote::Plain, nullptr,
            4,      -1,   false};
}

}  // namespace rows

// clang-format off
inline constexpr RegisterRow kSystemInfoRegisterRows[] = {
    {SYS_VERSION, "SYS_VERSION", "", fieldsOf(rows::kVersionFields), VERSION_OTHER, VERSION_FULL},
    {SYS_CONFIG, "SYS_CONFIG", "", fieldsOf(rows::kConfigFields), CONFIG_OTHER, CONFIG_FULL, ResetNote::Setting,
     "Computed from the parameters platform_type and has_crypto at each read (has_crypto adds 0x800)."},
    rows::identification(0xFD0, "PIDR4"), rows::identification(0xFD4, "PIDR5"),
    rows::identification(0xFD8, "PIDR6"), rows::identification(0xFDC, "PIDR7"),
    rows::identification(0xFE0, "PIDR0"), rows::identification(0xFE4, "PIDR1"),
    rows::identification(0xFE8, "PIDR2"), rows::identification(0xFEC, "PIDR3"),
    rows::identification(0xFF0, "CIDR0"), rows::identification(0xFF4, "CIDR1"),
    rows::identification(0xFF8, "CIDR2"), rows::identification(0xFFC, "CIDR3"),
};
// clang-format on

inline constexpr RegisterTable kSystemInfoRegisterTable = tableOf(kSystemInfoRegisterRows);

// The identification register at `word`, as the rows give it.
constexpr uint32_t identificationRegister(uint32_t word) {
    return rows::kIdentificationBytes[(word - IDENTIFICATION_FIRST) / 4];
}

}  // namespace loom::periph::system_info
