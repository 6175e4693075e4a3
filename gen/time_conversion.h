// Scheduler ticks are units of the SystemC time resolution.
#pragma once

#include <systemc>

#include <cstdint>

namespace rvx {

inline sc_core::sc_time ticks_to_sc_time(uint64_t ticks) {
    return sc_core::sc_time::from_value(ticks);
}

inline uint64_t sc_time_to_ticks(const sc_core::sc_time& time) {
    return time.value();
}

// The length of one tick in seconds.
inline double tick_length_seconds() {
    return sc_core::sc_get_time_resolution().to_seconds();
}

}  // namespace rvx
