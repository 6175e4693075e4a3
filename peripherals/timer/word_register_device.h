// The device port of a register block under the word-register rule: "read"
// and "debugRead" answer from the block's 32-bit register at the word
// offset through the checked lane helper, "write" and "debugWrite" hand a
// whole word to the block; a refused access touches nothing.
// "revokePrefetch" stays unbound.
#pragma once

#include <cstdint>

#include "bus/protocol/bus_protocols.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/common/access_rules.h"
#include "peripherals/common/register_lanes.h"

namespace loom::periph {

// `Block` offers uint32_t readRegister(uint64_t offset), reading the word
// that holds `offset`, and void writeRegister(uint64_t offset, uint32_t).
template <class Block>
class WordRegisterDevice {
public:
    explicit WordRegisterDevice(Block& block) : block_(block) {
        auto& behaviours = port.connector;
        bindBehaviour<&WordRegisterDevice::read>(behaviours.read, this);
        bindBehaviour<&WordRegisterDevice::write>(behaviours.write, this);
        bindBehaviour<&WordRegisterDevice::read>(behaviours.debugRead, this);
        bindBehaviour<&WordRegisterDevice::write>(behaviours.debugWrite, this);
    }
    WordRegisterDevice(const WordRegisterDevice&) = delete;
    WordRegisterDevice& operator=(const WordRegisterDevice&) = delete;

    ZRK_TQB2_Tessel_Z44_UVO_NMS::QFXDevice_45 port;

private:
    qfx::Tx_Result read(qfx::ReadTransaction tx) {
        if (!acceptsRead(AccessRule::WordRegister, tx)) return REFUSED_ACCESS;
        answerRegisterRead(tx, block_.readRegister(tx.getAddress()));
        return qfx::Tx_Result::OK;
    }

    qfx::Tx_Result write(qfx::WriteTransaction tx) {
        if (!acceptsWrite(AccessRule::WordRegister, tx)) return REFUSED_ACCESS;
        block_.writeRegister(tx.getAddress(), writtenRegisterValue(tx));
        return qfx::Tx_Result::OK;
    }

    Block& block_;
};

}  // namespace loom::periph
