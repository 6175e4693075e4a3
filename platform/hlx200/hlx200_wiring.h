// The HLX-200's 208 wiring rows (hlx200_signal_wiring.def, then
// hlx200_bus_wiring.def) and its 21 connection steps.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "platform/hlx200/hlx200_ports.h"
#include "platform/wiring/own_port_rows.h"
#include "platform/wiring/wiring_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace hlx200 {

// The row of the own port `name` in the port table; no such port fails to compile.
constexpr uint32_t ownPortRow(std::string_view name) {
    return ownPortRowIn(kPortRows, name);
}

#include "platform/wiring/wiring_row_macros.h"
inline constexpr WiringRow kWiringRows[] = {
#include "platform/hlx200/hlx200_signal_wiring.def"
#include "platform/hlx200/hlx200_bus_wiring.def"
};
#include "platform/wiring/wiring_row_macros_end.h"

inline constexpr size_t kWiringRowCount = 208;
inline constexpr auto kWiringSteps = tenRowSteps<21>(kWiringRowCount);

static_assert(std::size(kWiringRows) == kWiringRowCount);
static_assert(numberedInOrder(kWiringRows));
static_assert(ownEndsFit(kPortRows, kWiringRows));
static_assert(kWiringSteps.steps[20].firstRow == 202 && kWiringSteps.steps[20].lastRow == 208);

inline constexpr WiringTable kWiring = {kWiringRows, kWiringRowCount, kWiringSteps.steps,
                                        std::size(kWiringSteps.steps)};

}  // namespace hlx200
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
