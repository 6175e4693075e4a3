// A fake scheduler for the DMA fibers: records the threads and thread
// signals it is asked for, how often each is started or notified, and runs
// a hook of the test's in place of each wait on a signal.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/sched/scheduler_thread.h"
#include "tests/support/fake_scheduler.h"

namespace dma_test {

using loom::v1_scheduler::SchedulerRunnable;
using loom::v1_scheduler::SchedulerThread;
using loom::v1_scheduler::ThreadSignal;

// Threads and signals as records; waits on a signal run `onWait`.
class FiberScheduler : public zrk_test::FakeScheduler {
public:
    struct Created {
        std::string name;
        SchedulerRunnable* runnable;
        int starts = 0;
    };

    SchedulerThread* createThread(const char* name, SchedulerRunnable* runnable) override {
        created.push_back({name, runnable});
        return new Thread(*this, created.size() - 1);
    }

    ThreadSignal* createThreadSignal(const char* name) override {
        signals.push_back({name, 0});
        return new Signal(*this, signals.size() - 1);
    }

    void wait(ThreadSignal* signal) override {
        ++waits;
        if (onWait) onWait(signal);
    }

    struct SignalRecord {
        std::string name;
        int notifies;
    };

    std::vector<Created> created;
    std::vector<SignalRecord> signals;
    int waits = 0;
    std::function<void(ThreadSignal*)> onWait;

private:
    class Signal : public ThreadSignal {
    public:
        Signal(FiberScheduler& owner, size_t index) : owner_(owner), index_(index) {}
        const char* getName() override { return owner_.signals[index_].name.c_str(); }
        void notify() override { ++owner_.signals[index_].notifies; }

    private:
        FiberScheduler& owner_;
        size_t index_;
    };

    class Thread : public SchedulerThread {
    public:
        Thread(FiberScheduler& owner, size_t index) : owner_(owner), index_(index) {}
        const char* getName() override { return owner_.created[index_].name.c_str(); }
        void setFrequency(loom::v1_scheduler::FrequencySource*) override {}
        void start() override { ++owner_.created[index_].starts; }
        SchedulerRunnable* getRunnable() override { return owner_.created[index_].runnable; }

    private:
        FiberScheduler& owner_;
        size_t index_;
    };
};

}  // namespace dma_test
