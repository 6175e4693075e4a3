// The controller's bus interface unit: the channels' fibers acquire a master
// port by priority through it and release it after their access. It works
// inside the calling fibers; its own fiber is never started.
#pragma once

#include <memory>

#include "dma/controller/uvo_dmac_arbitration.h"
#include "dma/controller/uvo_dmac_bus_request.h"
#include "dma/controller/uvo_dmac_scheduler_fiber.h"

namespace ns_uvo_dmac {

class BusInterfaceUnit : public SchedulerFiber {
public:
    explicit BusInterfaceUnit(loom::SimulationContext* context);

    void threadProc() override {}

    // Counts the request at its port and priority, then waits on
    // "highestPriorityEvent" while a higher level is held.
    PriorityArbitration::Grant acquire(const ChannelBusRequest& request);
    // Undoes the paired acquire; wakes the waiters when its level empties.
    void release(const PriorityArbitration::Grant& grant);
    // Wakes the waiters, then clears levels 0 to 14 of both ports.
    void reset();

    const PriorityArbitration& arbitration() const { return arbitration_; }

private:
    void notifyWaiters();

    std::unique_ptr<loom::v1_scheduler::ThreadSignal> highestPriorityEvent_;
    PriorityArbitration arbitration_;
};

}  // namespace ns_uvo_dmac
