/*
 * Decides, from an access's security, its alias and the block's gate bit, whether it passes and
 * whether its refusal is reported, and turns a report into a status bit and an interrupt pulse.
 */
#include "peripherals/securectrl/tqb2_mem_gating.h"

#include "framework/connect/behaviour_binding.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

TQB2MemGating::TQB2MemGating() {
    // Gives reports made before the owner connects the port a handler to land in.
    loom::bindBehaviour<&TQB2MemGating::ignoreSignal>(errorPort.connector.setValue, this);
}

bool TQB2MemGating::isViolation(bool nonSecure, uint8_t path, bool gate) {
    return (nonSecure && path == 0) || (path == 1 && !gate);
}

bool TQB2MemGating::isPermitted(bool nonSecure, uint8_t path, bool gate) {
    return (!nonSecure && path == 0 && !gate) || (path == 1 && gate);
}

void TQB2MemGating::reportViolation(qfx::RemapRequest*, bool, uint8_t, bool) {
    // The bit outlasts the pulse and tells which memory was hit.
    if (statusRegister != nullptr) *statusRegister |= 1u << statusBit;
    errorPort.connector.setValue(loom::SignalState::Asserted);
    errorPort.connector.setValue(loom::SignalState::Released);
}

bool TQB2MemGating::useErrorResponse(bool nonSecure) {
    return errorResponse || !nonSecure;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
