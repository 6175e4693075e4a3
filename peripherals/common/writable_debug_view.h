// The debug view of a device whose debugger writes its registers through
// the same routine as the bus, so that a write the block ignores succeeds
// as it does on the bus: every register of the rows' view is read-write,
// but those at `readOnlyFrom` and above (identification registers).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "framework/composite/leaf_table.h"

namespace loom::periph {

inline constexpr uint32_t kNoReadOnlyRegisters = UINT32_MAX;

// Count is debugViewCount(rows):
//   writableDebugViewOf<loom::debugViewCount(kRows)>(kRows, 0xFE0)
template <size_t Count, size_t N>
constexpr std::array<LeafRegisterRow, Count> writableDebugViewOf(
    const RegisterRow (&rows)[N], uint32_t readOnlyFrom = kNoReadOnlyRegisters) {
    std::array<LeafRegisterRow, Count> view = debugViewOf<Count>(rows);
    for (LeafRegisterRow& row : view) row.accessMode = row.number < readOnlyFrom ? 0 : 1;
    return view;
}

}  // namespace loom::periph
