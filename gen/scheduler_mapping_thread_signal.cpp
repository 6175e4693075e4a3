/*
 * Carries a scheduler signal on a SystemC event that waiters reach through event(), and keeps the
 * signal registered with the mapping from construction to destruction.
 */
#include "gen/scheduler_mapping_thread_signal.h"

#include "gen/scheduler_mapping.h"
#include "runtime/hot_path.h"

namespace rvx {

scheduler_mapping_ThreadSignal::scheduler_mapping_ThreadSignal(scheduler_mapping* mapping, const char* name)
    : name_(name), mapping_(mapping) {
    mapping_->add_thread_signal(this);
}

scheduler_mapping_ThreadSignal::~scheduler_mapping_ThreadSignal() {
    RVX_SCHED_REPORT(mapping_, kDiagThreadSignals, kTypeThreadSignal,
                     "~scheduler_mapping_ThreadSignal() name=%s", getName());
    mapping_->remove_thread_signal(this);
}

ZRK_HOT void scheduler_mapping_ThreadSignal::notify() {
    RVX_SCHED_REPORT(mapping_, kDiagThreadSignals, kTypeThreadSignal, "notify() name=%s", getName());
    if (!sc_core::sc_is_running()) return;
    RVX_SCHED_REPORT(mapping_, kDiagSystemC, kTypeScEvent, "notify('%s'): sc_event::notify()", event_name_);
    // Immediate notification leaves nothing pending: a thread that starts waiting afterwards
    // sleeps until the next notify().
    event_.notify();
}

}  // namespace rvx
