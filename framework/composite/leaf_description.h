// The scheme's table of a generated leaf type (composite_table.h), built
// from its rows once per process and never freed: the property table, the
// own parameters read from the type's static records (the factory's own
// entry, without building any child's entry) with the storage its rows give
// (64 bits unsigned for an integer without a row), and the port table.
#pragma once

#include "framework/composite/composite_table.h"
#include "framework/composite/leaf_table.h"

namespace loom {

// Built on the first call for the type's row; later calls with that row
// return the same table.
const CompositeDescription& compositeDescriptionOf(const LeafDescription& leaf);

}  // namespace loom
