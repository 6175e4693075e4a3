// The RAM device's debug adapter: the adapter of its type with the memory
// space "ram_contents" over the device's window, and the registration of
// its memory checkpoint.
#pragma once

#include "debug/adapter/generated_adapter.h"
#include "peripherals/memory/ram_device.h"

namespace cp {
class CheckpointInterface;
}

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__RAMDevice_QEDI
    : public loom::GeneratedAdapterOf<Component__RAMDevice, loom::generatedAdapterRowIndex("RAMDevice")> {
public:
    // Reads the device's size once.
    Component__RAMDevice_QEDI(Component__RAMDevice* device, loom::ComponentBase* systemComponent);

    // Registers `checkpoint` as "CheckpointInterface0" revision 0, unless
    // that name is registered with a non-zero revision; true when it was.
    bool registerCheckpoint(cp::CheckpointInterface* checkpoint);
    void unregisterCheckpoint();
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
