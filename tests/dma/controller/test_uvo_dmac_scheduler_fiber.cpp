// The fiber base: its names, its thread properties and its one thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dma/controller/uvo_dmac_scheduler_fiber.h"
#include "tests/dma/controller/fiber_scheduler.h"

namespace {

using ns_uvo_dmac::SchedulerFiber;

// A fiber whose thread body returns at once, so the tests see only naming and thread handling. It
// inherits the base constructors, covering creation from a scheduler or from a context.
class IdleFiber : public SchedulerFiber {
public:
    using SchedulerFiber::SchedulerFiber;
    void threadProc() override {}
};

// The thread name joins owner and fiber name with a dot. A second start() neither creates another
// thread nor starts the first one again.
TEST(UvoDmacSchedulerFiber, OneNamedThreadForAnyNumberOfStarts) {
    dma_test::FiberScheduler scheduler;
    IdleFiber fiber(&scheduler, "board.dmac_channel_0", "SourceTxnFiber");
    EXPECT_STREQ(fiber.getName(), "board.dmac_channel_0.SourceTxnFiber");
    EXPECT_FALSE(fiber.started());
    fiber.start();
    fiber.start();
    ASSERT_EQ(scheduler.created.size(), 1u);
    EXPECT_EQ(scheduler.created[0].name, "board.dmac_channel_0.SourceTxnFiber");
    EXPECT_EQ(scheduler.created[0].runnable, &fiber);
    EXPECT_EQ(scheduler.created[0].starts, 1);
    EXPECT_TRUE(fiber.started());
}

TEST(UvoDmacSchedulerFiber, AnswersOnlyTheStackSize) {
    dma_test::FiberScheduler scheduler;
    IdleFiber fiber(&scheduler, "", "BusInterfaceUnitFiber");
    uint64_t value = 7;
    EXPECT_TRUE(fiber.getThreadProperty(loom::v1_scheduler::TP_STACK_SIZE, &value));
    EXPECT_EQ(value, 65536u);
    // Set to 7 again so that a refused query can be seen to leave the caller's value alone.
    value = 7;
    EXPECT_FALSE(fiber.getThreadProperty(loom::v1_scheduler::TP_DEFAULT_QUANTUM_SIZE, &value));
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(fiber.setThreadProperty(loom::v1_scheduler::TP_DEFAULT_QUANTUM_SIZE, 1000));
    EXPECT_FALSE(fiber.stopRequest());
}

// Only a context is passed in, so the scheduler must already exist when the fiber is built.
TEST(UvoDmacSchedulerFiber, FindsTheSchedulerThroughTheContext) {
    dma_test::FiberScheduler scheduler;
    IdleFiber fiber(zrk_test::FakeScheduler::context(), "board.dmac_channel_1", "DestinationTxnFiber");
    EXPECT_EQ(fiber.scheduler(), &scheduler);
    fiber.start();
    ASSERT_EQ(scheduler.created.size(), 1u);
    EXPECT_EQ(scheduler.created[0].name, "board.dmac_channel_1.DestinationTxnFiber");
}

}  // namespace
