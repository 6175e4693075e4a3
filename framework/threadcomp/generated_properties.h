// Written by hand, not generated: the fixed component-property table of a
// type that follows the generated layout.
#pragma once

#include <vector>

#include "framework/component/loom_composer_component.h"
#include "framework/generated/generated_type_info.h"

namespace loom {

// Ended by a null key; the texts live as long as the process.
std::vector<StaticProperty> generatedProperties(const GeneratedTypeInfo& type);

}  // namespace loom
