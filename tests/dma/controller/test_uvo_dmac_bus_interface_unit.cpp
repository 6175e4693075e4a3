// The bus interface unit's arbitration on a scheduler that records its
// signal: the waits of a held-back request, the wake-ups and the reset.
#include <gtest/gtest.h>

#include "dma/controller/uvo_dmac_bus_interface_unit.h"
#include "dma/controller/uvo_dmac.h"
#include "tests/dma/controller/dmac_probes.h"
#include "tests/dma/controller/fiber_scheduler.h"

namespace {

using ns_uvo_dmac::BusInterfaceUnit;
using ns_uvo_dmac::ChannelBusRequest;
using ns_uvo_dmac::PriorityArbitration;

ChannelBusRequest request(uint8_t priority, uint32_t port = 0) {
    ChannelBusRequest r;
    r.priority = priority;
    r.port = port;
    return r;
}

TEST(UvoDmacBusInterfaceUnit, ConstructionNotifiesOnceAndStartsNoThread) {
    dma_test::FiberScheduler scheduler;
    BusInterfaceUnit unit(zrk_test::FakeScheduler::context());
    EXPECT_STREQ(unit.getName(), ".BusInterfaceUnitFiber");
    ASSERT_EQ(scheduler.signals.size(), 1u);
    EXPECT_EQ(scheduler.signals[0].name, "highestPriorityEvent");
    EXPECT_EQ(scheduler.signals[0].notifies, 1);
    EXPECT_TRUE(scheduler.created.empty());
}

TEST(UvoDmacBusInterfaceUnit, LowerPriorityWaitsUntilTheHigherReleases) {
    dma_test::FiberScheduler scheduler;
    BusInterfaceUnit unit(zrk_test::FakeScheduler::context());
    const PriorityArbitration::Grant high = unit.acquire(request(5));
    EXPECT_EQ(scheduler.waits, 0);
    // The other fiber finishes its access while this one sleeps.
    scheduler.onWait = [&](loom::v1_scheduler::ThreadSignal*) { unit.release(high); };
    const PriorityArbitration::Grant low = unit.acquire(request(3));
    EXPECT_EQ(scheduler.waits, 1);
    EXPECT_EQ(scheduler.signals[0].notifies, 2);
    unit.release(low);
    EXPECT_EQ(scheduler.signals[0].notifies, 3);
    EXPECT_EQ(unit.arbitration().count(0, 3), 0u);
}

TEST(UvoDmacBusInterfaceUnit, ResetDuringAnAccessFreesTheLowerPriorities) {
    dma_test::FiberScheduler scheduler;
    BusInterfaceUnit unit(zrk_test::FakeScheduler::context());
    const PriorityArbitration::Grant inAccess = unit.acquire(request(5));
    unit.reset();
    EXPECT_EQ(scheduler.signals[0].notifies, 2);
    unit.release(inAccess);  // the fiber that was suspended in its access ends it
    const PriorityArbitration::Grant next = unit.acquire(request(2));
    EXPECT_EQ(scheduler.waits, 0);
    unit.release(next);
    EXPECT_EQ(unit.arbitration().highestPending(0), 0u);
}

TEST(UvoDmacBusInterfaceUnit, ResetInClearsTheCounters) {
    dmac_test::DmacFixture fixture;
    dma_test::DmacProbes probes(fixture);
    fixture.start();
    BusInterfaceUnit* unit = fixture.dmac->busInterfaceUnit();
    ASSERT_NE(unit, nullptr);
    unit->acquire(request(5, 1));
    probes.reset.connector.setValue(loom::SignalState::Asserted);
    EXPECT_EQ(unit->arbitration().count(1, 5), 0u);
}

}  // namespace
