/*
 * Guards a memory by judging each route the bus modifier asks about, while software sets up the
 * block table through a separate configuration port. Data accesses go through the modifier, whose
 * remap question is answered here from CTRL, the attribution label and finally the gating object,
 * which holds the table. Configuration accesses arrive from the bus slave at the device read and
 * write handlers. A violation travels from the gating object through its interrupt port to
 * interruptRequestSet, which stores the state and drives the output. Routes already granted rest
 * on old state, so a change that affects decisions has to drop them.
 */
#include "peripherals/security/tarnss_mpc.h"

#include <algorithm>
#include <iterator>

#include "framework/composite/leaf_description.h"
#include "framework/composite/leaf_factory.h"
#include "framework/composite/port_only_wrapper.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/threadcomp/generated_factories.h"
#include "peripherals/catalog/catalog_child_factories.h"
#include "peripherals/security/mpc_registers.h"
#include "peripherals/security/remap_attributes.h"
#include "peripherals/security/tarnss_mpc_filter.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

namespace mpc = loom::periph::mpc_reg;
using loom::periph::LABEL_SECURE;
using loom::periph::REMAP_ABORT;
using loom::periph::REMAP_IGNORE;
using loom::periph::REMAP_PASS;

// Positions in kMpcParameters, used by the constructor to read each value; the two lists must keep
// the same order.
enum MpcParameterRow { BLK_CFG_ROW, BLK_MAX_ROW, GATE_RESP_ROW, DISABLE_GATING_ROW };
// Positions in kMpcChildren, under the same rule.
enum MpcChild { MPC_BUS_SLAVE, MPC_BUS_MAPPER, MPC_THREAD_EVENT };

// With the defaults 3 and 0xFFFF, a block is 256 bytes and a word spans 8 KiB, so 0x10000 words
// cover 0x20000000 bytes (512 MiB). That is below 2^32, so mpcGeometry returns it as the wrap
// size. The upper limits keep its 32-bit shifts in range: BLK_CFG 15 gives a word span of 2^25.
constexpr loom::ParameterRow kMpcParameters[] = {
    loom::intParameter("BLK_CFG", 0, 15, 3, "0x3", false, "Block size configuration"),
    loom::intParameter("BLK_MAX", 1, 0x7FFFFFF, 0xFFFF, "0xFFFF", false, "Maximum block index configuration"),
    loom::intParameter("GATE_RESP", 0, 1, 0, "0x0", false,
                       "Response on data AHB when accessed during programming lock: 0 = wait, 1 = bus error"),
    loom::boolParameter("DISABLE_GATING", false, false, "Disable Memory gating logic"),
};

// The bus slave serves the configuration port, the modifier the data path, and the thread event
// lets a data access sleep while the gating request is set.
const loom::GeneratedChildRow kMpcChildren[] = {
    {"busslave", &catalog::busSlaveFactory,
     &loom::makeParameterFilter<ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_MemoryProtectionController>,
     catalog::kRegisterWindowSizeValues, std::size(catalog::kRegisterWindowSizeValues)},
    {"bus_mapper", &catalog::busModifierFactory, nullptr, nullptr, 0},
    {"gating_disabled_thread_event", &new_SchedulerThreadEvent_ComponentFactory, nullptr, nullptr, 0},
};

using loom::CompositePortRole;
using loom::makePortOf;

const loom::CompositePortRow kMpcPortRows[] = {
    {"qfxbus_s", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"qfxbus_m", makePortOf<QFXBus_45>, 0, CompositePortRole::kMaster},
    {"config_qfxbus_s", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"mpc_irq", makePortOf<StateSignal_45>, 0, CompositePortRole::kMaster},
    {"idau_invalidate_region", makePortOf<Value_64_45>, 0, CompositePortRole::kSlave},
};
const loom::PortOnlyRow kMpcPorts = {"TarnSS_MemoryProtectionController", kMpcPortRows,
                                     std::size(kMpcPortRows)};

}  // namespace

const loom::GeneratedTypeInfo Component__TarnSS_MemoryProtectionController::kType = {
    "TarnSS_MemoryProtectionController", "Peripheral", "Tarn Subsystem Memory Protection Controller"};

const loom::GeneratedTypeRow Component__TarnSS_MemoryProtectionController::kRow = {
    &kType,
    kMpcParameters,
    std::size(kMpcParameters),
    kMpcChildren,
    std::size(kMpcChildren),
    &loom::constructGenerated<Component__TarnSS_MemoryProtectionController>};

const loom::LeafDescription Component__TarnSS_MemoryProtectionController::kLeaf = {
    &kRow, {}, nullptr, 0, mpc::kMpcDebugView.data(), mpc::kMpcDebugView.size(), &kMpcPorts};

ZRK_DEFINE_LEAF_FACTORY(TarnSS_MemoryProtectionController, Component__TarnSS_MemoryProtectionController::kRow)

uint32_t Component__TarnSS_MemoryProtectionController::resetValueOf(uint32_t offset,
                                                                    const loom::Params& parameters) {
    // These two depend on the instance: their table rows hold the board's 3, so the instance's
    // parameters are read instead. Other offsets take the table's value, such as 0x100 for CTRL,
    // and an offset without a row gives 0.
    const char* parameter = offset == mpc::BLK_MAX ? "BLK_MAX" : offset == mpc::BLK_CFG ? "BLK_CFG" : nullptr;
    if (parameter) return static_cast<uint32_t>(loom::ownIntegerOf(kLeaf, parameters, parameter));
    const loom::RegisterRow* row = mpc::kMpcRegisterTable.find(offset);
    return row ? row->reset : 0;
}

Component__TarnSS_MemoryProtectionController::Component__TarnSS_MemoryProtectionController(
    const char* qualifiedName, loom::SimulationEngine* engine, const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf),
      blkCfg_(static_cast<uint32_t>(integerParameter(BLK_CFG_ROW))),
      blkMax_(static_cast<uint32_t>(integerParameter(BLK_MAX_ROW))),
      gateResponseAbort_(integerParameter(GATE_RESP_ROW) != 0),
      disableGating_(integerParameter(DISABLE_GATING_ROW) != 0),
      geometry_(loom::periph::mpcGeometry(blkCfg_, blkMax_)),
      ctrl_(mpc::CTRL_RESET) {
    loom::ComponentBase* busSlave = createChild(kMpcChildren[MPC_BUS_SLAVE]);
    loom::ComponentBase* mapper = createChild(kMpcChildren[MPC_BUS_MAPPER]);
    loom::ComponentBase* threadEvent = createChild(kMpcChildren[MPC_THREAD_EVENT]);

    using Self = Component__TarnSS_MemoryProtectionController;
    loom::bindBehaviour<&Self::remap>(mapperControl_.connector.remap, this);
    loom::bindBehaviour<&Self::deviceRead>(device_.connector.read, this);
    loom::bindBehaviour<&Self::deviceWrite>(device_.connector.write, this);
    // Debug accesses share the handlers of bus accesses, so a debugger sees the same side effects,
    // such as BLK_IDX moving on after a BLK_LUT read.
    loom::bindBehaviour<&Self::deviceRead>(device_.connector.debugRead, this);
    loom::bindBehaviour<&Self::deviceWrite>(device_.connector.debugWrite, this);
    // Both directions are needed: the gating object sets the state through one and asks through
    // the other whether a violation is already pending.
    loom::bindBehaviour<&Self::interruptRequestSet>(interruptRequest_.connector.setValue, this);
    loom::bindBehaviour<&Self::interruptRequestGet>(interruptRequest_.stateConnector.getValue, this);
    loom::bindBehaviour<&Self::invalidateRegion>(idau_invalidate_region.connector.setValue, this);
    // Gives the port a harmless receiver until initAfterChildren connects it to interruptRequest_.
    loom::bindBehaviour<&Self::ignoreGatingSignal>(gating_.interruptPort.connector.setValue, this);

    publishSlavePort("qfxbus_s", &qfxbus_s);
    publishMasterPort("qfxbus_m", &qfxbus_m);
    publishSlavePort("config_qfxbus_s", &config_qfxbus_s);
    publishMasterPort("mpc_irq", &mpc_irq);
    publishSlavePort("idau_invalidate_region", &idau_invalidate_region);

    // Data runs from the outer port through the modifier to the memory side; the configuration
    // port goes to the bus slave and never meets the gate.
    qfxbus_s.connectTo(mapper->findPort("qfxbus_s"));
    mapper->findPort("qfxbus_m")->connectTo(&qfxbus_m);
    mapper->findPort("control")->connectTo(&mapperControl_);
    config_qfxbus_s.connectTo(busSlave->findPort("qfxbus_s"));
    busSlave->findPort("device")->connectTo(&device_);
    threadEventControl_.connectTo(threadEvent->findPort("control"));

    applyOwnParameters();
}

Component__TarnSS_MemoryProtectionController::~Component__TarnSS_MemoryProtectionController() = default;

// Disabled gating and debug accesses pass before anything else, so a debugger neither waits for a
// gating request nor causes a violation. The remaining accesses go through the gating request, the
// label and the block table, in that order.
unsigned int Component__TarnSS_MemoryProtectionController::remap(qfx::RemapRequest& request) {
    if (disableGating_) return REMAP_PASS;
    const qfx::TransactionAttributes& attributes = loom::periph::decisionAttributes(request);
    if (attributes.has(qfx::attr::DEBUG)) return REMAP_PASS;
    auto& wait = threadEventControl_.connector.wait;
    // Tested again after each wake-up, because software may have set the request anew before this
    // access runs.
    while (ctrl_ & mpc::CTRL_GATING_REQUEST) {
        if (gateResponseAbort_ || wait.isUnbound()) return REMAP_ABORT;
        // The count tells a real release from a wait that returned for another reason: if it is
        // unchanged afterwards, nothing was released.
        const uint64_t releases = gatingReleases_;
        wait();
        // Outside a scheduler thread the wait returns at once: refuse the
        // access rather than spin.
        if (gatingReleases_ == releases) return REMAP_ABORT;
    }
    const bool nonSecure = attributes.has(qfx::attr::SECURITY_BIT0);
    // A non-secure access to an address labelled secure is refused whatever its gate bit says. It
    // returns before applyGate, so it neither raises the interrupt nor changes the recorded
    // violation.
    if (nonSecure && (attributes.userId() & LABEL_SECURE) != 0)
        return (ctrl_ & mpc::CTRL_ERROR_RESPONSE) != 0 ? REMAP_ABORT : REMAP_IGNORE;
    // The request goes along so that a violation can record its address and master. The last
    // argument is the path, which TarnSSMemGating ignores.
    return gating_.applyGate(&request, request.address, nonSecure, 0);
}

// The state is stored before the output is driven, so a receiver that reads it back during the
// call gets the new value.
void Component__TarnSS_MemoryProtectionController::interruptRequestSet(loom::SignalState state) {
    intStat_ = state == loom::SignalState::Asserted;
    driveInterrupt(state);
}

// While this answers Asserted, reportViolation returns early, which is what keeps the first
// violation in the capture fields.
loom::SignalState Component__TarnSS_MemoryProtectionController::interruptRequestGet() {
    return intStat_ ? loom::SignalState::Asserted : loom::SignalState::Released;
}

void Component__TarnSS_MemoryProtectionController::driveInterrupt(loom::SignalState state) {
    if (!mpc_irq.connector.setValue.isUnbound()) mpc_irq.connector.setValue(state);
}

// The region value is ignored and the whole map is dropped: remap looks at the attribution label,
// so an earlier answer may no longer hold.
void Component__TarnSS_MemoryProtectionController::invalidateRegion(unsigned long) {
    dropRoutes();
}

void Component__TarnSS_MemoryProtectionController::dropRoutes() {
    if (!mapperControl_.connector.allBusMapChanging.isUnbound()) mapperControl_.connector.allBusMapChanging();
}

// From here on violations reach the interrupt state. It starts cleared, since reportViolation acts
// only on Released.
void Component__TarnSS_MemoryProtectionController::initAfterChildren() {
    gating_.interruptPort.connectTo(&interruptRequest_);
    intStat_ = false;
}

// The interrupt state is not touched here, so a pending interrupt outlasts a reset, as the
// INT_STAT row says.
void Component__TarnSS_MemoryProtectionController::resetOwnState(int) {
    ctrl_ = mpc::CTRL_RESET;
    blkIdx_ = 0;
    intEn_ = 0;
}

// After the children's reset: no recorded violation, every block secure.
void Component__TarnSS_MemoryProtectionController::resetAfterChildren(int) {
    gating_.infoMaster = 0;
    gating_.infoNonSecure = 0;
    gating_.infoGate = 0;
    gating_.infoAddress = 0;
    // Filling in place keeps the table's size. A word of 0 makes its 32 blocks secure, so after a
    // reset non-secure accesses are refused until software opens blocks. refreshGating follows, so
    // that it works from the cleared table.
    std::fill(gating_.lut.begin(), gating_.lut.end(), 0u);
    refreshGating();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
