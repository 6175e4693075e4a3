/*
 * Answers reads of the processor identity block. A bus read enters at qfxbus_s, passes through the
 * bus slave child to device_ and ends in readIdentity with the master id of the access; the debug
 * view reaches the same function through readRegister with a configured id. The constructor builds
 * this path. The block keeps no register state of its own, so an answer depends only on offset,
 * master id and parameters.
 */
#include "peripherals/sysregs/tarnss_cpu_identity.h"

#include <iterator>

#include "framework/composite/leaf_factory.h"
#include "framework/composite/leaf_table.h"
#include "peripherals/common/identification.h"
#include "peripherals/sysregs/cpu_identity_registers.h"
#include "peripherals/sysregs/sysregs_port_only.h"
#include "peripherals/sysregs/sysregs_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

// Positions in kCpuIdentityParameters, handed to integerParameter; reordering that table without
// this enum would read the wrong parameter.
enum CpuIdentityParameterRow { CPUID_PLATFORM_TYPE_ROW, CPUID_DEBUGGER_MASTER_ID_ROW };

using namespace loom::periph::cpu_identity;

// The default 0xFFFFFFFF has its low four bits set, so by default a debugger reads 0xF from
// CPU_IDENTITY.
constexpr loom::ParameterRow kCpuIdentityParameters[] = {
    sysregs::platformTypeParameter(5, sysregs::kPlatformTypesToHlx310),
    loom::intParameter("debugger_master_id", 0, 0xFFFFFFFF, 0xFFFFFFFF, "0xFFFFffff", false, ""),
};

// Both kept in 32 bits and read back with their sign.
constexpr loom::LeafStorageRow kCpuIdentityStorage[] = {
    sysregs::kPlatformTypeStorage,
    {loom::generatedParameterId("debugger_master_id"), 32, true},
};

// The constructor creates element 0 by position.
const loom::GeneratedChildRow kCpuIdentityChildren[] = {
    sysregs::registerWindowSlave<ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_CPUIdentity>(),
};

constexpr auto kCpuIdentityView =
    loom::debugViewOf<loom::debugViewCount(kCpuIdentityRegisterRows)>(kCpuIdentityRegisterRows);
// Stops the build when a change to the register rows alters what the debugger lists.
static_assert(kCpuIdentityView.size() == 1, "the debug view lists 1 register");

}  // namespace

const loom::GeneratedTypeInfo Component__TarnSS_CPUIdentity::kType = {
    "TarnSS_CPUIdentity", "Other", "Tarn Subsystem CPU_IDENTITY registers"};

const loom::GeneratedTypeRow Component__TarnSS_CPUIdentity::kRow = {
    &kType,
    kCpuIdentityParameters,
    std::size(kCpuIdentityParameters),
    kCpuIdentityChildren,
    std::size(kCpuIdentityChildren),
    &loom::constructGenerated<Component__TarnSS_CPUIdentity>};

const loom::LeafDescription Component__TarnSS_CPUIdentity::kLeaf = {&kRow,
                                                                    {},
                                                                    kCpuIdentityStorage,
                                                                    std::size(kCpuIdentityStorage),
                                                                    kCpuIdentityView.data(),
                                                                    kCpuIdentityView.size(),
                                                                    &kTarnSS_CPUIdentityPorts};

ZRK_DEFINE_LEAF_FACTORY(TarnSS_CPUIdentity, Component__TarnSS_CPUIdentity::kRow)

Component__TarnSS_CPUIdentity::Component__TarnSS_CPUIdentity(const char* qualifiedName,
                                                             loom::SimulationEngine* engine,
                                                             const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    // The child must exist before its ports can be looked up below. device_ is a member and so is
    // already constructed when its port is connected.
    loom::ComponentBase* busSlave = createChild(kCpuIdentityChildren[0]);
    publishSlavePort("qfxbus_s", &qfxbus_s);
    qfxbus_s.connectTo(busSlave->findPort("qfxbus_s"));
    busSlave->findPort("device")->connectTo(&device_.port);
    applyOwnParameters();
}

Component__TarnSS_CPUIdentity::~Component__TarnSS_CPUIdentity() = default;

uint32_t Component__TarnSS_CPUIdentity::readIdentity(uint32_t offset, uint32_t masterId) const {
    const int64_t platformType = integerParameter(CPUID_PLATFORM_TYPE_ROW);
    if (!sysregs::presentOn(platformType)) return 0;
    // Rounds down to the containing word, so 0xFE2 is answered as 0xFE0.
    const uint32_t word = offset & ~uint32_t{3};
    if (word == CPU_IDENTITY) return masterId & MASTER_ID_BITS;
    if (!loom::periph::isIdentificationOffset(word)) return 0;
    // Works on a copy because the revision depends on the platform type: 1 at type 4, otherwise 0.
    loom::periph::IdentificationValues identity = kCpuIdentityIdentification;
    identity.revision = sysregs::revisionOn(platformType);
    return loom::periph::identificationRegister(identity, word);
}

// The parameter is read back with its sign, so 0xFFFFFFFF arrives as -1; the cast restores the
// 32-bit pattern.
uint32_t Component__TarnSS_CPUIdentity::readRegister(uint32_t offset) {
    return readIdentity(offset, static_cast<uint32_t>(integerParameter(CPUID_DEBUGGER_MASTER_ID_ROW)));
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
