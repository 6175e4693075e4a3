// "BRIDGE_DMI": the bus bridge's direct-memory events. Op "D" a call to
// the device, "N" a new range granted by it, "I" a revocation; Access "R",
// "W", "r", "w" (the lower case moving no bytes) or "I".
#pragma once

#include "framework/trace/trace_source.h"

namespace qfx::QFXBusBridgeTrace {

class dmi_bridge_trace_t
    : public trace_source_t<void(char, char, unsigned long, unsigned long, unsigned long, unsigned long)> {
public:
    void describeFields() override;

    void emit(char op, char access, uint64_t address, uint64_t first, uint64_t last, const void* pointer) {
        fire(op, access, address, first, last, reinterpret_cast<unsigned long>(pointer));
    }
};

}  // namespace qfx::QFXBusBridgeTrace
