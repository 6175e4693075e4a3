// Scheduler threads: sequential simulated activity with a body supplied by a
// component, and the signals such threads wait on.
#pragma once

#include "framework/sched/scheduler_object.h"

#include <cstdint>

namespace loom {
namespace v1_scheduler {

class FrequencySource;

// Properties a thread's body may take or answer.
enum ThreadProperty : uint32_t {
    TP_BREAK_QUANTUM = 0,         // the size of the next quantum, in cycles
    TP_DEFAULT_QUANTUM_SIZE = 1,  // the default quantum, in cycles
    TP_LOCAL_TIME_OFFSET = 7,     // ticks the body runs ahead of the current time
    TP_STACK_SIZE = 128,          // the stack size in bytes the body asks for
};

// The body of a scheduler thread, implemented by components.
class SchedulerRunnable : public SchedulerObject {
public:
    // The body; the thread ends when it returns.
    virtual void threadProc() = 0;
    // Asks the body to end its current quantum after that many cycles.
    virtual void breakQuantum(uint64_t /*cycles*/) {}
    // True when the body takes care of a stop request itself.
    virtual bool stopRequest() { return false; }
    // Called when a stop has been acknowledged.
    virtual void clearStopRequest() {}
    // Whether the property was taken.
    virtual bool setThreadProperty(uint32_t /*property*/, uint64_t /*value*/) { return false; }
    // True and the value filled when the body has the property.
    virtual bool getThreadProperty(uint32_t /*property*/, uint64_t* /*value*/) { return false; }
};

class SchedulerThread : public SchedulerObject {
public:
    // The clock whose cycles measure the thread's quantum.
    virtual void setFrequency(FrequencySource* source) = 0;
    // Starts the thread; a second start, or one after the body returned, does nothing.
    virtual void start() = 0;
    virtual SchedulerRunnable* getRunnable() = 0;
};

class ThreadSignal : public SchedulerObject {
public:
    // Wakes every thread waiting on the signal now; not remembered otherwise.
    virtual void notify() = 0;
};

}  // namespace v1_scheduler
}  // namespace loom
