// A scheduler whose time moves only when a test advances it: timers fire in
// deadline order, callbacks run when the queue is served. It registers
// itself as the export layer's "scheduler" component while it exists, so
// components built with `context()` find it.
#pragma once

#include "framework/sched/scheduler_interface.h"
#include "framework/sched/simulation_engine.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace zrk_test {

class FakeScheduler : public loom::v1_scheduler::SchedulerInterfaceForComponents {
public:
    using FrequencySource = loom::v1_scheduler::FrequencySource;
    using SchedulerCallback = loom::v1_scheduler::SchedulerCallback;
    using SchedulerRunnable = loom::v1_scheduler::SchedulerRunnable;
    using SchedulerThread = loom::v1_scheduler::SchedulerThread;
    using ThreadSignal = loom::v1_scheduler::ThreadSignal;
    using Timer = loom::v1_scheduler::Timer;
    using TimerCallback = loom::v1_scheduler::TimerCallback;

    explicit FakeScheduler(double tickLength = 1e-12);
    ~FakeScheduler() override;

    // The context that reaches this scheduler.
    static loom::SimulationContext* context();

    // Fires every timer due up to now + ticks, in deadline order.
    void advance(uint64_t ticks);
    // Runs the queued callbacks in order.
    void serveCallbacks();
    // The armed timer of that name, or null.
    Timer* findTimer(const std::string& name);

    quorix::CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) override;
    Timer* createTimer(const char* name, TimerCallback* callback) override;
    ThreadSignal* createThreadSignal(const char*) override { return nullptr; }
    void wait(uint64_t) override {}
    void wait(uint64_t, FrequencySource*) override {}
    void wait(ThreadSignal*) override {}
    void setGlobalQuantum(uint64_t) override {}
    void setGlobalQuantum(uint64_t, FrequencySource*) override {}
    uint64_t getGlobalQuantum() override { return 0; }
    double getGlobalQuantumSeconds() override { return 0; }
    void setMinSyncLatency(uint64_t) override {}
    void setMinSyncLatency(uint64_t, FrequencySource*) override {}
    uint64_t getMinSyncLatency() override { return 0; }
    double getMinSyncLatencySeconds() override { return 0; }
    void reservedTickSetting(uint64_t) override {}
    void reservedCycleSetting(uint64_t, FrequencySource*) override {}
    uint64_t getNextSyncPoint() override { return 0; }
    double getNextSyncPointSeconds() override { return 0; }
    void getSyncPointsSeconds(double*, double*) override {}
    void getSyncPoints(uint64_t*, uint64_t*) override {}
    void addCallback(SchedulerCallback* callback) override { queue_.push_back(callback); }
    void removeCallback(SchedulerCallback* callback) override;
    uint64_t getCurrentTime() override { return now_; }
    double getCurrentTimeSeconds() override { return now_ * tickLength_; }
    double getTickLength() override { return tickLength_; }
    void setTickLength(double seconds) override { tickLength_ = seconds; }
    SchedulerThread* currentThread() override { return running_; }
    SchedulerThread* createThread(const char*, SchedulerRunnable*) override { return nullptr; }
    void stopRequest() override {}
    void stopAcknowledge(SchedulerRunnable*) override {}

    // What currentThread answers (not owned).
    void setRunningThread(SchedulerThread* thread) { running_ = thread; }

private:
    class FakeTimer;
    friend class FakeTimer;

    uint64_t now_ = 0;
    double tickLength_;
    std::vector<FakeTimer*> timers_;
    std::deque<SchedulerCallback*> queue_;
    SchedulerThread* running_ = nullptr;
};

}  // namespace zrk_test
