// The clock timer's cycle counting on a scheduler whose time a test moves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "clock_test_support.h"
#include "tests/support/fake_scheduler.h"
#include "framework/clock/clock_timer.h"
#include "framework/clock/frequency_sources.h"
#include "framework/json/json_value.h"

namespace {

using namespace clock_test;
using loom::ClockTimer;
using loom::ClockTimer64;
using zrk_test::FakeScheduler;

// 2^30 cycles, or 1073741824, is the longest stretch these tests expect the timer to arm on the
// main timer at once. The cast keeps products such as 3 * kChunk * 1000000 in 64-bit arithmetic,
// where they fit.
constexpr uint64_t kChunk = uint64_t(1) << 30;

// A source whose frequency a test sets.
struct TestClock : loom::FrequencyConstant1Hz {
    TestClock() : FrequencyConstant1Hz("clock") {}
    // Both getters give the same value, so this clock's frequency is always known. At 0.0 it is a
    // stopped clock and not an unknown one.
    double getFrequency() override { return hz; }
    double getFrequencyIfKnown() override { return hz; }
    // The value is stored before the notification because observers are handed the source, not the
    // new frequency, and have to read it back.
    void change(double frequency) {
        hz = frequency;
        notifyObservers();
    }
    // At 1 MHz and a tick of 1 ps, one cycle lasts 1000000 ticks. The expected times below rest on
    // this factor unless a test changes the frequency.
    double hz = 1e6;
};

// A 64-bit timer on a 1 MHz clock with a tick of 1 ps, owned by the test.
struct TimerFixture : testing::Test {
    // The two ports are joined in opposite directions: the timer calls the owner through
    // "timer_callback", and the owner sets, cancels and queries the timer through "timer_control".
    TimerFixture() : timer("top:timer", FakeScheduler::context()) {
        timer.findPort("timer_callback")->connectTo(&owner.callback);
        owner.control.connectTo(timer.findPort("timer_control"));
        timer.setClock(&clock);
        // Records the scheduler time of each signal. A test that installs its own onSignal
        // replaces this one and has to record the times itself.
        owner.onSignal = [this] { signalledAt.push_back(scheduler.getCurrentTime()); };
    }
    // The timer is created as "top:timer", but the scheduler knows its main timer by the dotted
    // name.
    loom::v1_scheduler::Timer* mainTimer() { return scheduler.findTimer("top.timer"); }

    // The order of the members matters. They are built from top to bottom and destroyed in
    // reverse, so the scheduler and the clock exist before the timer and outlive it.
    FakeScheduler scheduler;
    TestClock clock;
    ClockTimer64 timer;
    TimerOwner64 owner;
    std::vector<uint64_t> signalledAt;
};

// The owner's answers steer the restart: 100 cycles end at tick 100000000, the answer 50 adds
// 50000000 ticks, and the answer 0 stops the timer.
TEST_F(TimerFixture, CountsCyclesOfItsClockAndRestartsFromTheOwnersAnswer) {
    owner.answers = {50, 0};
    owner.control.connector.set(100);
    EXPECT_EQ(mainTimer()->remaining(), 100000000u);
    EXPECT_EQ(owner.control.connector.remaining(), 100u);
    // One advance spans both expiries, so the restart has to count from the moment of the first
    // expiry and not from the end of the advance.
    scheduler.advance(1000000000);
    EXPECT_EQ(signalledAt, (std::vector<uint64_t>{100000000, 150000000}));
    EXPECT_FALSE(owner.control.connector.isSet());
}

TEST_F(TimerFixture, ALongCountIsArmedInChunksAndCallsTheOwnerOnce) {
    const uint64_t cycles = 2 * kChunk + 7;
    // At 1 GHz a cycle is 1000 ticks, which is the factor in the rest of this test.
    clock.change(1e9);
    owner.control.connector.set(cycles);
    // The main timer holds just the first chunk, while the owner is told the whole count of
    // 2147483655 cycles.
    EXPECT_EQ(mainTimer()->remaining(), kChunk * 1000);
    EXPECT_EQ(owner.control.connector.remaining(), cycles);
    scheduler.advance(kChunk * 1000);
    // The end of a chunk is internal: it arms the next part and lowers the remaining count by
    // exactly one chunk, without a call to the owner.
    EXPECT_EQ(owner.calls, 0);
    EXPECT_EQ(owner.control.connector.remaining(), kChunk + 7);
    scheduler.advance(cycles * 1000);
    // The single signal comes at the exact sum of the parts, so no ticks are lost or gained where
    // one chunk follows another.
    EXPECT_EQ(signalledAt, (std::vector<uint64_t>{cycles * 1000}));
}

TEST_F(TimerFixture, AZeroHertzClockHoldsTheRequestUntilItRunsAgain) {
    owner.control.connector.set(100);
    scheduler.advance(50000000);
    clock.change(0.0);
    // The request outlives the stop with its 50 unspent cycles, although nothing is armed on the
    // scheduler any more.
    EXPECT_TRUE(owner.control.connector.isSet());
    EXPECT_EQ(owner.control.connector.remaining(), 50u);
    EXPECT_FALSE(mainTimer()->isSet());
    scheduler.advance(1000000000);
    EXPECT_EQ(owner.calls, 0);
    clock.change(1e6);
    scheduler.advance(1000000000);
    // The clock stands still from tick 50000000 to 1050000000. The 50 cycles left then take
    // another 50000000 ticks, which gives 1100000000.
    EXPECT_EQ(signalledAt, (std::vector<uint64_t>{1050000000 + 50000000}));
}

TEST_F(TimerFixture, ADoubledFrequencyKeepsTheRemainingCycles) {
    owner.control.connector.set(100);
    scheduler.advance(50000000);
    clock.change(2e6);
    scheduler.advance(1000000000);
    // Half of the 100 cycles are left at the change. At 2 MHz each takes 500000 ticks, so they end
    // 25000000 ticks later, at 75000000.
    EXPECT_EQ(signalledAt, (std::vector<uint64_t>{50000000 + 25000000}));
}

TEST_F(TimerFixture, CancelClearsAPendingRequest) {
    clock.change(0.0);
    owner.control.connector.set(10);
    EXPECT_TRUE(owner.control.connector.isSet());
    // With the clock at 0 Hz the request is held by the clock timer alone, so cancelling must
    // clear that held count. Otherwise the return to 1 MHz would bring it back to life.
    owner.control.connector.cancel();
    EXPECT_FALSE(owner.control.connector.isSet());
    EXPECT_EQ(owner.control.connector.remaining(), 0u);
    clock.change(1e6);
    scheduler.advance(1000000000);
    EXPECT_EQ(owner.calls, 0);
}

TEST_F(TimerFixture, InsideSignalTheTimerIsStoppedAndALongSetThereKeepsAllItsCycles) {
    bool setInside = false;
    // Starts at 1 so that the 0 expected later can come only from the query inside the signal.
    uint64_t remainingInside = 1;
    owner.onSignal = [&] {
        signalledAt.push_back(scheduler.getCurrentTime());
        // The second signal is recorded and then left alone; without this guard each expiry would
        // set the timer again.
        if (setInside) return;
        setInside = true;
        EXPECT_FALSE(owner.control.connector.isSet());
        remainingInside = owner.control.connector.remaining();
        // The count is longer than a chunk, so it must be split even when it is set from inside
        // the signal, and the 10 cycles beyond the chunk must survive the return from the
        // callback.
        owner.control.connector.set(kChunk + 10);
    };
    owner.control.connector.set(1);
    scheduler.advance(uint64_t(3) * kChunk * 1000000);
    EXPECT_EQ(remainingInside, 0u);
    EXPECT_EQ(signalledAt, (std::vector<uint64_t>{1000000, 1000000 + (kChunk + 10) * 1000000}));
}

TEST_F(TimerFixture, WithoutAClockARequestWaitsAndAnExpiryCallsNobody) {
    timer.setClock(nullptr);
    owner.control.connector.set(5);
    // Without a clock there is nothing to convert cycles with, so the count is held unchanged and
    // is armed once a clock arrives: 5 cycles become 5000000 ticks.
    EXPECT_EQ(owner.control.connector.remaining(), 5u);
    timer.setClock(&clock);
    EXPECT_EQ(mainTimer()->remaining(), 5000000u);
    timer.setClock(nullptr);
    // Moves past the tick at which the request was due before the clock was taken away.
    scheduler.advance(10000000);
    EXPECT_EQ(owner.calls, 0);
}

TEST(ClockTimerAlone, AnUnconnectedCallbackStopsAfterTheFirstExpiry) {
    FakeScheduler scheduler;
    TestClock clock;
    ClockTimer timer("top:timer", FakeScheduler::context());
    timer.setClock(&clock);
    timer.set(3);
    testing::internal::CaptureStderr();
    // Covers many periods of 3 cycles. With no owner to answer, the first expiry must end the
    // count, silently and without a restart.
    scheduler.advance(1000000000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(timer.isSet());
}

TEST(ClockTimerAlone, TheLocalTimeOfTheRunningThreadIsAddedWhenEnabled) {
    struct AheadRunnable : loom::v1_scheduler::SchedulerRunnable {
        const char* getName() override { return "ahead"; }
        void threadProc() override {}
        // The value is written for any property, but the result is true just for the local time
        // offset, here 500 ticks.
        bool getThreadProperty(uint32_t property, uint64_t* value) override {
            *value = 500;
            return property == loom::v1_scheduler::TP_LOCAL_TIME_OFFSET;
        }
    } runnable;
    struct Thread : loom::v1_scheduler::SchedulerThread {
        explicit Thread(loom::v1_scheduler::SchedulerRunnable* r) : runnable(r) {}
        const char* getName() override { return "thread"; }
        void setFrequency(loom::v1_scheduler::FrequencySource*) override {}
        void start() override {}
        loom::v1_scheduler::SchedulerRunnable* getRunnable() override { return runnable; }
        loom::v1_scheduler::SchedulerRunnable* runnable;
    } thread(&runnable);

    FakeScheduler scheduler;
    scheduler.setRunningThread(&thread);
    TestClock clock;
    for (const char* value : {"yes", "no"}) {
        // The variable is set before each timer is built, and each round builds a new one, so the
        // setting is in place from construction on.
        setenv(loom::kTimerLocalTimeVariable, value, 1);
        ClockTimer64 timer("top:timer", FakeScheduler::context());
        timer.setClock(&clock);
        timer.set(2);
        const uint64_t expected = std::string(value) == "yes" ? 2000500u : 2000000u;
        // Two cycles are 2000000 ticks, and "yes" adds the thread's 500. The owner's view stays at
        // 2 cycles in both rounds.
        EXPECT_EQ(scheduler.findTimer("top.timer")->remaining(), expected) << value;
        EXPECT_EQ(timer.remaining(), 2u) << value;
    }
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv(loom::kTimerLocalTimeVariable);
}

// A serializer that holds one text field.
struct TextSerializer : cp::SerializationInterface {
    explicit TextSerializer(bool saving, std::string text = "") : saving(saving), text(std::move(text)) {}
    void reportMessage(const char*) override {}
    void field(const char*, uint8_t*) override {}
    void field(const char*, uint16_t*) override {}
    void field(const char*, uint32_t*) override {}
    void field(const char*, uint64_t*) override {}
    void field(const char*, int8_t*) override {}
    void field(const char*, int16_t*) override {}
    void field(const char*, int32_t*) override {}
    void field(const char*, int64_t*) override {}
    void field(const char*, double*) override {}
    void field(const char*, bool*) override {}
    // The one overload that moves data. The numeric ones do nothing, so a state passed as a number
    // would leave the text empty and fail the checks.
    void field(const char* name, std::string* value) override {
        fieldName = name;
        if (saving)
            text = *value;
        else
            *value = text;
    }
    void start_object(const char*) override {}
    void end_object(const char*) override {}
    void start_array(const char*, uint64_t*) override {}
    void end_array(const char*) override {}
    bool isSaving() override { return saving; }

    bool saving;
    std::string text;
    std::string fieldName;
};

TEST_F(TimerFixture, CheckpointsHoldTheRemainingCyclesOrNone) {
    TextSerializer idle(true);
    timer.serialize("timer", &idle);
    EXPECT_EQ(idle.text, "None");
    EXPECT_EQ(idle.fieldName, "timer");

    owner.control.connector.set(100);
    scheduler.advance(40000000);
    TextSerializer armed(true);
    timer.serialize("timer", &armed);
    // 40000000 ticks use up 40 of the 100 cycles, so the state holds what is left and not the
    // count first set.
    EXPECT_EQ(armed.text, "60");

    // Restoring "None" into a running timer has to stop it, not just leave it as it was.
    TextSerializer restoreNone(false, "None");
    timer.serialize("timer", &restoreNone);
    EXPECT_FALSE(timer.isSet());

    TextSerializer restoreCount(false, "25");
    timer.serialize("timer", &restoreCount);
    EXPECT_EQ(timer.remaining(), 25u);
}

TEST_F(TimerFixture, AStateThatIsNotANumberIsRefusedAndChangesNothing) {
    owner.control.connector.set(100);
    // In turn: trailing text, no digits, a sign, a leading space, and a number too large for 64
    // bits.
    for (const char* bad : {"12x", "", "-5", " 7", "99999999999999999999999"}) {
        TextSerializer restore(false, bad);
        EXPECT_THROW(timer.serialize("timer", &restore), loom::JSONValue::SerializationException) << bad;
        // The request set before the loop must still stand in full, so a state is checked before
        // the timer is touched.
        EXPECT_EQ(timer.remaining(), 100u) << bad;
    }
    scheduler.advance(1000);
    EXPECT_EQ(owner.calls, 0);
}

TEST(ClockTimerAlone, ThirtyTwoBitStatesBeyondThirtyTwoBitsAreRefused) {
    FakeScheduler scheduler;
    ClockTimer timer("top:timer", FakeScheduler::context());
    // The largest 32-bit value is accepted. One more would become 0 if it were simply narrowed, so
    // it has to be refused. No clock is set, so the count stays put between the checks.
    TextSerializer fits(false, "4294967295");
    timer.serialize("t", &fits);
    EXPECT_EQ(timer.remaining(), 4294967295u);
    TextSerializer beyond(false, "4294967296");
    EXPECT_THROW(timer.serialize("t", &beyond), loom::JSONValue::SerializationException);
    EXPECT_EQ(timer.remaining(), 4294967295u);
}

}  // namespace
