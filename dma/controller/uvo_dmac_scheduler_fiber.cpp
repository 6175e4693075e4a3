/*
 * Gives a component a named thread on the simulation scheduler, with the object itself as the
 * runnable. One constructor finds the scheduler through the simulation context and the other is
 * given it; both leave the thread to be created by start. The thread is owned here, and its
 * presence is what marks the fiber as started.
 */
#include "dma/controller/uvo_dmac_scheduler_fiber.h"

#include <utility>

#include "framework/sched/component_interface_lookup.h"

namespace ns_uvo_dmac {

namespace {

loom::v1_scheduler::SchedulerInterfaceForComponents* lookUpScheduler(loom::SimulationContext* context,
                                                                     const std::string& ownerName,
                                                                     const std::string& fiberName) {
    // Owner "dma" and fiber "ch0" give "dma.ch0_SchedulerIF".
    const std::string instance = ownerName + "." + fiberName + "_SchedulerIF";
    return loom::getSchedulerInterface(context, fiberName.c_str(), instance.c_str());
}

}  // namespace

// The lookup reads the members, because the parameters have been moved from by then.
SchedulerFiber::SchedulerFiber(loom::SimulationContext* context, std::string ownerName, std::string fiberName)
    : fiberName_(std::move(fiberName)),
      ownerName_(std::move(ownerName)),
      fullName_(ownerName_ + "." + fiberName_),
      scheduler_(lookUpScheduler(context, ownerName_, fiberName_)) {}

SchedulerFiber::SchedulerFiber(loom::v1_scheduler::SchedulerInterfaceForComponents* scheduler,
                               std::string ownerName, std::string fiberName)
    : fiberName_(std::move(fiberName)),
      ownerName_(std::move(ownerName)),
      fullName_(ownerName_ + "." + fiberName_),
      scheduler_(scheduler) {}

SchedulerFiber::~SchedulerFiber() = default;

bool SchedulerFiber::getThreadProperty(std::uint32_t property, std::uint64_t* value) {
    // Any other property, or a null pointer, is refused with nothing written.
    if (property != loom::v1_scheduler::TP_STACK_SIZE || value == nullptr) return false;
    *value = getStackSize();
    return true;
}

void SchedulerFiber::start() {
    // Without a scheduler this does nothing. If createThread yields null, thread_ stays empty and
    // a later call tries again.
    if (thread_ || scheduler_ == nullptr) return;
    thread_.reset(scheduler_->createThread(fullName_.c_str(), this));
    if (thread_) thread_->start();
}

}  // namespace ns_uvo_dmac
