/*
 * Answers register reads purely from the component's parameters and keeps no register state of its
 * own. Bus reads pass through the slave child and device_ to readRegister, which takes the
 * parameters of this instance; resetValueOf takes them from a parameter set instead. Both hand
 * over to registerValue, so a live read and a predicted reset value cannot drift apart.
 */
#include "peripherals/sysregs/tarnss_system_info.h"

#include <array>
#include <iterator>

#include "framework/composite/leaf_description.h"
#include "framework/composite/leaf_factory.h"
#include "framework/composite/leaf_table.h"
#include "peripherals/common/identification.h"
#include "peripherals/sysregs/sysregs_port_only.h"
#include "peripherals/sysregs/sysregs_rows.h"
#include "peripherals/sysregs/system_info_registers.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

// Positions in kSystemInfoParameters, used as indexes by integerParameter, so both lists must keep
// the same order.
enum SystemInfoParameterRow { SYSINFO_PLATFORM_TYPE_ROW, SYSINFO_HAS_CRYPTO_ROW };

using namespace loom::periph::system_info;

constexpr loom::ParameterRow kSystemInfoParameters[] = {
    sysregs::platformTypeParameter(4, sysregs::kPlatformTypesToHlx300),
    loom::boolParameter("has_crypto", false, false, "Sigilbox Included. 0:No, 1: Yes"),
};

constexpr loom::LeafStorageRow kSystemInfoStorage[] = {sysregs::kPlatformTypeStorage};

// The bus slave is the only child, and the constructor fetches it as element 0.
const loom::GeneratedChildRow kSystemInfoChildren[] = {
    sysregs::registerWindowSlave<ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_SystemInfo>(),
};

constexpr auto kSystemInfoView =
    loom::debugViewOf<loom::debugViewCount(kSystemInfoRegisterRows)>(kSystemInfoRegisterRows);
// Stops the build when the register rows change how many registers the debugger is shown.
static_assert(kSystemInfoView.size() == 2, "the debug view lists 2 registers");

// Picks the variant for both SYS_VERSION and SYS_CONFIG. Every platform type other than 2 and 3
// shares the second set of values.
constexpr bool fullSubsystem(int64_t platformType) {
    return platformType == 2 || platformType == 3;
}

}  // namespace

const loom::GeneratedTypeInfo Component__TarnSS_SystemInfo::kType = {
    "TarnSS_SystemInfo", "Other", "Tarn Subsystem System Information registers"};

const loom::GeneratedTypeRow Component__TarnSS_SystemInfo::kRow = {
    &kType,
    kSystemInfoParameters,
    std::size(kSystemInfoParameters),
    kSystemInfoChildren,
    std::size(kSystemInfoChildren),
    &loom::constructGenerated<Component__TarnSS_SystemInfo>};

const loom::LeafDescription Component__TarnSS_SystemInfo::kLeaf = {&kRow,
                                                                   {},
                                                                   kSystemInfoStorage,
                                                                   std::size(kSystemInfoStorage),
                                                                   kSystemInfoView.data(),
                                                                   kSystemInfoView.size(),
                                                                   &kTarnSS_SystemInfoPorts};

ZRK_DEFINE_LEAF_FACTORY(TarnSS_SystemInfo, Component__TarnSS_SystemInfo::kRow)

Component__TarnSS_SystemInfo::Component__TarnSS_SystemInfo(const char* qualifiedName,
                                                           loom::SimulationEngine* engine,
                                                           const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    // Created first, since the connections below look up its ports.
    loom::ComponentBase* busSlave = createChild(kSystemInfoChildren[0]);
    publishSlavePort("qfxbus_s", &qfxbus_s);
    qfxbus_s.connectTo(busSlave->findPort("qfxbus_s"));
    // Links the slave's device side to device_, which was built on this component and so reaches
    // its register routines.
    busSlave->findPort("device")->connectTo(&device_.port);
    applyOwnParameters();
}

Component__TarnSS_SystemInfo::~Component__TarnSS_SystemInfo() = default;

uint32_t Component__TarnSS_SystemInfo::readRegister(uint32_t offset) {
    return registerValue(offset, integerParameter(SYSINFO_PLATFORM_TYPE_ROW),
                         integerParameter(SYSINFO_HAS_CRYPTO_ROW) != 0);
}

// Works without an instance by looking the parameters up by name through kLeaf. The names must
// match those in kSystemInfoParameters.
uint32_t Component__TarnSS_SystemInfo::resetValueOf(uint32_t offset, const loom::Params& parameters) {
    return registerValue(offset, loom::ownIntegerOf(kLeaf, parameters, "platform_type"),
                         loom::ownIntegerOf(kLeaf, parameters, "has_crypto") != 0);
}

// Static, so that the result can depend on nothing but the arguments. The offset is first rounded
// down to its word: 0x006 answers with SYS_CONFIG at 0x004.
uint32_t Component__TarnSS_SystemInfo::registerValue(uint32_t offset, int64_t platformType, bool hasCrypto) {
    const uint32_t word = offset & ~uint32_t{3};
    const bool full = fullSubsystem(platformType);
    switch (word) {
        case SYS_VERSION:
            return full ? VERSION_FULL : VERSION_OTHER;
        case SYS_CONFIG:
            // The crypto flag is added on top of either variant's value, independently of the
            // platform type.
            return (full ? CONFIG_FULL : CONFIG_OTHER) | (hasCrypto ? CONFIG_HAS_CRYPTO : 0);
        default:
            // Offsets outside the two registers and the identification range read 0.
            return loom::periph::isIdentificationOffset(word)
                       ? loom::periph::system_info::identificationRegister(word)
                       : 0;
    }
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
