// Scheduler threads on SystemC thread processes.
#pragma once

#include "framework/sched/frequency_source.h"
#include "framework/sched/scheduler_thread.h"

#include <systemc>

#include <memory>
#include <string>

namespace rvx {

class scheduler_mapping;

// A scheduler thread as its SystemC record sees it.
class scheduler_mapping_sc_thread_runnable {
public:
    virtual const char* getName() = 0;
    virtual void run_body() = 0;
    virtual void set_default_quantum_size(double seconds) = 0;
    virtual void break_quantum(double seconds) = 0;
    virtual void set_next_quantum_size(double seconds) = 0;
    virtual bool stopRequest() = 0;
    virtual void terminate() = 0;
    virtual loom::v1_scheduler::SchedulerRunnable* getRunnable() = 0;
    virtual ~scheduler_mapping_sc_thread_runnable() = default;
};

// One started thread's SystemC process. The process keeps the record alive
// for as long as it exists; the face is cleared when the body has returned or
// the thread object has been destroyed, after which the process never runs
// the body again.
class scheduler_mapping_sc_thread {
public:
    scheduler_mapping_sc_thread(scheduler_mapping* mapping, scheduler_mapping_sc_thread_runnable* face)
        : mapping_(mapping), face_(face) {}

    void thread_proc();
    scheduler_mapping_sc_thread_runnable* face() const { return face_; }
    // The thread object is gone.
    void detach() { face_ = nullptr; }
    // Suspends the calling process for good: its thread object is gone.
    [[noreturn]] void park();

    sc_core::sc_process_handle handle;

private:
    scheduler_mapping* mapping_;
    scheduler_mapping_sc_thread_runnable* face_;
    sc_core::sc_event never_;
};

class scheduler_mapping_Thread : public loom::v1_scheduler::SchedulerThread,
                                 public loom::v1_scheduler::FrequencyObserver,
                                 public scheduler_mapping_sc_thread_runnable {
public:
    using FrequencySource = loom::v1_scheduler::FrequencySource;

    scheduler_mapping_Thread(scheduler_mapping* mapping, const char* name,
                             loom::v1_scheduler::SchedulerRunnable* runnable);
    ~scheduler_mapping_Thread() override;

    static scheduler_mapping_Thread* from_face(scheduler_mapping_sc_thread_runnable* face) {
        return static_cast<scheduler_mapping_Thread*>(face);
    }

    const char* getName() override { return name_.c_str(); }
    void setFrequency(FrequencySource* source) override;
    void start() override;
    loom::v1_scheduler::SchedulerRunnable* getRunnable() override { return runnable_; }

    void notifyFrequencyChanged(FrequencySource* source) override;
    void notifyFrequencySourceDestroyed(FrequencySource* source) override;

    void run_body() override;
    void set_default_quantum_size(double seconds) override;
    void break_quantum(double seconds) override;
    void set_next_quantum_size(double seconds) override;
    bool stopRequest() override;
    void terminate() override;

private:
    uint64_t quantum_cycles(double seconds) const;
    double global_quantum_seconds() const;

    std::string name_;
    scheduler_mapping* mapping_;
    FrequencySource* source_ = nullptr;
    double frequency_ = 0.0;
    loom::v1_scheduler::SchedulerRunnable* runnable_;
    std::shared_ptr<scheduler_mapping_sc_thread> record_;
    bool terminated_ = false;
};

}  // namespace rvx
