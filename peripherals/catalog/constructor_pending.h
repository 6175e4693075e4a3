// The constructor entry of a type whose component class is not built yet:
// creating it fails with an error naming the type, so that a parent's
// creation stops at the first such child.
#pragma once

#include <stdexcept>
#include <string>

#include "framework/generated/generated_type_row.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::catalog {

template <const loom::GeneratedTypeInfo& Type>
loom::ComponentBase* constructorPending(const char* name, loom::SimulationEngine*, const loom::Params&) {
    throw std::runtime_error(std::string(Type.typeName) + ": cannot create \"" + name +
                             "\", the component type has no constructor yet");
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::catalog
