// The device port of a register block under an access rule (the
// word-register rule unless the block names another): "read" and
// "debugRead" answer from the block's 32-bit register that holds the
// address, through the checked lane helper; "write" and "debugWrite" hand the
// written bytes, zero-extended to a word, to the block's register at the
// address; a refused access touches nothing. "revokePrefetch" stays unbound.
#pragma once

#include "bus/protocol/bus_protocols.h"
#include "bus/records/transactions.h"
#include "bus/records/tx_result.h"
#include "framework/composite/leaf_component.h"
#include "peripherals/common/access_rules.h"

namespace loom::periph {

class WordRegisterDevice {
public:
    // `block`'s register routines serve the accesses.
    explicit WordRegisterDevice(LeafComponent& block, AccessRule rule = AccessRule::WordRegister);
    WordRegisterDevice(const WordRegisterDevice&) = delete;
    WordRegisterDevice& operator=(const WordRegisterDevice&) = delete;

    ZRK_TQB2_Tessel_Z44_UVO_NMS::QFXDevice_45 port;

private:
    qfx::Tx_Result read(qfx::ReadTransaction tx);
    qfx::Tx_Result write(qfx::WriteTransaction tx);

    LeafComponent& block_;
    const AccessRule rule_;
};

}  // namespace loom::periph
