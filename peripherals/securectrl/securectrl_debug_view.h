// The registers of the secure control block's debug view, in the view's
// order: the TQB2 secure and non-secure maps, the flash and SRAM gating sets,
// then the Tarn secure and non-secure maps. A register's number is its map's
// base (securectrl_registers.h) plus its offset.
#pragma once

#include <cstddef>

#include "framework/composite/leaf_table.h"

namespace loom::periph::secctrl {

constexpr size_t DEBUG_REGISTER_COUNT = 99;

extern const loom::LeafRegisterRow kDebugRegisters[DEBUG_REGISTER_COUNT];

}  // namespace loom::periph::secctrl
