// The UVO DMA controller's reference rows, from its own register maps: the
// global registers and the registers of channel 0.
#pragma once

#include "tools/docref/reference_rows.h"

namespace zrk::docref {

// Lives as long as the process.
loom::RegisterTable uvoDmacRows();

}  // namespace zrk::docref
