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

// One range of the window: [first, last] reaches `timer` at offset - `base`.
struct FourTimerRange {
    uint64_t first;
    uint64_t last;
    uint32_t timer;
    uint64_t base;
};

// Dual timer 3 has only 48 bytes: from 0xF0 on, the window is dual timer 0's
// again, its identification registers included.
inline constexpr FourTimerRange FOUR_TIMER_WINDOW[] = {
    {0x000, 0x03F, 0, 0x000}, {0x040, 0x07F, 1, 0x040}, {0x080, 0x0BF, 2, 0x080},
    {0x0C0, 0x0EF, 3, 0x0C0}, {0x0F0, 0xFFF, 0, 0x000},
};

// The route of a window offset (its two low bits are ignored); none beyond
// the 4 KiB window.
constexpr std::optional<FourTimerRoute> fourTimerRoute(uint64_t windowOffset) {
    const uint64_t word = windowOffset & ~uint64_t{3};
    for (const FourTimerRange& range : FOUR_TIMER_WINDOW)
        if (word >= range.first && word <= range.last) return FourTimerRoute{range.timer, word - range.base};
    return std::nullopt;
}

}  // namespace loom::periph
