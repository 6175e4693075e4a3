// The scheme's table of a generated leaf type (composite_table.h), built
// from its rows once per process and never freed: the property table, the
// own parameters read from the type's static records (the factory's own
// entry, without building any child's entry) with the storage its rows give
// (64 bits unsigned for an integer without a row), and the port table.
#pragma once

#include <cstdint>

#include "debug/core/params.h"
#include "framework/composite/composite_table.h"
#include "framework/composite/leaf_table.h"

namespace loom {

// Built on the first call for the type's row; later calls with that row
// return the same table.
const CompositeDescription& compositeDescriptionOf(const LeafDescription& leaf);

// The own integer or boolean parameter `name` of a leaf built from `given`,
// as the leaf holds it after construction (ownValuesOf): what a tool needs
// to compute the leaf's registers without building it.
int64_t ownIntegerOf(const LeafDescription& leaf, const Params& given, const char* name);

}  // namespace loom
