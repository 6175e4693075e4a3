/*
 * Creates the bus children of a bridge and wires their ports. Both attach functions first have
 * createChild() build the child and add it to the bridge, then look up its ports by name. The
 * connections run in opposite directions: on the slave side the bridge's bus port connects to the
 * child, on the master side the child's port connects to the bridge's.
 */
#include "hostio/bridges/bridge_children.h"

#include "bus/master/bus_master_factory.h"
#include "bus/protocol/subcomponent_name.h"
#include "bus/slave/bus_slave_factory.h"
#include "debug/core/factory_handle.h"
#include "framework/property/property_map.h"

namespace KPX {

namespace {

// Each of these names serves as the child's name, which also selects its properties, and as the
// name of the bus port looked up on it.
constexpr const char* kSlaveName = "qfxbus_s";
constexpr const char* kMasterName = "qfxbus_m";

loom::ComponentBase* createChild(loom::Component& bridge, const loom::Params& params,
                                 loom::ComponentFactory* madeFactory, const char* childName) {
    const loom::FactoryHandle factory(madeFactory);
    loom::ComponentBase* child =
        factory->instantiate(qfx::makeSubcomponentName(bridge, childName), bridge.simulationContext(),
                             loom::extractChildProperties(params, childName));
    bridge.addChildComponent(child);
    return child;
}

}  // namespace

void attachBusSlave(loom::Component& bridge, const loom::Params& params, qfx::Bus& busPort,
                    qfx::Device& device) {
    loom::ComponentBase* slave = createChild(bridge, params, qfx::createBusSlaveFactory(), kSlaveName);
    slave->findPort("device")->connectTo(&device);
    busPort.connectTo(slave->findPort(kSlaveName));
}

void attachBusMaster(loom::Component& bridge, const loom::Params& params, qfx::Bus& busPort,
                     qfx::TransactionMasterControl& control) {
    loom::ComponentBase* master = createChild(bridge, params, qfx::createBusMasterFactory(), kMasterName);
    master->findPort(kMasterName)->connectTo(&busPort);
    control.connectTo(master->findPort("control"));
}

}  // namespace KPX
