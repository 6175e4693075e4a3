// The core's debug adapter: the generated adapter of its type with the two
// memory views "Secure" and "Non-secure" over debug bus accesses, R15 as the
// program counter, and the core's answers to single steps and counts.
#pragma once

#include "cores/tessel_core.h"
#include "debug/adapter/generated_adapter.h"

namespace velk {

class TesselCoreAdapter
    : public loom::GeneratedAdapterOf<TesselCore, loom::generatedAdapterRowIndex(kTesselTypeName)> {
public:
    TesselCoreAdapter(TesselCore* core, loom::ComponentBase* systemComponent);

private:
    void addView(const TesselViewRow& row);
    AccessFuncResult readMemory(uint32_t spaceId, uint32_t blockIndex, uint64_t offset, uint32_t units,
                                uint64_t* values, bool doSideEffects,
                                const loom::QEDIMemoryAccessDescriptor& descriptor);
    AccessFuncResult writeMemory(uint32_t spaceId, uint32_t blockIndex, uint64_t offset, uint32_t units,
                                 const uint64_t* values, bool doSideEffects,
                                 const loom::QEDIMemoryAccessDescriptor& descriptor);
    // No instruction to step; cycle steps stay the simulation's.
    quorix::QEDIReturn_t singleStep(unsigned int, signed char, signed char) {
        return quorix::QEDI_RET_NOT_SUPPORTED;
    }
    quorix::QEDIReturn_t instructionCount(unsigned long& count) {
        count = 0;
        return quorix::QEDI_RET_OK;
    }
    quorix::QEDIReturn_t cycleCount(unsigned long& count, bool) {
        count = component->cyclesRun();
        return quorix::QEDI_RET_OK;
    }
};

}  // namespace velk
