// Waits of scheduler threads.
#include "gen/scheduler_mapping.h"
#include "gen/scheduler_mapping_thread.h"
#include "gen/scheduler_mapping_thread_signal.h"
#include "gen/time_conversion.h"
#include "runtime/hot_path.h"

namespace rvx {

namespace {

// Falls back to a fixed text for a null record and for one without a face, so the waits can report
// before either is checked.
const char* thread_name(scheduler_mapping_sc_thread* record) {
    return record && record->face() ? record->face()->getName() : "(unkown)";
}

}  // namespace

// The record is fetched before the thread suspends and passed to after_wait() once it resumes. A
// delay too long for the clock is cut: at 10 ticks below 2^64, wait(100) sleeps 9 ticks.
ZRK_HOT void scheduler_mapping::wait(uint64_t ticks) {
    scheduler_mapping_sc_thread* record = current_sc_thread();
    RVX_SCHED_REPORT(this, kDiagThreads, kTypeMapping, "wait(%llu, thread='%s')",
                     static_cast<unsigned long long>(ticks), thread_name(record));
    RVX_SCHED_REPORT(this, kDiagSystemC, kTypeMapping, "wait(): sc_core::wait(%llu)",
                     static_cast<unsigned long long>(ticks));
    sc_core::wait(delay_within_time(ticks));
    after_wait(record);
}

void scheduler_mapping::wait(ThreadSignal* signal) {
    scheduler_mapping_sc_thread* record = current_sc_thread();
    RVX_SCHED_REPORT(this, kDiagThreadSignals, kTypeMapping, "wait(threadSignal=%s, thread='%s')",
                     signal ? name_or_null(signal->getName()) : "(NULL)", thread_name(record));
    // A null signal returns at once: the thread neither suspends nor goes through after_wait().
    if (!signal) return;
    RVX_SCHED_REPORT(this, kDiagSystemC, kTypeMapping, "wait(): sc_core::wait(thread_signal_event)");
    sc_core::wait(static_cast<scheduler_mapping_ThreadSignal*>(signal)->event());
    after_wait(record);
}

ZRK_HOT void scheduler_mapping::after_wait(scheduler_mapping_sc_thread* record) {
    // Comes before the quantum check, so that a thread whose record has no face is parked even
    // with quantum management off.
    if (record && !record->face()) record->park();
    if (!quantum_management_) return;
    if (!record) {
        RVX_SCHED_REPORT(this, kDiagThreads, kTypeMapping,
                         "wait(): not setting next quantum size because not in one of our sc_threads");
        return;
    }
    // Ticks times seconds per tick: 1000 ticks of 1 ns give 0.000001 s.
    double seconds = getNextSyncPoint() * getTickLength();
    RVX_SCHED_REPORT(this, kDiagThreads, kTypeMapping,
                     "set_next_quantum_size() name=%s: scheduler_mapping::getNextSyncPoint()=%.9fs",
                     record->face()->getName(), seconds);
    record->face()->set_next_quantum_size(seconds);
}

}  // namespace rvx
