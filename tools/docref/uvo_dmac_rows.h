// The UVO DMA controller's reference rows, from its own register maps and
// field tables: the global registers and the registers of channel 0, each
// field with its bits, access and meaning, the values after reset those of
// the board's controller.
#pragma once

#include "tools/docref/reference_rows.h"

namespace zrk::docref {

// Lives as long as the process.
loom::RegisterTable uvoDmacRows();

// The channels of the board's controller: it drives irq_channel[n] for
// these only.
unsigned uvoDmacBoardChannels();

}  // namespace zrk::docref
