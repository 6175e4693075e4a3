// The interface through which a checkpoint driver saves and restores one
// checkpoint object; a component publishes it as "CheckpointInterface0".
#pragma once

#include "framework/checkpoint/checkpoint_stream_interface.h"
#include "runtime/ca_interface.h"

namespace cp {

inline constexpr const char* kCheckpointInterfaceName = "CheckpointInterface0";
inline constexpr uint32_t kCheckpointInterfaceRevision = 0;

class CheckpointInterface : public quorix::CAInterface {
public:
    // Each answers true for success.
    virtual bool save(CheckpointStreamInterface* streams) = 0;
    virtual bool restore(CheckpointStreamInterface* streams) = 0;
};

}  // namespace cp
