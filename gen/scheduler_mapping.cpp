/*
 * Builds and ends the scheduler mapping, creates its timers, thread signals and threads, and keeps
 * the tables that lead from a SystemC process to its record. The constructor sets up the channels
 * and the asynchronous thread, then makes the mapping current, which is how the controller's stop
 * and shutdown find it. Records enter and leave through the add and remove pairs, which take no
 * lock. currentThread() follows the table from the running process to its record and on to the
 * scheduler thread.
 */
#include "gen/scheduler_mapping.h"

#include "gen/async_request.h"
#include "gen/clear_stop_request_proxy.h"
#include "gen/scheduler_stop_query.h"
#include "gen/rvx_report_handler.h"
#include "gen/scheduler_mapping_thread.h"
#include "gen/scheduler_mapping_thread_signal.h"
#include "gen/scheduler_mapping_timer.h"
#include "runtime/environment.h"
#include "runtime/hot_path.h"
#include "rvx/rvx_layer.h"

#include <algorithm>
#include <string>

namespace rvx {

namespace {

constexpr const char* kSchedulerInterfaceName = "loom.SchedulerInterfaceForComponents";
// The asynchronous thread delivers debugger messages on its own stack, nested
// up to the router's bound while handlers wait for answers; SystemC's default
// stack is too small for the deepest such delivery.
constexpr int kAsyncThreadStackSize = 1 << 20;

// Drops the lookup's result, so a caller that must know whether the variable exists asks
// env_present().
std::string read_env(const char* name) {
    std::string value;
    GLWEnvironmentVariables::try_get_env(name, value, true);
    return value;
}

bool env_present(const char* name) {
    std::string ignored;
    return GLWEnvironmentVariables::try_get_env(name, ignored, true);
}

// Removes the first match only and does not delete the item; an item not in the list is ignored.
template <class T>
void erase_one(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

}  // namespace

// The calling thread is recorded as the simulation thread, which on_simulation_thread() compares
// against. The diagnostic flags are read early because the reports further down depend on them.
scheduler_mapping::scheduler_mapping(rvx_simcontrol_if* controller)
    : controller_(controller), registry_("rvx::scheduler_mapping::schedulerInterfaceRegistry") {
    createMutex(&callbacks_mutex_);
    registry_.registerInterface("quorix.CAInterface", 0, &registry_);
    if (env_present("RVX_XSM_VERBOSE"))
        diagnostic_flags_ = parse_diagnostic_flags(read_env("RVX_XSM_VERBOSE").c_str());
    if (diagnostic_flags_ != 0)
        scheduler_report(kTypeMapping, __LINE__,
                         "scheduler_mapping(): enabled verbose messages (flags 0x%04X)", diagnostic_flags_);
    getReportHandler()->info_at_verbosity(
        500, "rvx::rvx_report_sc_time_has_from_value()", "gen/rvx_sc_time_from_value", __LINE__,
        "SystemC implementation has sc_core::sc_time::from_value(sc_dt::uint64)");
    simulation_thread_.store(std::this_thread::get_id());
    stop_request_ = std::make_unique<async_request>("rvx__async_stop_request");
    stop_request_proxy_ = std::make_unique<clear_stop_request_proxy_class>(this);
    stop_query_ = std::make_unique<scheduler_stop_query>(this);
    registry_.registerInterface(loom::v1_scheduler::kStopQueryName, 0, stop_query_.get());
    pending_callbacks_ = std::make_unique<async_request>("rvx__pending_async_callbacks");
    sc_core::sc_spawn_options async_options;
    async_options.set_stack_size(kAsyncThreadStackSize);
    // Before the simulation starts this only creates the process; its body first runs when the
    // kernel initializes, after the constructor has set the remaining members.
    async_thread_ = sc_core::sc_spawn([this] { async_thread_proc(); }, "rvx__async_thread", &async_options);
    RVX_SCHED_REPORT(this, kDiagStop, kTypeMapping, "scheduler_mapping(): created async_thread...");
    registry_.registerInterface(kSchedulerInterfaceName, 1, this);
    // Only the exact text "1" turns this on; "true" or "01" leaves it off.
    quantum_management_ = read_env("GLINTRUN_DISABLE_TA") == "1";
    // Comes last, so whoever finds the current mapping finds it fully built. A controller shutdown
    // from another thread during construction still sees none and is deferred until
    // get_scheduler_mapping() replays it.
    rvx_set_curr_scheduler_mapping(this);
}

// Withdraws the mapping first so that it is no longer found while its parts go, but leaves another
// mapping that has become current in place. Timers, threads and signals still listed are not
// deleted. The stop query is left to member destruction, where the registry holding its pointer
// goes before it.
scheduler_mapping::~scheduler_mapping() {
    if (rvx_get_curr_scheduler_mapping() == this) rvx_set_curr_scheduler_mapping(nullptr);
    stop_request_proxy_.reset();
    stop_request_.reset();
    pending_callbacks_.reset();
    async_thread_ = sc_core::sc_process_handle();
    destroyMutex(&callbacks_mutex_);
}

quorix::CAInterface* scheduler_mapping::findInterface(const char* name, uint32_t minRevision,
                                                      uint32_t* revision) {
    return registry_.findInterface(name, minRevision, revision);
}

scheduler_mapping::Timer* scheduler_mapping::createTimer(const char* name, TimerCallback* callback) {
    if (!callback) return nullptr;
    return new scheduler_mapping_Timer(this, name ? name : "_anonymous_timer_", callback);
}

scheduler_mapping::ThreadSignal* scheduler_mapping::createThreadSignal(const char* name) {
    if (!name) name = "_anonymous_thread_signal_";
    RVX_SCHED_REPORT(this, kDiagThreadSignals, kTypeMapping, "createThreadSignal(name=%s)", name);
    return new scheduler_mapping_ThreadSignal(this, name);
}

// Without a runnable there is nothing to run and the result is null; that test must precede the
// report, which asks the runnable for its name.
scheduler_mapping::SchedulerThread* scheduler_mapping::createThread(const char* name,
                                                                    SchedulerRunnable* runnable) {
    if (!runnable) return nullptr;
    if (!name) name = "_anonymous_thread_";
    RVX_SCHED_REPORT(this, kDiagThreads, kTypeMapping, "createThread(name=%s, runnable=%s)", name,
                     name_or_null(runnable->getName()));
    return new scheduler_mapping_Thread(this, name, runnable);
}

// Relaxed order is enough, as only the id itself is compared and no other data is read on the
// strength of it.
bool scheduler_mapping::on_simulation_thread() const {
    return std::this_thread::get_id() == simulation_thread_.load(std::memory_order_relaxed);
}

// Null outside a process and for a process the mapping has no thread record of, such as a SystemC
// method. Uses find because indexing would insert an empty entry for each foreign process.
ZRK_HOT scheduler_mapping_sc_thread* scheduler_mapping::current_sc_thread() const {
    const sc_core::sc_object* process = sc_core::sc_get_current_process_b();
    if (!process) return nullptr;
    auto it = thread_map_.find(process);
    return it == thread_map_.end() ? nullptr : it->second;
}

// The host thread is tested first: the kernel's current process and the unlocked thread_map_ may
// be read only on the simulation thread. A record without a face also gives null.
scheduler_mapping::SchedulerThread* scheduler_mapping::currentThread() {
    if (!on_simulation_thread() || !sc_core::sc_is_running()) return nullptr;
    scheduler_mapping_sc_thread* record = current_sc_thread();
    return record && record->face() ? scheduler_mapping_Thread::from_face(record->face()) : nullptr;
}

void scheduler_mapping::add_sc_thread(scheduler_mapping_sc_thread* record) {
    const sc_core::sc_object* process = record->handle.get_process_object();
    RVX_SCHED_REPORT(this, kDiagThreads, kTypeMapping, "add_sc_thread(): sc_thread_map[%p] -> %p",
                     static_cast<const void*>(process), static_cast<void*>(record));
    thread_map_[process] = record;
}

// The record's handle must still refer to its process, which supplies the key. The entry is erased
// only if it still holds this record: a later process at the same address may have replaced it,
// and a late removal must not drop the newcomer.
void scheduler_mapping::remove_sc_thread(scheduler_mapping_sc_thread* record) {
    const sc_core::sc_object* process = record->handle.get_process_object();
    auto it = thread_map_.find(process);
    if (it == thread_map_.end() || it->second != record) return;
    RVX_SCHED_REPORT(this, kDiagThreads, kTypeMapping, "remove_sc_thread(): erasing sc_thread_map[%p] -> %p",
                     static_cast<const void*>(process), static_cast<void*>(record));
    thread_map_.erase(it);
}

// Methods have a table apart from threads, so current_sc_thread() does not take a method for a
// thread that can wait.
void scheduler_mapping::add_sc_method(scheduler_mapping_sc_method* record) {
    const sc_core::sc_object* process = record->handle.get_process_object();
    RVX_SCHED_REPORT(this, kDiagThreads, kTypeMapping, "add_sc_method(): sc_method_map[%p] -> %p",
                     static_cast<const void*>(process), static_cast<void*>(record));
    method_map_[process] = record;
}

void scheduler_mapping::remove_sc_method(scheduler_mapping_sc_method* record) {
    const sc_core::sc_object* process = record->handle.get_process_object();
    auto it = method_map_.find(process);
    if (it == method_map_.end() || it->second != record) return;
    RVX_SCHED_REPORT(this, kDiagThreads, kTypeMapping, "remove_sc_method(): erasing sc_method_map[%p] -> %p",
                     static_cast<const void*>(process), static_cast<void*>(record));
    method_map_.erase(it);
}

void scheduler_mapping::add_thread(scheduler_mapping_Thread* thread) {
    threads_.push_back(thread);
}

void scheduler_mapping::remove_thread(scheduler_mapping_Thread* thread) {
    RVX_SCHED_REPORT(this, kDiagThreads, kTypeMapping, "remove_thread()");
    erase_one(threads_, thread);
}

void scheduler_mapping::add_timer(scheduler_mapping_Timer* timer) {
    timers_.push_back(timer);
}

void scheduler_mapping::remove_timer(scheduler_mapping_Timer* timer) {
    RVX_SCHED_REPORT(this, kDiagTimers, kTypeMapping, "remove_timer()");
    erase_one(timers_, timer);
}

// Duplicates are not checked: a signal added twice stays listed until it has been removed twice.
void scheduler_mapping::add_thread_signal(scheduler_mapping_ThreadSignal* signal) {
    thread_signals_.push_back(signal);
}

void scheduler_mapping::remove_thread_signal(scheduler_mapping_ThreadSignal* signal) {
    RVX_SCHED_REPORT(this, kDiagThreadSignals, "scheduler_mapping", "remove_thread_signal()");
    erase_one(thread_signals_, signal);
}

}  // namespace rvx
