// The RAM device: a bus-slave window of `size` bytes (0: the whole 64-bit
// space) served from the slave's own memory, allocated as it is written;
// unwritten memory reads as `fill1` at multiples of 8 and `fill2` 4 bytes
// further. A debugger sees the window as the memory space "ram_contents";
// the memory goes into checkpoints through the slave's memory checkpoint,
// registered as "CheckpointInterface0" in the debug adapter. No code of the
// device runs on a bus access.
#pragma once

#include <cstdint>
#include <memory>

#include "bus/protocol/bus_ports.h"
#include "bus/protocol/bus_protocols.h"
#include "debug/core/qedi_return.h"
#include "framework/composite/leaf_component.h"

class QFXBusSlaveMemoryCP;

namespace loom {
struct QEDIMemoryAccessDescriptor;
}

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__RAMDevice : public loom::LeafComponent {
public:
    static const loom::LeafDescription kLeaf;

    Component__RAMDevice(const char* qualifiedName, loom::SimulationEngine* engine,
                         const loom::Params& parameters);
    ~Component__RAMDevice() override;

    // The window's size in bytes; 0 stands for 2^64.
    uint64_t size() const;

    // The debug accessors of "ram_contents": `units` values of one byte
    // each, from `offset` modulo the size (unreduced for size 0), wrapping to
    // the window's start, copied stretch by stretch of the slave's storage.
    // An empty stretch or a missing storage pointer ends the access with an
    // error, the bytes moved so far staying moved. Units other than bytes
    // are refused.
    AccessFuncResult readRamContents(uint32_t spaceId, uint32_t blockIndex, uint64_t offset, uint32_t units,
                                     uint64_t* values, bool doSideEffects,
                                     const loom::QEDIMemoryAccessDescriptor& descriptor);
    AccessFuncResult writeRamContents(uint32_t spaceId, uint32_t blockIndex, uint64_t offset, uint32_t units,
                                      const uint64_t* values, bool doSideEffects,
                                      const loom::QEDIMemoryAccessDescriptor& descriptor);

    // The memory checkpoint made at init; null before and after terminate.
    QFXBusSlaveMemoryCP* memoryCheckpoint() const { return checkpoint_.get(); }

private:
    quorix::QEDI* makeDebugAdapter() override;
    void initAfterChildren() override;
    void terminateOwnPart() override;

    QFXBus_45 qfxbus;
    loom::ComponentBase* busSlave_ = nullptr;
    // The generated form, bound at construction, serves the debug accessors;
    // the library form, bound at init, sets the slave up and serves the
    // memory checkpoint.
    QFXBusSlaveControl_45 storageControl_;
    qfx::BusSlaveControl slaveControl_;
    std::unique_ptr<QFXBusSlaveMemoryCP> checkpoint_;
    // Whether the checkpoint went into the adapter's registry.
    bool checkpointRegistered_ = false;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
