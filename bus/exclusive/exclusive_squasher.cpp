/*
 * Builds the squasher out of one bus modifier child and a remap callback. Traffic enters qfxbus_s,
 * runs through the modifier and leaves by qfxbus_m; for its routing decision the modifier calls
 * back over the control port into remap, which clears the exclusive attribute. The static records
 * describe the type, its child and its ports to the framework.
 */
#include "bus/exclusive/exclusive_squasher.h"

#include <iterator>

#include "bus/exclusive/exclusive_squash_decision.h"
#include "bus/exclusive/generated_bus_layout.h"
#include "bus/interconnect/bus_mapper.h"
#include "framework/connect/behaviour_binding.h"

namespace qfx {

namespace {

loom::ComponentFactory* makeSquasherModifierFactory() {
    return createQFXBusModifierFactory();
}

// The constructor creates its modifier from row 0, so that row must stay the bus modifier.
const loom::GeneratedChildRow kSquasherChildren[] = {
    {"bus_modifier", &makeSquasherModifierFactory, nullptr, nullptr, 0},
};

}  // namespace

const loom::GeneratedTypeInfo Component__QFXBusExclusiveSquasher::kType =
    generatedBusType("QFXBusExclusiveSquasher", "Squashes the exclusive attribute on bus transactions");

const loom::GeneratedTypeRow Component__QFXBusExclusiveSquasher::kRow = {
    &kType,
    nullptr,
    0,
    kSquasherChildren,
    std::size(kSquasherChildren),
    &loom::constructGenerated<Component__QFXBusExclusiveSquasher>};

const loom::LeafDescription Component__QFXBusExclusiveSquasher::kLeaf = {
    &kRow, {}, nullptr, 0, nullptr, 0, &kQFXBusExclusiveSquasherPorts};

Component__QFXBusExclusiveSquasher::Component__QFXBusExclusiveSquasher(const char* qualifiedName,
                                                                       loom::SimulationEngine* engine,
                                                                       const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    loom::ComponentBase* modifier = createChild(kRow.children[0]);
    // Ties the control port's remap call to this object, which is how the modifier reaches the
    // decision below.
    loom::bindBehaviour<&Component__QFXBusExclusiveSquasher::remap>(mapperControl.connector.remap, this);

    // The names and their order match the squasher's rows in the port-only table.
    publishSlavePort("qfxbus_s", &qfxbus_s);
    publishMasterPort("qfxbus_m", &qfxbus_m);

    // Both ends of the modifier are wired to the outer ports, so no transaction is handled in this
    // class itself.
    qfxbus_s.connectTo(modifier->findPort("qfxbus_s"));
    modifier->findPort("qfxbus_m")->connectTo(&qfxbus_m);
    modifier->findPort("control")->connectTo(&mapperControl);
    applyOwnParameters();
}

Component__QFXBusExclusiveSquasher::~Component__QFXBusExclusiveSquasher() = default;

// The answer 0 selects the modifier's only master port, which leads to qfxbus_m.
unsigned int Component__QFXBusExclusiveSquasher::remap(RemapRequest& request) {
    return squashExclusiveDecision(request);
}

// Expands to the factory class over kRow and to the create function that the header declares.
ZRK_DEFINE_GENERATED_BUS_FACTORY(QFXBusExclusiveSquasher)

}  // namespace qfx
