#include "dma/controller/uvo_dmac_bus_interface_unit.h"

namespace ns_uvo_dmac {

BusInterfaceUnit::BusInterfaceUnit(loom::SimulationContext* context)
    : SchedulerFiber(context, "", "BusInterfaceUnitFiber") {
    if (scheduler() != nullptr)
        highestPriorityEvent_.reset(scheduler()->createThreadSignal("highestPriorityEvent"));
    notifyWaiters();
}

PriorityArbitration::Grant BusInterfaceUnit::acquire(const ChannelBusRequest& request) {
    const PriorityArbitration::Grant grant = arbitration_.enter(request.port, request.priority);
    while (!arbitration_.mayProceed(grant) && highestPriorityEvent_)
        scheduler()->wait(highestPriorityEvent_.get());
    return grant;
}

void BusInterfaceUnit::release(const PriorityArbitration::Grant& grant) {
    if (arbitration_.leave(grant)) notifyWaiters();
}

void BusInterfaceUnit::reset() {
    notifyWaiters();
    arbitration_.reset();
}

void BusInterfaceUnit::notifyWaiters() {
    if (highestPriorityEvent_) highestPriorityEvent_->notify();
}

}  // namespace ns_uvo_dmac
