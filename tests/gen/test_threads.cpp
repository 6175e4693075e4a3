// Scheduler threads and thread signals.
#include "rvx/rvx_layer.h"
#include "sc_test_support.h"
#include "tests/support/sc_harness.h"

#include <gtest/gtest.h>
#include <tlm>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace rvx_test;
using sc_core::sc_time;
using zrk_test::atStart;
using zrk_test::nowTicks;
using zrk_test::runFor;
using zrk_test::scheduler;

// Records the properties the mapping hands to it.
class RecordingRunnable : public FunctionRunnable {
public:
    using FunctionRunnable::FunctionRunnable;
    // Keeps the properties in order of arrival, since the quantum tests check the sequence as well
    // as the values.
    bool setThreadProperty(uint32_t property, uint64_t value) override {
        properties.emplace_back(property, value);
        return true;
    }
    std::vector<std::pair<uint32_t, uint64_t>> properties;
};

// The first wait ends at tick 10 and the second adds 10 us, or 10000000 ticks, giving 10000010.
// The last two waits leave the time unchanged, so the same number appears three times.
TEST(SchedulerThreads, WaitInTicksCyclesAndOneDelta) {
    rvx::scheduler_mapping& m = scheduler();
    std::vector<uint64_t> times;
    uint64_t delta_before = 0, delta_after = 0;
    SchedulerInterfaceForComponents::GlobalFrequencySource clock(100e6);
    FunctionRunnable body([&] {
        m.wait(10);
        times.push_back(nowTicks());
        m.wait(1000, &clock);  // 10 us
        times.push_back(nowTicks());
        delta_before = sc_core::sc_delta_count();
        // The type is spelled out because a plain 0 would also convert to a null signal pointer
        // and make the overload ambiguous. The wait costs exactly one delta cycle, measured by the
        // counts around it.
        m.wait(uint64_t{0});
        delta_after = sc_core::sc_delta_count();
        times.push_back(nowTicks());
        m.wait(5, nullptr);  // no source: zero ticks
        times.push_back(nowTicks());
    });
    std::unique_ptr<SchedulerThread> thread(m.createThread("waiter", &body));
    thread->start();
    runFor(sc_time(1, sc_core::SC_MS));
    EXPECT_EQ(times, (std::vector<uint64_t>{10, 10000010, 10000010, 10000010}));
    EXPECT_EQ(delta_after, delta_before + 1);
}

TEST(SchedulerThreads, StartTwiceSpawnsOnceAndNotAgainAfterTheBodyReturned) {
    rvx::scheduler_mapping& m = scheduler();
    int runs = 0;
    SchedulerThread* seen_inside = nullptr;
    FunctionRunnable body([&] {
        ++runs;
        seen_inside = m.currentThread();
    });
    // A null name is accepted and replaced by a placeholder, while a null runnable, tried at the
    // end, gives no thread at all.
    std::unique_ptr<SchedulerThread> thread(m.createThread(nullptr, &body));
    EXPECT_STREQ(thread->getName(), "_anonymous_thread_");
    EXPECT_EQ(thread->getRunnable(), &body);
    thread->start();
    thread->start();
    // Starts as a non-null pointer, so that null at the end proves the process below ran and found
    // no scheduler thread.
    SchedulerThread* seen_later = &*thread;
    atStart([&] {
        // By tick 5 the body has returned, so the start() that follows tests a finished thread,
        // not a running one.
        sc_core::wait(sc_time::from_value(5));
        seen_later = m.currentThread();
        thread->start();
    });
    runFor(sc_time::from_value(100));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen_inside, thread.get());
    EXPECT_EQ(seen_later, nullptr);
    EXPECT_EQ(m.createThread("none", nullptr), nullptr);
}

TEST(SchedulerThreads, SignalWakesOnlyCurrentWaiters) {
    rvx::scheduler_mapping& m = scheduler();
    std::unique_ptr<ThreadSignal> signal(m.createThreadSignal(nullptr));
    EXPECT_STREQ(signal->getName(), "_anonymous_thread_signal_");
    // Signals keep no memory: if this one were stored, the first wait would end at tick 0 instead
    // of 10.
    signal->notify();  // before the simulation: lost
    std::vector<uint64_t> woken;
    FunctionRunnable body([&] {
        m.wait(signal.get());
        woken.push_back(nowTicks());
        // The cast selects the signal overload. Waiting on a null signal returns without advancing
        // time, hence the second 10 in the result.
        m.wait(static_cast<ThreadSignal*>(nullptr));
        woken.push_back(nowTicks());
    });
    std::unique_ptr<SchedulerThread> thread(m.createThread("signalled", &body));
    thread->start();
    atStart([&] {
        sc_core::wait(sc_time::from_value(10));
        signal->notify();  // nobody waits yet? the thread does: wakes it
        sc_core::wait(sc_time::from_value(10));
        signal->notify();  // nobody waits: not remembered
    });
    runFor(sc_time::from_value(100));
    EXPECT_EQ(woken, (std::vector<uint64_t>{10, 10}));
}

TEST(SchedulerThreads, NotifyWithoutWaiterIsNotRemembered) {
    rvx::scheduler_mapping& m = scheduler();
    std::unique_ptr<ThreadSignal> signal(m.createThreadSignal("s"));
    bool woken = false;
    FunctionRunnable body([&] {
        // The signal comes at tick 10 and the wait on it begins only at 20, so the thread is still
        // waiting when the run ends.
        m.wait(20);
        m.wait(signal.get());
        woken = true;
    });
    std::unique_ptr<SchedulerThread> thread(m.createThread("late waiter", &body));
    thread->start();
    atStart([&] {
        sc_core::wait(sc_time::from_value(10));
        signal->notify();
    });
    runFor(sc_time::from_value(100));
    EXPECT_FALSE(woken);
}

// A thread object destroyed while its process waits: the process never
// returns into the body, and the simulation goes on.
TEST(SchedulerThreads, DestroyedWhileWaitingNeverResumes) {
    rvx::scheduler_mapping& m = scheduler();
    bool resumed = false;
    FunctionRunnable body([&] {
        m.wait(100);
        resumed = true;
    });
    // A raw pointer, because the process below deletes the thread in the middle of the run.
    SchedulerThread* thread = m.createThread("doomed", &body);
    thread->start();
    int ticks_seen = 0;
    FunctionRunnable other([&] {
        // Ten waits of 50 ticks end at tick 500, well within the run of 1000, so all ten must be
        // counted if the simulation goes on undisturbed.
        for (int i = 0; i < 10; ++i) {
            m.wait(50);
            ++ticks_seen;
        }
    });
    std::unique_ptr<SchedulerThread> survivor(m.createThread("survivor", &other));
    survivor->start();
    atStart([&] {
        // Tick 50 lies inside the body's wait, which would otherwise end at tick 100.
        sc_core::wait(sc_time::from_value(50));
        delete thread;
    });
    runFor(sc_time::from_value(1000));
    EXPECT_FALSE(resumed);
    EXPECT_EQ(ticks_seen, 10);
}

TEST(SchedulerThreads, DestroyedBeforeItsProcessRanNeverRunsTheBody) {
    rvx::scheduler_mapping& m = scheduler();
    bool ran = false;
    FunctionRunnable body([&] { ran = true; });
    atStart([&] {
        SchedulerThread* thread = m.createThread("short-lived", &body);
        thread->start();
        // Nothing waits between start() and this line. SystemC processes run one at a time until
        // they wait, so the new process has had no chance to begin.
        delete thread;
    });
    runFor(sc_time::from_value(10));
    EXPECT_FALSE(ran);
}

TEST(SchedulerThreads, QuantumHandedOnlyWithQuantumManagement) {
    // Cleared before scheduler() is called, so a value inherited from the surrounding environment
    // cannot turn quantum management on.
    unsetenv("GLINTRUN_DISABLE_TA");
    rvx::scheduler_mapping& m = scheduler();
    EXPECT_FALSE(m.quantum_management());
    // A quantum is set on purpose, so the empty property list shows that it was withheld and not
    // merely missing.
    tlm::tlm_global_quantum::instance().set(sc_time(100, sc_core::SC_US));
    RecordingRunnable body([&] { m.wait(1); });
    // The clock outlives the thread, which leaves its observers on destruction.
    SchedulerInterfaceForComponents::GlobalFrequencySource clock(12.345e6);
    std::unique_ptr<SchedulerThread> thread(m.createThread("unmanaged", &body));
    thread->setFrequency(&clock);  // warns: not supported without quantum management
    thread->start();
    runFor(sc_time::from_value(10));
    EXPECT_TRUE(body.properties.empty());
    // The warning from setFrequency() is looked up by its message type. At least one is required,
    // so further deprecation reports do no harm.
    EXPECT_GE(sc_core::sc_report_handler::get_count(rvx::RVX_ID_GLW_DEPRECATION), 1);
}

TEST(SchedulerThreads, QuantumManagementHandsDefaultAndNextQuanta) {
    setenv("GLINTRUN_DISABLE_TA", "1", 1);
    rvx::scheduler_mapping& m = scheduler();
    ASSERT_TRUE(m.quantum_management());
    tlm::tlm_global_quantum::instance().set(sc_time(100, sc_core::SC_US));
    m.setMinSyncLatency(0);
    // A single wait, so that exactly one TP_BREAK_QUANTUM follows the two default sizes.
    RecordingRunnable body([&] { m.wait(1); });
    // The clock outlives the thread, which leaves its observers on destruction.
    SchedulerInterfaceForComponents::GlobalFrequencySource clock(12.345e6);
    std::unique_ptr<SchedulerThread> thread(m.createThread("managed", &body));
    thread->setFrequency(&clock);
    thread->start();
    runFor(sc_time::from_value(10));
    using Property = std::pair<uint32_t, uint64_t>;
    // Asserted, not just expected, because the checks below index these three entries.
    ASSERT_EQ(body.properties.size(), 3u);
    // 100 us at 12.345 MHz are 1234.5 cycles, rounded up to 1235.
    EXPECT_EQ(body.properties[0], Property(TP_DEFAULT_QUANTUM_SIZE, 1235));  // at start
    EXPECT_EQ(body.properties[1], Property(TP_DEFAULT_QUANTUM_SIZE, 1235));  // when the process begins
    EXPECT_EQ(body.properties[2].first, TP_BREAK_QUANTUM);                   // after the wait
    // The one tick already waited takes off far less than a cycle, so the ceiling is still 1235.
    EXPECT_EQ(body.properties[2].second, 1235u);  // 100 us less 1 ps, at 12.345 MHz
}

TEST(SchedulerThreads, QuantumManagementOnlyForExactlyOne) {
    // Starts with a 1 but is not "1", so it shows that the whole text is compared and not just its
    // beginning.
    setenv("GLINTRUN_DISABLE_TA", "11", 1);
    EXPECT_FALSE(scheduler().quantum_management());
}

}  // namespace
