// How generated components reach a child's debug interface: by instance
// name in their map of debug interfaces, and to set one parameter by name.
#pragma once

#include <cstdint>
#include <string>

#include "debug/core/qedi.h"
#include "framework/protocol/signature_types.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// The "quorix.QEDI2" interface of the child `instanceName` in `interfaces`,
// or null (no such name, no interface, or no debug interface offered).
quorix::QEDI* obtainQEDIOfSubinstance(const std::string& instanceName, const loom::InterfaceMap& interfaces);
// The platform's name for the same function.
inline quorix::QEDI* find_subcomponent_debug_interface(const std::string& instanceName,
                                                       const loom::InterfaceMap& interfaces) {
    return obtainQEDIOfSubinstance(instanceName, interfaces);
}

// Sets the parameter `parameterName` of `qedi` to `integerValue` and `text`
// (at most 1023 characters; null is the empty text); true exactly when the
// debug interface accepted it.
bool setQEDIParameterByName(quorix::QEDI* qedi, const char* parameterName, int64_t integerValue,
                            const char* text);

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
