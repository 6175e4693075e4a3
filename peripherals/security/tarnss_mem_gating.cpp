/*
 * Compares an access's security with its block's gate bit, and records the first violation until
 * the interrupt is cleared.
 */
#include "peripherals/security/tarnss_mem_gating.h"

#include "peripherals/security/remap_attributes.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// Non-secure (true) against a secure block (gate 0) is a violation, and so is secure against gate
// 1.
bool TarnSSMemGating::isViolation(bool nonSecure, uint8_t, bool gate) {
    return nonSecure != gate;
}

bool TarnSSMemGating::isPermitted(bool nonSecure, uint8_t, bool gate) {
    return nonSecure == gate;
}

void TarnSSMemGating::reportViolation(qfx::RemapRequest* request, bool nonSecure, uint8_t, bool gate) {
    if (!interruptEnabled) return;
    auto& getValue = interruptPort.stateConnector.getValue;
    // An interrupt already raised means an earlier violation is still recorded, so later ones must
    // not overwrite it.
    if (getValue.isUnbound() || getValue() != loom::SignalState::Released) return;
    interruptPort.connector.setValue(loom::SignalState::Asserted);
    if (request == nullptr) return;
    infoMaster = loom::periph::decisionAttributes(*request).masterId;
    infoNonSecure = nonSecure ? 1 : 0;
    infoGate = gate ? 1 : 0;
    infoAddress = static_cast<uint32_t>(request->address);
}

bool TarnSSMemGating::useErrorResponse(bool) {
    return errorResponse;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
