// The scheduler as components see it: timers, threads, thread signals, waits,
// quantum and synchronisation settings, callbacks from other host threads and
// stop requests. Found as "loom.SchedulerInterfaceForComponents", revision 1.
#pragma once

#include "framework/sched/frequency_source.h"
#include "framework/sched/scheduler_callback.h"
#include "framework/sched/scheduler_thread.h"
#include "framework/sched/timer.h"
#include "runtime/ca_interface.h"

#include <cstdint>

namespace loom {
namespace v1_scheduler {

class SchedulerInterfaceForComponents : public quorix::CAInterface {
public:
    // The scheduler's own frequency source: a fixed frequency, no observers.
    class GlobalFrequencySource;

    virtual Timer* createTimer(const char* name, TimerCallback* callback) = 0;
    virtual ThreadSignal* createThreadSignal(const char* name) = 0;

    virtual void wait(uint64_t ticks) = 0;
    virtual void wait(uint64_t cycles, FrequencySource* source) = 0;
    virtual void wait(ThreadSignal* signal) = 0;

    virtual void setGlobalQuantum(uint64_t ticks) = 0;
    virtual void setGlobalQuantum(uint64_t cycles, FrequencySource* source) = 0;
    virtual uint64_t getGlobalQuantum() = 0;
    virtual double getGlobalQuantumSeconds() = 0;
    virtual void setMinSyncLatency(uint64_t ticks) = 0;
    virtual void setMinSyncLatency(uint64_t cycles, FrequencySource* source) = 0;
    virtual uint64_t getMinSyncLatency() = 0;
    virtual double getMinSyncLatencySeconds() = 0;
    virtual void reservedTickSetting(uint64_t ticks) = 0;
    virtual void reservedCycleSetting(uint64_t cycles, FrequencySource* source) = 0;
    virtual uint64_t getNextSyncPoint() = 0;
    virtual double getNextSyncPointSeconds() = 0;
    virtual void getSyncPointsSeconds(double* minSyncLatency, double* nextSyncPoint) = 0;
    virtual void getSyncPoints(uint64_t* minSyncLatency, uint64_t* nextSyncPoint) = 0;

    // Callable from any host thread.
    virtual void addCallback(SchedulerCallback* callback) = 0;
    virtual void removeCallback(SchedulerCallback* callback) = 0;

    virtual uint64_t getCurrentTime() = 0;
    virtual double getCurrentTimeSeconds() = 0;
    virtual double getTickLength() = 0;
    virtual void setTickLength(double seconds) = 0;

    virtual SchedulerThread* currentThread() = 0;
    virtual SchedulerThread* createThread(const char* name, SchedulerRunnable* runnable) = 0;

    // Callable from any host thread.
    virtual void stopRequest() = 0;
    // Called on the simulation thread where the simulation may pause.
    virtual void stopAcknowledge(SchedulerRunnable* runnable) = 0;

    uint64_t currentTime() { return getCurrentTime(); }
    double tickLength() { return getTickLength(); }
};

class SchedulerInterfaceForComponents::GlobalFrequencySource : public FrequencySource {
public:
    explicit GlobalFrequencySource(double hz = 0.0) : hz_(hz) {}

    const char* getName() override { return "loom.GlobalFrequencySource"; }
    void registerObserver(FrequencyObserver*) override {}
    void unregisterObserver(FrequencyObserver*) override {}
    double getFrequency() override { return hz_; }
    double getFrequencyIfKnown() override { return hz_; }
    const char* getSourcePath() override { return ""; }
    void notifyObservers() override {}

private:
    double hz_;
};

}  // namespace v1_scheduler

using v1_scheduler::SchedulerInterfaceForComponents;

}  // namespace loom
