/*
 * Adds the RAM contents space to the type's generated debug adapter, with reads and writes bound
 * to the device's accessors, and manages one registry entry for the memory checkpoint.
 */
#include "peripherals/memory/ram_device_qedi.h"

#include "framework/checkpoint/checkpoint_interface.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {
constexpr const char kCheckpointInterfaceName[] = "CheckpointInterface0";
}  // namespace

Component__RAMDevice_QEDI::Component__RAMDevice_QEDI(Component__RAMDevice* device,
                                                     loom::ComponentBase* systemComponent)
    : GeneratedAdapterOf(device, systemComponent) {
    // The accessors are bound to the device pointer, so the device must live as long as the space
    // is used.
    addRamContentsSpace(device->size(),
                        loom::QEDIMemReadMultiFunc::bind<&Component__RAMDevice::readRamContents>(device),
                        loom::QEDIMemWriteMultiFunc::bind<&Component__RAMDevice::writeRamContents>(device));
}

bool Component__RAMDevice_QEDI::registerCheckpoint(cp::CheckpointInterface* checkpoint) {
    uint32_t revision = 0;
    // A name found at revision 0 does not block the registration.
    if (interfaces.findInterface(kCheckpointInterfaceName, 0, &revision) != nullptr && revision != 0)
        return false;
    interfaces.registerInterface(kCheckpointInterfaceName, 0, checkpoint);
    return true;
}

// The device calls this only after a successful registration.
void Component__RAMDevice_QEDI::unregisterCheckpoint() {
    interfaces.unregisterInterface(kCheckpointInterfaceName);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
