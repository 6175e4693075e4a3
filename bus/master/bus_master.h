// The bus master component ("QFXBusMaster"): the object behind every master
// port. It publishes "control" (generators and resets), "reset" (the reset
// signal) and "qfxbus_m" (the master side of the bus), keeps the channel
// caches, drops cached routes when the bus map changes and takes part in
// bus discovery. It is the virtual base of the generator factory parts
// (generator_factory.h); never cast down from it.
#pragma once

#include <memory>
#include <string>

#include "bus/master/channel_bus_master.h"
#include "bus/protocol/bus_ports.h"
#include "bus/topology/bus_event.h"
#include "bus/topology/bus_node.h"
#include "debug/core/trace_stub_maker.h"
#include "framework/component/component.h"
#include "framework/protocol/signal_port.h"

namespace qfx {

class BusMaster : public loom::Component, public BusNode::Handler {
public:
    // `name` is "owner path:instance name". Without `context` there is no
    // debug stub and the deadlock trace source stays unnamed.
    BusMaster(const std::string& name, loom::SimulationEngine* context);
    ~BusMaster() override;

    // Discover: walks down "qfxbus_m" and names the master node. ExitRequest,
    // Error, Warning: through the control behaviours "quit" and "message"
    // when bound. True when handled.
    bool handleEvent(BusEvent kind, const char* text) override;

    // Member names keep clear of the component base's own control port.
    TransactionMasterControl masterControl;  // "control"
    loom::Signal resetSignal;                // "reset"
    Bus busPort{false};                      // "qfxbus_m", DVM discovery included
    ChannelBusMaster channelBusMaster{busPort};
    MasterBusNode node;
    std::unique_ptr<glr::TraceStubHandle> debugStub;

private:
    void busMapChanged(unsigned long base, unsigned long size) {
        channelBusMaster.revokeForBusMapChange(base, size);
    }
    void startDiscovery(int level);
};

}  // namespace qfx
