// Time, quantum and synchronisation settings of the scheduler mapping.
#include "gen/quantum_math.h"
#include "gen/scheduler_mapping.h"
#include "gen/time_conversion.h"
#include "runtime/hot_path.h"

#include <tlm>

namespace rvx {

// A null source counts as 0 Hz. As an example, 10 cycles at 100 MHz last 100 ns, which is 100,000
// ticks of 1 ps.
uint64_t scheduler_mapping::to_ticks(uint64_t cycles, FrequencySource* source) {
    double hz = source ? source->getFrequency() : 0.0;
    return cycles_to_ticks(cycles, hz, getTickLength());
}

void scheduler_mapping::wait(uint64_t cycles, FrequencySource* source) {
    wait(to_ticks(cycles, source));
}

void scheduler_mapping::setGlobalQuantum(uint64_t ticks) {
    RVX_SCHED_REPORT(this, kDiagSettings, kTypeMapping, "setGlobalQuantum(ticks=%llu)",
                     static_cast<unsigned long long>(ticks));
    // The quantum lives in the TLM singleton, not in the mapping, so it applies to all TLM users
    // in the process. getGlobalQuantum() reads it back from there and also sees changes made
    // elsewhere.
    tlm::tlm_global_quantum::instance().set(ticks_to_sc_time(ticks));
}

void scheduler_mapping::setGlobalQuantum(uint64_t cycles, FrequencySource* source) {
    setGlobalQuantum(to_ticks(cycles, source));
}

uint64_t scheduler_mapping::getGlobalQuantum() {
    return sc_time_to_ticks(tlm::tlm_global_quantum::instance().get());
}

double scheduler_mapping::getGlobalQuantumSeconds() {
    // With a tick of 1 ps, a quantum of 1,000,000 ticks gives 0.000001 s.
    return getGlobalQuantum() * getTickLength();
}

void scheduler_mapping::setMinSyncLatency(uint64_t ticks) {
    RVX_SCHED_REPORT(this, kDiagSettings, kTypeMapping, "setMinSyncLatency(ticks=%llu)",
                     static_cast<unsigned long long>(ticks));
    // Only stored here; it takes effect when getNextSyncPoint() next passes it on.
    min_sync_latency_ = ticks;
}

void scheduler_mapping::setMinSyncLatency(uint64_t cycles, FrequencySource* source) {
    setMinSyncLatency(to_ticks(cycles, source));
}

uint64_t scheduler_mapping::getMinSyncLatency() {
    return min_sync_latency_;
}

double scheduler_mapping::getMinSyncLatencySeconds() {
    return getMinSyncLatency() * getTickLength();
}

void scheduler_mapping::reservedTickSetting(uint64_t) {}

void scheduler_mapping::reservedCycleSetting(uint64_t cycles, FrequencySource* source) {
    reservedTickSetting(to_ticks(cycles, source));
}

uint64_t scheduler_mapping::getNextSyncPoint() {
    // This is the time left until the next multiple of the global quantum: with a quantum of 1000
    // ticks at time 2300 it is 700, and exactly on a multiple it is a full 1000. A zero quantum
    // gives 0.
    uint64_t local_quantum = sc_time_to_ticks(tlm::tlm_global_quantum::instance().compute_local_quantum());
    RVX_SCHED_REPORT(this, kDiagSystemC, kTypeMapping,
                     "getNextSyncPoint(): tlm::tlm_global_quantum::instance().compute_local_quantum()=%llu",
                     static_cast<unsigned long long>(local_quantum));
    sc_core::sc_time next;
    // Only the returned flag matters, not the time in next. With no timed event queued, SystemC
    // would report the distance to its maximum time, so 0 is used instead; the flag lets
    // next_sync_point() tell that 0 from activity due right now.
    bool pending = sc_core::sc_get_curr_simcontext()->next_time(next);
    uint64_t to_next = pending ? sc_time_to_ticks(sc_core::sc_time_to_pending_activity()) : 0;
    uint64_t result = next_sync_point(local_quantum, min_sync_latency_, pending, to_next);
    RVX_SCHED_REPORT(this, kDiagSettings, kTypeMapping, "getNextSyncPoint(): %llu",
                     static_cast<unsigned long long>(result));
    return result;
}

double scheduler_mapping::getNextSyncPointSeconds() {
    return getNextSyncPoint() * getTickLength();
}

void scheduler_mapping::getSyncPointsSeconds(double* minSyncLatency, double* nextSyncPoint) {
    // Either pointer may be null, and its value is then not computed.
    if (minSyncLatency) *minSyncLatency = getMinSyncLatencySeconds();
    if (nextSyncPoint) *nextSyncPoint = getNextSyncPointSeconds();
}

void scheduler_mapping::getSyncPoints(uint64_t* minSyncLatency, uint64_t* nextSyncPoint) {
    if (minSyncLatency) *minSyncLatency = min_sync_latency_;
    if (nextSyncPoint) *nextSyncPoint = getNextSyncPoint();
}

uint64_t scheduler_mapping::getCurrentTime() {
    return sc_time_to_ticks(current_sc_time());
}

double scheduler_mapping::getCurrentTimeSeconds() {
    return getCurrentTime() * getTickLength();
}

ZRK_HOT double scheduler_mapping::getTickLength() {
    return tick_length_;
}

void scheduler_mapping::setTickLength(double seconds) {
    // SystemC accepts a resolution only as a power of ten, and only before the simulation starts
    // and before a nonzero sc_time exists. The tick length is then read back instead of copied
    // from the argument. A minimum sync latency set earlier keeps its tick count and so changes
    // its length in seconds.
    sc_core::sc_set_time_resolution(seconds, sc_core::SC_SEC);
    tick_length_ = tick_length_seconds();
}

}  // namespace rvx
