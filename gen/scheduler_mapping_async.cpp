// Callbacks queued from any host thread, stop requests and their
// acknowledgement on the simulation thread.
#include "gen/async_request.h"
#include "gen/clear_stop_request_proxy.h"
#include "gen/scheduler_mapping.h"
#include "gen/scheduler_mapping_thread.h"
#include "gen/scheduler_stop_query.h"
#include "opal/control/opal_shutdown_signal.h"

#include <algorithm>

namespace rvx {

void clear_stop_request_proxy_class::clearStopRequest() {
    mapping_->clear_stop_request();
}

// Until this runs, raise() drops further stop requests, and async_thread_proc() keeps
// acknowledging the one already pending.
void scheduler_mapping::clear_stop_request() {
    RVX_SCHED_REPORT(this, kDiagStop, kTypeMapping, "clear_stop_request()");
    stop_request_->clear();
}

// Requests coalesce: while the channel is pending, another raise adds nothing. The flag is set
// before the notification so that the woken loop finds it. Callers on other threads take the
// separate path because notifying an sc_event is not thread-safe.
void scheduler_mapping::raise(async_request& channel, uint32_t category, const char* report) {
    if (channel.pending()) return;
    RVX_SCHED_REPORT(this, category, kTypeMapping, "%s", report);
    channel.set_pending();
    if (on_simulation_thread())
        channel.notify_now();
    else
        channel.request_update_from_other_thread();
}

void scheduler_mapping::addCallback(SchedulerCallback* callback) {
    RVX_SCHED_REPORT(this, kDiagCallbacks, kTypeMapping, "addCallback()");
    if (!callback) return;
    // The push and the raise share one lock with process_async_callbacks(), which clears the flag
    // under the same mutex once the list is empty. Otherwise a callback pushed just before the
    // clear could stay queued with no request pending.
    NamedLockGuard lock(&callbacks_mutex_, "");
    callbacks_.push_back(callback);
    raise(*pending_callbacks_, kDiagCallbacks, "addCallback(): setting pending_callbacks...");
}

void scheduler_mapping::removeCallback(SchedulerCallback* callback) {
    RVX_SCHED_REPORT(this, kDiagCallbacks, kTypeMapping, "removeCallback()");
    NamedLockGuard lock(&callbacks_mutex_, "");
    // Drops every queued copy, as the same pointer may have been added twice. A callback already
    // taken off the list for its call is not found here, which is why the in-flight wait follows.
    callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), callback), callbacks_.end());
    callbacks_in_flight_.wait_until_idle(callback, &callbacks_mutex_);
}

void scheduler_mapping::stopRequest() {
    if (!on_simulation_thread()) {
        RVX_SCHED_REPORT(this, kDiagStop, kTypeMapping, "stopRequest() from non-simulation thread");
        raise(*stop_request_, kDiagStop, "push_stop_request(): setting stop_request...");
        return;
    }
    // The runnable of the current thread is asked first. With no running simulation, no current
    // thread, a cleared face or a false answer, the request goes to the mapping's own channel and
    // async_thread_proc() acknowledges it.
    scheduler_mapping_sc_thread* record = sc_core::sc_is_running() ? current_sc_thread() : nullptr;
    scheduler_mapping_sc_thread_runnable* body = record ? record->face() : nullptr;
    RVX_SCHED_REPORT(this, kDiagStop, kTypeMapping,
                     "stopRequest() from simulation thread (sending stop request to %s)",
                     body ? "current runnable" : "scheduler adapter itself");
    if (body && body->stopRequest()) return;
    raise(*stop_request_, kDiagStop, "push_stop_request(): setting stop_request...");
}

void scheduler_mapping::stopAcknowledge(SchedulerRunnable* runnable) {
    const char* name = runnable ? name_or_null(runnable->getName()) : "(NULL)";
    RVX_SCHED_REPORT(this, kDiagStop, kTypeMapping,
                     "stopAcknowledge(runnable->getName()=%s) enter (pausing (blocking) simulation)", name);
    controller_->stop_acknowledge(runnable);
    RVX_SCHED_REPORT(this, kDiagStop, kTypeMapping,
                     "stopAcknowledge(runnable->getName()=%s) leave (resuming simulation)", name);
}

quorix::CAInterface* scheduler_stop_query::findInterface(const char* name, uint32_t minRevision,
                                                         uint32_t* revision) {
    return mapping_->findInterface(name, minRevision, revision);
}

bool scheduler_stop_query::stopPending() {
    return mapping_->stop_pending();
}

// A signalled shutdown also counts as a pending stop, and clear_stop_request() does not reset that
// part.
bool scheduler_mapping::stop_pending() const {
    return stop_request_->pending() || opal::r0main::isShutdownSignalled();
}

void scheduler_mapping::async_thread_proc() {
    simulation_thread_.store(std::this_thread::get_id());
    for (;;) {
        // Both flags are tested again before each wait, so a request raised while the loop is busy
        // is not missed. Stops come first: queued callbacks are held back until the stop flag is
        // cleared.
        if (stop_request_->pending()) {
            RVX_SCHED_REPORT(this, kDiagStop, kTypeMapping, "stop_acknowledge_from_async_stop_thread()");
            // The proxy is passed as the runnable; its clearStopRequest() clears the channel and
            // lets the loop move on.
            stopAcknowledge(stop_request_proxy_.get());
        } else if (pending_callbacks_->pending()) {
            process_async_callbacks();
        } else {
            RVX_SCHED_REPORT(this, kDiagStop | kDiagCallbacks, kTypeMapping,
                             "async_thread_proc(): waiting for async request...");
            sc_core::wait(stop_request_->event() | pending_callbacks_->event());
        }
    }
}

void scheduler_mapping::process_async_callbacks() {
    NamedLockGuard lock(&callbacks_mutex_, "");
    RVX_SCHED_REPORT(this, kDiagCallbacks, kTypeMapping, "process_async_callbacks()");
    // Each callback leaves the list before its call, so one addCallback() gives at most one call,
    // in the order added.
    while (!callbacks_.empty()) {
        SchedulerCallback* callback = callbacks_.front();
        callbacks_.pop_front();
        InFlightCall call(callbacks_in_flight_, &callbacks_mutex_, callback);
        callback->schedulerCallback();
    }
    RVX_SCHED_REPORT(this, kDiagCallbacks, kTypeMapping, "clear_pending_async_callbacks()");
    pending_callbacks_->clear();
}

}  // namespace rvx
