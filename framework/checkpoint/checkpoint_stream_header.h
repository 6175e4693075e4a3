// The header that opens every checkpoint JSON stream: "component" (the
// component's name), "version" (11, 22, 38) and "preconditions" (what the
// checkpoint object puts there; empty by default).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/checkpoint/serialization_interface.h"

namespace cp {

inline constexpr uint32_t kCheckpointVersion[3] = {11, 22, 38};
// The header's member names, in the order they are described.
inline constexpr const char* kHeaderMembers[3] = {"component", "version", "preconditions"};

// Describes the header on `serializer`: a save serializer writes it, a
// compare serializer reports every difference from the saved header.
// `preconditions` describes the content of the "preconditions" object.
void serializeStreamHeader(SerializationInterface& serializer, const std::string& componentName,
                           const std::function<void(SerializationInterface&)>& preconditions);

}  // namespace cp
