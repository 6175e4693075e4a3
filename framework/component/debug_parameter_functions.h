// The four parameter functions of a generated type (status 0 on success,
// integer values through a pointer to an unsigned 64-bit value) as the
// accessors of a parameter record of its debug interface.
#pragma once

#include <cstdint>
#include <string>

#include "debug/core/qedi_tables.h"

namespace loom {

// The record's parameter id is left 0; the caller sets it.
template <class Component>
QEDIParameterAccess parameterFunctionsOf(Component* component) {
    QEDIParameterAccess access;
    access.readInt = {component, [](void* object, uint32_t id, int64_t& out) -> AccessFuncResult {
                          uint64_t value = 0;
                          const AccessFuncResult result =
                              static_cast<Component*>(object)->parameter_read_func(id, &value);
                          if (result == 0) out = static_cast<int64_t>(value);
                          return result;
                      }};
    access.readString =
        decltype(access.readString)::template bind<&Component::parameter_read_string_func>(component);
    access.writeInt = {component, [](void* object, uint32_t id, int64_t in) -> AccessFuncResult {
                           const uint64_t value = static_cast<uint64_t>(in);
                           return static_cast<Component*>(object)->parameter_write_func(id, &value);
                       }};
    access.writeString =
        decltype(access.writeString)::template bind<&Component::parameter_write_string_func>(component);
    return access;
}

}  // namespace loom
