// The test tree of a simulated scenario: a master clock and a clock divider
// giving the chosen frequency on clockOut(), and the script's waits counted
// in cycles of that clock. One simulation per process.
#pragma once

#include <cstdint>

#include "framework/clock/clock_divider.h"
#include "framework/clock/master_clock.h"
#include "tests/support/sc_harness.h"

namespace periph_rig {

class ClockedTree {
public:
    explicit ClockedTree(uint64_t frequencyHz);

    loom::Port* clockOut() { return divider.findPort("clk_out"); }
    // Suspends the calling simulation thread for `cycles` clock cycles.
    void waitCycles(uint64_t cycles) const;

    zrk_test::ComponentTree tree;
    loom::MasterClock& master;
    loom::ClockDivider& divider;

private:
    uint64_t frequencyHz_;
};

}  // namespace periph_rig
