// Memory-to-memory copies in simulated time: one and two dimensions, wrap,
// fill and templates, each scenario one simulation.
#include <gtest/gtest.h>

#include "tests/dma/controller/dmac_bench.h"
#include "tests/support/sc_harness.h"

namespace dma_test {
namespace {

TEST(DmacCopy, OneDimensionalContinueCopiesAndSignalsDone) {
    DmacBench bench;
    bench.start();
    bench.fill(0x100, 32);
    bench.trace({"ChannelTransfers"});
    zrk_test::atStart([&] {
        bench.program(0, Control{}, 0x100, 0x200, 8, 8);
        bench.write(0, CMD, ENABLECMD);
        bench.waitCycles(100);
    });
    zrk_test::runFor(sc_core::sc_time(10, sc_core::SC_US));
    EXPECT_EQ(bench.bytes(0x200, 32), sequence(32));
    EXPECT_EQ(bench.dmac().DMACH0_CH_STATUS.value & (STAT_DONE | STAT_ERR), STAT_DONE);
    EXPECT_EQ(bench.dmac().DMACH0_CH_CMD.value & ENABLECMD, 0u);
    EXPECT_EQ(bench.irq.level(), loom::SignalState::Asserted);
    // One record per beat: eight reads and eight writes.
    EXPECT_EQ(bench.traces.take().size(), 16u);
}

}  // namespace
}  // namespace dma_test
