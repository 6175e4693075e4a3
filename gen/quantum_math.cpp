/*
 * Converts between floating-point time and integer ticks or cycles, with out-of-range values
 * clamped rather than cast.
 */
#include "gen/quantum_math.h"

#include <cmath>
#include <limits>

namespace rvx {

namespace {

uint64_t saturating_ticks(double value) {
    // The negated test also catches NaN.
    if (!(value >= 0.0)) return 0;
    // The bound is 2^64; casting a double this large to uint64_t is undefined.
    if (value >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

}  // namespace

uint64_t cycles_to_ticks(uint64_t cycles, double hz, double tick_length) {
    if (!(hz > 0.0) || !(tick_length > 0.0)) return 0;
    return saturating_ticks(static_cast<double>(cycles) / hz / tick_length + 0.5);
}

uint64_t quantum_size_in_cycles(double seconds, double hz) {
    if (seconds == 0.0) return 0;
    uint64_t cycles = saturating_ticks(std::ceil(seconds * hz));
    return cycles < 1 ? 1 : cycles;
}

size_t thread_stack_size(bool answered, uint64_t requested) {
    if (!answered || requested < kMinThreadStackSize) return kMinThreadStackSize;
    // Rounds up without an addition to requested that could overflow: 131073 gives 32 + 1
    // granules, 135168 bytes.
    uint64_t granules = requested / kThreadStackGranule + (requested % kThreadStackGranule != 0);
    return static_cast<size_t>(granules * kThreadStackGranule);
}

uint64_t next_sync_point(uint64_t local_quantum, uint64_t min_latency, bool event_pending,
                         uint64_t to_next_activity) {
    if (min_latency > local_quantum / 2) return local_quantum;
    // With quantum 1000 and latency 100, activity at 300 is chosen (1000 >= 400), but at 950 the
    // whole quantum is (1000 < 1050).
    if (event_pending && to_next_activity > 0 && to_next_activity >= min_latency &&
        local_quantum >= to_next_activity + min_latency)
        return to_next_activity;
    return local_quantum;
}

}  // namespace rvx
