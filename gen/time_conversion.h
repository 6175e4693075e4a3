// Scheduler ticks are units of the SystemC time resolution.
#pragma once

#include <systemc>

#include <algorithm>
#include <cstdint>

namespace rvx {

inline sc_core::sc_time ticks_to_sc_time(uint64_t ticks) {
    return sc_core::sc_time::from_value(ticks);
}

inline uint64_t sc_time_to_ticks(const sc_core::sc_time& time) {
    return time.value();
}

// The simulation's current time, read inline: sc_time_stamp() is a call
// into the SystemC library, paid on every wait.
inline const sc_core::sc_time& current_sc_time() {
    return sc_core::sc_get_curr_simcontext()->time_stamp();
}

// A delay of `ticks` from now, cut to end at the last time the clock holds:
// SystemC adds a delay to the current time without a check, and a sum past
// the end would wrap into the past and come due at once.
inline sc_core::sc_time delay_within_time(uint64_t ticks) {
    return ticks_to_sc_time(std::min<uint64_t>(ticks, ~uint64_t{0} - current_sc_time().value()));
}

// The length of one tick in seconds.
inline double tick_length_seconds() {
    return sc_core::sc_get_time_resolution().to_seconds();
}

}  // namespace rvx
