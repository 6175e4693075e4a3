// Scheduler timers on SystemC method processes.
#pragma once

#include "framework/sched/timer.h"

#include <systemc>

#include <memory>
#include <string>

namespace rvx {

class scheduler_mapping;

// A timer as its SystemC record sees it.
class scheduler_mapping_sc_method_runnable {
public:
    virtual const char* getName() = 0;
    // Disarms the timer for good.
    virtual void close_timer() = 0;
    virtual void expire() = 0;
    virtual ~scheduler_mapping_sc_method_runnable() = default;
};

// A timer's method process and the event it is sensitive to. The process
// keeps the record, and so the event, alive for as long as it exists; the
// face is cleared when the timer is destroyed, after which a run of the
// process does nothing.
class scheduler_mapping_sc_method {
public:
    scheduler_mapping_sc_method(scheduler_mapping* mapping, scheduler_mapping_sc_method_runnable* face)
        : mapping_(mapping), face_(face) {}

    void method_proc();
    sc_core::sc_event& event() { return event_; }
    scheduler_mapping_sc_method_runnable* face() const { return face_; }
    void detach() { face_ = nullptr; }

    sc_core::sc_process_handle handle;

private:
    scheduler_mapping* mapping_;
    scheduler_mapping_sc_method_runnable* face_;
    sc_core::sc_event event_;
};

class scheduler_mapping_Timer : public loom::v1_scheduler::Timer,
                                public scheduler_mapping_sc_method_runnable {
public:
    scheduler_mapping_Timer(scheduler_mapping* mapping, const char* name,
                            loom::v1_scheduler::TimerCallback* callback);
    ~scheduler_mapping_Timer() override;

    const char* getName() override { return name_.c_str(); }
    void setFrequency(loom::v1_scheduler::FrequencySource* source) override;
    void cancel() override;
    bool set(uint64_t ticks) override;
    bool isSet() override;
    uint64_t remaining() override;

    void close_timer() override;
    void expire() override;

private:
    void arm(uint64_t ticks);
    void disarm();

    std::string name_;
    scheduler_mapping* mapping_;
    loom::v1_scheduler::TimerCallback* callback_;
    uint64_t interval_ = 0;
    uint64_t start_time_ = 0;
    const char* event_name_ = "timer_loop_event";
    bool armed_ = false;
    bool closing_ = false;
    std::shared_ptr<scheduler_mapping_sc_method> record_;
};

}  // namespace rvx
