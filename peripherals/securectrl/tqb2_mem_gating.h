// The gating of the secure control block's flash and SRAM. The path flag is
// the alias of the access (1 non-secure, 0 secure), the gate bit 1 marks a
// non-secure block: an access through the alias of its own security to a
// block of that security passes, and a secure access through the
// non-secure alias reaches non-secure blocks. A non-secure access through
// the secure alias, and any access through the non-secure alias to a secure
// block, is a violation: it sets the gating's bit in the owner's status
// word and pulses the error port. A secure access through the secure alias
// to a non-secure block is refused without report. Refused secure accesses
// abort; refused non-secure ones answer as the error response says.
#pragma once

#include <cstdint>

#include "framework/protocol/signal_port.h"
#include "peripherals/security/mem_gating.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class TQB2MemGating : public MemGating {
public:
    TQB2MemGating();

    bool isViolation(bool nonSecure, uint8_t path, bool gate) override;
    bool isPermitted(bool nonSecure, uint8_t path, bool gate) override;
    void reportViolation(qfx::RemapRequest* request, bool nonSecure, uint8_t path, bool gate) override;
    bool useErrorResponse(bool nonSecure) override;

    // The owner's SecErrState and the bit this gating sets in it; null
    // until the owner's first refresh.
    uint32_t* statusRegister = nullptr;
    uint32_t statusBit = 0;
    // Not published: the owner connects it to its error interrupt at init;
    // until then a value sent through it has no effect.
    loom::Signal errorPort;

private:
    void ignoreSignal(loom::SignalState) {}
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
