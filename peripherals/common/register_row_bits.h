// The bits of a register row (framework/composite/register_rows.h) that a
// write stores: its read-write fields. Blocks check their write masks
// against it, or take them from it.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"

namespace loom::periph {

constexpr uint32_t readWriteBits(const RegisterRow& row) {
    uint32_t bits = 0;
    for (const RegisterField& field : row.fields)
        if (field.access == FieldAccess::ReadWrite) bits |= field.mask();
    return bits;
}

// The read-write bits of the row at `offset` of `table` (0 when none).
constexpr uint32_t readWriteBits(const RegisterTable& table, uint32_t offset) {
    const RegisterRow* row = table.find(offset);
    return row ? readWriteBits(*row) : 0;
}

}  // namespace loom::periph
