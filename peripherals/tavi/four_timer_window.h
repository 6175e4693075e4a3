// The four-timer block's window: which of the four dual timers an offset
// reaches, and at which of its own offsets.
#pragma once

#include <cstdint>
#include <optional>

namespace loom::periph {

constexpr uint32_t FOUR_TIMER_COUNT = 4;
constexpr uint64_t FOUR_TIMER_WINDOW_SIZE = 0x1000;

struct FourTimerRoute {
    uint32_t timer;   // dual timer 0 to 3
    uint64_t offset;  // the offset passed on to it
};

// The route of a window offset (its two low bits are ignored); none beyond
// the 4 KiB window.
std::optional<FourTimerRoute> fourTimerRoute(uint64_t windowOffset);

}  // namespace loom::periph
