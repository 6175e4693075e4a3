// A cooperative scheduler thread with a name of its owner's: created and
// started on the first start, asking for a stack of its own size, taking no
// other thread property. The channels' transfer fibers and the bus interface
// unit build on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/sched/scheduler_interface.h"
#include "framework/sched/scheduler_thread.h"
#include "framework/sched/simulation_engine.h"

namespace ns_uvo_dmac {

class SchedulerFiber : public loom::v1_scheduler::SchedulerRunnable {
public:
    static constexpr std::uint64_t kStackSize = 65536;

    // The scheduler is looked up through the context; null when it cannot be found.
    SchedulerFiber(loom::SimulationContext* context, std::string ownerName, std::string fiberName);
    SchedulerFiber(loom::v1_scheduler::SchedulerInterfaceForComponents* scheduler, std::string ownerName,
                   std::string fiberName);
    ~SchedulerFiber() override;
    SchedulerFiber(const SchedulerFiber&) = delete;
    SchedulerFiber& operator=(const SchedulerFiber&) = delete;

    const char* getName() override { return fullName_.c_str(); }
    void breakQuantum(std::uint64_t) override {}
    // The default quantum the scheduler offers is not taken.
    bool setThreadProperty(std::uint32_t, std::uint64_t) override { return false; }
    bool getThreadProperty(std::uint32_t property, std::uint64_t* value) override;
    virtual std::uint64_t getStackSize() const { return kStackSize; }

    // Creates and starts the thread "<owner>.<fiber>" once; later calls do nothing.
    void start();

    loom::v1_scheduler::SchedulerInterfaceForComponents* scheduler() const { return scheduler_; }
    const std::string& fiberName() const { return fiberName_; }
    const std::string& ownerName() const { return ownerName_; }
    bool started() const { return thread_ != nullptr; }

private:
    // The names come first: the scheduler lookup names the fiber.
    std::string fiberName_;
    std::string ownerName_;
    std::string fullName_;
    loom::v1_scheduler::SchedulerInterfaceForComponents* scheduler_;
    std::unique_ptr<loom::v1_scheduler::SchedulerThread> thread_;
};

}  // namespace ns_uvo_dmac
