// The resolver of the HLX-200's memory map (tests/platform/wiring/
// map_resolver.h) over its rows, its children's types and the answers of
// its two route filters for one platform type.
#pragma once

#include <cstdint>

#include "tests/platform/wiring/map_resolver.h"

namespace hlx200_test {

wiring_test::MapResolver hlx200Resolver(uint32_t platformType);

}  // namespace hlx200_test
