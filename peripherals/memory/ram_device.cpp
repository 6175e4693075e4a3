/*
 * Sets up a bus slave child as plain read/write memory and gives a debugger byte access to the
 * same storage. The constructor creates the child and connects its bus and control ports. Init
 * then sets the fill words, opens the window, turns on atomics if asked to, and makes the
 * checkpoint last, over the finished slave. The debug accessors get host pointers from the slave's
 * control port and leave the stretch-by-stretch loop to walkRamContents.
 */
#include "peripherals/memory/ram_device.h"

#include <algorithm>
#include <iterator>

#include "bus/records/slave_types.h"
#include "bus/slave/slave_config.h"
#include "bus/slave/slave_memory_checkpoint.h"
#include "framework/sched/simulation_engine.h"
#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_rows.h"
#include "peripherals/memory/ram_contents_walk.h"
#include "peripherals/memory/ram_device_port_only.h"
#include "peripherals/memory/ram_device_qedi.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

// Rows of the own parameter table.
enum RamParameter : size_t { RAM_SIZE, RAM_FILL1, RAM_FILL2, RAM_ATOMIC_OPS };

// The fill words keep the low 32 bits of their parameters.
const loom::LeafStorageRow kRamStorage[] = {
    {0x10000068, 32, false},
    {0x10000069, 32, false},
};

}  // namespace

// Only the address of kRamDevicePorts is used here, so the order in which the two source files are
// initialised does not matter.
const loom::LeafDescription Component__RAMDevice::kLeaf = {
    &catalog::kRAMDevice, {}, kRamStorage, std::size(kRamStorage), nullptr, 0, &kRamDevicePorts};

loom::ComponentBase* catalog::construct_RAMDevice(const char* name, loom::SimulationEngine* engine,
                                                  const loom::Params& params) {
    return loom::constructGenerated<Component__RAMDevice>(name, engine, params);
}

Component__RAMDevice::Component__RAMDevice(const char* qualifiedName, loom::SimulationEngine* engine,
                                           const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    // The child must exist before the connections below, which look up its ports.
    busSlave_ = createChild(catalog::kRAMDevice.children[0]);
    publishSlavePort("qfxbus", &qfxbus);
    qfxbus.connectTo(busSlave_->findPort("qfxbus_s"));
    storageControl_.connectTo(busSlave_->findPort("control"));
    applyOwnParameters();
}

// Defaulted here and not in the header, where the checkpoint class is only declared and unique_ptr
// could not delete it.
Component__RAMDevice::~Component__RAMDevice() = default;

uint64_t Component__RAMDevice::size() const {
    return static_cast<uint64_t>(integerParameter(RAM_SIZE));
}

// The adapter's constructor calls size(), so the parameters must be in place by the time this
// runs.
quorix::QEDI* Component__RAMDevice::makeDebugAdapter() {
    return new Component__RAMDevice_QEDI(this, loom::systemComponentOf(engine_));
}

void Component__RAMDevice::initAfterChildren() {
    auto& control = slaveControl_.connector;
    // Init may run again; the port is still bound then, and is not connected a second time.
    if (control.setFillPattern.isUnbound()) slaveControl_.connectTo(busSlave_->findPort("control"));
    control.setFillPattern(static_cast<uint32_t>(integerParameter(RAM_FILL1)),
                           static_cast<uint32_t>(integerParameter(RAM_FILL2)));
    // The size is passed on as the end of the range, so 0, which stands for 2^64, goes through
    // unchanged.
    control.setAccess(0, size(), qfx::ACCESS_READ_WRITE, qfx::DO_DATA_ACCESS);
    if (integerParameter(RAM_ATOMIC_OPS) != 0) {
        qfx::slave_config_t config;
        config.enableAtomicOperations();
        control.configure(&config);
    }
    terminateOwnPart();  // a repeated init replaces the checkpoint
    checkpoint_ = std::make_unique<QFXBusSlaveMemoryCP>(debugInterface(), slaveControl_, size());
    // With an adapter of another type the checkpoint exists but the flag stays false, so terminate
    // has nothing to unregister.
    if (auto* adapter = dynamic_cast<Component__RAMDevice_QEDI*>(debugInterface()))
        checkpointRegistered_ = adapter->registerCheckpoint(checkpoint_.get());
}

void Component__RAMDevice::terminateOwnPart() {
    // The registry holds a plain pointer to the checkpoint, so the entry has to go before the
    // reset below destroys the object.
    if (checkpointRegistered_) {
        if (auto* adapter = dynamic_cast<Component__RAMDevice_QEDI*>(debugInterface()))
            adapter->unregisterCheckpoint();
        checkpointRegistered_ = false;
    }
    checkpoint_.reset();
}

AccessFuncResult Component__RAMDevice::readRamContents(uint32_t, uint32_t, uint64_t offset, uint32_t units,
                                                       uint64_t* values, bool,
                                                       const loom::QEDIMemoryAccessDescriptor& descriptor) {
    // An empty access skips the unit check, so it is not refused for its unit width.
    if (units != 0 && descriptor.bytesPerUnit != 1) return quorix::QEDI_RET_BAD_VALUE;
    return loom::periph::walkRamContents(
        size(), offset, units,
        [this](unsigned long address, unsigned long* end) {
            return storageControl_.connector.getReadStorage(address, end);
        },
        [values](const unsigned char* host, uint32_t first, uint32_t count) {
            // Each byte fills a 64-bit value of its own; a stretch with first 2 and count 2 fills
            // values[2] and values[3].
            std::copy(host, host + count, values + first);
        });
}

AccessFuncResult Component__RAMDevice::writeRamContents(uint32_t, uint32_t, uint64_t offset, uint32_t units,
                                                        const uint64_t* values, bool,
                                                        const loom::QEDIMemoryAccessDescriptor& descriptor) {
    if (units != 0 && descriptor.bytesPerUnit != 1) return quorix::QEDI_RET_BAD_VALUE;
    return loom::periph::walkRamContents(
        size(), offset, units,
        [this](unsigned long address, unsigned long* end) {
            // Write storage is requested, not read storage, because the slave allocates its memory
            // as it is written.
            return storageControl_.connector.getWriteStorage(address, end);
        },
        [values](unsigned char* host, uint32_t first, uint32_t count) {
            // Only the low 8 bits of a value are kept: 0x1FF is stored as 0xFF.
            for (uint32_t i = 0; i < count; ++i) host[i] = static_cast<unsigned char>(values[first + i]);
        });
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
