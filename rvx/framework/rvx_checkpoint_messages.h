// The messages of one checkpoint object while a save or restore runs: a
// checkpoint object reports its errors only as CHECKPOINT_MESSAGE events in
// its owner's trace registry.
#pragma once

#include "framework/trace/trace_interfaces.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rvx {

class rvx_checkpoint_messages {
public:
    // Subscribes through `debug_interface`'s trace registry for its life;
    // collects nothing when the registry has no such source.
    explicit rvx_checkpoint_messages(quorix::CAInterface* debug_interface);
    ~rvx_checkpoint_messages();
    rvx_checkpoint_messages(const rvx_checkpoint_messages&) = delete;
    rvx_checkpoint_messages& operator=(const rvx_checkpoint_messages&) = delete;

    // The texts in the order they came.
    const std::vector<std::string>& texts() const { return texts_; }

private:
    static void deliver(void* self, QTX::v1::EventClass* event_class, const uint8_t* record);

    QTX::v1::EventClass* event_class_ = nullptr;
    std::vector<std::string> texts_;
};

}  // namespace rvx
