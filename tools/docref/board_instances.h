// The board's register blocks in the component reference: their kinds and
// addresses (board_instances.def), and the interrupt lines each drives
// through the signal routers, from the board's and the subsystem's wiring
// tables and the routers' routing table.
#pragma once

#include <string>
#include <vector>

#include "tools/docref/reference_rows.h"

namespace zrk::docref {

const std::vector<BoardInstance>& boardInstances();

// One output of an instance that reaches a signal router input.
struct InterruptSource {
    std::string instance;  // below the board, as BoardInstance::path
    std::string output;    // "irq_out", "intr_out[1]"
    std::string input;     // the router input it drives
};

// Every output that drives a router input, through OR gates where one
// stands between; in wiring order, the board's first.
std::vector<InterruptSource> interruptSources();

// The router inputs no instance drives.
std::vector<std::string> undrivenRouterInputs();

}  // namespace zrk::docref
