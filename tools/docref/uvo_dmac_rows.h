// The UVO DMA controller's reference rows, from its own register maps: the
// global registers and the registers of channel 0.
#pragma once

#include <vector>

#include "tools/docref/reference_rows.h"

namespace zrk::docref {

std::vector<RegisterRow> uvoDmacRows();

}  // namespace zrk::docref
