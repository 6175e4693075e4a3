/*
 * Computes power requests from two pieces of state, the dependency registers and the ON flags.
 * Register writes, state inputs and reset change that state and then call reevaluate, which drives
 * every output. Since driving an output can lead back into these same methods, reevaluate turns a
 * nested call into a further pass instead of a recursion. Registers are stored by row of kDomains
 * but flags by domain index, and the two differ from row 7 on.
 */
#include "peripherals/power/pdcm.h"

#include "bus/protocol/subcomponent_name.h"
#include "bus/slave/bus_slave.h"
#include "bus/slave/bus_slave_factory.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/property/property_ref.h"
#include "peripherals/common/access_rules.h"
#include "peripherals/common/register_lanes.h"

namespace PDCM {

namespace {

constexpr int32_t kEightByteAccess = 3;
constexpr loom::periph::AccessRule kAccessRule = loom::periph::AccessRule::ExactlyFour;

// The row of kDomains whose register lies at `offset`, or kDomainCount.
uint32_t rowAt(uint64_t offset) {
    // The indices have gaps, so the row is searched for and not calculated: 0x230 belongs to index
    // 12, which is row 7, while 0x21C would be index 7, has no row and gives kDomainCount.
    for (uint32_t row = 0; row < kDomainCount; ++row) {
        if (registerOffset(kDomains[row].index) == offset) return row;
    }
    return kDomainCount;
}

}  // namespace

PDCM::PDCM(const std::string& name, loom::SimulationEngine* context, const loom::Params& params)
    : ComponentWithSchedulerAccess(name, context) {
    // These differ from the reset values: DEP_SYS starts as 0x107E and becomes 0x107F at reset.
    for (uint32_t row = 0; row < kDomainCount; ++row) dependencies_[row] = kDomains[row].constructionValue;
    loom::getPropertyUInt32(loom::PropertyRef(params, "ppu_version"), ppu_version);

    busSlave_ = qfx::createBusSlave(qfx::makeSubcomponentName(*this, "qfxbus_s"), context, kWindowBytes,
                                    kEightByteAccess);
    addChildComponent(busSlave_);
    qfxbus_s_.connectTo(busSlave_->findPort("qfxbus_s"));
    busSlave_->findPort("device")->connectTo(&device_);

    publishSlavePort("qfxbus_s", &qfxbus_s_);
    uint32_t input = 0;
    for (const DomainRow& domain : kDomains) {
        // Ports are handed out by a counter of their own, so kStateInputCount must equal the
        // number of rows that name a state input, or the index leaves the array.
        if (domain.stateInput == nullptr) continue;
        loom::ValuePort& port = stateInputs_[input++];
        publishSlavePort(domain.stateInput, &port);
        auto& setValue = port.connector.setValue;
        // The adapter fixes the domain index as the first argument, so one method serves every
        // input; pd_sb_hwstate passes 12, not its port number 7.
        setValue.addBindingAdapter(std::decay_t<decltype(setValue)>::template adapter<&PDCM::setDomainState>(
            this, static_cast<uint32_t>(domain.index)));
    }
    for (uint32_t row = 0; row < kDomainCount; ++row) {
        const DomainRow& domain = kDomains[row];
        if (domain.requestOutput != nullptr) publishMasterPort(domain.requestOutput, &requestOutputs_[row]);
        // Unpublished outputs go into the map too; its key order makes updatePowerRequests run by
        // ascending index.
        outputByIndex_.emplace(domain.index, &requestOutputs_[row]);
    }

    loom::bindBehaviour<&PDCM::reset>(controlPort().connector.reset, this);
    auto& device = device_.connector;
    loom::bindBehaviour<&PDCM::deviceRead>(device.read, this);
    // Debug accesses share the bus handlers, so a debugger's write also drives the outputs.
    loom::bindBehaviour<&PDCM::deviceRead>(device.debugRead, this);
    loom::bindBehaviour<&PDCM::deviceWrite>(device.write, this);
    loom::bindBehaviour<&PDCM::deviceWrite>(device.debugWrite, this);
}

PDCM::~PDCM() = default;

qfx::Tx_Result PDCM::deviceRead(qfx::ReadTransaction tx) {
    if (!loom::periph::acceptsRead(kAccessRule, tx)) return loom::periph::REFUSED_ACCESS;
    const uint32_t row = rowAt(tx.getAddress());
    loom::periph::answerRegisterRead(tx, row < kDomainCount ? dependencies_[row] : 0);
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result PDCM::deviceWrite(qfx::WriteTransaction tx) {
    if (!loom::periph::acceptsWrite(kAccessRule, tx)) return loom::periph::REFUSED_ACCESS;
    const uint32_t row = rowAt(tx.getAddress());
    bool changed = false;
    if (row < kDomainCount) {
        const uint32_t value = loom::periph::writtenRegisterValue(tx);
        // Writing 0xFFFFFFFF to DEP_SYS stores 0x000F107F: the mask leaves 0x000F0001 and the
        // fixed ones add 0x107E. DEP_CC has neither, so it stays 0.
        const uint32_t stored = (value & kDomains[row].writeMask) | kDomains[row].fixedOnes;
        changed = stored != dependencies_[row];
        dependencies_[row] = stored;
    }
    // A write to an offset without a register also gets here, with changed false: it re-drives the
    // outputs, but asks a running update for nothing.
    reevaluate(changed);
    return qfx::Tx_Result::OK;
}

void PDCM::setDomainState(uint32_t domainIndex, unsigned int value) {
    // The ON code depends on the version: with version 1, 0x40 counts as not ON.
    const bool on =
        (ppu_version == 0 && value == kOnStateVersion0) || (ppu_version == 1 && value == kOnStateVersion1);
    const uint8_t flag = on ? 1 : 0;
    const bool changed = domainOn[domainIndex] != flag;
    domainOn[domainIndex] = flag;
    reevaluate(changed);
}

void PDCM::reset(int) {
    // Passing true below makes a reset that arrives during an update cause another pass, even if
    // no value differed.
    for (uint32_t row = 0; row < kDomainCount; ++row) dependencies_[row] = kDomains[row].resetValue;
    domainOn.fill(0);
    reevaluate(true);
}

void PDCM::reevaluate(bool changed) {
    if (updating_) {
        updateAgain_ = updateAgain_ || changed;
        return;
    }
    updating_ = true;
    do {
        // Cleared before the pass, so that a change recorded while the outputs are driven survives
        // until the loop condition.
        updateAgain_ = false;
        updatePowerRequests();
    } while (updateAgain_);
    updating_ = false;
}

// With only domain 0 ON and DEP_SYS at 0x107F, outputs 0 to 6 and 12 are asserted and the others
// released.
void PDCM::updatePowerRequests() {
    for (const auto& [index, output] : outputByIndex_) {
        // The flags may change while an output is driven: each output reads them anew.
        const bool request = ((requestedDomains(dependencies_, domainOn) >> index) & 1) != 0;
        output->connector.setValue(request ? loom::SignalState::Asserted : loom::SignalState::Released);
    }
}

}  // namespace PDCM
