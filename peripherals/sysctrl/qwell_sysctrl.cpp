/*
 * Keeps five 32-bit words and ties them to a bus on one side and to plain signals on the other. A
 * bus access enters at qfxbus, passes through the child component and arrives at the device
 * member, which is built on this object; read_register and write_register then work on the stored
 * words. Writes to the first three words go on to an output, while the reset inputs run the
 * opposite way, through handlers bound in the constructor that set bits in resetInfo_.
 */
#include "peripherals/sysctrl/qwell_sysctrl.h"

#include "framework/connect/behaviour_binding.h"
#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_rows.h"
#include "peripherals/common/identification.h"
#include "peripherals/sysctrl/sysctrl_port_only.h"
#include "peripherals/sysctrl/sysctrl_registers.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

namespace sysctrl_fields = loom::periph::sysctrl_fields;

// Bits 0, 1 and 2 together, 0x7. The write of RESET uses it as a mask, so no higher bit can
// survive there.
constexpr uint32_t kResetInfoBits = sysctrl_fields::kResetSysreset.mask() |
                                    sysctrl_fields::kResetWatchdog.mask() |
                                    sysctrl_fields::kResetLockup.mask();

// The element count is a template argument and so must be a compile-time constant, which is why
// the rows appear twice. kLeaf takes this array's data pointer, so it needs static storage.
constexpr auto kSysCtrlDebugView =
    loom::debugViewOf<loom::debugViewCount(loom::periph::kSysCtrlRegisterRows)>(
        loom::periph::kSysCtrlRegisterRows);

}  // namespace

const loom::LeafDescription Component__QWELL_SysCtrl::kLeaf = {
    &catalog::kQWELL_SysCtrl, {}, nullptr, 0, kSysCtrlDebugView.data(), kSysCtrlDebugView.size(),
    &kQwellSysCtrlPorts};

loom::ComponentBase* catalog::construct_QWELL_SysCtrl(const char* name, loom::SimulationEngine* engine,
                                                      const loom::Params& params) {
    return loom::constructGenerated<Component__QWELL_SysCtrl>(name, engine, params);
}

Component__QWELL_SysCtrl::Component__QWELL_SysCtrl(const char* qualifiedName, loom::SimulationEngine* engine,
                                                   const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    // Has to come before the connections below, which look up ports on this child.
    loom::ComponentBase* busSlave = createChild(catalog::kQWELL_SysCtrl.children[0]);

    // A signal delivers only a level, so each input gets its own handler, and the handler supplies
    // the RESET bit. The bindings hold this object's address.
    loom::bindBehaviour<&Component__QWELL_SysCtrl::sysresetSetValue>(sysreset.connector.setValue, this);
    loom::bindBehaviour<&Component__QWELL_SysCtrl::wdogresetSetValue>(wdogreset.connector.setValue, this);
    loom::bindBehaviour<&Component__QWELL_SysCtrl::lockupSetValue>(lockup.connector.setValue, this);

    // These names are the same as those in kSysCtrlPortRows, so a renamed port has to change in
    // both places.
    publishMasterPort("remap_out", &remap_out);
    publishMasterPort("pmue_out", &pmue_out);
    publishMasterPort("lockupreset_out", &lockupreset_out);
    publishSlavePort("clk_in", &clk_in);
    publishSlavePort("qfxbus", &qfxbus);
    publishSlavePort("sysreset", &sysreset);
    publishSlavePort("wdogreset", &wdogreset);
    publishSlavePort("lockup", &lockup);

    // Joins the two halves of the bus path around the child. The second lookup is dereferenced
    // directly, so the child must have a port named "device".
    qfxbus.connectTo(busSlave->findPort("qfxbus_s"));
    busSlave->findPort("device")->connectTo(&device.port);

    applyOwnParameters();
}

Component__QWELL_SysCtrl::~Component__QWELL_SysCtrl() = default;

uint32_t Component__QWELL_SysCtrl::read_register(uint32_t offset) {
    using namespace loom::periph;
    // Rounds down to the word, so a byte read at 0x012 finds RESET at 0x010 and gets the whole
    // word back.
    const uint32_t word = offset & ~uint32_t{3};
    switch (word) {
        case MEM_CTRL:
            return memCtrl_;
        case PMU_CTRL:
            return pmuCtrl_;
        case SYS_CTRL:
            return sysCtrl_;
        case EMICTRL:
            return emiCtrl_;
        case RESET:
            return resetInfo_;
        default:
            // Offsets that are neither a register nor identification read 0 instead of failing.
            return isIdentificationOffset(word) ? identificationRegister(kSysCtrlIdentification, word) : 0;
    }
}

void Component__QWELL_SysCtrl::write_register(uint32_t offset, uint32_t value) {
    using namespace loom::periph;
    // The offset is compared as it stands, without the rounding of read_register: 0x010 matches
    // RESET, 0x012 matches nothing and is dropped, as are writes to the identification words.
    switch (offset) {
        case MEM_CTRL:
            // Store first, because drive_remap takes the level from memCtrl_. The next two cases
            // depend on the same order.
            memCtrl_ = value;
            drive_remap();
            break;
        case PMU_CTRL:
            pmuCtrl_ = value;
            drive_pmu_enable();
            break;
        case SYS_CTRL:
            sysCtrl_ = value;
            drive_lockup_reset();
            break;
        case EMICTRL:
            emiCtrl_ = value;
            break;
        case RESET:
            // Ones clear and zeros keep. With 0x5 recorded, writing 0x1 gives the mask ~0x1 & 0x7
            // = 0x6, and 0x5 & 0x6 leaves 0x4.
            resetInfo_ &= ~value & kResetInfoBits;
            break;
        default:
            break;
    }
}

void Component__QWELL_SysCtrl::drive(Signal_45& output, uint32_t value) {
    // An output may have no listener; the register still keeps its value and the write completes.
    if (output.connector.setValue.isUnbound()) return;
    // Any set bit counts, so 0x80000000 asserts just as 1 does.
    output.connector.setValue(value != 0 ? loom::SignalState::Asserted : loom::SignalState::Released);
}

void Component__QWELL_SysCtrl::note_reset_request(const loom::RegisterField& bit, loom::SignalState level) {
    // A released level is ignored, so a short pulse stays recorded after the input falls.
    if (level == loom::SignalState::Asserted) resetInfo_ |= bit.mask();
}

void Component__QWELL_SysCtrl::initAfterChildren() {
    resetInfo_ = 0;
    // Replaces the zero of the member initializer; the 1 lasts until a write or resetOwnState.
    memCtrl_ = 1;
    pmuCtrl_ = sysCtrl_ = emiCtrl_ = 0;
}

// The level argument is unnamed because each reset level clears all five words, recorded requests
// included.
void Component__QWELL_SysCtrl::resetOwnState(int) {
    memCtrl_ = pmuCtrl_ = sysCtrl_ = emiCtrl_ = resetInfo_ = 0;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
