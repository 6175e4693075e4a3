// What --statistics prints at the end of a run: host time, simulated time,
// their ratio, and the cycle counts of the top's children that publish a
// "ticks" port.
#pragma once

#include "framework/component/component_base.h"

#include <cstdint>
#include <ostream>

namespace rvx {

class rvx_statistics {
public:
    // Starts the host clock.
    rvx_statistics();
    // `top` may be null.
    void print(std::ostream& out, loom::ComponentBase* top) const;

private:
    uint64_t host_start_us_ = 0;
};

}  // namespace rvx
