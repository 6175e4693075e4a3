// The arithmetic of the scheduler mapping: ticks from cycles, quantum sizes,
// stack sizes and the next synchronisation point.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rvx {

// The nearest whole tick of `cycles` at `hz`; 0 without a positive frequency
// or tick length. Results beyond 64 bits saturate.
uint64_t cycles_to_ticks(uint64_t cycles, double hz, double tick_length);

// Cycles of a quantum of `seconds` at `hz`: 0 for 0 s, otherwise the ceiling
// of seconds x hz and at least 1.
uint64_t quantum_size_in_cycles(double seconds, double hz);

inline constexpr size_t kMinThreadStackSize = 131072;
inline constexpr size_t kThreadStackGranule = 4096;

// The stack of a scheduler thread whose body asked for `requested` bytes
// (when `answered`): at least kMinThreadStackSize, else rounded up to whole
// granules.
size_t thread_stack_size(bool answered, uint64_t requested);

// The next synchronisation point for local quantum `local_quantum`, minimum
// latency `min_latency` and, when `event_pending`, the ticks to the next
// pending activity: that activity when it leaves at least the minimum latency
// on both sides within the quantum, else the whole quantum.
uint64_t next_sync_point(uint64_t local_quantum, uint64_t min_latency, bool event_pending,
                         uint64_t to_next_activity);

}  // namespace rvx
