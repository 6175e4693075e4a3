// What the fixture's components share: their one own parameter and the
// driving of a line from one bit of a GPIO value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/protocol/signature_types.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::gpio_fixture {

// The row of `GPIO_test_enable` in each type's own parameter table.
constexpr size_t kTestEnableRow = 0;
// The GPIO bits a value drives lines from.
constexpr uint32_t kDrivenBits = 16;

// A bit that is 1 asserts its line.
constexpr loom::SignalState levelOfBit(uint32_t value, uint32_t bit) {
    return ((value >> bit) & 1) != 0 ? loom::SignalState::Asserted : loom::SignalState::Released;
}

// An unbound line is skipped.
template <class Line>
void driveLine(Line& line, loom::SignalState level) {
    if (!line.connector.setValue.isUnbound()) line.connector.setValue(level);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::gpio_fixture
