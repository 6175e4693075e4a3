#include "peripherals/sysctrl/qwell_sysctrl.h"

#include <iterator>

#include "framework/connect/behaviour_binding.h"
#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_rows.h"
#include "peripherals/common/identification.h"
#include "peripherals/sysctrl/sysctrl_port_only.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

enum SysCtrlRegister : uint32_t {
    MEM_CTRL = 0x000,
    PMU_CTRL = 0x004,
    SYS_CTRL = 0x008,
    EMICTRL = 0x00C,
    RESET = 0x010,
};

constexpr uint32_t kResetInfoBits = 0x7;
constexpr loom::periph::IdentificationValues kSysCtrlIdentity{0x826, 1, 0x00, 0,
                                                              loom::periph::DesignerLayout::Jep106};

const loom::LeafRegisterRow kSysCtrlRegisters[] = {
    {"MEM_CTRL", MEM_CTRL, 32, "Memory Remap Control"}, {"PMU_CTRL", PMU_CTRL, 32, "PMU ENable Control"},
    {"SYS_CTRL", SYS_CTRL, 32, "Lockup Reset Control"}, {"EMICTRL", EMICTRL, 32, "EMI Control Register"},
    {"RESET", RESET, 32, "Reset Value Control"},
};

}  // namespace

const loom::LeafDescription Component__QWELL_SysCtrl::kLeaf = {
    &catalog::kQWELL_SysCtrl, {}, nullptr, 0, kSysCtrlRegisters, std::size(kSysCtrlRegisters),
    &kQwellSysCtrlPorts};

loom::ComponentBase* catalog::construct_QWELL_SysCtrl(const char* name, loom::SimulationEngine* engine,
                                                      const loom::Params& params) {
    return loom::constructGenerated<Component__QWELL_SysCtrl>(name, engine, params);
}

Component__QWELL_SysCtrl::Component__QWELL_SysCtrl(const char* qualifiedName, loom::SimulationEngine* engine,
                                                   const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    loom::ComponentBase* busSlave = createChild(catalog::kQWELL_SysCtrl.children[0]);

    loom::bindBehaviour<&Component__QWELL_SysCtrl::sysresetSetValue>(sysreset.connector.setValue, this);
    loom::bindBehaviour<&Component__QWELL_SysCtrl::wdogresetSetValue>(wdogreset.connector.setValue, this);
    loom::bindBehaviour<&Component__QWELL_SysCtrl::lockupSetValue>(lockup.connector.setValue, this);

    publishMasterPort("remap_out", &remap_out);
    publishMasterPort("pmue_out", &pmue_out);
    publishMasterPort("lockupreset_out", &lockupreset_out);
    publishSlavePort("clk_in", &clk_in);
    publishSlavePort("qfxbus", &qfxbus);
    publishSlavePort("sysreset", &sysreset);
    publishSlavePort("wdogreset", &wdogreset);
    publishSlavePort("lockup", &lockup);

    qfxbus.connectTo(busSlave->findPort("qfxbus_s"));
    busSlave->findPort("device")->connectTo(&device.port);

    applyOwnParameters();
}

Component__QWELL_SysCtrl::~Component__QWELL_SysCtrl() = default;

uint32_t Component__QWELL_SysCtrl::read_register(uint32_t offset) {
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
            return loom::periph::isIdentificationOffset(word)
                       ? loom::periph::identificationRegister(kSysCtrlIdentity, word)
                       : 0;
    }
}

void Component__QWELL_SysCtrl::write_register(uint32_t offset, uint32_t value) {
    switch (offset) {
        case MEM_CTRL:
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
            resetInfo_ &= ~value & kResetInfoBits;
            break;
        default:
            break;
    }
}

void Component__QWELL_SysCtrl::drive(Signal_45& output, uint32_t value) {
    if (output.connector.setValue.isUnbound()) return;
    output.connector.setValue(value != 0 ? loom::SignalState::Asserted : loom::SignalState::Released);
}

void Component__QWELL_SysCtrl::note_reset_request(uint32_t bit, loom::SignalState level) {
    if (level == loom::SignalState::Asserted) resetInfo_ |= 1u << bit;
}

void Component__QWELL_SysCtrl::initAfterChildren() {
    resetInfo_ = 0;
    memCtrl_ = 1;
    pmuCtrl_ = sysCtrl_ = emiCtrl_ = 0;
}

void Component__QWELL_SysCtrl::resetOwnState(int) {
    memCtrl_ = pmuCtrl_ = sysCtrl_ = emiCtrl_ = resetInfo_ = 0;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
