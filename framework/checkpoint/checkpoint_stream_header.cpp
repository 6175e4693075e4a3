#include "framework/checkpoint/checkpoint_stream_header.h"

namespace cp {

void serializeStreamHeader(SerializationInterface& serializer, const std::string& componentName,
                           const std::function<void(SerializationInterface&)>& preconditions) {
    std::string component = componentName;
    serializer.field("component", &component);
    serializer.start_array("version", nullptr);
    for (uint32_t number : kCheckpointVersion) serializer.field(nullptr, &number);
    serializer.end_array("version");
    serializer.start_object("preconditions");
    if (preconditions) preconditions(serializer);
    serializer.end_object("preconditions");
}

}  // namespace cp
