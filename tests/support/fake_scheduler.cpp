/*
 * A scheduler moved by hand: advance steps simulated time from one timer deadline to the next, and
 * serveCallbacks runs what is queued. While it lives it is the export layer's current scheduler.
 * Timers enter themselves in its list and leave it through a raw pointer, so they must be
 * destroyed before it.
 */
#include "tests/support/fake_scheduler.h"

#include "rvx/global_interface.h"
#include "rvx/rvx_layer.h"

#include <algorithm>
#include <cstring>

namespace zrk_test {

using namespace loom::v1_scheduler;

class FakeScheduler::FakeTimer : public Timer {
public:
    FakeTimer(FakeScheduler* owner, std::string name, TimerCallback* callback)
        : owner_(owner), name_(std::move(name)), callback_(callback) {
        owner_->timers_.push_back(this);
    }
    ~FakeTimer() override {
        auto& list = owner_->timers_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    const char* getName() override { return name_.c_str(); }
    void setFrequency(FrequencySource*) override {}
    void cancel() override { armed = false; }
    bool set(uint64_t ticks) override {
        armed = true;
        deadline = owner_->now_ + ticks;
        return true;
    }
    bool isSet() override { return armed; }
    uint64_t remaining() override { return armed ? deadline - owner_->now_ : 0; }

    // Disarmed before the callback, which may arm it again itself; a nonzero result then sets the
    // next deadline, counted from the one just reached.
    void expire() {
        armed = false;
        if (uint64_t next = callback_->timerExpired()) set(next);
    }

    bool armed = false;
    uint64_t deadline = 0;

private:
    FakeScheduler* owner_;
    std::string name_;
    TimerCallback* callback_;
};

FakeScheduler::FakeScheduler(double tickLength) : tickLength_(tickLength) {
    rvx::rvx_set_curr_scheduler_mapping(this);
}

FakeScheduler::~FakeScheduler() {
    // Clears the mapping without checking whose it is, so keep one scheduler alive at a time.
    rvx::rvx_set_curr_scheduler_mapping(nullptr);
}

loom::SimulationContext* FakeScheduler::context() {
    return &rvx::rvx_get_simulation_engine();
}

quorix::CAInterface* FakeScheduler::findInterface(const char* name, uint32_t minRevision,
                                                  uint32_t* revision) {
    if (std::strcmp(name, "loom.SchedulerInterfaceForComponents") != 0 || minRevision > 1) return nullptr;
    if (revision) *revision = 1;
    return this;
}

Timer* FakeScheduler::createTimer(const char* name, TimerCallback* callback) {
    // Deleting the timer is left to the caller.
    return new FakeTimer(this, name ? name : "_anonymous_timer_", callback);
}

void FakeScheduler::removeCallback(SchedulerCallback* callback) {
    queue_.erase(std::remove(queue_.begin(), queue_.end(), callback), queue_.end());
}

Timer* FakeScheduler::findTimer(const std::string& name) {
    for (FakeTimer* timer : timers_) {
        if (timer->getName() == name) return timer;
    }
    return nullptr;
}

void FakeScheduler::advance(uint64_t ticks) {
    const uint64_t target = now_ + ticks;
    for (;;) {
        // Searched afresh each round, as an expiry may arm, create or destroy timers. With a
        // period of 10, advance(25) from 0 expires at 10 and 20, then leaves the time at 25. On
        // equal deadlines the earlier created goes first.
        FakeTimer* due = nullptr;
        for (FakeTimer* timer : timers_) {
            if (timer->armed && timer->deadline <= target && (!due || timer->deadline < due->deadline))
                due = timer;
        }
        if (!due) break;
        now_ = due->deadline;
        due->expire();
    }
    now_ = target;
}

void FakeScheduler::serveCallbacks() {
    while (!queue_.empty()) {
        SchedulerCallback* callback = queue_.front();
        // Removed before it runs, so a callback may queue itself again; this same loop then serves
        // it.
        queue_.pop_front();
        callback->run();
    }
}

}  // namespace zrk_test
