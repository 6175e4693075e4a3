/*
 * Sets up a bus master in its constructor: it names the bus port, publishes three ports, and binds
 * bus map changes and control resets to its own methods. With a simulation engine it also
 * registers the deadlock trace source. From then on it reacts to calls: map changes go to the
 * channel caches, a control reset starts bus discovery, and handleEvent answers bus events,
 * passing exit requests and messages to control behaviours that may be unbound.
 */
#include "bus/master/bus_master.h"

#include "bus/topology/bus_map.h"
#include "debug/core/release_version.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/trace/component_trace.h"

namespace qfx {

namespace {
constexpr int32_t kErrorLevel = -1;
constexpr int32_t kWarningLevel = 0;
}  // namespace

BusMaster::BusMaster(const std::string& name, loom::SimulationEngine* context)
    : loom::Component(name, context) {
    busPort.setName(name);
    // The port must have its name by now, because the fast RAM permission is decided by matching
    // that name.
    channelBusMaster.decideFastRam(busPort.getName().c_str());
    loom::bindBehaviour<&BusMaster::busMapChanged>(busPort.connector.busMapChanged, this);
    publishSlavePort("control", &masterControl);
    publishSlavePort("reset", &resetSignal);
    publishMasterPort("qfxbus_m", &busPort);
    loom::bindBehaviour<&BusMaster::startDiscovery>(controlPort().connector.reset, this);
    if (context == nullptr) return;
    debugStub = glr::makeTraceStub(getName(), context, *this, "QFXBusMaster", loom::kReleaseVersionText);
    if (!debugStub) return;
    channelBusMaster.deadlockTrace.describeFields();
    debugStub->traceRegistry().addEventSource(&channelBusMaster.deadlockTrace);
}

BusMaster::~BusMaster() = default;

void BusMaster::startDiscovery(int) {
    BusMapSingleton::startBusDiscoveryOnce();
}

bool BusMaster::handleEvent(BusEvent kind, const char* text) {
    auto& control = controlPort().connector;
    switch (kind) {
        case BusEvent::Discover:
            node.discoverDownstream(busPort, nullptr);
            node.setName(getHierarchicalName().c_str(), true);
            return true;
        case BusEvent::ExitRequest:
            // An unbound behaviour is not called; the event is reported as not handled.
            if (control.quit.isUnbound()) return false;
            control.quit();
            return true;
        case BusEvent::Error:
        case BusEvent::Warning:
            if (control.message.isUnbound()) return false;
            control.message(text, kind == BusEvent::Error ? kErrorLevel : kWarningLevel);
            return true;
        default:
            return false;
    }
}

}  // namespace qfx
