// Timer cases, each with its own timer and driver, all in one simulation.
#include "sc_test_support.h"
#include "tests/support/sc_harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rvx_test;
using sc_core::sc_time;
using zrk_test::atStart;
using zrk_test::nowTicks;
using zrk_test::runFor;
using zrk_test::scheduler;

// Ticks are raw counts of the simulator's time resolution, as from_value takes them. The call
// suspends the calling SystemC thread, so it belongs in drive functions and atStart bodies, not in
// the test body itself.
void wait_ticks(uint64_t ticks) {
    sc_core::wait(sc_time::from_value(ticks));
}

// One row of the table: a script for the callback, a script for the thread that arms the timer,
// and what both must have recorded by the end of the run.
struct TimerCase {
    std::string name;
    // What the callback returns on call n (0-based), and a set it makes first (0: none).
    std::function<uint64_t(int)> result;
    std::function<uint64_t(int)> set_inside;
    // Drives the timer from a SystemC thread starting at time 0.
    std::function<void(Timer&, std::vector<uint64_t>& notes)> drive;
    // The tick at which each callback call ran, in order; an extra or missing call changes the
    // length and fails the case.
    std::vector<uint64_t> expected_fires;
    // Values that drive pushed, in order. Results of isSet() are stored as 0 or 1 beside tick
    // counts.
    std::vector<uint64_t> expected_notes;
};

uint64_t never(int) {
    return 0;
}

std::vector<TimerCase> timer_cases() {
    return {
        {"set 0 fires at the same time", never, never, [](Timer& t, auto&) { t.set(0); }, {0}, {}},
        {"set again replaces",
         never,
         never,
         [](Timer& t, auto&) {
             t.set(100);
             // The second set moves the one deadline from 100 to 50; a timer that kept both would
             // fire at 50 and again at 100.
             t.set(50);
         },
         {50},
         {}},
        {"cancel after 40",
         never,
         never,
         [](Timer& t, auto& notes) {
             t.set(100);
             wait_ticks(40);
             // The cancel comes 60 ticks before the deadline, after which the timer must report 0
             // remaining and not set.
             t.cancel();
             notes.push_back(t.remaining());
             notes.push_back(t.isSet());
         },
         {},
         {0, 0}},
        {"remaining after 30",
         never,
         never,
         [](Timer& t, auto& notes) {
             t.set(100);
             notes.push_back(t.isSet());
             wait_ticks(30);
             // 30 of the 100 ticks have passed, so 70 remain.
             notes.push_back(t.remaining());
         },
         {100},
         {1, 70}},
        {"periodic until 0",
         [](int n) -> uint64_t { return n < 4 ? 10 : 0; },
         never,
         [](Timer& t, auto&) { t.set(10); },
         {10, 20, 30, 40, 50},
         {}},
        {"result wins over a set inside",
         [](int n) -> uint64_t { return n == 0 ? 20 : 0; },
         [](int n) -> uint64_t { return n == 0 ? 5 : 0; },
         [](Timer& t, auto&) { t.set(10); },
         {10, 30},
         {}},
        {"zero result keeps a set inside",
         never,
         [](int n) -> uint64_t { return n == 0 ? 5 : 0; },
         [](Timer& t, auto&) { t.set(10); },
         {10, 15},
         {}},
        {"never armed never fires", never, never, [](Timer&, auto&) {}, {}, {}},
        {"set past the end of time never comes due",
         never,
         never,
         [](Timer& t, auto& notes) {
             wait_ticks(7);
             // Counted from tick 7, this delay would overflow 64 bits. The expected remaining time
             // is the largest tick value less 7, so the deadline is held at the end of time
             // instead of wrapping round to an early tick.
             t.set(~uint64_t{0});
             notes.push_back(t.remaining());
         },
         {},
         {~uint64_t{0} - 7}},
        {"set later",
         never,
         never,
         [](Timer& t, auto&) {
             wait_ticks(7);
             // The delay counts from the moment of the call: 7 + 3 gives a fire at 10.
             t.set(3);
         },
         {10},
         {}},
    };
}

TEST(SchedulerTimers, FollowTheArmingAndCallbackRules) {
    std::vector<TimerCase> cases = timer_cases();
    // Members are destroyed in reverse order, so the timer goes before the callback whose raw
    // pointer it was created with.
    struct Running {
        std::vector<uint64_t> fires, notes;
        int calls = 0;
        std::unique_ptr<FunctionTimerCallback> callback;
        std::unique_ptr<Timer> timer;
    };
    // Sized once and not resized, because the callbacks and drive threads below hold references to
    // its elements.
    std::vector<Running> running(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        Running& r = running[i];
        const TimerCase& c = cases[i];
        r.callback = std::make_unique<FunctionTimerCallback>([&r, &c] {
            r.fires.push_back(nowTicks());
            int n = r.calls++;
            // The set happens before the result is returned, which is what lets the two rules be
            // told apart. At tick 10 a set of 5 with a result of 20 gives the next fire at 30;
            // with a result of 0 the set stands and it fires at 15.
            if (uint64_t inside = c.set_inside(n)) r.timer->set(inside);
            return c.result(n);
        });
        r.timer.reset(scheduler().createTimer(c.name.c_str(), r.callback.get()));
        EXPECT_FALSE(r.timer->isSet());
        atStart([&r, &c] { c.drive(*r.timer, r.notes); });
    }
    // The latest expected fire is at 100, so the run leaves ample room for a wrong extra fire to
    // show up.
    runFor(sc_time::from_value(1000));
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(running[i].fires, cases[i].expected_fires) << cases[i].name;
        EXPECT_EQ(running[i].notes, cases[i].expected_notes) << cases[i].name;
    }
}

// A set of 0 must not call back from within set() itself: the fire belongs to the delta cycle
// after the arming one, at the same simulated time. The first timer here is only for the name
// given when none is passed.
TEST(SchedulerTimers, SetZeroFiresInTheNextDeltaCycle) {
    FunctionTimerCallback callback([] { return 0; });
    std::unique_ptr<Timer> timer(scheduler().createTimer(nullptr, &callback));
    EXPECT_STREQ(timer->getName(), "_anonymous_timer_");
    uint64_t set_delta = 0, fire_delta = 0;
    FunctionTimerCallback recording([&] {
        fire_delta = sc_core::sc_delta_count();
        return 0;
    });
    std::unique_ptr<Timer> probe(scheduler().createTimer("probe", &recording));
    atStart([&] {
        wait_ticks(5);
        set_delta = sc_core::sc_delta_count();
        probe->set(0);
    });
    runFor(sc_time::from_value(10));
    EXPECT_EQ(fire_delta, set_delta + 1);
}

// A timer armed for the next delta cycle and destroyed in the same delta
// cycle never calls its callback, and its process never touches it again.
TEST(SchedulerTimers, DestroyedInTheDeltaOfASetZeroNeverFires) {
    int calls = 0;
    FunctionTimerCallback callback([&] {
        ++calls;
        return 0;
    });
    rvx::scheduler_mapping& m = scheduler();
    atStart([&] {
        Timer* timer = m.createTimer("doomed", &callback);
        wait_ticks(1);
        timer->set(0);
        // There is no wait between the set and the delete, so the timer goes before the next delta
        // cycle can begin.
        delete timer;
        Timer* again = m.createTimer("armed then gone", &callback);
        again->set(5);
        wait_ticks(2);
        // Two of the five ticks have passed, so this timer is destroyed with a timed deadline
        // still pending; the run goes on well past it.
        delete again;
    });
    runFor(sc_time::from_value(100));
    EXPECT_EQ(calls, 0);
}

// The callback deletes the timer and then returns 10, which would normally arm it again. The
// scheduler must notice that the timer is gone and drop the result, so the count stays at 1.
TEST(SchedulerTimers, CallbackMayDestroyItsTimer) {
    // Declared before the callback, which captures it by reference and reads the pointer only when
    // it fires.
    Timer* timer = nullptr;
    int calls = 0;
    FunctionTimerCallback callback([&] {
        ++calls;
        delete timer;
        return 10;
    });
    timer = scheduler().createTimer("self-destroying", &callback);
    atStart([&] { timer->set(3); });
    runFor(sc_time::from_value(100));
    EXPECT_EQ(calls, 1);
}

TEST(SchedulerTimers, NullCallbackGivesNoTimer) {
    EXPECT_EQ(scheduler().createTimer("x", nullptr), nullptr);
}

}  // namespace
