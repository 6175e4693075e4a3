// The resolver of the board's memory maps (tests/platform/wiring/
// map_resolver.h) over its rows, its children's types and the answers of
// the route filters of a board built with given parameter values.
#pragma once

#include "debug/core/params.h"
#include "tests/platform/wiring/map_resolver.h"

namespace board_test {

// The filters of a board over test doubles with `params` (for example
// "platform_type" and "extra_psram_size").
wiring_test::MapResolver boardResolver(const loom::Params& params);

}  // namespace board_test
