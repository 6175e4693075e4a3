// The fixed property table of a generated leaf type, with the five texts
// that differ between types.
#pragma once

#include <vector>

#include "framework/component/loom_composer_component.h"
#include "framework/composite/leaf_table.h"
#include "framework/generated/generated_type_info.h"

namespace loom {

// Ended by a null key; the texts are those of `type` and `texts`, which
// outlive the table.
std::vector<StaticProperty> leafProperties(const GeneratedTypeInfo& type, const LeafPropertyTexts& texts);

}  // namespace loom
