// The top's wiring: its 45 link rows and the five windows of
// `cpu_busdecoder` (top_wiring.def, rows 46 to 50), in seven connection
// steps. The top has no ports of its own, so every end is a child's.
#pragma once

#include <cstddef>
#include <iterator>

#include "platform/wiring/wiring_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace top {

#include "platform/wiring/wiring_row_macros.h"
inline constexpr WiringRow kWiringRows[] = {
#include "platform/top/top_wiring.def"
};
#include "platform/wiring/wiring_row_macros_end.h"

inline constexpr size_t kLinkRowCount = 45;
inline constexpr size_t kWindowRowCount = 5;

// Clocks and the processors' outputs to the board; the board's lines into
// cpu0; into cpu1; the attribution unit; the streaming interrupts; the
// streaming masters; the decoder's windows.
inline constexpr WiringStep kWiringSteps[] = {
    {1, 1, 12}, {2, 13, 24}, {3, 25, 36}, {4, 37, 42}, {5, 43, 43}, {6, 44, 45}, {7, 46, 50},
};

static_assert(std::size(kWiringRows) == kLinkRowCount + kWindowRowCount);
static_assert(numberedInOrder(kWiringRows));
static_assert(kWiringSteps[std::size(kWiringSteps) - 1].lastRow == std::size(kWiringRows));

inline constexpr WiringTable kWiring = {kWiringRows, std::size(kWiringRows), kWiringSteps,
                                        std::size(kWiringSteps)};

}  // namespace top
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
