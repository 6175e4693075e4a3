/*
 * Gates a set of peripheral ports, each with its own bus mapper, by security and privilege. Mapper
 * requests arrive in remap() with their port number, which selects one bit in each configuration
 * word. Those words come in through the cfg_ ports, and a changed bit drops the routes of its port
 * so that the next access is judged anew. Security mismatches end in deny(), which raises the
 * interrupt and takes the response from responseWord_; a lack of privilege is ignored without
 * either.
 */
#include "peripherals/protection/tarnss_ppc.h"

#include <iterator>

#include "bus/interconnect/bus_mapper_core.h"
#include "framework/component/message_severity.h"
#include "framework/composite/port_only_wrapper.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_rows.h"
#include "peripherals/security/remap_attributes.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::periph::LABEL_SECURE;
using loom::periph::REMAP_ABORT;
using loom::periph::REMAP_IGNORE;
using loom::periph::REMAP_PASS;

// Row numbers for integerParameter(); the mask and the port enable are words with one bit per
// port, while the gating switch is tested as a whole.
enum PpcParameterRow { PPC_DIAGNOSTICS, PPC_NONSEC_MASK, PPC_DISABLE_GATING, PPC_PORT_ENABLE };

// Message levels handed to tells(), which is asked before a text is built so that unwanted
// messages cost no string work.
constexpr int64_t kPpcInformation = 3;
constexpr int64_t kPpcDebug = 4;

const loom::LeafStorageRow kPpcStorage[] = {
    {0x10000080, 32, true},
    {0x10000081, 32, true},
    {0x10000070, 32, true},
};

using loom::CompositePortRole;
using loom::makePortOf;
constexpr uint32_t kPpcPortCount = Component__TarnSS_PeripheralProtectionController::kPortCount;

// The bus ports are arrays of kPpcPortCount entries and the rest are single ports with a count of
// 0, matching the indexed and plain publish calls in the constructor.
const loom::CompositePortRow kPpcPortRows[] = {
    {"qfxbus_s", makePortOf<QFXBus_45>, kPpcPortCount, CompositePortRole::kSlave},
    {"qfxbus_m", makePortOf<QFXBus_45>, kPpcPortCount, CompositePortRole::kMaster},
    {"cfg_nonsec", makePortOf<ValueState_45>, 0, CompositePortRole::kSlave},
    {"cfg_ap", makePortOf<ValueState_45>, 0, CompositePortRole::kSlave},
    {"cfg_sec_resp", makePortOf<ValueState_45>, 0, CompositePortRole::kSlave},
    {"idau_invalidate_region", makePortOf<Value_64_45>, 0, CompositePortRole::kSlave},
    {"ppc_irq", makePortOf<StateSignal_45>, 0, CompositePortRole::kMaster},
};
const loom::PortOnlyRow kPpcPorts = {"TarnSS_PeripheralProtectionController", kPpcPortRows,
                                     std::size(kPpcPortRows)};

// The port must be below 32, since shifting a 32-bit word any further is undefined.
constexpr bool ppcPortBit(uint32_t word, uint32_t port) {
    return ((word >> port) & 1) != 0;
}

const char* flagDigit(bool flag) {
    return flag ? "1" : "0";
}

}  // namespace

const loom::LeafDescription Component__TarnSS_PeripheralProtectionController::kLeaf = {
    &catalog::kTarnSS_PeripheralProtectionController,
    {},
    kPpcStorage,
    std::size(kPpcStorage),
    nullptr,
    0,
    &kPpcPorts};

loom::ComponentBase* catalog::construct_TarnSS_PeripheralProtectionController(const char* name,
                                                                              loom::SimulationEngine* engine,
                                                                              const loom::Params& params) {
    return loom::constructGenerated<Component__TarnSS_PeripheralProtectionController>(name, engine, params);
}

Component__TarnSS_PeripheralProtectionController::Component__TarnSS_PeripheralProtectionController(
    const char* qualifiedName, loom::SimulationEngine* engine, const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    const loom::GeneratedTypeRow& row = catalog::kTarnSS_PeripheralProtectionController;
    // Kept only while the constructor runs, to wire each mapper to its bus ports and its control
    // further down.
    qfx::BusMapperCore* mapper[kPortCount];
    for (uint32_t i = 0; i < kPortCount; ++i) mapper[i] = &createChildAs<qfx::BusMapperCore>(row.children[i]);

    using Self = Component__TarnSS_PeripheralProtectionController;
    // Each mapper gets a control of its own that knows its owner and port number; this is how one
    // shared remap() can tell the ports apart. The bindings hold the addresses of the mappers_
    // entries, so these must not move afterwards.
    for (uint32_t i = 0; i < kPortCount; ++i) {
        mappers_[i].owner = this;
        mappers_[i].port = i;
        loom::bindBehaviour<&MapperControl::remap>(mappers_[i].control.connector.remap, &mappers_[i]);
    }
    // The same two templates serve several words, with the member pointer choosing which one a
    // port reads or writes.
    loom::bindBehaviour<&Self::setPortWord<&Self::nonSecureWord_>>(cfg_nonsec.connector.setValue, this);
    loom::bindBehaviour<&Self::getWord<&Self::nonSecureWord_>>(cfg_nonsec.connector.getValue, this);
    loom::bindBehaviour<&Self::setPortWord<&Self::accessWord_>>(cfg_ap.connector.setValue, this);
    loom::bindBehaviour<&Self::getWord<&Self::accessWord_>>(cfg_ap.connector.getValue, this);
    loom::bindBehaviour<&Self::setResponseWord>(cfg_sec_resp.connector.setValue, this);
    loom::bindBehaviour<&Self::getWord<&Self::responseWord_>>(cfg_sec_resp.connector.getValue, this);
    loom::bindBehaviour<&Self::invalidateRegion>(idau_invalidate_region.connector.setValue, this);

    for (uint32_t i = 0; i < kPortCount; ++i) publishSlavePortIndexed("qfxbus_s", &qfxbus_s[i], i);
    for (uint32_t i = 0; i < kPortCount; ++i) publishMasterPortIndexed("qfxbus_m", &qfxbus_m[i], i);
    publishSlavePort("cfg_nonsec", &cfg_nonsec);
    publishSlavePort("cfg_ap", &cfg_ap);
    publishSlavePort("cfg_sec_resp", &cfg_sec_resp);
    publishSlavePort("idau_invalidate_region", &idau_invalidate_region);
    publishMasterPort("ppc_irq", &ppc_irq);

    // Each modifier has one port on each side: its ports are taken as such,
    // not looked up by name.
    for (uint32_t i = 0; i < kPortCount; ++i) qfxbus_s[i].connectTo(&mapper[i]->slavePort(0));
    for (uint32_t i = 0; i < kPortCount; ++i) mapper[i]->masterPort(0).connectTo(&qfxbus_m[i]);
    for (uint32_t i = 0; i < kPortCount; ++i) mapper[i]->control.connectTo(&mappers_[i].control);

    applyOwnParameters();
}

Component__TarnSS_PeripheralProtectionController::~Component__TarnSS_PeripheralProtectionController() =
    default;

// The order of the tests is the behaviour: the gating switch, the mask and
// the debug test before the port enable, the port enable before the
// security tests, and the security tests before the privilege test.
unsigned int Component__TarnSS_PeripheralProtectionController::remap(uint32_t port,
                                                                     qfx::RemapRequest& request) {
    if (integerParameter(PPC_DISABLE_GATING) != 0) return REMAP_PASS;
    // A set bit frees its port from all checks below: a mask of 0x4 lets everything through on
    // port 2, whatever the configuration words say.
    if (ppcPortBit(static_cast<uint32_t>(integerParameter(PPC_NONSEC_MASK)), port)) return REMAP_PASS;
    const qfx::TransactionAttributes& attributes = loom::periph::decisionAttributes(request);
    // Debug accesses are let through even on a port that is not enabled, and they raise no
    // interrupt.
    if (attributes.has(qfx::attr::DEBUG)) {
        if (tells(kPpcInformation))
            reportMessage("Debug access always granted: " + std::to_string(port), loom::kSeverityInfo);
        return REMAP_PASS;
    }
    // An access to a port that is not enabled is ignored directly, without deny(), so ppc_irq
    // stays untouched.
    if (!ppcPortBit(static_cast<uint32_t>(integerParameter(PPC_PORT_ENABLE)), port)) {
        if (tells(kPpcDebug))
            reportMessage("PORTx_ENABLE ignore: " + std::to_string(port), loom::kSeverityDebug);
        return REMAP_IGNORE;
    }
    const bool ns = attributes.has(qfx::attr::SECURITY_BIT0);
    const bool privileged = attributes.has(qfx::attr::PRIVILEGED);
    // Both configuration bits grant something when set: non-secure use here, unprivileged use on
    // the next line. A zero word therefore means secure and privileged only.
    const bool securePort = !ppcPortBit(nonSecureWord_, port);
    const bool privilegedOnly = !ppcPortBit(accessWord_, port);
    const bool secureTarget = (static_cast<uint32_t>(attributes.userValue) & LABEL_SECURE) != 0;
    if (tells(kPpcDebug))
        reportMessage(std::string("HNONSEC:") + flagDigit(ns) + " priv:" + flagDigit(privileged) +
                          " so:" + flagDigit(securePort) + " po:" + flagDigit(privilegedOnly),
                      loom::kSeverityDebug);
    // The access must match the port exactly. A non-secure access to a secure port is denied (true
    // == true), and so is a secure access to a non-secure port (false == false). The first test
    // adds a case the second misses: a non-secure access through a non-secure port to an address
    // labelled secure.
    if ((secureTarget && ns) || ns == securePort) return deny(port, request);
    // Reached only when security matches. Missing privilege is ignored whatever responseWord_
    // says, and neither the interrupt nor do_not_cache is set.
    if (privilegedOnly && !privileged) {
        if (tells(kPpcDebug)) reportMessage("PPC access: RAZ/WI", loom::kSeverityDebug);
        return REMAP_IGNORE;
    }
    if (tells(kPpcDebug)) reportMessage("PPC remap ok: " + std::to_string(port), loom::kSeverityDebug);
    return REMAP_PASS;
}

// The common end of both security tests. Bit 0 of responseWord_ chooses between an abort and a
// silent ignore; the interrupt is raised in either case.
unsigned int Component__TarnSS_PeripheralProtectionController::deny(uint32_t port,
                                                                    qfx::RemapRequest& request) {
    const bool abort = (responseWord_ & 1) != 0;
    if (tells(kPpcDebug))
        reportMessage("Deny PPC access: " + std::to_string(port) + (abort ? "(ABORT)" : "(IGNORE)"),
                      loom::kSeverityDebug);
    ppc_irq.connector.setValue(loom::SignalState::Asserted);
    // Asks for the refusal not to be kept: a remembered one could turn away later accesses without
    // coming back here to raise ppc_irq.
    request.do_not_cache = true;
    return abort ? REMAP_ABORT : REMAP_IGNORE;
}

template <uint32_t Component__TarnSS_PeripheralProtectionController::*Word>
void Component__TarnSS_PeripheralProtectionController::setPortWord(unsigned int value) {
    // Must be taken before the store below, which overwrites the old word. Going from 0b0101 to
    // 0b0110 gives 0b0011, so ports 0 and 1 lose their routes and the others keep theirs. Writing
    // the same value again drops nothing, and bits from kPortCount up are stored without further
    // effect.
    const uint32_t changed = (this->*Word ^ value);
    for (uint32_t i = 0; i < kPortCount; ++i)
        if (ppcPortBit(changed, i)) dropRoutes(i);
    this->*Word = value;
}

// The region in the value is not used: remap() depends on the secure label of the target, and a
// changed region may lie behind any port, so all of them are decided again.
void Component__TarnSS_PeripheralProtectionController::invalidateRegion(unsigned long) {
    for (uint32_t i = 0; i < kPortCount; ++i) dropRoutes(i);
}

// Makes the mapper of one port ask remap() again; a control with nothing bound is passed over.
void Component__TarnSS_PeripheralProtectionController::dropRoutes(uint32_t port) {
    auto& allBusMapChanging = mappers_[port].control.connector.allBusMapChanging;
    if (!allBusMapChanging.isUnbound()) allBusMapChanging();
}

void Component__TarnSS_PeripheralProtectionController::initAfterChildren() {
    clearConfiguration();
}

void Component__TarnSS_PeripheralProtectionController::resetAfterChildren(int) {
    clearConfiguration();
}

// The state after start and after reset: every port is secure and privileged only, and denied
// accesses are ignored, not aborted, until the configuration ports are written.
void Component__TarnSS_PeripheralProtectionController::clearConfiguration() {
    nonSecureWord_ = 0;
    accessWord_ = 0;
    responseWord_ = 0;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
