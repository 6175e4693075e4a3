// The processor identity block as register rows: one register, and the
// identification block, both present from platform type 2 (below it every
// register reads 0).
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"

namespace loom::periph::cpu_identity {

enum : uint32_t { CPU_IDENTITY = 0x000 };

constexpr uint32_t MASTER_ID_BITS = 0xF;

// The revision is 1 on platform type 4 (never the board's).
inline constexpr IdentificationValues kCpuIdentityIdentification{0x855, 0, 0x00, 0, DesignerLayout::Jep106};

namespace rows {

// clang-format off
inline constexpr RegisterField kCpuIdentityFields[] = {
    {31, 4, "", FieldAccess::ReadsZero, ""},
    {3, 0, "CPU_ID", FieldAccess::ReadOnly, "the master id of the reading access: 0 when cpu0 reads, 1 when cpu1 "
                                            "reads; a debugger's read through cpu0's memory spaces carries "
                                            "cpu0's id and reads 0 (the block's own debug view reads "
                                            "debugger_master_id, 0xF by default)"},
};
// clang-format on

}  // namespace rows

inline constexpr RegisterRow kCpuIdentityRegisterRows[] = {
    {CPU_IDENTITY, "CPU_IDENTITY", "", fieldsOf(rows::kCpuIdentityFields), 0, 0, ResetNote::Plain,
     "Reads 0 below platform type 2, where the block is absent."},
};

inline constexpr RegisterTable kCpuIdentityRegisterTable = tableOf(kCpuIdentityRegisterRows);

}  // namespace loom::periph::cpu_identity
