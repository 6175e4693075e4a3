/*
 * Keeps one word of pending messages per processor and turns it into an interrupt level. Writes to
 * SET and CLR change status_, after which driveInterrupt brings that processor's intr_out in line;
 * STAT reads the word back. Bus traffic enters at qfxbus_s and goes through the bus slave child to
 * device_. On platform types where the block is absent, reads give 0, writes are dropped and the
 * outputs are not driven.
 */
#include "peripherals/sysregs/tarnss_message_handling_unit.h"

#include <iterator>

#include "framework/composite/leaf_factory.h"
#include "framework/composite/leaf_table.h"
#include "peripherals/common/identification.h"
#include "peripherals/sysregs/message_handling_unit_registers.h"
#include "peripherals/sysregs/sysregs_port_only.h"
#include "peripherals/sysregs/sysregs_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

// Position in kMhuParameters, as integerParameter expects it.
enum MhuParameterRow { MHU_PLATFORM_TYPE_ROW };

using namespace loom::periph::mhu;

constexpr loom::ParameterRow kMhuParameters[] = {
    sysregs::platformTypeParameter(4, sysregs::kPlatformTypesToHlx300),
};

constexpr loom::LeafStorageRow kMhuStorage[] = {sysregs::kPlatformTypeStorage};

const loom::GeneratedChildRow kMhuChildren[] = {
    sysregs::registerWindowSlave<ParameterFilter_busslave_of_QFXBusSlave_to_TarnSS_MessageHandlingUnit>(),
};

constexpr auto kMhuView = loom::debugViewOf<loom::debugViewCount(kMhuRegisterRows)>(kMhuRegisterRows);
static_assert(kMhuView.size() == 6, "the debug view lists 6 registers");

}  // namespace

const loom::GeneratedTypeInfo Component__TarnSS_MessageHandlingUnit::kType = {
    "TarnSS_MessageHandlingUnit", "Other", "Tarn Subsystem Message Handling Unit"};

const loom::GeneratedTypeRow Component__TarnSS_MessageHandlingUnit::kRow = {
    &kType,       kMhuParameters,          std::size(kMhuParameters),
    kMhuChildren, std::size(kMhuChildren), &loom::constructGenerated<Component__TarnSS_MessageHandlingUnit>};

const loom::LeafDescription Component__TarnSS_MessageHandlingUnit::kLeaf = {
    &kRow,
    {},
    kMhuStorage,
    std::size(kMhuStorage),
    kMhuView.data(),
    kMhuView.size(),
    &kTarnSS_MessageHandlingUnitPorts};

ZRK_DEFINE_LEAF_FACTORY(TarnSS_MessageHandlingUnit, Component__TarnSS_MessageHandlingUnit::kRow)

Component__TarnSS_MessageHandlingUnit::Component__TarnSS_MessageHandlingUnit(const char* qualifiedName,
                                                                             loom::SimulationEngine* engine,
                                                                             const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    // Created first, since the two connections below look up ports on this child.
    loom::ComponentBase* busSlave = createChild(kMhuChildren[0]);
    publishSlavePort("qfxbus_s", &qfxbus_s);
    // One output per processor under a common name, with the same index n that status_ uses.
    for (uint32_t n = 0; n < kProcessorCount; ++n) publishMasterPortIndexed("intr_out", &intr_out[n], n);
    qfxbus_s.connectTo(busSlave->findPort("qfxbus_s"));
    busSlave->findPort("device")->connectTo(&device_.port);
    applyOwnParameters();
}

Component__TarnSS_MessageHandlingUnit::~Component__TarnSS_MessageHandlingUnit() = default;

// Evaluated on each call, so presence follows the current value of platform_type.
bool Component__TarnSS_MessageHandlingUnit::present() const {
    return sysregs::presentOn(integerParameter(MHU_PLATFORM_TYPE_ROW));
}

uint32_t Component__TarnSS_MessageHandlingUnit::readRegister(uint32_t offset) {
    if (!present()) return 0;
    const uint32_t word = offset & ~uint32_t{3};
    // Dividing by the stride gives the processor's index. Reads of SET and CLR fall through and
    // return 0.
    if (word == STAT || word == PROCESSOR_STRIDE + STAT) return status_[word / PROCESSOR_STRIDE];
    if (!loom::periph::isIdentificationOffset(word)) return 0;
    loom::periph::IdentificationValues identity = kMhuIdentification;
    identity.revision = sysregs::revisionOn(integerParameter(MHU_PLATFORM_TYPE_ROW));
    return loom::periph::identificationRegister(identity, word);
}

void Component__TarnSS_MessageHandlingUnit::writeRegister(uint32_t offset, uint32_t value) {
    // The range check also protects the index into status_, which has one element per processor.
    // Identification offsets end here, as they are read-only.
    if (!present() || offset >= kProcessorCount * PROCESSOR_STRIDE) return;
    const uint32_t processor = offset / PROCESSOR_STRIDE;
    const uint32_t messages = value & MESSAGE_BITS;
    // The offset is not rounded down to a word as in readRegister, so just the exact offsets of
    // SET and CLR have an effect.
    switch (offset % PROCESSOR_STRIDE) {
        // Bits written as 0 leave messages alone. Taking bits within MESSAGE_BITS, status 0x5
        // becomes 0x7 after writing 0x2 to SET, then 0x6 after writing 0x1 to CLR.
        case SET:
            status_[processor] |= messages;
            break;
        case CLR:
            status_[processor] &= ~messages;
            break;
        default:
            return;
    }
    driveInterrupt(processor);
}

// The line is a level: it stays asserted until the last pending message is cleared, so going from
// 0x6 to 0x4 does not release it. An output with nothing bound is skipped.
void Component__TarnSS_MessageHandlingUnit::driveInterrupt(uint32_t processor) {
    auto& setValue = intr_out[processor].connector.setValue;
    if (setValue.isUnbound()) return;
    setValue(status_[processor] != 0 ? loom::SignalState::Asserted : loom::SignalState::Released);
}

void Component__TarnSS_MessageHandlingUnit::resetAfterChildren(int) {
    for (uint32_t n = 0; n < kProcessorCount; ++n) {
        // Cleared before the output is driven, so that driveInterrupt sends Released. The word is
        // cleared even where the block is absent.
        status_[n] = 0;
        if (present()) driveInterrupt(n);
    }
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
