// The master clock, clock dividers, their rate port, warnings and trace events.
#include <gtest/gtest.h>

#include <memory>

#include "clock_test_support.h"
#include "tests/support/fake_scheduler.h"
#include "framework/clock/clock_divider.h"
#include "framework/clock/clock_factories.h"
#include "framework/clock/master_clock.h"
#include "framework/trace/component_trace.h"

namespace {

using namespace clock_test;
using loom::ClockDivider;
using loom::MasterClock;
using zrk_test::FakeScheduler;

// top.master -> top.mega (x 1000000) -> top.div (mul / div) -> receivers.
struct ClockTree {
    // Only wires the tree and starts nothing, so a test can also look at the unstarted state. With
    // the default arguments the divider turns 1 MHz into 1.5 MHz.
    explicit ClockTree(uint64_t mul = 3, uint64_t div = 2)
        : master("top:master", FakeScheduler::context()),
          mega("top:mega", FakeScheduler::context(), 1000000, 1),
          divider("top:div", FakeScheduler::context(), mul, div) {
        master.findPort("clk_out")->connectTo(mega.findPort("clk_in"));
        mega.findPort("clk_out")->connectTo(divider.findPort("clk_in"));
        divider.findPort("clk_out")->connectTo(&receiver.port);
        divider.findPort("rate")->connectTo(&rate);
    }
    // Takes each component through init, interconnect and reset before moving to the next, from
    // the clock's source downwards. The ControlDriver is a temporary that lives just for its own
    // statement.
    void start() {
        for (loom::ComponentBase* component :
             {static_cast<loom::ComponentBase*>(&master), static_cast<loom::ComponentBase*>(&mega),
              static_cast<loom::ComponentBase*>(&divider)})
            ControlDriver(*component).start();
    }
    // Looks the class up in the divider's current registry, which is null once the divider has
    // been terminated, so call this before then.
    QTX::v1::EventClass* eventClass(const char* source, uint32_t mask) {
        return divider.traceRegistry()->getTraceSourceByName(source)->getEventClass(mask);
    }

    FakeScheduler scheduler;
    MasterClock master;
    ClockDivider mega;
    ClockDivider divider;
    ClockReceiver receiver;
    loom::ClockRateControl rate;
};

TEST(ClockDividerTest, ThreeHalvesOfOneMegahertzReachTheReceiverAfterReset) {
    ClockTree tree;
    tree.start();
    // The master runs at 1 Hz, so the receiver sees 1 x 1000000 x 3 / 2 = 1500000 Hz.
    EXPECT_EQ(tree.receiver.frequency(), 1500000.0);
    EXPECT_EQ(tree.receiver.port.connector.rateInHz(), 1500000.0);
    EXPECT_EQ(tree.receiver.pushed.back(), &tree.divider.multiplier());
    EXPECT_STREQ(tree.divider.multiplier().getSourcePath(), "top.master/top.mega/top.div");
}

TEST(ClockDividerTest, GetClockPullsTheUpstreamSourceWhenNothingWasPushed) {
    ClockTree tree;
    // The tree was never started, so this value comes from getClock asking up the chain and not
    // from an earlier push.
    EXPECT_EQ(tree.receiver.port.connector.getClock()->getFrequency(), 1500000.0);

    ClockDivider alone("top:alone", FakeScheduler::context(), 1, 1);
    ClockReceiver receiver;
    alone.findPort("clk_out")->connectTo(&receiver.port);
    loom::v1_scheduler::FrequencySource* source = receiver.port.connector.getClock();
    // With nothing on clk_in the divider still hands out its own multiplier. That source reports 0
    // Hz as its plain frequency but -1 through getFrequencyIfKnown, which tells an unknown clock
    // from a stopped one.
    EXPECT_EQ(source, &alone.multiplier());
    EXPECT_EQ(source->getFrequency(), 0.0);
    EXPECT_EQ(source->getFrequencyIfKnown(), -1.0);
}

TEST(ClockDividerTest, RatePortChangesTheRatioAtRunTime) {
    ClockTree tree;
    tree.start();
    // The new ratio replaces 3/2 and is not multiplied into it: 1000000 x 1 / 4 = 250000.
    tree.rate.connector.set(1, 4);
    EXPECT_EQ(tree.receiver.current->getFrequency(), 250000.0);
    // Both terms are 2^33, which does not fit in 32 bits; cut to 32 bits they would become 0 over
    // 0. Kept whole they cancel to 1, and the input rate of 1 MHz comes through.
    tree.rate.connector.set64(uint64_t(1) << 33, uint64_t(1) << 33);
    EXPECT_EQ(tree.receiver.current->getFrequency(), 1000000.0);
}

TEST(ClockDividerTest, DivisorZeroWarnsAndGivesZeroHertz) {
    struct Case {
        uint64_t mul;
        const char* warning;
    };
    const Case cases[] = {
        {1,
         "WARNING: top.div: ClockDivider::setRate(mul=1, div=0): div=0 implies inifinite frequency which is "
         "not "
         "supported. Generating 0 Hz clock.\n"},
        {0,
         "WARNING: top.div: ClockDivider::setRate(mul=0, div=0): mul=0 and div=0 is undefined and is not "
         "supported. Generating 0 Hz clock.\n"},
    };
    for (const Case& c : cases) {
        ClockTree tree;
        tree.start();
        RecordCollector rates;
        rates.subscribe(tree.eventClass("rate", 0x7));
        testing::internal::CaptureStdout();
        tree.divider.setRate(c.mul, 0);
        const std::string printed = testing::internal::GetCapturedStdout();
        // Compares just the first printed line, newline included, so output after the warning does
        // not matter.
        EXPECT_EQ(printed.substr(0, printed.find('\n') + 1), c.warning);
        EXPECT_EQ(tree.receiver.current->getFrequency(), 0.0);
        ASSERT_EQ(rates.records.size(), 1u);
        // The record carries the ratio that took effect, 0 over 1, and not the arguments:
        // setRate(1, 0) would otherwise show 1 and 0.
        EXPECT_EQ(rates.u64(0, 8), 0u);
        EXPECT_EQ(rates.u64(0, 16), 1u);
    }
}

TEST(ClockDividerTest, FrequencyEventsOnAttachRecomputeAndResetButNotWithoutParent) {
    ClockTree tree;
    tree.start();
    RecordCollector frequency;
    frequency.subscribe(tree.eventClass("frequency", 0xF));
    // Subscribing is enough to get a first record, so a late listener learns the current
    // frequencies without waiting for a change.
    ASSERT_EQ(frequency.records.size(), 1u);
    // Input frequency first, then output: 1000000 in and 1500000 out. The offsets count from the
    // end of the two-byte class id, which u64 skips by itself.
    EXPECT_EQ(frequency.u64(0, 8), 1000000u);
    EXPECT_EQ(frequency.u64(0, 16), 1500000u);
    EXPECT_EQ(frequency.records[0].at(2 + 24), 1u);

    // Nothing about the ratio changes here, yet a reset adds a record of its own.
    ControlDriver(tree.divider).port.connector.reset(0);
    EXPECT_EQ(frequency.records.size(), 2u);

    // The same ratio: a "rate" event, no notification of the receivers.
    const size_t pushes = tree.receiver.pushed.size();
    tree.divider.setRate(6, 4);
    EXPECT_EQ(frequency.records.size(), 2u);
    EXPECT_EQ(tree.receiver.pushed.size(), pushes);

    ClockDivider alone("top:alone", FakeScheduler::context(), 1, 1);
    RecordCollector none;
    none.subscribe(alone.traceRegistry()->getTraceSourceByName("frequency")->getEventClass(0xF));
    // This divider has no clock input, so neither the subscription nor the reset gives a record.
    ControlDriver(alone).port.connector.reset(0);
    EXPECT_TRUE(none.records.empty());
}

TEST(ClockDividerTest, TerminateRetiresTheTraceSourcesButKeepsTheRatioWorking) {
    ClockTree tree;
    tree.start();
    ControlDriver(tree.divider).port.connector.terminate();
    EXPECT_EQ(tree.divider.traceRegistry(), nullptr);
    // Runs with the trace registry gone, so the new rate must reach the receiver without any trace
    // source to report it.
    tree.divider.setRate(1, 1);
    EXPECT_EQ(tree.receiver.current->getFrequency(), 1000000.0);
    ControlDriver(tree.divider).port.connector.terminate();
}

TEST(MasterClockTest, ResetReattachesEveryReceiverAndTicksRoundToWholeSeconds) {
    // A scheduler tick is one millisecond here, so 1000 ticks make one cycle of the 1 Hz master.
    FakeScheduler scheduler(1e-3);
    MasterClock master("top:master", FakeScheduler::context());
    ClockReceiver first, second;
    master.findPort("clk_out")->connectTo(&first.port);
    master.findPort("clk_out")->connectTo(&second.port);
    ControlDriver(master).port.connector.reset(0);
    for (ClockReceiver* receiver : {&first, &second}) {
        // Each receiver first gets null and then the source, so it lets go of the old clock before
        // it attaches again. Reset alone causes both pushes; init and interconnect were not
        // called.
        ASSERT_EQ(receiver->pushed.size(), 2u);
        EXPECT_EQ(receiver->pushed[0], nullptr);
        EXPECT_EQ(receiver->pushed[1], &master.source());
    }
    scheduler.advance(2400);
    // 2400 ms is 2.4 cycles and rounds down to 2; another 100 ms gives 2.5, which rounds up to 3.
    EXPECT_EQ(first.port.connector.currentTicks(), 2u);
    scheduler.advance(100);
    EXPECT_EQ(first.port.connector.currentTicks(), 3u);
    EXPECT_EQ(first.port.connector.rateInHz(), 1.0);
}

TEST(ClockFactoriesTest, DividerFactoryDescribesItsParametersAndReadsThem) {
    FakeScheduler scheduler;
    loom::ComponentFactory* factory = loom::createClockDividerFactory();
    ASSERT_EQ(factory->getNumberOfEntries(), 1u);
    const loom::ComponentInstanceInfo* entry = factory->getEntry(0);
    EXPECT_STREQ(entry->targetInfo->targetName, "ClockDivider");
    EXPECT_STREQ(entry->targetInfo->classification, "Peripheral");
    ASSERT_EQ(entry->parameterCount, 2u);
    EXPECT_STREQ(entry->parameterInfos[0].name, "mul");
    EXPECT_EQ(entry->parameterInfos[1].defaultValue, 1);

    // The values use C-style prefixes: "0x10" is 16 and "010" is octal 8, so the ratio is 2.0.
    // Read as decimal, "010" would give 1.6.
    std::unique_ptr<loom::ComponentBase> divider(
        factory->instantiate("top:div", FakeScheduler::context(), {{"mul", "0x10"}, {"div", "010"}}));
    // The factory is released before the divider is used, so an instance must not depend on the
    // factory that made it.
    factory->release();
    auto* typed = dynamic_cast<ClockDivider*>(divider.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->multiplier().ratio(), 2.0);

    for (loom::ComponentFactory* (*make)() :
         {&loom::createMasterClockFactory, &loom::createClockTimerFactory, &loom::createClockTimer64Factory,
          &loom::createAsyncSignalFactory}) {
        loom::ComponentFactory* library = make();
        // These factories describe no entries, but instantiate must still produce a component with
        // a "$control" port.
        EXPECT_EQ(library->getNumberOfEntries(), 0u);
        std::unique_ptr<loom::ComponentBase> component(
            library->instantiate("top:x", FakeScheduler::context(), {}));
        EXPECT_NE(component->lookupPort("$control"), nullptr);
        library->release();
    }
}

}  // namespace
