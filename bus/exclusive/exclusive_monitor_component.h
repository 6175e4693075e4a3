// The exclusive monitor component ("QFXBusExclusiveMonitor"): a global
// exclusive monitor in front of one memory. Transactions enter "qfxbus_s",
// pass a bus modifier child "bus_mapper" whose every route the monitor
// decides, and leave through "qfxbus_m"; "excl_cleared" pulses once per
// cleared monitor.
#pragma once

#include <cstdint>

#include "debug/core/glr_component_factory.h"

namespace qfx {

// The largest table the component builds. Each monitor costs a table entry
// and five debug registers (numbered 5i to 5i + 4 in 32 bits), so a larger
// count, which the parameter's range allows up to 2^32 - 1, is refused
// before anything is sized instead of exhausting memory.
inline constexpr uint32_t kMaxExclusiveMonitors = 4096;

// A new factory holding one reference, with the component's one entry.
loom::GLRComponentFactory* createQFXBusExclusiveMonitorFactory();

}  // namespace qfx
