/*
 * Describes the header as one sequence of calls, so the serializer alone decides whether the
 * values are stored or checked.
 */
#include "framework/checkpoint/checkpoint_stream_header.h"

namespace cp {

void serializeStreamHeader(SerializationInterface& serializer, const std::string& componentName,
                           const std::function<void(SerializationInterface&)>& preconditions) {
    std::string component = componentName;
    const auto [componentKey, versionKey, preconditionsKey] = kHeaderMembers;
    serializer.field(componentKey, &component);
    serializer.start_array(versionKey, nullptr);
    // Array elements have no name; field() takes a non-const pointer, so each constant is copied
    // into `number` first.
    for (uint32_t number : kCheckpointVersion) serializer.field(nullptr, &number);
    serializer.end_array(versionKey);
    serializer.start_object(preconditionsKey);
    if (preconditions) preconditions(serializer);
    serializer.end_object(preconditionsKey);
}

}  // namespace cp
