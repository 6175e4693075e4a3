// The parts of the export layer's execution control that need no simulation:
// the run state with its lock tokens and run function, the hand-over queue,
// and the length of a cycle step.
#include "rvx/framework/rvx_cycle_step.h"
#include "rvx/framework/rvx_handover.h"
#include "rvx/framework/rvx_run_state.h"

#include <gtest/gtest.h>

#include "tests/support/process_clock.h"

#include <chrono>
#include <future>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using quorix::QEDI_RET_GENERAL_ERROR;
using quorix::QEDI_RET_OK;
using quorix::QEDI_RET_TARGET_BUSY;
using rvx::rvx_run_state;

// Generous, of the process's time: only a guard against a test that would hang.
constexpr auto kGuard = std::chrono::seconds(60);

// Polls with a zero timeout rather than blocking, and gives false when the guard time passes
// without a result. Callers assert it before get(), which would otherwise wait without limit.
template <class T>
bool ready(std::future<T>& future) {
    return zrk_test::waitWithin(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kGuard);
}

// Each row gets a fresh state, brings it into one situation and compares may_change() and
// request_run(). The two differ only while running: a change is refused as busy, but a run is
// accepted.
TEST(RvxRunState, RefusalsBySituation) {
    struct situation {
        const char* name;
        bool running;
        bool token;
        bool shut_down;
        quorix::QEDIReturn_t may_change;
        quorix::QEDIReturn_t run;
    };
    // The last row fixes the precedence: with a token out and the state shut down, the answer is
    // the general error, not busy.
    const situation situations[] = {
        {"stopped", false, false, false, QEDI_RET_OK, QEDI_RET_OK},
        {"running", true, false, false, QEDI_RET_TARGET_BUSY, QEDI_RET_OK},
        {"locked", false, true, false, QEDI_RET_TARGET_BUSY, QEDI_RET_TARGET_BUSY},
        {"shut down", false, false, true, QEDI_RET_GENERAL_ERROR, QEDI_RET_GENERAL_ERROR},
        {"locked and shut down", false, true, true, QEDI_RET_GENERAL_ERROR, QEDI_RET_GENERAL_ERROR},
    };
    for (const situation& s : situations) {
        SCOPED_TRACE(s.name);
        rvx_run_state state;
        // The token is taken before the other flags are applied, because lock() gives null while
        // running.
        if (s.token) {
            ASSERT_NE(state.lock(), nullptr);
        }
        state.set_running(s.running);
        if (s.shut_down) state.shut_down();
        EXPECT_EQ(state.may_change(), s.may_change);
        int starts = 0;
        EXPECT_EQ(state.request_run([&] { ++starts; }), s.run);
        // The count is checked as soon as request_run() returns, so an accepted request must call
        // its function once within that call, and a refused one not at all.
        EXPECT_EQ(starts, s.run == QEDI_RET_OK ? 1 : 0);
    }
}

TEST(RvxRunState, ReportsOnlyChangesOfTheRunState) {
    rvx_run_state state;
    EXPECT_FALSE(state.running());
    // The result tells whether the value changed. A new state is not running, so setting false
    // again reports nothing.
    EXPECT_FALSE(state.set_running(false));
    EXPECT_TRUE(state.set_running(true));
    EXPECT_TRUE(state.running());
    EXPECT_FALSE(state.set_running(true));
    EXPECT_TRUE(state.set_running(false));
}

TEST(RvxRunState, TokensCountAndUnknownOnesAreIgnored) {
    rvx_run_state state;
    void* first = state.lock();
    void* second = state.lock();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Tokens must differ because each is released by its own value.
    EXPECT_NE(first, second);
    auto run = [&] { return state.request_run([] {}); };

    state.release(first);
    EXPECT_EQ(run(), QEDI_RET_TARGET_BUSY);
    // A second release of the same token must not count against the other one. With a bare
    // counter, two locks and these two releases would reach zero and let the next run through.
    state.release(first);
    state.release(reinterpret_cast<void*>(0x1234567));
    state.release(nullptr);
    EXPECT_EQ(run(), QEDI_RET_TARGET_BUSY);
    state.release(second);
    EXPECT_EQ(run(), QEDI_RET_OK);
}

TEST(RvxRunState, NoTokenWhileRunningOrAboutToRun) {
    rvx_run_state state;
    state.set_running(true);
    EXPECT_EQ(state.lock(), nullptr);
    state.set_running(false);

    // An accepted request blocks lock() by itself, before set_running(true) confirms that the run
    // has begun.
    ASSERT_EQ(state.request_run([] {}), QEDI_RET_OK);
    EXPECT_EQ(state.lock(), nullptr) << "requested, not yet running";
    // Beginning and ending the run uses up the pending request, so a token is available again
    // afterwards.
    state.set_running(true);
    state.set_running(false);
    EXPECT_NE(state.lock(), nullptr);
}

TEST(RvxRunState, ARunAnsweredAndNotYetBegunCountsAsRunning) {
    rvx_run_state state;
    ASSERT_EQ(state.request_run([] {}), QEDI_RET_OK);
    EXPECT_TRUE(state.running()) << "a debugger answered \"run\" sees it running";
    // The beginning is still reported as a change although running() was already true: a pending
    // request shows in running() but does not count as the earlier value here.
    EXPECT_TRUE(state.set_running(true));
    EXPECT_TRUE(state.set_running(false));
    EXPECT_FALSE(state.running());
}

// A queue drained by the test's own thread; wakes are counted and awaited.
class HandoverQueue : public ::testing::Test {
protected:
    // Can be called on a posting thread while the test's thread polls wakes(), hence the lock.
    void wake() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++wakes_;
    }
    // Waits until the queue has been woken `count` times in all.
    void await_wakes(int count) {
        ASSERT_TRUE(zrk_test::waitWithin([&] { return wakes() >= count; }, kGuard));
    }
    int wakes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return wakes_;
    }

    std::mutex mutex_;
    int wakes_ = 0;
    // Declared last, so the mutex and the counter that its wake function uses are constructed
    // before it and destroyed after it.
    rvx::rvx_handover_queue queue{[this] { wake(); }};
};

// Nothing calls drain() here: a call that queued its work on this thread would wait for itself
// forever.
TEST_F(HandoverQueue, OnTheDrainingThreadWorkRunsAtOnce) {
    bool ran = false;
    EXPECT_TRUE(queue.call([&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(wakes(), 0);
}

TEST_F(HandoverQueue, ACallFromAnotherThreadRunsOnTheDrainingThreadAndWaits) {
    std::thread::id ran_on;
    auto caller = std::async(std::launch::async,
                             [&] { return queue.call([&] { ran_on = std::this_thread::get_id(); }); });
    // The wake shows that the work has been queued, so the timeout checked next means a caller
    // waiting for its work, not a thread that has yet to start.
    await_wakes(1);
    EXPECT_EQ(caller.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    queue.drain();
    ASSERT_TRUE(ready(caller));
    EXPECT_TRUE(caller.get());
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST_F(HandoverQueue, WakesWhenItStopsBeingEmptyAndRunsWhatIsPostedWhileDraining) {
    std::vector<int> order;
    // An item is a pair: the function to run, and the one called instead when the queue refuses
    // it.
    queue.post({[&] {
                    order.push_back(1);
                    queue.post({[&] { order.push_back(3); }, [] {}});
                },
                [] {}});
    queue.post({[&] { order.push_back(2); }, [] {}});
    // The second post finds the queue non-empty and does not wake again.
    EXPECT_EQ(wakes(), 1);
    queue.drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // The second wake comes from posting 3 while 1 runs and 2 is still to come, so items taken up
    // by drain() no longer count as queued. The same drain() still runs 3, after 2.
    EXPECT_EQ(wakes(), 2);
}

TEST_F(HandoverQueue, ClosingRefusesWhatIsQueuedAndEverythingLater) {
    bool ran = false;
    auto waiting = std::async(std::launch::async, [&] { return queue.call([&] { ran = true; }); });
    await_wakes(1);
    // Closing alone must release the blocked caller with false; no drain() has run yet.
    queue.close();
    ASSERT_TRUE(ready(waiting));
    EXPECT_FALSE(waiting.get());

    int refusals = 0;
    EXPECT_FALSE(queue.post({[&] { ran = true; }, [&] { ++refusals; }}));
    // Made from another thread, since on the draining thread a call does not go through the queue.
    // It must be refused at once instead of waiting for a drain.
    auto late = std::async(std::launch::async, [&] { return queue.call([&] { ran = true; }); });
    ASSERT_TRUE(ready(late));
    EXPECT_FALSE(late.get());
    queue.drain();
    EXPECT_FALSE(ran);
    EXPECT_EQ(refusals, 1);
}

TEST(RvxCycleStep, TicksForCyclesOfTheProcessorClock) {
    constexpr uint64_t kLast = std::numeric_limits<uint64_t>::max();
    struct step {
        uint64_t cycles;
        double tick_seconds;
        // The current time in ticks; the result is capped so that now plus the step still fits
        // into 64 bits.
        uint64_t now;
        uint64_t ticks;
    };
    // A cycle lasts 40 ns, so 3 cycles at 1 ns per tick give 120 ticks. At 1 us per tick one cycle
    // is 0.04 ticks and becomes 1, while zero cycles stay 0. In the sixth row the product just
    // exceeds 64 bits and is cut to the room left after now, the maximum minus 5.
    const step steps[] = {
        {1, 1e-12, 0, 40000},      // 40 ns in picoseconds
        {3, 1e-9, 1000, 120},      // 40 ns in nanoseconds
        {1, 1e-6, 0, 1},           // a tick longer than a cycle: still one
        {0, 1e-12, 0, 0},          //
        {kLast, 1e-12, 0, kLast},  // beyond 64 bits: saturated
        {kLast / 40000 + 1, 1e-12, 5, kLast - 5},
        {1, 1e-12, kLast - 10, 10},  // no room left for the whole step
        {1, 1e-12, kLast, 0},
    };
    for (const step& s : steps)
        EXPECT_EQ(rvx::cycle_step_ticks(s.cycles, s.tick_seconds, s.now), s.ticks)
            << s.cycles << " cycles, tick " << s.tick_seconds << " s, now " << s.now;
}

}  // namespace
