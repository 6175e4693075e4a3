/*
 * Checks the mutex and condition wrappers, the deadline calculation, and WaitMonitor, which lets a
 * thread wait for a signal that either stays or is used up by the wait. Where a wait depends on a
 * signal the test sends, its limit is 60 s, so a lost signal ends in ETIMEDOUT instead of hanging
 * the run. Waits that should time out use 50 ms or less.
 */
#include "runtime/locks.h"
#include "runtime/wait_monitor.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "tests/support/process_clock.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(Locks, NamedLockGuardHoldsTheMutexForItsScope) {
    MutexHandle mutex = nullptr;
    createMutex(&mutex);
    ASSERT_NE(mutex, nullptr);
    {
        NamedLockGuard guard(&mutex, "status mutex for simcontroller.run");
        EXPECT_EQ(guard.name(), "status mutex for simcontroller.run");
        // The attempt comes from a second thread because an owner could lock a recursive mutex
        // again, which would prove nothing. The join lies inside the scope, so the attempt happens
        // while the guard still holds the mutex.
        std::thread other([&] { EXPECT_EQ(tryLockMutex(&mutex), EBUSY); });
        other.join();
    }
    EXPECT_EQ(tryLockMutex(&mutex), 0);
    EXPECT_EQ(unlockMutex(&mutex), 0);
    destroyMutex(&mutex);
    EXPECT_EQ(mutex, nullptr);
}

TEST(Locks, DeadlineCarriesMillisecondsIntoSeconds) {
    // The deadline lies 2.5 s after a clock reading taken during the call.
    const auto microseconds = [](int64_t sec, int64_t usec) { return sec * 1000000 + usec; };
    timeval before, after;
    gettimeofday(&before, nullptr);
    const timespec deadline = deadlineAfterMillis(2500);
    gettimeofday(&after, nullptr);
    // A clock fraction of 0.7 s plus the 500 ms makes 1.2 s: one second must carry into tv_sec, or
    // tv_nsec would leave its valid range.
    EXPECT_GE(deadline.tv_nsec, 0);
    EXPECT_LT(deadline.tv_nsec, 1000000000);
    const int64_t due = microseconds(deadline.tv_sec, deadline.tv_nsec / 1000);
    EXPECT_GE(due, microseconds(before.tv_sec, before.tv_usec) + 2500000);
    EXPECT_LE(due, microseconds(after.tv_sec, after.tv_usec) + 2500000);
}

TEST(Locks, TimedConditionWaitTimesOut) {
    MutexHandle mutex = nullptr;
    ConditionHandle cond = nullptr;
    createMutex(&mutex);
    createCondition(&cond);
    // A condition wait needs the mutex held by the caller and returns with it held again, also
    // after a timeout, hence the unlock that follows.
    lockMutex(&mutex);
    EXPECT_EQ(waitConditionFor(&cond, &mutex, 10), ETIMEDOUT);
    unlockMutex(&mutex);
    destroyCondition(&cond);
    destroyMutex(&mutex);
}

struct MonitorCase {
    bool manualReset;
    bool signalledAfterWait;
};

TEST(WaitMonitor, SignalledBeforeWaitReturnsAtOnce) {
    for (MonitorCase c : {MonitorCase{false, false}, MonitorCase{true, true}}) {
        WaitMonitor monitor(c.manualReset, false);
        monitor.signal();
        // A wait that missed the signal would end in ETIMEDOUT.
        EXPECT_EQ(monitor.waitFor(60000), 0);
        // A second wait times out only when the first one reset the monitor.
        EXPECT_EQ(monitor.waitFor(0), c.signalledAfterWait ? 0 : ETIMEDOUT) << "manual " << c.manualReset;
    }
}

TEST(WaitMonitor, ManualResetStaysSignalledUntilReset) {
    // The second argument starts the monitor signalled; otherwise the wait without a limit on the
    // next line would never return.
    WaitMonitor monitor(true, true);
    EXPECT_EQ(monitor.wait(), 0);
    EXPECT_EQ(monitor.waitFor(0), 0);
    monitor.reset();
    EXPECT_EQ(monitor.waitFor(0), ETIMEDOUT);
}

TEST(WaitMonitor, ZeroTimeoutOnAnUnsignalledMonitorDoesNotBlock) {
    WaitMonitor monitor(false, false);
    zrk_test::ProcessClock clock;
    EXPECT_EQ(monitor.waitFor(0), ETIMEDOUT);
    EXPECT_LT(clock.seconds(), 5);
}

TEST(WaitMonitor, TimesOutAfterTheDeadline) {
    WaitMonitor monitor(false, false);
    const auto start = Clock::now();
    EXPECT_EQ(monitor.waitFor(50), ETIMEDOUT);
    // The 5 ms of slack tolerate a wait that is timed on a clock other than this one.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(45));
}

TEST(WaitMonitor, SignalFromAnotherThreadWakesTheWaiter) {
    WaitMonitor monitor(false, false);
    // The pause makes a wait already under way likely; the result holds
    // whichever comes first, however late the signaller runs.
    std::thread signaller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        monitor.signal();
    });
    EXPECT_EQ(monitor.waitFor(60000), 0);
    // The thread refers to the local monitor, so it must end before the monitor is destroyed.
    signaller.join();
}

}  // namespace
