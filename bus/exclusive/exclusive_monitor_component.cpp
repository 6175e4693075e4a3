/*
 * Wraps the exclusive monitor as a simulation component placed between two bus ports. The
 * constructor creates a bus mapper child, wires the ports through it, then builds the debug object
 * and the monitor from the parameters. The mapper calls remap for its routes, and remap lets the
 * monitor plant its observers; when a monitor opens, exclusiveCleared is called back and
 * excl_cleared pulses. The debug object gets the monitor's debug view and checkpoint object, so
 * the two are created and destroyed in a fixed order.
 */
#include "bus/exclusive/exclusive_monitor_component.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "bus/exclusive/exclusive_monitor_checkpoint_interface.h"
#include "bus/exclusive/exclusive_monitor_description.h"
#include "bus/exclusive/exclusive_monitor_qedi.h"
#include "bus/interconnect/bool_parameter.h"
#include "bus/interconnect/bus_mapper.h"
#include "bus/interconnect/bus_mapper_control.h"
#include "bus/interconnect/int_parameter.h"
#include "bus/protocol/bus_ports.h"
#include "bus/protocol/subcomponent_name.h"
#include "framework/component/component.h"
#include "framework/component/message_severity.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/signal_port.h"

namespace qfx {

namespace {

namespace em = exclusive_monitor;

// The description is built with the other static descriptions, before the
// program's entry runs.
const loom::ComponentInstanceInfo& kMonitorEntry = describedEntry(em::kDescription);

// Takes name and default from the same table row, so the id must be the row's index. Defaults are
// stored as integers, and a nonzero one counts as true.
bool boolParameter(const loom::Params& params, em::ParameterId id) {
    return getBoolParameter(params, em::kParameters[id].name, em::kParameters[id].defaultValue != 0);
}

uint32_t intParameter(const loom::Params& params, em::ParameterId id) {
    return getIntParameter(params, em::kParameters[id].name,
                           static_cast<uint32_t>(em::kParameters[id].defaultValue));
}

class QFXBusExclusiveMonitor : public loom::Component, public ExclusiveMonitor::ExternalInterface {
public:
    QFXBusExclusiveMonitor(const std::string& name, loom::SimulationEngine* context,
                           const loom::Params& params);
    ~QFXBusExclusiveMonitor() override;

    void exclusiveCleared(uint32_t, uint64_t, uint32_t, bool, bool) override { pulseCleared(); }
    void monitorNotification() override { pulseCleared(); }

private:
    // Reads the parameters in their documented order into the configuration.
    ExclusiveMonitor::Configuration readConfiguration(const loom::Params& params);
    uint32_t checkedMonitorCount(uint32_t given);
    unsigned int remap(RemapRequest& request);
    void reset(int level);
    void pulseCleared();

    QFXBusMapperControl control;
    Bus qfxbus_s{false};
    Bus qfxbus_m{false};
    loom::Signal excl_cleared;
    std::unique_ptr<QFXBusExclusiveMonitorQEDI> qedi_;
    std::unique_ptr<ExclusiveMonitor> monitor_;
    // Set by readConfiguration. False makes remap leave routes without observers, although the
    // monitor is still built.
    bool enabled_ = true;
};

QFXBusExclusiveMonitor::QFXBusExclusiveMonitor(const std::string& name, loom::SimulationEngine* context,
                                               const loom::Params& params)
    : loom::Component(name, context) {
    // The factory is needed only to make the child; release gives back the reference once that is
    // done.
    QFXBusModifierFactory* factory = createQFXBusModifierFactory();
    loom::ComponentBase* child = factory->instantiate(makeSubcomponentName(*this, "bus_mapper"), context, {});
    factory->release();
    addChildComponent(child);

    publishPeerPort("qfxbus_s", &qfxbus_s);
    publishPeerPort("qfxbus_m", &qfxbus_m);
    publishPeerPort("excl_cleared", &excl_cleared);

    // Route decisions arrive through control, which is connected to the child below, while reset
    // and the debug map arrive on the component's own control port.
    loom::bindBehaviour<&QFXBusExclusiveMonitor::remap>(control.connector.remap, this);
    auto& own = controlPort().connector;
    loom::bindBehaviour<&QFXBusExclusiveMonitor::reset>(own.reset, this);
    loom::bindBehaviour<&loom::Component::populateQEDIMap>(own.populateQEDIMap, this);

    qfxbus_s.connectTo(child->findPort("qfxbus_s"));
    child->findPort("qfxbus_m")->connectTo(&qfxbus_m);
    child->findPort("control")->connectTo(&control);

    const ExclusiveMonitor::Configuration configuration = readConfiguration(params);
    // Built before the monitor because the checkpoint object and the trace sources below are made
    // on its interface.
    qedi_ = std::make_unique<QFXBusExclusiveMonitorQEDI>(getName(), context, configuration.number_of_monitors,
                                                         configuration.log2_granule_size);
    monitor_ = std::make_unique<ExclusiveMonitor>(configuration, this);
    auto* debugInterface = static_cast<quorix::QEDI*>(qedi_.get());
    qedi_->registerCheckpointInterface(monitor_->getCheckpointInterface(debugInterface));
    qedi_->setDebugView(monitor_->getDebugInterface());
    monitor_->createTraceSources(debugInterface);
    qedi_->createParameterStore(kMonitorEntry, params);
    registerInterface("", debugInterface);
}

QFXBusExclusiveMonitor::~QFXBusExclusiveMonitor() {
    unregisterInterface("");
    // The monitor goes first, so the interface its checkpoint object was made on still exists
    // while that object is destroyed.
    monitor_.reset();
    qedi_.reset();
}

ExclusiveMonitor::Configuration QFXBusExclusiveMonitor::readConfiguration(const loom::Params& params) {
    ExclusiveMonitor::Configuration c;
    enabled_ = boolParameter(params, em::kEnableComponent);
    c.number_of_monitors = checkedMonitorCount(intParameter(params, em::kNumberOfMonitors));
    // Sets size and mask together: a log2 size of 6 masks the low six bits, so address 0x1234
    // belongs to granule 0x1200.
    c.setGranule(intParameter(params, em::kLog2GranuleSize));
    c.match_access_width = boolParameter(params, em::kMatchAccessWidth);
    c.match_secure_state = boolParameter(params, em::kMatchSecureState);
    c.apply_access_width_criteria_to_non_excl_stores = boolParameter(params, em::kApplyWidthToNonExclStores);
    c.clear_on_stex_address_mismatch = boolParameter(params, em::kClearOnStrexAddressMismatch);
    // The parameter and the setting differ in name: it decides whether a master's ordinary store
    // clears that master's own monitor.
    c.clear_on_store_from_same_master = boolParameter(params, em::kMonitorNonExclStores);
    c.clear_on_atomic_from_same_master = boolParameter(params, em::kClearOnAtomicFromSameMaster);
    c.clear_on_stex_success = true;
    const uint32_t level = intParameter(params, em::kMonitorAccessLevel);
    // A value above 2 falls back to 0, the level that filters nothing out, so 3 acts as 0.
    c.access_level = level <= 2 ? level : 0;
    c.shareability_domain = intParameter(params, em::kShareabilityDomain);
    return c;
}

// A table needs one monitor (it is also the eviction modulus); a count too
// large to build ends construction with an error naming the parameter.
uint32_t QFXBusExclusiveMonitor::checkedMonitorCount(uint32_t given) {
    const char* parameter = em::kParameters[em::kNumberOfMonitors].name;
    // 4096 is accepted and 4097 throws; 0 passes this test and is raised to 1 below.
    if (given > kMaxExclusiveMonitors)
        throw std::invalid_argument(getHierarchicalName() + ": " + parameter + " " + std::to_string(given) +
                                    " is more than the " + std::to_string(kMaxExclusiveMonitors) +
                                    " monitors this component can build");
    if (given >= 1) return given;
    message(loom::kSeverityError, "%s: %s must be at least 1; using 1", getHierarchicalName().c_str(),
            parameter);
    return 1;
}

unsigned int QFXBusExclusiveMonitor::remap(RemapRequest& request) {
    // Must come before the monitor's decision, which withdraws keep_range again unless its
    // configuration ignores the transaction. With the component disabled the setting stands.
    if (request.keep_range_allowed) request.keep_range = true;
    return enabled_ ? monitor_->remap(request) : 0;
}

// The level is ignored, so each call clears the table whatever the signal value.
void QFXBusExclusiveMonitor::reset(int) {
    monitor_->reset();
}

// Both values are set within one call, so each cleared monitor gives its own pulse: a reset that
// opens three monitors pulses three times.
void QFXBusExclusiveMonitor::pulseCleared() {
    excl_cleared.connector.setValue(loom::SignalState::Asserted);
    excl_cleared.connector.setValue(loom::SignalState::Released);
}

class QFXBusExclusiveMonitorFactory : public loom::GLRComponentFactory {
public:
    QFXBusExclusiveMonitorFactory() { addInstanceInfo(kMonitorEntry, ""); }

    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* context,
                                     const loom::Params& params) override {
        return new QFXBusExclusiveMonitor(name, context, params);
    }
};

}  // namespace

loom::GLRComponentFactory* createQFXBusExclusiveMonitorFactory() {
    return new QFXBusExclusiveMonitorFactory();
}

}  // namespace qfx
