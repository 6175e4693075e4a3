/*
 * Decides for each route the bus modifier asks about whether data accesses may go through, from
 * the state of two power domains and an external gate. The constructor puts the modifier between
 * the two bus ports and binds its remap question to this component, so data never passes through
 * the gate's own code. The status and gate inputs only update three flags; when one changes on an
 * enabled gate, the modifier is told that its map changes, and later accesses are decided afresh.
 * A refusal for a domain that is off raises the wake request, and the status change that completes
 * both domains releases it.
 */
#include "peripherals/security/tarnss_acg.h"

#include <iterator>

#include "framework/composite/leaf_factory.h"
#include "framework/composite/port_only_wrapper.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/catalog/catalog_child_factories.h"
#include "peripherals/security/remap_attributes.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::periph::REMAP_ABORT;
using loom::periph::REMAP_PASS;

// The hardware status of a power policy unit in its ON mode (mode 6).
constexpr uint32_t kStatusOn = 0x40;
// Bits above 15 do not count: 0x00010040 is on, while 0x0140 is not, because the low half must
// equal 0x40 exactly.
constexpr uint32_t kStatusMask = 0xFFFF;

// The constructor reads "enabled" by its position, integerParameter(0), so a row added before it
// would shift that index.
constexpr loom::ParameterRow kAcgParameters[] = {
    loom::boolParameter(
        "enabled", true, false,
        "Enable the ACG. If disabled, will let all transactions through without side effects."),
};

// The constructor creates the modifier from entry 0.
const loom::GeneratedChildRow kAcgChildren[] = {
    {"bus_mapper", &catalog::busModifierFactory, nullptr, nullptr, 0},
};

using loom::CompositePortRole;
using loom::makePortOf;

// Names and roles agree with the publish calls in the constructor; a port added here needs its
// member and its publish call there too.
const loom::CompositePortRow kAcgPortRows[] = {
    {"qfxbus_s", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"qfxbus_m", makePortOf<QFXBus_45>, 0, CompositePortRole::kMaster},
    {"master_ppuhwstat", makePortOf<Value_45>, 0, CompositePortRole::kSlave},
    {"slave_ppuhwstat", makePortOf<Value_45>, 0, CompositePortRole::kSlave},
    {"wake_request", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"ext_gate", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
};
const loom::PortOnlyRow kAcgPorts = {"TarnSS_AccessControlGate", kAcgPortRows, std::size(kAcgPortRows)};

}  // namespace

const loom::GeneratedTypeInfo Component__TarnSS_AccessControlGate::kType = {
    "TarnSS_AccessControlGate", "Other", "Tarn Subsystem Access Control Gate"};

const loom::GeneratedTypeRow Component__TarnSS_AccessControlGate::kRow = {
    &kType,       kAcgParameters,          std::size(kAcgParameters),
    kAcgChildren, std::size(kAcgChildren), &loom::constructGenerated<Component__TarnSS_AccessControlGate>};

// No registers: the debug view holds the generic group alone.
const loom::LeafDescription Component__TarnSS_AccessControlGate::kLeaf = {&kRow,   {}, nullptr,   0,
                                                                          nullptr, 0,  &kAcgPorts};

ZRK_DEFINE_LEAF_FACTORY(TarnSS_AccessControlGate, Component__TarnSS_AccessControlGate::kRow)

Component__TarnSS_AccessControlGate::Component__TarnSS_AccessControlGate(const char* qualifiedName,
                                                                         loom::SimulationEngine* engine,
                                                                         const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf), enabled_(integerParameter(0) != 0) {
    // The child has to exist before its ports can be looked up for the connections below.
    loom::ComponentBase* mapper = createChild(kAcgChildren[0]);

    using Self = Component__TarnSS_AccessControlGate;
    loom::bindBehaviour<&Self::remap>(mapperControl_.connector.remap, this);
    loom::bindBehaviour<&Self::masterStatus>(master_ppuhwstat.connector.setValue, this);
    loom::bindBehaviour<&Self::slaveStatus>(slave_ppuhwstat.connector.setValue, this);
    loom::bindBehaviour<&Self::externalGate>(ext_gate.connector.setValue, this);

    publishSlavePort("qfxbus_s", &qfxbus_s);
    publishMasterPort("qfxbus_m", &qfxbus_m);
    publishSlavePort("master_ppuhwstat", &master_ppuhwstat);
    publishSlavePort("slave_ppuhwstat", &slave_ppuhwstat);
    publishMasterPort("wake_request", &wake_request);
    publishSlavePort("ext_gate", &ext_gate);

    // Outer slave port, modifier, outer master port: the modifier carries the data, and its
    // control port brings the remap questions back here.
    qfxbus_s.connectTo(mapper->findPort("qfxbus_s"));
    mapper->findPort("qfxbus_m")->connectTo(&qfxbus_m);
    mapper->findPort("control")->connectTo(&mapperControl_);

    applyOwnParameters();
}

Component__TarnSS_AccessControlGate::~Component__TarnSS_AccessControlGate() = default;

// The order of the checks matters. A disabled gate and debug accesses pass whatever the power
// state and never raise the wake request. The external gate comes before the domains, so a refusal
// it causes does not ask for power that would not help.
unsigned int Component__TarnSS_AccessControlGate::remap(qfx::RemapRequest& request) {
    if (!enabled_ || loom::periph::decisionAttributes(request).has(qfx::attr::DEBUG)) return REMAP_PASS;
    if (externalBlock_) return REMAP_ABORT;
    if (masterOn_ && slaveOn_) return REMAP_PASS;
    driveWakeRequest(loom::SignalState::Asserted);
    return REMAP_ABORT;
}

// Shared by both status inputs; `on` is the flag of the domain that reported. The flag is kept up
// to date even on a disabled gate, but only a change has effects, so a repeated status drops no
// routes.
void Component__TarnSS_AccessControlGate::domainStatus(bool& on, uint32_t value) {
    const bool now = (value & kStatusMask) == kStatusOn;
    const bool changed = now != on;
    // Stored before the routes are dropped, so a remap that follows at once already sees the new
    // state.
    on = now;
    if (!changed || !enabled_) return;
    dropRoutes();
    // One domain coming on is not enough: with the master on and the slave still off, the request
    // stays as it was.
    if (masterOn_ && slaveOn_) driveWakeRequest(loom::SignalState::Released);
}

// Opening the gate leaves the wake request alone, since only the domains decide about that.
void Component__TarnSS_AccessControlGate::externalGate(loom::SignalState state) {
    const bool now = state == loom::SignalState::Asserted;
    const bool changed = now != externalBlock_;
    externalBlock_ = now;
    if (changed && enabled_) dropRoutes();
}

// Needed because a route granted earlier would otherwise stay in use after the conditions for it
// have ended.
void Component__TarnSS_AccessControlGate::dropRoutes() {
    if (!mapperControl_.connector.allBusMapChanging.isUnbound()) mapperControl_.connector.allBusMapChanging();
}

void Component__TarnSS_AccessControlGate::driveWakeRequest(loom::SignalState state) {
    if (!wake_request.connector.setValue.isUnbound()) wake_request.connector.setValue(state);
}

// After the bus modifier's reset: both domains on, the external gate open.
void Component__TarnSS_AccessControlGate::resetAfterChildren(int) {
    // The flags return to their starting values without asking the status inputs, and before the
    // routes are dropped, so new decisions use them. The wake request is released even on a
    // disabled gate.
    externalBlock_ = false;
    masterOn_ = true;
    slaveOn_ = true;
    if (enabled_) dropRoutes();
    driveWakeRequest(loom::SignalState::Released);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
