// The one elaboration that the SystemC benchmarks of bench_dma share
// (SystemC elaborates once per process): a 25 MHz clock tree (master clock
// and divider) and one controller from its factory on that clock, initialised
// and reset as a parent starts its children, built on first use. The
// controller has a 64-bit bus and a FIFO of 16 beats on channel 0.
#pragma once

#include "dma/controller/uvo_dmac.h"

namespace bench_dma {

uvo_dmac& controller();

}  // namespace bench_dma
