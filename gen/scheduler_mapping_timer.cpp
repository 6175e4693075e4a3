/*
 * Runs scheduler timers as SystemC method processes. Each timer has a shared record with an event;
 * arm() schedules that event, the kernel then runs method_proc(), and expire() calls the timer
 * callback, whose return value can arm the next round. The armed and closing flags decide whether
 * a run of the process still counts, so they must change together with the event.
 */
#include "gen/scheduler_mapping_timer.h"

#include "gen/quantum_math.h"
#include "gen/rvx_report_handler.h"
#include "gen/scheduler_mapping.h"
#include "gen/time_conversion.h"
#include "rvx/rvx_layer.h"

namespace rvx {

void scheduler_mapping_sc_method::method_proc() {
    RVX_SCHED_REPORT(mapping_, kDiagTimers, kTypeScMethod, "method_proc() name=%s: enter",
                     face_ ? face_->getName() : "(NULL)");
    if (!face_) return;
    face_->expire();
    // The face is tested again because the callback may have destroyed the timer during expire().
    RVX_SCHED_REPORT(mapping_, kDiagTimers, kTypeScMethod, "method_proc() name=%s: leave",
                     face_ ? face_->getName() : "(NULL)");
}

scheduler_mapping_Timer::scheduler_mapping_Timer(scheduler_mapping* mapping, const char* name,
                                                 loom::v1_scheduler::TimerCallback* callback)
    : name_(name), mapping_(mapping), callback_(callback) {
    RVX_SCHED_REPORT(mapping_, kDiagTimers, kTypeMapping, "createTimer(name=%s)", getName());
    RVX_SCHED_REPORT(mapping_, kDiagTimers, kTypeTimer, "scheduler_mapping_Timer() name=%s", getName());
    record_ = std::make_shared<scheduler_mapping_sc_method>(mapping_, this);
    RVX_SCHED_REPORT(mapping_, kDiagThreads, kTypeScMethod, "scheduler_mapping_sc_method() name=%s",
                     getName());
    RVX_SCHED_REPORT(mapping_, kDiagSystemC, kTypeScMethod,
                     "scheduler_mapping_sc_method('%s'): sc_core::sc_spawn(method_proc, stack_size=%d)",
                     getName(), static_cast<int>(kMinThreadStackSize));
    sc_core::sc_spawn_options options;
    options.spawn_method();
    // The record must exist by now, since the process is made sensitive to the event inside it.
    options.set_sensitivity(&record_->event());
    // Without this the kernel would run the method once at the start, before the event has fired.
    options.dont_initialize();
    options.set_stack_size(static_cast<int>(kMinThreadStackSize));
    std::shared_ptr<scheduler_mapping_sc_method> record = record_;
    record_->handle = sc_core::sc_spawn([record] { record->method_proc(); }, nullptr, &options);
    mapping_->add_sc_method(record_.get());
    mapping_->add_timer(this);
}

// Closing and detaching come before the record is released, so a late run of the process stops at
// the null face. Emptying the handle also breaks the cycle in which the record refers to its
// process and the process holds the record.
scheduler_mapping_Timer::~scheduler_mapping_Timer() {
    RVX_SCHED_REPORT(mapping_, kDiagTimers, kTypeTimer, "~scheduler_mapping_Timer() name=%s", getName());
    disarm();
    mapping_->remove_timer(this);
    close_timer();
    record_->detach();
    mapping_->remove_sc_method(record_.get());
    // The process keeps the record and its event: a notification already on
    // its way finds no timer behind it.
    record_->handle = sc_core::sc_process_handle();
    record_.reset();
}

void scheduler_mapping_Timer::setFrequency(loom::v1_scheduler::FrequencySource*) {
    getReportHandler()->warning(RVX_ID_GLW_DEPRECATION, "gen/rvx_scheduler_mapping", __LINE__,
                                "%s: loom::Timer::setFrequency() is not supported", getName());
}

void scheduler_mapping_Timer::arm(uint64_t ticks) {
    const sc_core::sc_time delay = delay_within_time(ticks);
    // Taken back from the delay, so that remaining() counts from what was really scheduled and not
    // from the requested ticks.
    interval_ = sc_time_to_ticks(delay);
    armed_ = true;
    start_time_ = sc_time_to_ticks(current_sc_time());
    RVX_SCHED_REPORT(mapping_, kDiagSystemC, kTypeScEvent, "notify('%s'): sc_event::notify(%llu)",
                     event_name_, static_cast<unsigned long long>(interval_));
    // A zero delay makes a delta notification, so even then the callback runs later and not inside
    // this call.
    record_->event().notify(delay);
}

void scheduler_mapping_Timer::disarm() {
    if (!armed_) return;
    RVX_SCHED_REPORT(mapping_, kDiagSystemC, kTypeScEvent, "notify('%s'): sc_event::cancel()", event_name_);
    record_->event().cancel();
    interval_ = 0;
    armed_ = false;
}

void scheduler_mapping_Timer::cancel() {
    RVX_SCHED_REPORT(mapping_, kDiagTimers, kTypeTimer, "cancel() name=%s", getName());
    disarm();
}

bool scheduler_mapping_Timer::set(uint64_t ticks) {
    RVX_SCHED_REPORT(mapping_, kDiagTimers, kTypeTimer, "set(ticks=%llu)=%d name=%s",
                     static_cast<unsigned long long>(ticks), 1, getName());
    // A closed timer still answers true but arms nothing.
    if (closing_) return true;
    // An sc_event keeps only its earliest pending notification. Without the cancel, a timer set to
    // 100 ticks and then to 500 would still fire after 100.
    disarm();
    arm(ticks);
    return true;
}

bool scheduler_mapping_Timer::isSet() {
    RVX_SCHED_REPORT(mapping_, kDiagTimers, kTypeTimer, "isSet()=%d name=%s (timer_interval=%llu)",
                     armed_ ? 1 : 0, getName(), static_cast<unsigned long long>(interval_));
    return armed_;
}

uint64_t scheduler_mapping_Timer::remaining() {
    uint64_t now = sc_time_to_ticks(current_sc_time());
    // Armed at 1000 for 500 ticks and asked at 1200, this gives 500 + 1000 - 1200 = 300.
    uint64_t left = armed_ ? interval_ + start_time_ - now : 0;
    RVX_SCHED_REPORT(mapping_, kDiagTimers, kTypeTimer, "remaining()=%llu name=%s current=%llu",
                     static_cast<unsigned long long>(left), getName(), static_cast<unsigned long long>(now));
    return left;
}

void scheduler_mapping_Timer::close_timer() {
    disarm();
    // Nothing resets this flag, so a closed timer cannot be armed again.
    closing_ = true;
}

void scheduler_mapping_Timer::expire() {
    if (closing_ || !armed_) return;
    record_->event().cancel();
    // The timer is marked idle before the callback, which therefore sees isSet() as false and may
    // call set() itself.
    armed_ = false;
    interval_ = 0;
    // The process keeps the record alive even if the callback destroys the timer.
    scheduler_mapping_sc_method* record = record_.get();
    uint64_t next = callback_->timerCallback();
    // The face must be tested first: if it is null the timer is gone and closing_ may not be read.
    // A return of 0 requests no further round but leaves a set() made by the callback in force.
    if (!record->face() || next == 0 || closing_) return;
    // A nonzero return replaces whatever the callback has set: 250 returned at time 1000 expires
    // at 1250.
    disarm();
    arm(next);
}

}  // namespace rvx
