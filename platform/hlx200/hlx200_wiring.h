// The HLX-200's 208 wiring rows (hlx200_signal_wiring.def, then
// hlx200_bus_wiring.def) and its 21 connection steps.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "platform/hlx200/hlx200_ports.h"
#include "platform/wiring/wiring_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace hlx200 {

// The row of the own port `name` in the port table; no such port fails to compile.
constexpr uint32_t ownPortRow(std::string_view name) {
    for (size_t row = 0; row < std::size(kPortRows); ++row) {
        if (kPortRows[row].name == name) return static_cast<uint32_t>(row);
    }
    throw "no such port of the HLX-200";
}

// clang-format off
#define OWN(port) ownEnd(ownPortRow(#port), #port)
#define OWN_AT(port, element) ownElement(ownPortRow(#port), #port, element)
#define OWN_EACH(port) ownEach(ownPortRow(#port), #port)
#define CHILD(instance, port) childEnd(#instance, #port)
#define CHILD_AT(instance, port, element) childElement(#instance, #port, element)
#define CHILD_EACH(instance, port) childEach(#instance, #port)
#define ZRK_LINK(n, from, to) linkRow(n, from, to),
#define ZRK_LOOP(n, runs, from, to) loopRow(n, runs, from, to),
#define ZRK_WINDOW(n, decoder, low, high, targetLow, targetHigh, to) \
    windowRow(n, #decoder, low, high, targetLow, targetHigh, to),
inline constexpr WiringRow kWiringRows[] = {
#include "platform/hlx200/hlx200_signal_wiring.def"
#include "platform/hlx200/hlx200_bus_wiring.def"
};
#undef ZRK_WINDOW
#undef ZRK_LOOP
#undef ZRK_LINK
#undef CHILD_EACH
#undef CHILD_AT
#undef CHILD
#undef OWN_EACH
#undef OWN_AT
#undef OWN
// clang-format on

inline constexpr size_t kWiringRowCount = 208;
inline constexpr auto kWiringSteps = tenRowSteps<21>(kWiringRowCount);

// Whether each own end's elements lie within its port: every element of
// an array, none of a single port.
constexpr bool ownEndFits(const WiringEnd& end, uint32_t runs) {
    if (!end.isOwn()) return true;
    const uint32_t count = kPortRows[end.ownPort].count;
    if (end.element == kWholePort) return count == 0 && !end.looped;
    const uint32_t last = static_cast<uint32_t>(end.elementAt(runs - 1));
    return end.element >= 0 && last < count;
}

constexpr bool ownEndsFit() {
    for (const WiringRow& row : kWiringRows) {
        if (!ownEndFits(row.to, row.runs) || (!row.isWindow() && !ownEndFits(row.from, row.runs)))
            return false;
    }
    return true;
}

static_assert(std::size(kWiringRows) == kWiringRowCount);
static_assert(numberedInOrder(kWiringRows));
static_assert(ownEndsFit());
static_assert(kWiringSteps.steps[20].firstRow == 202 && kWiringSteps.steps[20].lastRow == 208);

inline constexpr WiringTable kWiring = {kWiringRows, kWiringRowCount, kWiringSteps.steps,
                                        std::size(kWiringSteps.steps)};

}  // namespace hlx200
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
