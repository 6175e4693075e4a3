#include "peripherals/tavi/four_timer_window.h"

namespace loom::periph {

namespace {

// One range of the window: [first, last] reaches `timer` at offset - `base`.
struct WindowRange {
    uint64_t first;
    uint64_t last;
    uint32_t timer;
    uint64_t base;
};

// Dual timer 3 has only 48 bytes: from 0xF0 on, the window is dual timer 0's
// again, its identification registers included.
constexpr WindowRange WINDOW[] = {
    {0x000, 0x03F, 0, 0x000}, {0x040, 0x07F, 1, 0x040}, {0x080, 0x0BF, 2, 0x080},
    {0x0C0, 0x0EF, 3, 0x0C0}, {0x0F0, 0xFFF, 0, 0x000},
};

}  // namespace

std::optional<FourTimerRoute> fourTimerRoute(uint64_t windowOffset) {
    const uint64_t word = windowOffset & ~uint64_t{3};
    for (const WindowRange& range : WINDOW)
        if (word >= range.first && word <= range.last) return FourTimerRoute{range.timer, word - range.base};
    return std::nullopt;
}

}  // namespace loom::periph
