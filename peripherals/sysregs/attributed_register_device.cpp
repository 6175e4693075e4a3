/*
 * Turns bus transactions into calls on a register block. Each access is first checked against the
 * word-register rule, then reduced to a word offset and passed on, and a failure reported by the
 * block becomes an abort.
 */
#include "peripherals/sysregs/attributed_register_device.h"

#include "framework/connect/behaviour_binding.h"
#include "peripherals/common/access_rules.h"
#include "peripherals/common/register_lanes.h"

namespace loom::periph {

namespace {

// A transaction without attributes reads as one without a master id.
const qfx::TransactionAttributes kNoAttributes{};

// The window of a register block is 4 KiB: its offsets fit a register word.
uint32_t wordOf(const qfx::TransactionBase& tx) {
    // A byte read at 0x4E gives 0x4C; choosing the byte within the word is left to
    // answerRegisterRead.
    return static_cast<uint32_t>(tx.getAddress() & ~uint64_t{3});
}

}  // namespace

// Debug accesses share the ordinary handlers, so they meet the same checks and the same block
// routines. Only a reference to the block is kept, so the block must outlive this device.
AttributedRegisterDevice::AttributedRegisterDevice(AttributedRegisterBlock& block) : block_(block) {
    auto& behaviours = port.connector;
    bindBehaviour<&AttributedRegisterDevice::read>(behaviours.read, this);
    bindBehaviour<&AttributedRegisterDevice::write>(behaviours.write, this);
    bindBehaviour<&AttributedRegisterDevice::read>(behaviours.debugRead, this);
    bindBehaviour<&AttributedRegisterDevice::write>(behaviours.debugWrite, this);
}

qfx::Tx_Result AttributedRegisterDevice::read(qfx::ReadTransaction tx) {
    if (!acceptsRead(AccessRule::WordRegister, tx)) return REFUSED_ACCESS;
    const qfx::TransactionAttributes* attributes = tx.getAttributes();
    const std::optional<uint32_t> value =
        block_.busRead(wordOf(tx), attributes ? *attributes : kNoAttributes);
    // Leaves before answerRegisterRead, so a failed read delivers no data.
    if (!value) return qfx::Tx_Result::ABORT;
    answerRegisterRead(tx, *value);
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result AttributedRegisterDevice::write(qfx::WriteTransaction tx) {
    if (!acceptsWrite(AccessRule::WordRegister, tx)) return REFUSED_ACCESS;
    // The block gets only the offset and the value; attributes are not passed on for writes.
    return block_.busWrite(wordOf(tx), writtenRegisterValue(tx)) ? qfx::Tx_Result::OK : qfx::Tx_Result::ABORT;
}

}  // namespace loom::periph
