/*
 * Runs the simulation through a four-state machine kept under the status mutex. Host threads ask
 * for a change with run(), stop() and shutdown(); the simulation thread answers in
 * stop_acknowledge(), where it is held while stopped and, when a mapping exists, calls sc_stop.
 * The callback list has a mutex of its own, and stop_acknowledge() releases the status mutex
 * before it notifies.
 */
#include "gen/rvx_simcontroller.h"

#include "gen/report_format.h"
#include "gen/rvx_report_handler.h"
#include "gen/scheduler_mapping.h"
#include "gen/simulation_controller_mutexes.h"
#include "opal/control/opal_shutdown_signal.h"
#include "runtime/environment.h"
#include "rvx/rvx_layer.h"

#include <systemc>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <string>

namespace rvx {

namespace {

rvx_simcontroller* g_instance = nullptr;
std::atomic<bool> g_idle_message_pending{true};

void report(int line, const char* format, ...) RVX_PRINTF_FORMAT(2, 3);

// Tests the verbosity before formatting, so a silent report costs little. The finished text is
// passed through "%s", since a percent sign in it would otherwise be read as a conversion.
void report(int line, const char* format, ...) {
    rvx_report_handler* handler = getReportHandler();
    if (handler->get_verbosity() < kDebugVerbosity) return;
    va_list args;
    va_start(args, format);
    std::string text = format_report(format, args);
    va_end(args);
    handler->info_at_verbosity(kDebugVerbosity, "rvx_simcontroller", "gen/rvx_simcontroller", line, "%s",
                               text.c_str());
}

MutexHandle* status_mutex() {
    return &controller_mutexes().status;
}
MutexHandle* callbacks_mutex() {
    return &controller_mutexes().callbacks;
}

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void delete_instance() {
    delete g_instance;
}

}  // namespace

// Returns g_instance and not the static, which would still hold the old address once
// delete_instance has run; the destructor sets g_instance to null.
rvx_simcontroller* rvx_simcontroller::instance() {
    static rvx_simcontroller* created = [] {
        g_instance = new rvx_simcontroller;
        std::atexit(delete_instance);
        return g_instance;
    }();
    (void)created;
    return g_instance;
}

rvx_simcontroller::rvx_simcontroller() : main_thread_(std::this_thread::get_id()) {
    // A static first built by this call is complete before instance() registers delete_instance,
    // so at exit it outlives the controller.
    controller_mutexes();
    if (const char* period = std::getenv("GLW_RVX_STOP_PERIOD")) {
        long value = std::strtol(period, nullptr, 10);
        // Text without a number parses to 0 and becomes 1, as does -5; 50 stays 50, and the cap
        // keeps a huge value within int.
        stop_period_ms_ = value <= 0 ? 1 : static_cast<int>(std::min<long>(value, 1L << 30));
    }
    idle_disabled_ = std::getenv("GLW_RVX_DISABLE_IDLE") != nullptr;
}

rvx_simcontroller::~rvx_simcontroller() {
    delete mapping_;
    if (g_instance == this) g_instance = nullptr;
}

loom::v1_scheduler::SchedulerInterfaceForComponents* rvx_simcontroller::get_scheduler_mapping() {
    if (mapping_) return mapping_;
    mapping_ = new scheduler_mapping(this);
    bool deferred;
    {
        NamedLockGuard lock(status_mutex(), "status mutex for simcontroller.shutdown");
        deferred = shutdown_deferred_;
        shutdown_deferred_ = false;
    }
    // A shutdown from another thread found no mapping to ask. The request is made now, so that the
    // simulation thread comes to stop_acknowledge() and finds kShutdown there.
    if (deferred) mapping_->stopRequest();
    return mapping_;
}

rvx_report_handler_if* rvx_simcontroller::get_report_handler() {
    return getReportHandler();
}

int rvx_simcontroller::state() {
    NamedLockGuard lock(status_mutex(), "status mutex for simcontroller.status");
    return state_;
}

// A held simulation is woken by the signal. Until a requested stop is acknowledged the state is
// still kRunning, so run_pending_ makes stop_acknowledge() pass through without a stopped
// notification or a hold.
void rvx_simcontroller::run() {
    report(__LINE__, "run()");
    NamedLockGuard lock(status_mutex(), "status mutex for simcontroller.run");
    if (state_ == kStopped) {
        state_ = kRunRequested;
        monitor_.signal();
    } else if (state_ == kRunning) {
        run_pending_ = true;
    }
    stop_pending_ = false;
}

// Only asks: state_ stays kRunning until the simulation thread acknowledges. Clearing run_pending_
// lets the later request win, so run() followed by stop() does stop.
void rvx_simcontroller::stop() {
    report(__LINE__, "stop()");
    NamedLockGuard lock(status_mutex(), "status mutex for simcontroller.stop");
    // A run that has been answered but not yet begun stops as soon as it begins.
    if (state_ == kRunRequested) stop_pending_ = true;
    if (state_ != kRunning) return;
    if (auto* mapping = rvx_get_curr_scheduler_mapping()) mapping->stopRequest();
    run_pending_ = false;
}

bool rvx_simcontroller::status() {
    NamedLockGuard lock(status_mutex(), "status mutex for simcontroller.status");
    return state_ == kRunning && sc_core::sc_is_running();
}

void rvx_simcontroller::shutdown() {
    report(__LINE__, "shutdown()");
    // A model inside a semihosting wait would keep the simulation thread.
    opal::r0main::raiseShutdownSignal();
    bool stop_here = false;
    {
        NamedLockGuard lock(status_mutex(), "status mutex for simcontroller.shutdown");
        if (state_ == kShutdown) return;
        auto* mapping = rvx_get_curr_scheduler_mapping();
        // A running simulation must be brought to stop_acknowledge() to see the new state; a held
        // one only needs waking. The held thread rereads state_ under this mutex, so signalling
        // before the assignment loses nothing.
        if (state_ == kRunning && mapping) mapping->stopRequest();
        if (state_ == kStopped) monitor_.signal();
        state_ = kShutdown;
        // With a mapping, the simulation thread stops the simulation when it
        // acknowledges; without one, only the thread running sc_main may.
        if (!mapping) {
            if (std::this_thread::get_id() == main_thread_)
                stop_here = true;
            else
                shutdown_deferred_ = true;
        }
    }
    if (stop_here) stop_simulation();
}

// A repeated sc_stop draws a SystemC report, which is muted for this one call; the actions set
// before are then put back.
void rvx_simcontroller::stop_simulation() {
    sc_core::sc_actions previous = sc_core::sc_report_handler::set_actions(
        sc_core::SC_ID_SIMULATION_STOP_CALLED_TWICE_, sc_core::SC_DO_NOTHING);
    sc_core::sc_stop();
    sc_core::sc_report_handler::set_actions(sc_core::SC_ID_SIMULATION_STOP_CALLED_TWICE_, previous);
}

// Must run in a SystemC thread process, since it may wait. A plain stop goes from kRunning to
// kStopped and holds; run() then sets kRunRequested, which ends the hold, and the state returns to
// kRunning.
void rvx_simcontroller::stop_acknowledge(loom::v1_scheduler::SchedulerRunnable* runnable) {
    report(__LINE__, "stop_acknowledge(runnable=%p)", static_cast<void*>(runnable));
    MutexHandle* mutex = status_mutex();
    lockMutex(mutex);
    if (state_ == kRunning) {
        state_ = kStopped;
        if (!run_pending_) {
            unlockMutex(mutex);
            report(__LINE__, "stopped");
            notify_stopped_all();
            lockMutex(mutex);
        }
    }
    unlockMutex(mutex);
    // Comes before the return to kRunning: stop() raises requests only in that state, so one made
    // after the next run begins cannot be wiped here.
    if (runnable) runnable->clearStopRequest();
    lockMutex(mutex);
    if (state_ == kRunRequested || state_ == kStopped) {
        if (!run_pending_) hold_while_stopped();
        // Tested again because shutdown() also ends the hold, and its state must not be
        // overwritten with kRunning.
        if (state_ == kRunRequested || state_ == kStopped) {
            state_ = kRunning;
            unlockMutex(mutex);
            notify_running_all();
            lockMutex(mutex);
            if (stop_pending_ && state_ == kRunning) {
                if (auto* mapping = rvx_get_curr_scheduler_mapping()) mapping->stopRequest();
            }
            stop_pending_ = false;
        }
    }
    run_pending_ = false;
    if (state_ != kShutdown) {
        unlockMutex(mutex);
        return;
    }
    report(__LINE__, "shutdown");
    unlockMutex(mutex);
    stop_simulation();
    // sc_stop does not end the calling process; this wait hands control back to the kernel so that
    // it can finish.
    sc_core::wait(sc_core::SC_ZERO_TIME);
}

// Returns with the status mutex held again, but drops it in each pass so that run() and shutdown()
// can change state_. With a period of 20, a pass woken after 5 ms notifies debuggable only; idle
// follows once more than 20 ms have gone by since the last one.
void rvx_simcontroller::hold_while_stopped() {
    MutexHandle* mutex = status_mutex();
    report(__LINE__, "debuggable");
    int64_t since = now_ms();
    while (state_ == kStopped) {
        unlockMutex(mutex);
        monitor_.waitFor(static_cast<uint32_t>(stop_period_ms_));
        notify_debuggable_all();
        if (!idle_disabled_ && now_ms() - since > stop_period_ms_) {
            notify_idle_all();
            since = now_ms();
        }
        lockMutex(mutex);
    }
    report(__LINE__, "running");
}

void rvx_simcontroller::signal_stop_wait() {
    monitor_.signal();
}

void rvx_simcontroller::process_idle() {
    if (!idle_disabled_) {
        notify_idle_all();
        return;
    }
    if (g_idle_message_pending.exchange(false))
        getReportHandler()->info("rvx_simcontroller", "gen/rvx_simcontroller", __LINE__,
                                 "process_idle() disabled as GLW_RVX_DISABLE_IDLE was defined");
}

void rvx_simcontroller::add_callback(rvx_simcallback_if* callback) {
    if (!callback) return;
    NamedLockGuard lock(callbacks_mutex(), "callbacks mutex for simcontroller.add_callback");
    callbacks_.push_back(callback);
}

// Erases every entry of the callback first, so notify_all() starts no new call to it while calls
// under way are waited for.
void rvx_simcontroller::remove_callback(rvx_simcallback_if* callback) {
    NamedLockGuard lock(callbacks_mutex(), "callbacks mutex for simcontroller.remove_callback");
    callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), callback), callbacks_.end());
    callbacks_in_flight_.wait_until_idle(callback, callbacks_mutex());
}

// Walks a copy, so callbacks may be added or removed during the round; one added meanwhile is
// first called in the next round.
void rvx_simcontroller::notify_all(notification operation, const char* lock_name) {
    std::vector<rvx_simcallback_if*> copy;
    {
        NamedLockGuard lock(callbacks_mutex(), lock_name);
        copy = callbacks_;
    }
    for (rvx_simcallback_if* callback : copy) {
        NamedLockGuard lock(callbacks_mutex(), lock_name);
        // A callback removed since the copy was taken may already be gone.
        if (std::find(callbacks_.begin(), callbacks_.end(), callback) == callbacks_.end()) continue;
        // Registered under the same lock as the search above, so a removal cannot slip in between.
        // Declared after the lock, it is also destroyed before it.
        InFlightCall call(callbacks_in_flight_, callbacks_mutex(), callback);
        (callback->*operation)();
    }
}

void rvx_simcontroller::notify_running_all() {
    notify_all(&rvx_simcallback_if::notify_running, "callback mutex for simcontroller.tmpCallbacks");
}

void rvx_simcontroller::notify_stopped_all() {
    notify_all(&rvx_simcallback_if::notify_stopped, "callback mutex for simcontroller.notify_stopped_all");
}

void rvx_simcontroller::notify_debuggable_all() {
    notify_all(&rvx_simcallback_if::notify_debuggable,
               "callback mutex for simcontroller.notify_debuggable_all");
}

void rvx_simcontroller::notify_idle_all() {
    notify_all(&rvx_simcallback_if::notify_idle, "callbacks mutex for simcontroller.notify_idle_all");
}

}  // namespace rvx
