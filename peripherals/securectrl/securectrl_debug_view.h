// The secure control block's debug view, made from the four maps' register
// rows in the view's order: the TQB2 secure map's own registers, the TQB2
// non-secure map, the flash and SRAM gating sets, then the Tarn secure and
// non-secure maps. A register's number is its map's base
// (securectrl_registers.h) plus its offset; the debugger writes every one
// through the map's write routine.
#pragma once

#include <array>
#include <cstddef>

#include "framework/composite/leaf_table.h"
#include "peripherals/securectrl/tarn_maps_registers.h"
#include "peripherals/securectrl/tqb2_maps_registers.h"

namespace loom::periph::secctrl {

namespace debug_view {

// Which of a map's rows a section of the view takes.
enum class Take { All, BelowGating, Gating };

constexpr bool takes(Take take, const RegisterRow& row) {
    if (!row.inDebugView) return false;
    if (take == Take::All) return true;
    return (row.offset >= FLASH_SET) == (take == Take::Gating);
}

struct Section {
    RegisterTable table;
    uint32_t base;
    Take take;
};

inline constexpr Section kSections[] = {
    {kTqb2SecureRegisterTable, TQB2_SECURE_BASE, Take::BelowGating},
    {kTqb2NonSecureRegisterTable, TQB2_NONSECURE_BASE, Take::All},
    {kTqb2SecureRegisterTable, TQB2_SECURE_BASE, Take::Gating},
    {kTarnSecureRegisterTable, TARN_SECURE_BASE, Take::All},
    {kTarnNonSecureRegisterTable, TARN_NONSECURE_BASE, Take::All},
};

constexpr size_t count() {
    size_t total = 0;
    for (const Section& section : kSections)
        for (const RegisterRow& row : section.table) total += takes(section.take, row);
    return total;
}

}  // namespace debug_view

constexpr size_t DEBUG_REGISTER_COUNT = debug_view::count();

constexpr std::array<LeafRegisterRow, DEBUG_REGISTER_COUNT> debugRegisters() {
    std::array<LeafRegisterRow, DEBUG_REGISTER_COUNT> view{};
    size_t next = 0;
    for (const debug_view::Section& section : debug_view::kSections) {
        for (const RegisterRow& row : section.table) {
            if (!debug_view::takes(section.take, row)) continue;
            view[next++] = {row.name, section.base + row.offset, row.bytes * 8u, row.title};
        }
    }
    return view;
}

inline constexpr std::array<LeafRegisterRow, DEBUG_REGISTER_COUNT> kDebugRegisters = debugRegisters();

static_assert(DEBUG_REGISTER_COUNT == 99, "the view lists 99 registers before ETFR");

}  // namespace loom::periph::secctrl
