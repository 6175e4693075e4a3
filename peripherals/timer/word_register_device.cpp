/*
 * Connects a device port to a block's register routines: both the normal and the debug behaviours
 * run through one read and one write method, which apply the access rule before they touch the
 * block.
 */
#include "peripherals/timer/word_register_device.h"

#include "framework/connect/behaviour_binding.h"
#include "peripherals/common/register_lanes.h"

namespace loom::periph {

// The bindings keep this object's address, so it must stay in place. A block may pass itself while
// still under construction, since only the reference is stored here.
WordRegisterDevice::WordRegisterDevice(LeafComponent& block, AccessRule rule) : block_(block), rule_(rule) {
    auto& behaviours = port.connector;
    bindBehaviour<&WordRegisterDevice::read>(behaviours.read, this);
    bindBehaviour<&WordRegisterDevice::write>(behaviours.write, this);
    bindBehaviour<&WordRegisterDevice::read>(behaviours.debugRead, this);
    bindBehaviour<&WordRegisterDevice::write>(behaviours.debugWrite, this);
}

// The window of a register block is 4 KiB: its offsets fit a register number.
qfx::Tx_Result WordRegisterDevice::read(qfx::ReadTransaction tx) {
    // The rule comes first because a register read may have side effects in the block.
    if (!acceptsRead(rule_, tx)) return REFUSED_ACCESS;
    answerRegisterRead(tx, block_.readRegister(static_cast<uint32_t>(tx.getAddress())));
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result WordRegisterDevice::write(qfx::WriteTransaction tx) {
    if (!acceptsWrite(rule_, tx)) return REFUSED_ACCESS;
    block_.writeRegister(static_cast<uint32_t>(tx.getAddress()), writtenRegisterValue(tx));
    return qfx::Tx_Result::OK;
}

}  // namespace loom::periph
