// Memory-to-memory copies in simulated time: one and two dimensions, wrap,
// fill, templates and unit sizes; one simulation per row.
#include <gtest/gtest.h>

#include <utility>

#include "tests/dma/controller/dmac_bench.h"
#include "tests/support/sc_harness.h"

namespace dma_test::copies {
namespace {

// The 0x100 bytes filled from here end at 0x1FF, below the destination at 0x400, so bytes past a
// copy stay zero and an overrun can be seen.
constexpr uint64_t kSource = 0x100;
constexpr uint64_t kDestination = 0x400;
constexpr uint32_t kFillValue = 0xA1B2C3D4;
// Destination units: a source unit's index, or one of these.
constexpr int kFill = -1;
// Expects a unit of zero bytes. Placed after the last unit it catches a copy that runs too far,
// and between units it checks the gaps a stride leaves.
constexpr int kUntouched = -2;

// One copy and the layout it must leave. The counts are in units of 2^transize bytes, and
// destinationUnits may be longer than destinationCount to cover memory beyond the copy.
struct CopyCase {
    const char* name;
    loom::Params params;
    Control control;
    uint32_t sourceCount, destinationCount;
    std::vector<std::pair<uint32_t, uint32_t>> registers;  // (offset, value) after the copy's own
    std::vector<int> destinationUnits;
};

void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << c.name;
}

class DmacCopy : public ::testing::TestWithParam<CopyCase> {};

// Builds the expected bytes from the source memory and the row's unit list, so a row states which
// unit lands where and not the data itself.
TEST_P(DmacCopy, DestinationHoldsTheUnitsAndTheChannelIsDone) {
    const CopyCase& c = GetParam();
    DmacBench bench(c.params);
    bench.start();
    bench.fill(kSource, 0x100);
    zrk_test::atStart([&] {
        bench.program(0, c.control, kSource, kDestination, c.sourceCount, c.destinationCount);
        bench.write(0, FILLVAL, kFillValue);
        // The row's registers come after the basic setup, so they override it, and before the
        // enable, so the command starts with them in place.
        for (const auto& [offset, value] : c.registers) bench.write(0, offset, value);
        bench.write(0, CMD, ENABLECMD);
    });
    zrk_test::runFor(sc_core::sc_time(20, sc_core::SC_US));
    const uint32_t unit = 1u << c.control.transize;
    std::vector<uint8_t> expected;
    for (int index : c.destinationUnits) {
        for (uint32_t k = 0; k < unit; ++k) {
            // The fill value is laid down lowest byte first: 0xA1B2C3D4 gives D4, C3, B2, A1. The
            // remainder by 4 repeats it in units wider than a word.
            if (index == kFill)
                expected.push_back(static_cast<uint8_t>(kFillValue >> (8 * (k % 4))));
            else if (index == kUntouched)
                expected.push_back(0);
            else
                expected.push_back(bench.memory.bytes[kSource + index * unit + k]);
        }
    }
    EXPECT_EQ(bench.bytes(kDestination, expected.size()), expected);
    EXPECT_EQ(bench.dmac().DMACH0_CH_STATUS.value & (STAT_DONE | STAT_ERR), STAT_DONE);
    EXPECT_EQ(bench.dmac().DMACH0_CH_CMD.value & ENABLECMD, 0u);
    EXPECT_EQ(bench.irq.level(), loom::SignalState::Asserted);
}

// The row names below give the XTYPE values: 1 continues, 2 wraps and 3 fills. A transize of 2
// means units of 4 bytes.
Control withTypes(uint32_t transize, uint32_t xtype, uint32_t ytype) {
    Control control;
    control.transize = transize;
    control.xtype = xtype;
    control.ytype = ytype;
    return control;
}

// With strides 4 and 3, line n reads from source unit 4n and writes to destination unit 3n: two
// units per line give 0, 1, gap, 4, 5, gap, 8, 9, gap. Template 0b1001 of size 3 spans four units
// and picks the first and the last, so four units come from 0, 3, 4 and 7.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, DmacCopy,
    ::testing::Values(
        // Eight units through a FIFO of two: the source waits on a full FIFO.
        CopyCase{"continue", {}, withTypes(2, 1, 0), 8, 8, {}, {0, 1, 2, 3, 4, 5, 6, 7}},
        CopyCase{"bytes", {}, withTypes(0, 1, 0), 5, 5, {}, {0, 1, 2, 3, 4, kUntouched}},
        CopyCase{"fill after the source", {}, withTypes(2, 3, 0), 2, 5, {}, {0, 1, kFill, kFill, kFill}},
        CopyCase{"wrap 2 to 5", {}, withTypes(2, 2, 0), 2, 5, {}, {0, 1, 0, 1, 0, kUntouched}},
        CopyCase{"three lines with strides",
                 {},
                 withTypes(2, 1, 1),
                 2,
                 2,
                 {{YSIZE, 3 | 3u << 16}, {YADDRSTRIDE, 4 | 3u << 16}},
                 {0, 1, kUntouched, 4, 5, kUntouched, 8, 9, kUntouched}},
        CopyCase{"template 0b1001 of size 3",
                 {},
                 withTypes(2, 1, 0),
                 4,
                 4,
                 {{TMPLTCFG, 3u << 8}, {SRCTMPLT, 0b1001}},
                 {0, 3, 4, 7, kUntouched}},
        CopyCase{
            "8-byte units on a 64-bit bus", {{"DATA_WIDTH", "64"}}, withTypes(3, 1, 0), 3, 3, {}, {0, 1, 2}},
        CopyCase{"16-byte units on a 128-bit bus",
                 {{"DATA_WIDTH", "128"}},
                 withTypes(4, 1, 0),
                 2,
                 2,
                 {},
                 {0, 1, kUntouched}}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return testName(info.param.name); });

}  // namespace
}  // namespace dma_test::copies
