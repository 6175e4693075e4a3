// Clock frequencies travel as sources that observers follow.
#pragma once

#include "framework/sched/scheduler_object.h"

namespace loom {
namespace v1_scheduler {

class FrequencySource;

// Hears of every change of a source it registered with, and of its end.
class FrequencyObserver : public SchedulerObject {
public:
    // The source's frequency or validity changed.
    virtual void notifyFrequencyChanged(FrequencySource* source) = 0;
    // The source is being destroyed and must not be used after this returns.
    virtual void notifyFrequencySourceDestroyed(FrequencySource* source) = 0;
};

class FrequencySource : public SchedulerObject {
public:
    virtual void registerObserver(FrequencyObserver* observer) = 0;
    virtual void unregisterObserver(FrequencyObserver* observer) = 0;
    // The frequency in Hz; 0 when the source has no valid frequency.
    virtual double getFrequency() = 0;
    // The frequency in Hz, or exactly -1.0 when the source knows it is invalid.
    virtual double getFrequencyIfKnown() = 0;
    // A path for messages, owned by the source, valid until the next call.
    virtual const char* getSourcePath() = 0;
    // Calls notifyFrequencyChanged of every registered observer.
    virtual void notifyObservers() = 0;

    // The names the scheduler uses for registration.
    void addObserver(FrequencyObserver* observer) { registerObserver(observer); }
    void removeObserver(FrequencyObserver* observer) { unregisterObserver(observer); }
};

}  // namespace v1_scheduler
}  // namespace loom
