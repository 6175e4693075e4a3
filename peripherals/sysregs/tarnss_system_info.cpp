#include "peripherals/sysregs/tarnss_system_info.h"

#include <array>
#include <iterator>

#include "framework/composite/leaf_factory.h"
#include "peripherals/common/identification.h"
#include "peripherals/sysregs/sysregs_port_only.h"
#include "peripherals/sysregs/sysregs_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

enum SystemInfoParameterRow { SYSINFO_PLATFORM_TYPE_ROW, SYSINFO_HAS_CRYPTO_ROW };

constexpr uint32_t SYS_VERSION = 0x000;
constexpr uint32_t SYS_CONFIG = 0x004;

// The full subsystem (platform types 2 and 3) and the others.
constexpr uint32_t VERSION_FULL = 0x22041743;
constexpr uint32_t VERSION_OTHER = 0x00041743;
// SYS_CONFIG without `has_crypto`: bits 3:0, 7:4, 9, 17:16 and 30.
constexpr uint32_t CONFIG_FULL = 0x40030234;
constexpr uint32_t CONFIG_OTHER = 0x00000031;
constexpr uint32_t CONFIG_HAS_CRYPTO = 1u << 11;

// PIDR4 to PIDR7, PIDR0 to PIDR3, CIDR0 to CIDR3: part 0x858, revision 0,
// designer identity 0x38 with continuation code 4, not the system's own
// designer code.
constexpr std::array<uint8_t, 12> kSystemInfoIdentification = {0x04, 0x00, 0x00, 0x00, 0x58, 0x88,
                                                               0x0B, 0x00, 0x0D, 0xF0, 0x05, 0xB1};

constexpr loom::ParameterRow kSystemInfoParameters[] = {
    sysregs::platformTypeParameter(4, sysregs::kPlatformTypesToHlx300),
    loom::boolParameter("has_crypto", false, false, "Sigilbox Included. 0:No, 1: Yes"),
};

constexpr loom::LeafStorageRow kSystemInfoStorage[] = {sysregs::kPlatformTypeStorage};

const loom::GeneratedChildRow kSystemInfoChildren[] = {
    sysregs::registerWindowSlave<ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_SystemInfo>(),
};

constexpr loom::LeafRegisterRow kSystemInfoRegisters[] = {
    {"SYS_VERSION", SYS_VERSION, 32, ""},
    {"SYS_CONFIG", SYS_CONFIG, 32, ""},
};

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
                                                                   kSystemInfoRegisters,
                                                                   std::size(kSystemInfoRegisters),
                                                                   &kTarnSS_SystemInfoPorts};

ZRK_DEFINE_LEAF_FACTORY(TarnSS_SystemInfo, Component__TarnSS_SystemInfo::kRow)

Component__TarnSS_SystemInfo::Component__TarnSS_SystemInfo(const char* qualifiedName,
                                                           loom::SimulationEngine* engine,
                                                           const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    loom::ComponentBase* busSlave = createChild(kSystemInfoChildren[0]);
    publishSlavePort("qfxbus_s", &qfxbus_s);
    qfxbus_s.connectTo(busSlave->findPort("qfxbus_s"));
    busSlave->findPort("device")->connectTo(&device_.port);
    applyOwnParameters();
}

Component__TarnSS_SystemInfo::~Component__TarnSS_SystemInfo() = default;

uint32_t Component__TarnSS_SystemInfo::readRegister(uint32_t offset) {
    const uint32_t word = offset & ~uint32_t{3};
    const bool full = fullSubsystem(integerParameter(SYSINFO_PLATFORM_TYPE_ROW));
    switch (word) {
        case SYS_VERSION:
            return full ? VERSION_FULL : VERSION_OTHER;
        case SYS_CONFIG:
            return (full ? CONFIG_FULL : CONFIG_OTHER) |
                   (integerParameter(SYSINFO_HAS_CRYPTO_ROW) != 0 ? CONFIG_HAS_CRYPTO : 0);
        default:
            return loom::periph::isIdentificationOffset(word)
                       ? kSystemInfoIdentification[(word - loom::periph::IDENTIFICATION_FIRST) / 4]
                       : 0;
    }
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
