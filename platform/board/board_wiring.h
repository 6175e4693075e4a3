// The board's 438 wiring rows (board_signal_wiring.def, then
// board_bus_wiring.def) and its 44 connection steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/board/board_ports.h"
#include "platform/wiring/own_port_rows.h"
#include "platform/wiring/wiring_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace board {

// The row of the own port `name` in the port table; no such port fails to compile.
constexpr uint32_t ownPortRow(std::string_view name) {
    return ownPortRowIn(kPortRows, name);
}

#include "platform/wiring/wiring_row_macros.h"
inline constexpr WiringRow kWiringRows[] = {
#include "platform/board/board_signal_wiring.def"
#include "platform/board/board_bus_wiring.def"
};
#include "platform/wiring/wiring_row_macros_end.h"

inline constexpr size_t kWiringRowCount = 438;
inline constexpr auto kWiringSteps = tenRowSteps<44>(kWiringRowCount);

static_assert(std::size(kWiringRows) == kWiringRowCount);
static_assert(numberedInOrder(kWiringRows));
static_assert(ownEndsFit(kPortRows, kWiringRows));
static_assert(kWiringSteps.steps[43].firstRow == 432 && kWiringSteps.steps[43].lastRow == 438);

inline constexpr WiringTable kWiring = {kWiringRows, kWiringRowCount, kWiringSteps.steps,
                                        std::size(kWiringSteps.steps)};

}  // namespace board
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
