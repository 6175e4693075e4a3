/*
 * Runs scheduler threads as SystemC thread processes. start() creates a shared record and spawns a
 * process on it; the process enters thread_proc(), which goes through the record's face to
 * run_body() and so to the runnable's threadProc(). Either side may end first, the body by
 * returning or the thread object by being destroyed, and whichever does so terminates the thread
 * and unregisters the record. Quantum lengths arrive in seconds and are converted to cycles at the
 * thread's cached frequency before they reach the runnable.
 */
#include "gen/scheduler_mapping_thread.h"

#include "gen/quantum_math.h"
#include "gen/rvx_report_handler.h"
#include "gen/scheduler_mapping.h"
#include "rvx/rvx_layer.h"

namespace rvx {

namespace {

using loom::v1_scheduler::TP_BREAK_QUANTUM;
using loom::v1_scheduler::TP_DEFAULT_QUANTUM_SIZE;
using loom::v1_scheduler::TP_STACK_SIZE;

const char* source_name(loom::v1_scheduler::FrequencySource* source) {
    return source ? name_or_null(source->getName()) : "(NULL)";
}

double source_frequency(loom::v1_scheduler::FrequencySource* source) {
    return source ? source->getFrequency() : 0.0;
}

}  // namespace

void scheduler_mapping_sc_thread::thread_proc() {
    // The thread object may have been destroyed between start() and the first run of this process.
    if (!face_) return;
    const char* name = face_->getName();
    RVX_SCHED_REPORT(mapping_, kDiagThreads, kTypeScThread, "thread_proc() name=%s: enter", name);
    if (mapping_->quantum_management()) {
        // Read again here because the global quantum may have changed since start() passed it on.
        double seconds = mapping_->getGlobalQuantumSeconds();
        RVX_SCHED_REPORT(
            mapping_, kDiagThreads, kTypeScThread,
            "set_default_quantum_size() name=%s: tlm::tlm_global_quantum::instance().get()=%.9fs", name,
            seconds);
        face_->set_default_quantum_size(seconds);
    }
    face_->run_body();
    // The body may have destroyed its own thread object. The destructor has then already done the
    // clean-up below, and calling through the old face would touch a dead object.
    if (!face_) return;
    RVX_SCHED_REPORT(mapping_, kDiagThreads, kTypeScThread,
                     "thread_proc() name=%s: thread terminated because thread function returned",
                     face_->getName());
    RVX_SCHED_REPORT(mapping_, kDiagThreads, kTypeScThread, "terminate() name=%s", face_->getName());
    face_->terminate();
    // With the face cleared, the destructor later skips its own terminate() and detach().
    face_ = nullptr;
    mapping_->remove_sc_thread(this);
}

void scheduler_mapping_sc_thread::park() {
    // The loop keeps the promise not to return even if the process is resumed by something other
    // than this event.
    for (;;) sc_core::wait(never_);
}

scheduler_mapping_Thread::scheduler_mapping_Thread(scheduler_mapping* mapping, const char* name,
                                                   loom::v1_scheduler::SchedulerRunnable* runnable)
    : name_(name), mapping_(mapping), runnable_(runnable) {
    mapping_->add_thread(this);
}

scheduler_mapping_Thread::~scheduler_mapping_Thread() {
    RVX_SCHED_REPORT(mapping_, kDiagThreads, kTypeThread, "~scheduler_mapping_Thread() name=%s", getName());
    if (source_) source_->removeObserver(this);
    mapping_->remove_thread(this);
    if (!record_) return;
    RVX_SCHED_REPORT(mapping_, kDiagThreads, kTypeScThread, "~scheduler_mapping_sc_thread() name=%s",
                     getName());
    RVX_SCHED_REPORT(mapping_, kDiagThreads, kTypeScThread, "terminate() name=%s", getName());
    // A face still set means the body has not returned, so the terminate() that thread_proc()
    // would have made happens here. After a normal return thread_proc() has already removed the
    // record, and remove_sc_thread() below receives it a second time.
    if (record_->face()) {
        terminate();
        record_->detach();
    }
    mapping_->remove_sc_thread(record_.get());
    // A process still suspended keeps the record; releasing the handle lets a
    // finished process go.
    record_->handle = sc_core::sc_process_handle();
    record_.reset();
}

void scheduler_mapping_Thread::setFrequency(FrequencySource* source) {
    // Without quantum management the call only draws a warning; the source is still taken over.
    if (!mapping_->quantum_management())
        getReportHandler()->warning(RVX_ID_GLW_DEPRECATION, "gen/rvx_scheduler_mapping", __LINE__,
                                    "%s: loom::SchedulerThread::setFrequency() is not supported", getName());
    RVX_SCHED_REPORT(mapping_, kDiagThreads, kTypeThread, "setFrequency(%s:%.1fHz) name=%s",
                     source_name(source), source_frequency(source), getName());
    // Leaving the old source before joining the new one keeps the thread registered with one
    // source at most, even when both are the same. A null source leaves the frequency at 0 Hz.
    if (source_) source_->removeObserver(this);
    source_ = source;
    frequency_ = source_frequency(source);
    if (source_) source_->addObserver(this);
}

void scheduler_mapping_Thread::start() {
    RVX_SCHED_REPORT(mapping_, kDiagThreads, kTypeThread, "start() name=%s", getName());
    // A thread starts at most once: record_ stays set after the body has returned, so a later call
    // does nothing.
    if (record_ || terminated_) return;
    if (mapping_->quantum_management()) {
        double seconds = mapping_->getGlobalQuantumSeconds();
        RVX_SCHED_REPORT(
            mapping_, kDiagThreads, kTypeThread,
            "set_default_quantum_size() name=%s: tlm::tlm_global_quantum::instance().get()=%.9fs", getName(),
            seconds);
        set_default_quantum_size(seconds);
    }
    record_ = std::make_shared<scheduler_mapping_sc_thread>(mapping_, this);
    RVX_SCHED_REPORT(mapping_, kDiagThreads, kTypeScThread, "scheduler_mapping_sc_thread() name=%s",
                     getName());
    uint64_t requested = 0;
    // The return value is passed on with the size, so that thread_stack_size() can tell a missing
    // answer from a requested size of 0.
    bool answered = runnable_->getThreadProperty(TP_STACK_SIZE, &requested);
    size_t stack_size = thread_stack_size(answered, requested);
    RVX_SCHED_REPORT(mapping_, kDiagSystemC, kTypeScThread,
                     "scheduler_mapping_sc_thread('%s'): sc_core::sc_spawn(thread_proc, stack_size=%d)",
                     getName(), static_cast<int>(stack_size));
    sc_core::sc_spawn_options options;
    options.set_stack_size(static_cast<int>(stack_size));
    // The lambda holds its own reference, so the record stays valid for the process after the
    // destructor drops record_. Given a null name, SystemC generates a unique process name itself.
    std::shared_ptr<scheduler_mapping_sc_thread> record = record_;
    record_->handle = sc_core::sc_spawn([record] { record->thread_proc(); }, nullptr, &options);
    mapping_->add_sc_thread(record_.get());
    RVX_SCHED_REPORT(mapping_, kDiagThreads, kTypeThread, "start() name=%s returned", getName());
}

void scheduler_mapping_Thread::notifyFrequencyChanged(FrequencySource* source) {
    RVX_SCHED_REPORT(mapping_, kDiagThreads, kTypeThread, "notifyFrequencyChanged(%s:%.1fHz) name=%s",
                     source_name(source), source_frequency(source), getName());
    // The rate comes from the registered source; the argument serves only the report. Cycle counts
    // already handed to the runnable are not recomputed.
    frequency_ = source_frequency(source_);
}

void scheduler_mapping_Thread::notifyFrequencySourceDestroyed(FrequencySource* source) {
    RVX_SCHED_REPORT(mapping_, kDiagThreads, kTypeThread, "notifyFrequencySourceDestroyed(%s:%.1fHz) name=%s",
                     source_name(source), source_frequency(source), getName());
    // Forgetting the source keeps setFrequency() and the destructor from calling removeObserver()
    // on a destroyed object.
    source_ = nullptr;
    frequency_ = 0.0;
}

void scheduler_mapping_Thread::run_body() {
    runnable_->threadProc();
}

// frequency_ is 0.0 while no source is set, and that zero then goes into the conversion.
uint64_t scheduler_mapping_Thread::quantum_cycles(double seconds) const {
    return quantum_size_in_cycles(seconds, frequency_);
}

void scheduler_mapping_Thread::set_default_quantum_size(double seconds) {
    uint64_t cycles = quantum_cycles(seconds);
    RVX_SCHED_REPORT(
        mapping_, kDiagThreads, kTypeThread,
        "set_default_quantum_size(%.9fs) name=%s: runnable->setThreadProperty(TP_DEFAULT_QUANTUM_SIZE, "
        "ticks=%llu)",
        seconds, getName(), static_cast<unsigned long long>(cycles));
    runnable_->setThreadProperty(TP_DEFAULT_QUANTUM_SIZE, cycles);
}

// Passes the count as a property, whereas break_quantum() makes the same conversion and calls
// breakQuantum() on the runnable directly.
void scheduler_mapping_Thread::set_next_quantum_size(double seconds) {
    uint64_t cycles = quantum_cycles(seconds);
    RVX_SCHED_REPORT(
        mapping_, kDiagThreads, kTypeThread,
        "set_next_quantum_size(%.9fs) name=%s: runnable->setThreadProperty(TP_BREAK_QUANTUM, ticks=%llu)",
        seconds, getName(), static_cast<unsigned long long>(cycles));
    runnable_->setThreadProperty(TP_BREAK_QUANTUM, cycles);
}

void scheduler_mapping_Thread::break_quantum(double seconds) {
    uint64_t cycles = quantum_cycles(seconds);
    RVX_SCHED_REPORT(mapping_, kDiagThreads, kTypeThread,
                     "break_quantum(%.9fs) name=%s: runnable->breakQuantum(ticks=%llu)", seconds, getName(),
                     static_cast<unsigned long long>(cycles));
    runnable_->breakQuantum(cycles);
}

// True tells scheduler_mapping::stopRequest() that the runnable has taken the request; on false
// the mapping raises its own.
bool scheduler_mapping_Thread::stopRequest() {
    return runnable_->stopRequest();
}

// Only marks the thread so that start() refuses it from now on; the SystemC process is not killed
// here.
void scheduler_mapping_Thread::terminate() {
    terminated_ = true;
}

}  // namespace rvx
