// The labeller's debug messages at level 4, in their order, and its
// silence below.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "labeller_bench.h"

namespace {

using namespace protection_test;

// Reads through the bench and compares the labeller's captured messages line by line, the leading
// number being the severity. At level 4 a lookup logs the address, the region found, how the page
// is handled, and the label. The third line differs by page: the region at 0x2000 fills its page,
// while the one at 0x6000 ends at 0x67DF.
TEST(LabellerDiagnostics, APageInOneRegionThenAPageWithABoundary) {
    LabellerBench bench(loom::Params{{"diagnostics", "4"}});
    bench.read(0x2100);
    bench.read(0x6000);
    EXPECT_EQ(bench.messages.lines, (std::vector<std::string>{
                                        "2 labeller: Remap: 0x2100",
                                        "2 labeller: IDAU val2: 0x2000:2000-2fff  501",
                                        "2 labeller: get ...",
                                        "2 labeller: User flags: 1 1 0 1 0b00010110",
                                        "2 labeller: Remap: 0x6000",
                                        "2 labeller: IDAU val2: 0x6000:6000-67df  304",
                                        "2 labeller: Less then 4K...",
                                        "2 labeller: User flags: 0 0 0 1 0b00010000",
                                    }));
}

TEST(LabellerDiagnostics, LevelThreeIsSilent) {
    LabellerBench bench(loom::Params{{"diagnostics", "3"}});
    bench.read(0x2100);
    // Crosses the boundary at 0x67E0, so the handling of a split page is checked for silence too.
    bench.read(0x67DC, 4, 2);
    EXPECT_TRUE(bench.messages.lines.empty());
}

TEST(LabellerDiagnostics, TheLevelIsClampedToFour) {
    LabellerBench bench(loom::Params{{"diagnostics", "9"}});
    // Four lines are what one lookup logs at level 4.
    bench.read(0x0100);
    EXPECT_EQ(bench.messages.lines.size(), 4u);
}

}  // namespace
