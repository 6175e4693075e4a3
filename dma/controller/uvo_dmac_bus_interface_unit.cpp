/*
 * Lets channel fibers share the master ports by priority and runs their single-beat accesses.
 * acquire enters the request in arbitration_ and sleeps on the event until it may proceed, access
 * routes by address to a port's generator, and release wakes the sleepers when a level empties. A
 * grant of level 1 to 14 that is not released keeps lower levels waiting until a reset.
 */
#include "dma/controller/uvo_dmac_bus_interface_unit.h"

#include "runtime/hot_path.h"

#include <utility>

namespace ns_uvo_dmac {

namespace {

// The access kinds of the generator's request context.
constexpr std::uint32_t kReadKind = 5;
constexpr std::uint32_t kWriteKind = 13;

// The base-2 logarithm of the byte count, so 8 gives 3; -1 marks a size without a code.
std::int32_t sizeCode(std::uint32_t bytes) {
    switch (bytes) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 4:
            return 2;
        case 8:
            return 3;
        case 16:
            return 4;
        default:
            return -1;
    }
}

}  // namespace

BusInterfaceUnit::BusInterfaceUnit(loom::SimulationContext* context)
    : BusInterfaceUnit(context, MasterPorts{}) {}

BusInterfaceUnit::BusInterfaceUnit(loom::SimulationContext* context, MasterPorts ports)
    : SchedulerFiber(context, "", "BusInterfaceUnitFiber"), ports_(std::move(ports)) {
    // Without a scheduler there is no event, and acquire then returns without waiting.
    if (scheduler() != nullptr)
        highestPriorityEvent_.reset(scheduler()->createThreadSignal("highestPriorityEvent"));
    notifyWaiters();
}

ZRK_HOT PriorityArbitration::Grant BusInterfaceUnit::acquire(const ChannelBusRequest& request) {
    const PriorityArbitration::Grant grant = arbitration_.enter(request.port, request.priority);
    // Tested again after each wake, because the level that emptied need not be the highest one
    // held.
    while (!arbitration_.mayProceed(grant) && highestPriorityEvent_)
        scheduler()->wait(highestPriorityEvent_.get());
    return grant;
}

ZRK_HOT void BusInterfaceUnit::release(const PriorityArbitration::Grant& grant) {
    if (arbitration_.leave(grant)) notifyWaiters();
}

ZRK_HOT bool BusInterfaceUnit::access(ChannelBusRequest& request) {
    // This may change request.port after acquire has counted it, so release works from the grant,
    // which keeps the port that was counted.
    request.port = masterPortOf(request.address, ports_.m1Present, ports_.m1Ranges);
    if (ports_.disabled) return false;
    qfx::RandomContextTransactionGenerator* generator = ports_.generators[request.port];
    if (generator == nullptr) return false;
    qfx::AccessDescriptor descriptor;
    descriptor.size = sizeCode(request.size);
    descriptor.data = reinterpret_cast<std::uint8_t*>(&request.data);
    descriptor.beats = 1;
    qfx::TransactionAttributes attributes;
    attributes.flags = request.attributes.word;
    context_.operation = request.isRead ? kReadKind : kWriteKind;
    const qfx::Tx_Result result = request.isRead
                                      ? generator->read(&attributes, &context_, request.address, descriptor)
                                      : generator->write(&attributes, &context_, request.address, descriptor);
    return result.status != qfx::Tx_Result::ABORT;
}

void BusInterfaceUnit::reset() {
    notifyWaiters();
    // Grants of levels 0 to 14 still out become stale here: their later release sees an older
    // reset count and leaves the new counters alone.
    arbitration_.reset();
}

ZRK_HOT void BusInterfaceUnit::notifyWaiters() {
    if (highestPriorityEvent_) highestPriorityEvent_->notify();
}

}  // namespace ns_uvo_dmac
