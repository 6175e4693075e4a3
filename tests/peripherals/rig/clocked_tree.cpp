/*
 * Feeds a master clock into a divider, both held by the tree, and converts cycle counts into
 * simulated time.
 */
#include "clocked_tree.h"

#include <memory>

namespace periph_rig {

ClockedTree::ClockedTree(uint64_t frequencyHz)
    : master(tree.add(std::make_unique<loom::MasterClock>("top:master", zrk_test::simulationEngine()))),
      divider(tree.add(
          std::make_unique<loom::ClockDivider>("top:clk_div", zrk_test::simulationEngine(), frequencyHz, 1))),
      frequencyHz_(frequencyHz) {
    master.findPort("clk_out")->connectTo(divider.findPort("clk_in"));
}

void ClockedTree::waitCycles(uint64_t cycles) const {
    // Cycles divided by hertz give seconds: 100 cycles at 50 MHz wait 2 microseconds.
    sc_core::wait(
        sc_core::sc_time(static_cast<double>(cycles) / static_cast<double>(frequencyHz_), sc_core::SC_SEC));
}

}  // namespace periph_rig
