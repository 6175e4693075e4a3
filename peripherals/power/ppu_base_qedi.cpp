#include "peripherals/power/ppu_base_qedi.h"

#include <cstring>

#include "debug/core/text_field.h"
#include "peripherals/power/ppu_base.h"

namespace PPUBaseNS {

namespace {

constexpr uint32_t kRegisterBits = 32;
constexpr uint8_t kTableFlag = 0;
constexpr uint32_t kDisplay = 0;
constexpr int32_t kDwarfIndex = -1;

// The debugger's access mode of a register's access code.
uint32_t debugAccessOf(uint32_t access) {
    switch (access) {
        case KitsNS::ReadOnly:
            return 1;
        case KitsNS::WriteOnly:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

PPUBase_QEDI::PPUBase_QEDI(PowerPolicyUnitBase& unit, loom::SimulationContext* context)
    : QEDIInterface("PPUBase", context), unit_(unit) {
    copyToField1024(targetFeatures.featureName, "PPUBase");
}

void PPUBase_QEDI::describeAs(const loom::ComponentInstanceInfo& entry, const loom::Params& params) {
    copyToField1024(targetFeatures.featureName, entry.targetInfo->targetName);
    copyToField1024(targetFeatures.featureVersion, entry.targetInfo->version);
    createParameterStore(entry, params);
}

void PPUBase_QEDI::buildRegisterGroup(const KitsNS::RegisterMap& map) {
    beginRegisterGroup("Default", glr::QEDIRegisterReadAccess::bind<&PPUBase_QEDI::registerReadAccess>(this),
                       glr::QEDIRegisterWriteAccess::bind<&PPUBase_QEDI::registerWriteAccess>(this), 0);
    for (const auto& [offset, reg] : map.entries()) {
        addRegister(reg->name, static_cast<uint32_t>(offset), kRegisterBits, reg->description,
                    debugAccessOf(reg->access), kTableFlag, kDisplay, kDwarfIndex);
    }
}

AccessFuncResult PPUBase_QEDI::registerReadAccess(uint32_t offset, uint8_t* outBytes, bool doSideEffects) {
    // The debug layer reads a register quietly before it writes it.
    const uint32_t value = doSideEffects ? unit_.readRegister(offset) : unit_.peekRegister(offset);
    std::memcpy(outBytes, &value, sizeof value);
    return 0;
}

AccessFuncResult PPUBase_QEDI::registerWriteAccess(uint32_t offset, const uint8_t* inBytes, bool) {
    uint32_t value;
    std::memcpy(&value, inBytes, sizeof value);
    unit_.writeRegister(offset, value);
    return 0;
}

}  // namespace PPUBaseNS
