/*
 * Sets the non-secure bit of each route from two facts: the master's security, held in
 * masterSecure_, and the secure label found in the user flags. The label must already be in the
 * attributes when a route reaches remap(), because nothing here looks it up. remap() passes
 * matching pairs and consults a parameter for the others. convertToSecureChanged() updates the
 * master's side and makes the mapper ask again.
 */
#include "peripherals/protection/security_modifier.h"

#include <iterator>

#include "framework/composite/port_only_wrapper.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_rows.h"
#include "peripherals/protection/attribution_label.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::periph::REMAP_ABORT;
using loom::periph::REMAP_PASS;

// Row numbers for integerParameter(), named after the direction from master to target.
enum ModifierParameterRow { NS_TO_S, S_TO_NS };
enum ModifierBehaviour : int32_t { MODIFIER_BLOCK = 0, MODIFIER_CONVERT = 2 };

const loom::LeafStorageRow kModifierStorage[] = {
    {0x10000072, 32, true},
    {0x10000073, 32, true},
};

using loom::CompositePortRole;
using loom::makePortOf;

const loom::CompositePortRow kModifierPortRows[] = {
    {"qfxbus_s", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"qfxbus_m", makePortOf<QFXBus_45>, 0, CompositePortRole::kMaster},
    {"convertToSecure", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"irq", makePortOf<StateSignal_45>, 0, CompositePortRole::kMaster},
};
const loom::PortOnlyRow kModifierPorts = {"SecurityModifier", kModifierPortRows,
                                          std::size(kModifierPortRows)};

// The bit has inverted sense: set means non-secure, clear means secure. Other flags are kept.
void writeNonSecure(qfx::TransactionAttributes& attributes, bool nonSecure) {
    if (nonSecure)
        attributes.flags |= qfx::attr::SECURITY_BIT0;
    else
        attributes.flags &= ~qfx::attr::SECURITY_BIT0;
}

}  // namespace

const loom::LeafDescription Component__SecurityModifier::kLeaf = {&catalog::kSecurityModifier,
                                                                  {},
                                                                  kModifierStorage,
                                                                  std::size(kModifierStorage),
                                                                  nullptr,
                                                                  0,
                                                                  &kModifierPorts};

loom::ComponentBase* catalog::construct_SecurityModifier(const char* name, loom::SimulationEngine* engine,
                                                         const loom::Params& params) {
    return loom::constructGenerated<Component__SecurityModifier>(name, engine, params);
}

Component__SecurityModifier::Component__SecurityModifier(const char* qualifiedName,
                                                         loom::SimulationEngine* engine,
                                                         const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    loom::ComponentBase* modifier = createChild(catalog::kSecurityModifier.children[0]);

    using Self = Component__SecurityModifier;
    loom::bindBehaviour<&Self::remap>(mapperControl_.connector.remap, this);
    loom::bindBehaviour<&Self::convertToSecureChanged>(convertToSecure.connector.setValue, this);

    publishSlavePort("qfxbus_s", &qfxbus_s);
    publishMasterPort("qfxbus_m", &qfxbus_m);
    publishSlavePort("convertToSecure", &convertToSecure);
    publishMasterPort("irq", &irq);

    qfxbus_s.connectTo(modifier->findPort("qfxbus_s"));
    modifier->findPort("control")->connectTo(&mapperControl_);
    modifier->findPort("qfxbus_m")->connectTo(&qfxbus_m);

    applyOwnParameters();
}

Component__SecurityModifier::~Component__SecurityModifier() = default;

// Decides one route by comparing master and target. The bit that came in with the request is not
// consulted; on each passing path it is overwritten.
unsigned int Component__SecurityModifier::remap(qfx::RemapRequest& request) {
    qfx::TransactionAttributes& attributes = loom::periph::routeAttributes(request);
    const bool targetSecure = (loom::periph::userFlags(attributes) & loom::periph::LABEL_SECURE) != 0;
    if (targetSecure == masterSecure_) {
        // Both sides agree, so the bit follows either one: cleared for secure with secure, set for
        // non-secure with non-secure.
        writeNonSecure(attributes, !masterSecure_);
        return REMAP_PASS;
    }
    // The parameters are kept in their low 32 bits.
    const int64_t behaviour = integerParameter(masterSecure_ ? S_TO_NS : NS_TO_S);
    // A blocked route leaves its attributes as they were. The interrupt is optional and is skipped
    // when nothing is connected to irq.
    if (behaviour == MODIFIER_BLOCK) {
        if (!irq.connector.setValue.isUnbound()) irq.connector.setValue(loom::SignalState::Asserted);
        return REMAP_ABORT;
    }
    // For a secure master and a non-secure target, converting sets the bit (!targetSecure is true)
    // and transmitting clears it (!masterSecure_ is false). A non-secure master with a secure
    // target gets the opposite values.
    writeNonSecure(attributes, behaviour == MODIFIER_CONVERT ? !targetSecure : !masterSecure_);
    return REMAP_PASS;
}

void Component__SecurityModifier::convertToSecureChanged(loom::SignalState state) {
    const bool secure = state == loom::SignalState::Asserted;
    // Repeating the present state must not disturb the mapper, so only a real change goes further.
    if (secure == masterSecure_) return;
    // Stored before the mapper is told, so that a route decided again at once already sees the new
    // security.
    masterSecure_ = secure;
    if (!mapperControl_.connector.allBusMapChanging.isUnbound()) mapperControl_.connector.allBusMapChanging();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
