// A composite's own ends in its wiring rows against its port table: the row
// of an own port by name, and whether each own end's elements lie within
// its port. Both run at compile time over the composite's tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/composite/composite_table.h"
#include "platform/wiring/wiring_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// The row of the own port `name`; in a constant expression no such port
// fails to compile.
template <size_t N>
constexpr uint32_t ownPortRowIn(const loom::CompositePortRow (&ports)[N], std::string_view name) {
    for (size_t row = 0; row < N; ++row) {
        if (ports[row].name == name) return static_cast<uint32_t>(row);
    }
    throw "no such own port";
}

// Every element of an array, none of a single port.
template <size_t N>
constexpr bool ownEndFits(const loom::CompositePortRow (&ports)[N], const WiringEnd& end, uint32_t runs) {
    if (!end.isOwn()) return true;
    const uint32_t count = ports[end.ownPort].count;
    if (end.element == kWholePort) return count == 0 && !end.looped;
    const uint32_t last = static_cast<uint32_t>(end.elementAt(runs - 1));
    return end.element >= 0 && last < count;
}

template <size_t N, size_t R>
constexpr bool ownEndsFit(const loom::CompositePortRow (&ports)[N], const WiringRow (&rows)[R]) {
    for (const WiringRow& row : rows) {
        if (!ownEndFits(ports, row.to, row.runs) ||
            (!row.isWindow() && !ownEndFits(ports, row.from, row.runs)))
            return false;
    }
    return true;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
