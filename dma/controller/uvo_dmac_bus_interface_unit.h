// The controller's bus interface unit: the channels' fibers acquire a master
// port by priority through it and release it after their access. It works
// inside the calling fibers; its own fiber is never started.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "bus/master/random_context_transaction_generator.h"

#include "dma/controller/uvo_dmac_arbitration.h"
#include "dma/controller/uvo_dmac_bus_request.h"
#include "dma/controller/uvo_dmac_scheduler_fiber.h"

namespace ns_uvo_dmac {

class BusInterfaceUnit : public SchedulerFiber {
public:
    // What the accesses leave on: the generators of master ports 0 and 1
    // and the address ranges of master port 1.
    struct MasterPorts {
        std::array<qfx::RandomContextTransactionGenerator*, kMasterPortCount> generators{};
        bool m1Present = false;
        std::vector<AddressRange> m1Ranges;
        // A disabled controller fails every access without bus traffic.
        bool disabled = false;
    };

    // Without master ports every access fails.
    explicit BusInterfaceUnit(loom::SimulationContext* context);
    BusInterfaceUnit(loom::SimulationContext* context, MasterPorts ports);

    void threadProc() override {}

    // Counts the request at its port and priority, then waits on
    // "highestPriorityEvent" while a higher level is held.
    PriorityArbitration::Grant acquire(const ChannelBusRequest& request);
    // Undoes the paired acquire; wakes the waiters when its level empties.
    void release(const PriorityArbitration::Grant& grant);
    // One beat of the request on the master port of its address, chosen
    // anew; true when it succeeded. A read fills the request's data.
    bool access(ChannelBusRequest& request);
    // Wakes the waiters, then clears levels 0 to 14 of both ports.
    void reset();

    const PriorityArbitration& arbitration() const { return arbitration_; }

private:
    void notifyWaiters();

    std::unique_ptr<loom::v1_scheduler::ThreadSignal> highestPriorityEvent_;
    PriorityArbitration arbitration_;
    MasterPorts ports_;
    qfx::RequestContext context_;
};

}  // namespace ns_uvo_dmac
