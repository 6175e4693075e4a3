// The arbitration counters of the bus interface unit and the choice of
// master port.
#include <gtest/gtest.h>

#include "dma/controller/uvo_dmac_arbitration.h"

namespace {

using ns_uvo_dmac::masterPortOf;
using ns_uvo_dmac::PriorityArbitration;

TEST(UvoDmacArbitration, HigherPriorityHoldsLowerBack) {
    PriorityArbitration arbitration;
    const auto high = arbitration.enter(0, 5);
    EXPECT_TRUE(arbitration.mayProceed(high));
    const auto low = arbitration.enter(0, 3);
    EXPECT_FALSE(arbitration.mayProceed(low));
    const auto otherPort = arbitration.enter(1, 3);
    EXPECT_TRUE(arbitration.mayProceed(otherPort));
    const auto same = arbitration.enter(0, 5);
    EXPECT_TRUE(arbitration.mayProceed(same));
    EXPECT_FALSE(arbitration.leave(high));
    EXPECT_FALSE(arbitration.mayProceed(low));
    EXPECT_TRUE(arbitration.leave(same));
    EXPECT_TRUE(arbitration.mayProceed(low));
}

TEST(UvoDmacArbitration, LevelsFifteenAndZero) {
    PriorityArbitration arbitration;
    arbitration.enter(0, 15);
    const auto low = arbitration.enter(0, 2);
    EXPECT_TRUE(arbitration.mayProceed(low));  // level 15 is never looked at
    const auto zero = arbitration.enter(0, 0);
    EXPECT_FALSE(arbitration.mayProceed(zero));
    arbitration.leave(low);
    EXPECT_TRUE(arbitration.mayProceed(zero));
    EXPECT_EQ(arbitration.highestPending(0), 0u);
}

TEST(UvoDmacArbitration, ReleaseAfterResetDoesNotWrapTheCounter) {
    PriorityArbitration arbitration;
    const auto held = arbitration.enter(0, 5);
    const auto high15 = arbitration.enter(0, 15);
    arbitration.reset();
    EXPECT_EQ(arbitration.count(0, 5), 0u);
    EXPECT_EQ(arbitration.count(0, 15), 1u);
    const auto fresh = arbitration.enter(0, 5);
    EXPECT_FALSE(arbitration.leave(held));
    EXPECT_EQ(arbitration.count(0, 5), 1u);
    EXPECT_EQ(arbitration.highestPending(0), 5u);  // the stale release leaves the fresh hold
    EXPECT_TRUE(arbitration.leave(fresh));
    EXPECT_EQ(arbitration.highestPending(0), 0u);
    EXPECT_FALSE(arbitration.leave(fresh));  // no counter goes below 0
    EXPECT_EQ(arbitration.count(0, 5), 0u);
    const auto low = arbitration.enter(0, 1);
    EXPECT_TRUE(arbitration.mayProceed(low));
    EXPECT_TRUE(arbitration.leave(high15));  // level 15 keeps its count over a reset
}

TEST(UvoDmacArbitration, MasterPortComparesTheWholeAddress) {
    const std::vector<AddressRange> ranges{{0x1000, 0x1FFF}};
    struct Case {
        uint64_t address;
        bool m1Present;
        uint32_t port;
    };
    const Case cases[] = {
        {0x1010, true, 1}, {0x3000, true, 0},      {0x1000, true, 1},
        {0x1FFF, true, 1}, {0x100001010, true, 0}, {0x1010, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(masterPortOf(c.address, c.m1Present, ranges), c.port) << std::hex << c.address;
}

}  // namespace
