// The gating of the memory protection controller: a non-secure access
// passes a block whose gate bit is 1, a secure one a block whose gate bit is
// 0; every other access is a violation, refused as the controller's
// response setting says and, while the interrupt is enabled and not yet
// asserted, reported through the interrupt port and recorded in the four
// capture fields that the controller reads as INT_INFO1 and INT_INFO2.
#pragma once

#include <cstdint>

#include "framework/protocol/signal_port.h"
#include "peripherals/security/mem_gating.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class TarnSSMemGating : public MemGating {
public:
    TarnSSMemGating() = default;

    bool isViolation(bool nonSecure, uint8_t path, bool gate) override;
    bool isPermitted(bool nonSecure, uint8_t path, bool gate) override;
    // Without a request (a violation found through an intermediary) the
    // interrupt is still asserted, and the capture keeps the last recorded
    // violation: neither the address nor the master is known there.
    void reportViolation(qfx::RemapRequest* request, bool nonSecure, uint8_t path, bool gate) override;
    bool useErrorResponse(bool nonSecure) override;

    uint32_t infoMaster = 0;
    uint8_t infoNonSecure = 0;
    uint8_t infoGate = 0;
    uint32_t infoAddress = 0;
    bool interruptEnabled = false;
    // Not published: the controller binds it to its interrupt request input
    // at init; until then a value sent through it has no effect.
    loom::StateSignal interruptPort;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
