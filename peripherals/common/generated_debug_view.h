// The debug view of a generated component's register rows: the rows the view
// lists, under their offsets, every one of them written through the
// component's register routines like a bus write (a register that ignores
// writes takes the debugger's write without effect), so none is marked
// read-only for the debugger.
//   constexpr auto kView = generatedDebugViewOf<loom::debugViewCount(kRows)>(kRows);
#pragma once

#include <array>
#include <cstddef>

#include "framework/composite/leaf_table.h"

namespace loom::periph {

template <size_t Count, size_t N>
constexpr std::array<LeafRegisterRow, Count> generatedDebugViewOf(const RegisterRow (&rows)[N]) {
    std::array<LeafRegisterRow, Count> view = debugViewOf<Count>(rows);
    for (LeafRegisterRow& row : view) row.accessMode = 0;
    return view;
}

}  // namespace loom::periph
