// The fiber base: its names, its thread properties and its one thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dma/controller/uvo_dmac_scheduler_fiber.h"
#include "tests/support/fake_scheduler.h"

namespace {

using loom::v1_scheduler::SchedulerRunnable;
using loom::v1_scheduler::SchedulerThread;
using ns_uvo_dmac::SchedulerFiber;

// Records the threads it is asked for and how often each is started.
class ThreadRecordingScheduler : public zrk_test::FakeScheduler {
public:
    struct Created {
        std::string name;
        SchedulerRunnable* runnable;
        int starts = 0;
    };

    SchedulerThread* createThread(const char* name, SchedulerRunnable* runnable) override {
        created.push_back({name, runnable});
        return new Thread(*this, created.size() - 1);
    }

    std::vector<Created> created;

private:
    class Thread : public SchedulerThread {
    public:
        Thread(ThreadRecordingScheduler& owner, size_t index) : owner_(owner), index_(index) {}
        const char* getName() override { return owner_.created[index_].name.c_str(); }
        void setFrequency(loom::v1_scheduler::FrequencySource*) override {}
        void start() override { ++owner_.created[index_].starts; }
        SchedulerRunnable* getRunnable() override { return owner_.created[index_].runnable; }

    private:
        ThreadRecordingScheduler& owner_;
        size_t index_;
    };
};

class IdleFiber : public SchedulerFiber {
public:
    using SchedulerFiber::SchedulerFiber;
    void threadProc() override {}
};

TEST(UvoDmacSchedulerFiber, OneNamedThreadForAnyNumberOfStarts) {
    ThreadRecordingScheduler scheduler;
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
    ThreadRecordingScheduler scheduler;
    IdleFiber fiber(&scheduler, "", "BusInterfaceUnitFiber");
    uint64_t value = 7;
    EXPECT_TRUE(fiber.getThreadProperty(loom::v1_scheduler::TP_STACK_SIZE, &value));
    EXPECT_EQ(value, 65536u);
    value = 7;
    EXPECT_FALSE(fiber.getThreadProperty(loom::v1_scheduler::TP_DEFAULT_QUANTUM_SIZE, &value));
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(fiber.setThreadProperty(loom::v1_scheduler::TP_DEFAULT_QUANTUM_SIZE, 1000));
    EXPECT_FALSE(fiber.stopRequest());
}

TEST(UvoDmacSchedulerFiber, FindsTheSchedulerThroughTheContext) {
    ThreadRecordingScheduler scheduler;
    IdleFiber fiber(zrk_test::FakeScheduler::context(), "board.dmac_channel_1", "DestinationTxnFiber");
    EXPECT_EQ(fiber.scheduler(), &scheduler);
    fiber.start();
    ASSERT_EQ(scheduler.created.size(), 1u);
    EXPECT_EQ(scheduler.created[0].name, "board.dmac_channel_1.DestinationTxnFiber");
}

}  // namespace
