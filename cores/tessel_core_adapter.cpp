/*
 * Presents the core to a debugger as two byte-addressed memory spaces and answers its requests.
 * The constructor adds a space and a block for each view row and binds the step and count requests
 * to members. Reads and writes then arrive at readMemory and writeMemory, which hand them to the
 * core's debug bus accesses for the view that the space id names. Each 64-bit value carries one
 * byte.
 */
#include "cores/tessel_core_adapter.h"

#include "framework/connect/behaviour_binding.h"

#include <cstdint>

namespace velk {

namespace {
constexpr loom::QEDIMemoryAccessSizes kViewAccessSizes = {1, 2, 4, 8};
// The most units of one access: its largest access size. Units are bytes:
// an access of n units is one element of n bytes.
constexpr uint32_t kMostUnits = 8;
}  // namespace

TesselCoreAdapter::TesselCoreAdapter(TesselCore* core, loom::ComponentBase* systemComponent)
    : GeneratedAdapterOf(core, systemComponent) {
    targetFeatures.pcRegisterId = TesselRegisterFile::kProgramCounter;
    for (const TesselViewRow& row : kTesselViews) addView(row);
    auto& user = userImplementationPort().connector;
    loom::bindBehaviour<&TesselCoreAdapter::singleStep>(user.QEDIExecSingleStep, this);
    loom::bindBehaviour<&TesselCoreAdapter::instructionCount>(user.QEDIGetInstructionCount, this);
    loom::bindBehaviour<&TesselCoreAdapter::cycleCount>(user.QEDIGetCycleCount, this);
}

void TesselCoreAdapter::addView(const TesselViewRow& row) {
    // The view's enum value doubles as the space id, so readMemory and writeMemory get the view
    // back with a plain cast.
    const auto id = static_cast<uint32_t>(row.view);
    AddMemorySpace(row.name, row.description, id, /*bitsPerUnit=*/8, /*maxAddress=*/kTesselViewBytes - 1,
                   /*attributeA=*/0, /*attributeD=*/1, /*attributeE=*/0, /*valueB=*/0, /*valueC=*/0);
    loom::QEDIMemoryBlockEntry* block = AddMemoryBlock(
        id, row.name, row.description, quorix::kNoParentBlock, /*start=*/0, kTesselViewBytes, /*cycles=*/0,
        quorix::QEDI_MEM_READ_WRITE, kViewAccessSizes, /*blockTag=*/0, /*attributeF=*/0,
        /*attributeG=*/0);
    block->readMulti = loom::QEDIMemReadMultiFunc::bind<&TesselCoreAdapter::readMemory>(this);
    block->writeMulti = loom::QEDIMemWriteMultiFunc::bind<&TesselCoreAdapter::writeMemory>(this);
}

AccessFuncResult TesselCoreAdapter::readMemory(uint32_t spaceId, uint32_t, uint64_t offset, uint32_t units,
                                               uint64_t* values, bool,
                                               const loom::QEDIMemoryAccessDescriptor&) {
    // Has to come before the access: debugRead fills the 8-byte buffer with as many bytes as there
    // are units.
    if (units > kMostUnits) return quorix::QEDI_RET_BAD_VALUE;
    uint8_t bytes[kMostUnits] = {};
    const auto view = static_cast<TesselView>(spaceId);
    // units is both the length and the element width, so 4 units make one 4-byte access, not four
    // single ones. On failure, values is left untouched.
    if (!component->busAccess().debugRead(view, offset, bytes, units, units).ok())
        return quorix::QEDI_RET_GENERAL_ERROR;
    for (uint32_t i = 0; i < units; ++i) values[i] = bytes[i];
    return quorix::QEDI_RET_OK;
}

AccessFuncResult TesselCoreAdapter::writeMemory(uint32_t spaceId, uint32_t, uint64_t offset, uint32_t units,
                                                const uint64_t* values, bool,
                                                const loom::QEDIMemoryAccessDescriptor&) {
    if (units > kMostUnits) return quorix::QEDI_RET_BAD_VALUE;
    uint8_t bytes[kMostUnits] = {};
    // Keeps the low 8 bits of each value: 0x1FF goes out as 0xFF.
    for (uint32_t i = 0; i < units; ++i) bytes[i] = static_cast<uint8_t>(values[i]);
    const auto view = static_cast<TesselView>(spaceId);
    if (!component->busAccess().debugWrite(view, offset, bytes, units, units).ok())
        return quorix::QEDI_RET_GENERAL_ERROR;
    return quorix::QEDI_RET_OK;
}

}  // namespace velk
