/*
 * Builds the subsystem from constant tables and answers the calls that arrive on its own ports.
 * The constructor makes ports, filters and children in a fixed order, then binds member functions
 * to four of the ports and runs the wiring. After that, control enters through those ports: the
 * two reset inputs pass through driveReset to the output rows, and the two routing filters answer
 * from the platform type alone.
 */
#include "platform/hlx200/hlx200.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/connect/behaviour_binding.h"
#include "platform/hlx200/hlx200_children.h"
#include "platform/hlx200/hlx200_ports.h"
#include "platform/hlx200/hlx200_properties.h"
#include "platform/hlx200/hlx200_wiring.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

// clang-format off
const loom::CompositeDescription kHLX200Description = {
    kHLX200TypeName,
    kHLX200Properties.data(),
    hlx200::kParameters.data(), hlx200::kParameters.size(),
    hlx200::kAccessorOrder.data(), hlx200::kAccessorOrder.size(),
    hlx200::kPortRows, std::size(hlx200::kPortRows),
};
// clang-format on

const TypedChildTable kHLX200Children = {hlx200::kChildren, hlx200::kChildCount, hlx200::kFactoryOrder,
                                         std::size(hlx200::kFactoryOrder)};

constexpr uint32_t kRouteToFirstPort = 0;
constexpr uint32_t kNoRoute = 0xFFFFFFFFu;

// An output that nothing is bound to is skipped, so driveReset can address its rows without
// knowing what is connected.
void drive(Signal_45& port, loom::SignalState state) {
    if (!port.connector.setValue.isUnbound()) port.connector.setValue(state);
}

}  // namespace

// wiring_ is built over wiringHost_, so the host has to stay declared first in the class; members
// are constructed in declaration order, whatever this list says.
Component__HLX200::Component__HLX200(const char* qualifiedName, loom::SimulationEngine* engine,
                                     const loom::Params& params, const ComponentTypeTable& types)
    : TypedComposite(qualifiedName, engine, params, kHLX200Description, kHLX200Children),
      wiringHost_(*this, hlx200::kChildren, hlx200::kChildCount, "the HLX-200"),
      wiring_(*this, wiringHost_, hlx200::kWiring) {
    // Ports come first because the later steps look them up by row.
    buildPorts();
    buildFilters();
    createChildren(types);
    bindPortBehaviours();
    publish_own_ports();
    // The wiring joins children, so it can run only after createChildren.
    connect_all();
    applyOwnParameters();
}

Component__HLX200::~Component__HLX200() = default;

// The bindings carry `this`, so the component must stay at its address while its ports can still
// be called.
void Component__HLX200::bindPortBehaviours() {
    using hlx200::kFullHlx200OnlyFilterPort;
    using hlx200::kGorselTcmFilterPort;
    loom::bindBehaviour<&Component__HLX200::poReset>(
        portAs<Signal_45>(hlx200::kPoResetPort).connector.setValue, this);
    loom::bindBehaviour<&Component__HLX200::warmReset>(
        portAs<Signal_45>(hlx200::kWarmResetPort).connector.setValue, this);
    loom::bindBehaviour<&Component__HLX200::filterFullHlx200Only>(
        portAs<QFXBusRouterControl_45>(kFullHlx200OnlyFilterPort).connector.filter, this);
    loom::bindBehaviour<&Component__HLX200::filterGorselTcm>(
        portAs<QFXBusRouterControl_45>(kGorselTcmFilterPort).connector.filter, this);
}

uint32_t Component__HLX200::filterFullHlx200Only(const qfx::TransactionAttributes*, unsigned long, bool) {
    // Type 4 is accepted here as well as in filterGorselTcm, while type 2 is accepted only here:
    // type 2 yields 0 and 0xFFFFFFFF, type 4 yields 0 from both.
    const uint32_t type = platformType();
    return type == 2 || type == 4 ? kRouteToFirstPort : kNoRoute;
}

uint32_t Component__HLX200::filterGorselTcm(const qfx::TransactionAttributes*, unsigned long, bool) {
    return platformType() == 4 ? kRouteToFirstPort : kNoRoute;
}

void Component__HLX200::poReset(loom::SignalState state) {
    driveReset(state, hlx200::kPoResetOutPort, hlx200::kPoResetPulsedPort);
}

void Component__HLX200::warmReset(loom::SignalState state) {
    driveReset(state, hlx200::kWarmResetOutPort, hlx200::kWarmResetPulsedPort);
}

// For Asserted the plain output changes before the first pulse starts; for Released only the plain
// output is driven.
void Component__HLX200::driveReset(loom::SignalState state, size_t outRow, size_t pulsedRow) {
    drive(portAs<Signal_45>(outRow), state);
    if (state != loom::SignalState::Asserted) return;
    for (const auto& element : portElements(pulsedRow)) {
        // The cast is unchecked, so pulsedRow must name a row whose elements are Signal_45 ports.
        Signal_45& pulsed = static_cast<Signal_45&>(*element);
        // Each element gets its whole pulse before the next one starts, and none is left asserted
        // by this function.
        drive(pulsed, loom::SignalState::Asserted);
        drive(pulsed, loom::SignalState::Released);
    }
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
