#pragma once
// The declaration of one register read or update event while the builder
// holds it: the event source it becomes, the registers it covers and the
// emitter that reports it.

#include <cstdint>
#include <string>
#include <vector>

#include "opal/events/opal_instance_event.h"

namespace opal {
namespace r0main {

class RegisterAccessEmitter;

// The event add-on's record of the source first: finalization hands it over
// as it is.
struct RegisterEventInfo : EventSourceEntry {
    // In the order the registers were added.
    std::vector<uint64_t> registerIds;
    // Not owned; null for an event without one.
    RegisterAccessEmitter* emitter = nullptr;
};

// A new declaration of that name with the fields of its kind: "REGISTER",
// "DEBUG", then "VALUE" (read) or "OLD_VALUE" and "NEW_VALUE" (update), the
// value fields still without type and size.
RegisterEventInfo makeRegisterEvent(const std::string& name, bool isRead);

// The event field type of a resource type: "uint" for "", "numeric" and
// "noValue", "int" for "numericSigned", "float" for "numericFp", "string"
// for "string"; any other throws OpalInternalError "Invalid resource type".
std::string resourceTypeToFieldType(const std::string& resourceType);

// Widens the declaration for one more register: appends its enumeration
// element to "REGISTER" and merges its value type and size into the value
// fields. Throws OpalInternalError "Register event has mismatched resource
// types" for a type that does not merge (the element stays appended).
void coverRegister(RegisterEventInfo& declaration, const ResourceInfo& resource);

}  // namespace r0main
}  // namespace opal
