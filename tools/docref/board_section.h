// The board's part of the peripherals section: a table of contents of the
// kinds and their instances, where each block is and what clocks it, and
// the interrupt lines and the non-maskable interrupt each block drives.
#pragma once

#include <ostream>

namespace zrk::docref {

void writeContents(std::ostream& out);
void writeInstances(std::ostream& out);
void writeInterrupts(std::ostream& out);
void writeNonMaskableInterrupt(std::ostream& out);

}  // namespace zrk::docref
