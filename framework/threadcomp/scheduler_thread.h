// A co-routine thread for a parent component: at "init" it starts one
// scheduler thread that calls the peer's "threadProc"; code on a thread waits
// clock cycles through "waitTicks".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/protocol/timing_protocols.h"
#include "framework/sched/scheduler_interface.h"
#include "framework/threadcomp/generated_component.h"
#include "framework/threadcomp/scheduler_thread_parameters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__SchedulerThread : public loom::GeneratedComponent {
public:
    static constexpr uint64_t kDefaultStackSize = 2 * 1024 * 1024;
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;

    class Runnable : public loom::v1_scheduler::SchedulerRunnable {
    public:
        Runnable(Component__SchedulerThread* component, uint32_t id, void* context, uint64_t stackSize,
                 std::string name);
        // Releases the thread object too.
        ~Runnable() override;

        const char* getName() override { return name.c_str(); }
        void threadProc() override;
        void breakQuantum(uint64_t) override {}
        bool setThreadProperty(uint32_t, uint64_t) override { return false; }
        // Only the stack size (128) is known.
        bool getThreadProperty(uint32_t property, uint64_t* value) override;

        Component__SchedulerThread* component;
        uint32_t id;
        void* context;
        uint64_t stackSize;
        std::unique_ptr<loom::v1_scheduler::SchedulerThread> thread;
        std::string name;
    };

    Component__SchedulerThread(const char* qualifiedName, loom::SimulationEngine* engine,
                               const loom::Params& parameters);
    // Releases no thread that still runs.
    ~Component__SchedulerThread() override;

    // Suspends the calling scheduler thread for that many cycles of the clock
    // on "clk_in"; returns at once without a clock.
    void waitTicks(unsigned long cycles);
    // Creates and starts one more thread; its body calls "threadProc" (id, context).
    void setupThread(unsigned int id, void* context, const loom::SchedulerThreadParameters* parameters);

    size_t finishedCount() const { return finishedRunnables.size(); }

protected:
    void onInit() override;
    void onTerminate() override;

private:
    void runBody(Runnable& runnable);
    // Destroys the runnables whose bodies have returned, newest first.
    void releaseFinishedRunnables();

    ClockSignal_45 clk_in;
    SchedulerThreadControl_45 control;
    loom::v1_scheduler::SchedulerInterfaceForComponents* scheduler = nullptr;
    // Every thread not released yet, also those that never ran or never
    // returned: destroyed with the component.
    std::vector<std::unique_ptr<Runnable>> runnables;
    std::vector<Runnable*> finishedRunnables;
};

// An auto-reset condition other scheduler threads wait on: "wait" suspends
// the calling thread until the next "notify".
class Component__SchedulerThreadEvent : public loom::GeneratedComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;

    Component__SchedulerThreadEvent(const char* qualifiedName, loom::SimulationEngine* engine,
                                    const loom::Params& parameters);
    // Releases no signal: "terminate" does.
    ~Component__SchedulerThreadEvent() override;

    void wait();
    void notify();

protected:
    void onInit() override;
    void onTerminate() override;

private:
    SchedulerThreadEventControl_45 control;
    loom::v1_scheduler::SchedulerInterfaceForComponents* scheduler = nullptr;
    loom::v1_scheduler::ThreadSignal* signal = nullptr;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
