/*
 * Places a bus mapper child between one incoming port and an array of outgoing ports, and answers
 * the mapper's remap question through the filter behaviour on the control port. The constructor
 * creates the mapper, binds remap, publishes the ports, connects them and applies the parameters
 * last. Outgoing ports are left out of that wiring; each is connected to the mapper when a lookup
 * first creates it.
 */
#include "bus/exclusive/bus_router.h"

#include <iterator>

#include "bus/exclusive/generated_bus_layout.h"
#include "bus/interconnect/bus_mapper.h"
#include "framework/connect/behaviour_binding.h"

namespace qfx {

namespace {

loom::ComponentFactory* makeRouterMapperFactory() {
    return createQFXBusMapperFactory();
}

// The constructor takes the mapper from this table by position, as children[0], so its row must
// stay first.
const loom::GeneratedChildRow kRouterChildren[] = {
    {"mapper", &makeRouterMapperFactory, nullptr, nullptr, 0},
};

}  // namespace

const loom::GeneratedTypeInfo Component__QFXBusRouter::kType =
    generatedBusType("QFXBusRouter", "Allow transactions to be routed arbitrarily.");

const loom::GeneratedTypeRow Component__QFXBusRouter::kRow = {
    &kType,
    nullptr,
    0,
    kRouterChildren,
    std::size(kRouterChildren),
    &loom::constructGenerated<Component__QFXBusRouter>};

const loom::LeafDescription Component__QFXBusRouter::kLeaf = {
    &kRow, {}, nullptr, 0, nullptr, 0, &kQFXBusRouterPorts};

Component__QFXBusRouter::Component__QFXBusRouter(const char* qualifiedName, loom::SimulationEngine* engine,
                                                 const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf),
      mapper(createChild(kRow.children[0])),
      qfxbus_m(*this, "qfxbus_m", kMasterPortCount, ZRK_QFX_BUS_PROTOCOL_NAME,
               [this](ZRK_TQB2_Tessel_Z44_UVO_NMS::QFXBus_45& port, uint32_t index) {
                   // Runs when the array makes a port, not during construction. It uses the mapper
                   // member, which is declared, and so initialised, before the array.
                   mapper->findPortIndexed("qfxbus_m", static_cast<int32_t>(index))->connectTo(&port);
               }) {
    loom::bindBehaviour<&Component__QFXBusRouter::remap>(mapperControl.connector.remap, this);

    publishSlavePort("qfxbus_s", &qfxbus_s);
    publishMasterPort("control", &control);

    qfxbus_s.connectTo(mapper->findPort("qfxbus_s"));
    mapper->findPort("control")->connectTo(&mapperControl);
    applyOwnParameters();
}

loom::Port* Component__QFXBusRouter::lookupPort(const std::string& name) {
    // A name that the array does not answer falls through to the ordinary leaf lookup.
    if (auto* port = qfxbus_m.lookup(name)) return port;
    return LeafComponent::lookupPort(name);
}

Component__QFXBusRouter::~Component__QFXBusRouter() = default;

unsigned int Component__QFXBusRouter::remap(RemapRequest& request) {
    request.allow_direct_access = true;
    // Only the page part of the address is passed, so two addresses in one page look the same to
    // the filter when attributes and direction agree.
    return control.connector.filter(request.live_attributes, request.address & RemapRequest::PAGE_MASK,
                                    request.is_read);
}

ZRK_DEFINE_GENERATED_BUS_FACTORY(QFXBusRouter)

}  // namespace qfx
