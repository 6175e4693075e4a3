// The board's register blocks in the component reference: their kinds and
// addresses (board_instances.def), and what a user of the board needs to
// know beyond a kind's registers (board_notes.def).
#pragma once

#include <string>
#include <vector>

#include "tools/docref/reference_rows.h"

namespace zrk::docref {

const std::vector<BoardInstance>& boardInstances();

// The instance at `path` below the board, or null.
const BoardInstance* findInstance(const std::string& path);

// How the board wires and uses the instances of a kind, or null.
const char* boardNoteOf(const std::string& kind);

// Whether the instance at `path` drives its `output` ("irq_channel[3]"):
// the board wires some outputs its instance never drives (the UVO DMA
// controller's irq_channel[n] beyond its channels).
bool drives(const std::string& path, const std::string& output);

}  // namespace zrk::docref
