// The clock-cycle wait of a channel's fibers: one cycle of the channel's
// clock in scheduler ticks, as the clock and the tick length stand at each
// wait.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_channel_fibers.h"
#include "tests/dma/controller/dmac_fixture.h"

namespace {

using loom::v1_scheduler::SchedulerInterfaceForComponents;

// Records the length of every wait in ticks.
class TickWaits : public zrk_test::FakeScheduler {
public:
    using zrk_test::FakeScheduler::wait;
    void wait(uint64_t ticks) override { waits.push_back(ticks); }
    std::vector<uint64_t> waits;
};

TEST(UvoDmacChannelFibers, AClockCycleFollowsTheClockAndTheTickLength) {
    dmac_test::DmacFixtureOn<TickWaits> fixture;
    fixture.start();
    ns_uvo_dmac::UvoDmacChannel& channel = fixture.dmac->channel(0);
    SchedulerInterfaceForComponents::GlobalFrequencySource at50MHz(50e6), at0Hz(0.0), at3Hz(3.0);
    fixture.scheduler.setTickLength(1e-12);
    channel.sourceFiber().waitClockCycle();  // the controller's 25 MHz: 40 ns
    channel.setClock(&at50MHz);
    channel.destinationFiber().waitClockCycle();
    channel.sourceFiber().waitClockCycle();
    fixture.scheduler.setTickLength(1e-9);
    channel.sourceFiber().waitClockCycle();
    channel.setClock(&at0Hz);
    channel.sourceFiber().waitClockCycle();
    channel.setClock(&at3Hz);  // a third of a second, rounded to the nearest tick
    channel.sourceFiber().waitClockCycle();
    fixture.scheduler.setTickLength(0.0);
    channel.sourceFiber().waitClockCycle();
    EXPECT_EQ(fixture.scheduler.waits, (std::vector<uint64_t>{40000, 20000, 20000, 20, 0, 333333333, 0}));
}

}  // namespace
