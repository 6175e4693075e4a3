// Clock trees, clock timers, scheduler threads and asynchronous signals on
// the SystemC scheduler; one simulation per test case.
#include <gtest/gtest.h>

#include <systemc>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "clock_test_support.h"
#include "framework/clock/async_signal.h"
#include "framework/clock/clock_divider.h"
#include "framework/clock/clock_timer.h"
#include "framework/clock/master_clock.h"
#include "framework/threadcomp/clock_timer_thread.h"
#include "framework/threadcomp/generated_factories.h"
#include "framework/threadcomp/scheduler_thread.h"
#include "tests/support/sc_harness.h"

namespace {

using namespace clock_test;
using sc_core::SC_MS;
using sc_core::SC_SEC;
using sc_core::sc_time;
using sc_core::SC_US;
using zrk_test::atStart;
using zrk_test::nowTicks;
using zrk_test::runFor;
using zrk_test::scheduler;
using zrk_test::simulationEngine;
using zrk_test::ticksOf;

// master -> "mega" (x mul) -> "div" (1:1 unless changed through its rate
// port); components wired to its output join its tree before it starts.
struct ClockChain {
    // The tree is declared before the references, so it already exists when these initialisers add
    // components to it. The tree keeps the components and the references only point into it. With
    // the default ratio the output runs at mul Hz, as the master gives 1 Hz.
    explicit ClockChain(uint64_t mul, uint64_t divMul = 1, uint64_t divDiv = 1)
        : master(tree.add(std::make_unique<loom::MasterClock>("top:master", simulationEngine()))),
          mega(tree.add(std::make_unique<loom::ClockDivider>("top:mega", simulationEngine(), mul, 1))),
          divider(
              tree.add(std::make_unique<loom::ClockDivider>("top:div", simulationEngine(), divMul, divDiv))) {
        master.findPort("clk_out")->connectTo(mega.findPort("clk_in"));
        mega.findPort("clk_out")->connectTo(divider.findPort("clk_in"));
        divider.findPort("rate")->connectTo(&rate);
    }
    loom::Port* clockOut() { return divider.findPort("clk_out"); }

    zrk_test::ComponentTree tree;
    loom::MasterClock& master;
    loom::ClockDivider& mega;
    loom::ClockDivider& divider;
    loom::ClockRateControl rate;
};

// A 64-bit timer on the chain's output, owned by the test.
struct TimedChain : ClockChain {
    using ClockChain::ClockChain;
    // Starts the tree as its last step, so anything else a test wants to connect must be wired
    // before this call. The owner has no answers queued and returns 0 from each signal, which
    // leaves the timer idle after one expiry.
    void attachTimer() {
        clockOut()->connectTo(timer.findPort("clk_in"));
        timer.findPort("timer_callback")->connectTo(&owner.callback);
        owner.control.connectTo(timer.findPort("timer_control"));
        owner.onSignal = [this] { signalledAt.push_back(nowTicks()); };
        tree.start();
    }

    // The initialiser uses the tree of the base class, which is complete before this member is
    // built.
    loom::ClockTimer64& timer =
        tree.add(std::make_unique<loom::ClockTimer64>("top:timer", simulationEngine()));
    TimerOwner64 owner;
    std::vector<uint64_t> signalledAt;
};

TEST(ClockScenarios, MasterClockThroughAThreeHalvesDividerTimesThreeCyclesInTwoSeconds) {
    // 1 Hz x 3 / 2 is 1.5 Hz, so three cycles take 2 s, well inside the 3 s run.
    TimedChain chain(1, 3, 2);
    chain.attachTimer();
    atStart([&] { chain.owner.control.connector.set(3); });
    runFor(sc_time(3, SC_SEC));
    EXPECT_EQ(chain.signalledAt, (std::vector<uint64_t>{ticksOf(2, SC_SEC)}));
}

TEST(ClockScenarios, AClockAtZeroHertzHoldsTheRequestUntilItComesBack) {
    TimedChain chain(1000000);
    chain.attachTimer();
    bool pendingHalfway = false;
    uint64_t remainingHalfway = 0;
    atStart([&] {
        chain.owner.control.connector.set(100);
        sc_core::wait(sc_time(50, SC_US));
        // A ratio of 0 over 1 stops the clock after 50 of the 100 cycles have passed.
        chain.rate.connector.set(0, 1);
        sc_core::wait(sc_time(50, SC_US));
        // Sampled 50 us into the stop: the request is still set and the remaining count has not
        // moved from 50.
        pendingHalfway = chain.owner.control.connector.isSet();
        remainingHalfway = chain.owner.control.connector.remaining();
        sc_core::wait(sc_time(100, SC_US));
        chain.rate.connector.set(1, 1);
    });
    runFor(sc_time(1, SC_MS));
    EXPECT_TRUE(pendingHalfway);
    EXPECT_EQ(remainingHalfway, 50u);
    // 50 us of counting, 150 us stopped, then the last 50 cycles at 1 MHz: 50 + 150 + 50 = 250 us.
    EXPECT_EQ(chain.signalledAt, (std::vector<uint64_t>{ticksOf(250, SC_US)}));
}

TEST(ClockScenarios, DoublingTheFrequencyMidCountHalvesTheRest) {
    TimedChain chain(1000000);
    chain.attachTimer();
    atStart([&] {
        chain.owner.control.connector.set(100);
        sc_core::wait(sc_time(50, SC_US));
        chain.rate.connector.set(2, 1);
    });
    runFor(sc_time(1, SC_MS));
    // The first 50 cycles take 50 us at 1 MHz and the other 50 take 25 us at 2 MHz, which gives 75
    // us. A timer that kept its first deadline would signal at 100 us.
    EXPECT_EQ(chain.signalledAt, (std::vector<uint64_t>{ticksOf(75, SC_US)}));
}

TEST(ClockScenarios, ALongCountRunsInChunksAndCallsTheOwnerOnce) {
    TimedChain chain(1000000000);
    chain.attachTimer();
    // 2147483658 cycles, just beyond the largest signed 32-bit value. At 1 GHz that is about 2.15
    // s, so the 3 s run covers it, and a single entry shows that the end of a chunk does not reach
    // the owner.
    const uint64_t cycles = (uint64_t(1) << 31) + 10;
    atStart([&] { chain.owner.control.connector.set(cycles); });
    runFor(sc_time(3, SC_SEC));
    EXPECT_EQ(chain.signalledAt, (std::vector<uint64_t>{cycles * ticksOf(1, sc_core::SC_NS)}));
}

// The owner of a ClockTimerThread: its "signal" waits 10 us on the scheduler
// thread, then answers the next interval.
struct ThreadedOwner {
    ThreadedOwner() { loom::bindBehaviour<&ThreadedOwner::signal>(callback.connector.signal, this); }
    unsigned int signal() {
        onThread.push_back(scheduler().currentThread() != nullptr);
        calledAt.push_back(nowTicks());
        // Read before the wait: the request that expired no longer counts as set while its owner
        // is being called.
        armedWhileWaiting.push_back(control.connector.isSet());
        scheduler().wait(ticksOf(10, SC_US));
        // The first call has added one entry, so it asks for another 100 cycles; the second finds
        // two entries and answers 0, which ends the sequence.
        return calledAt.size() == 1 ? 100 : 0;
    }
    loom::TimerCallbackPort callback;
    loom::TimerControl control;
    std::vector<bool> onThread;
    std::vector<uint64_t> calledAt;
    std::vector<bool> armedWhileWaiting;
};

TEST(ClockScenarios, AClockTimerThreadOwnerMayWaitInsideSignal) {
    ClockChain chain(1000000);
    loom::ComponentBase& timer = chain.tree.instantiate(
        ZRK_TQB2_Tessel_Z44_UVO_NMS::new_ClockTimerThread_ComponentFactory(), "top:timer");
    ThreadedOwner owner;
    chain.clockOut()->connectTo(timer.findPort("clk_in"));
    timer.findPort("timer_callback")->connectTo(&owner.callback);
    owner.control.connectTo(timer.findPort("timer_control"));
    chain.tree.start();
    atStart([&] { owner.control.connector.set(100); });
    runFor(sc_time(1, SC_MS));
    // The first call comes at 100 us and returns at 110 us after its wait. The next 100 cycles
    // count from that return and not from the call, hence 210 us.
    EXPECT_EQ(owner.calledAt, (std::vector<uint64_t>{ticksOf(100, SC_US), ticksOf(210, SC_US)}));
    EXPECT_EQ(owner.onThread, (std::vector<bool>{true, true}));
    EXPECT_EQ(owner.armedWhileWaiting, (std::vector<bool>{false, false}));
    EXPECT_FALSE(owner.control.connector.isSet());
}

// The peer of a SchedulerThread: thread 0 waits three cycles, starts thread
// 1 with a small stack, and both wait on one thread event.
struct ThreadPeer {
    // Both threads run the same bound method and tell themselves apart by id, so they append to
    // the same vectors.
    ThreadPeer() { loom::bindBehaviour<&ThreadPeer::threadProc>(control.connector.threadProc, this); }
    void threadProc(unsigned int id, void* threadContext) {
        uint64_t stack = 0;
        // Asks the running thread for its own stack size, so the test sees what the thread really
        // got and not what was requested.
        scheduler().currentThread()->getRunnable()->getThreadProperty(loom::v1_scheduler::TP_STACK_SIZE,
                                                                      &stack);
        started.push_back({id, threadContext == this ? 1u : 0u, stack, nowTicks()});
        if (id == 0) {
            // Three cycles at 100 MHz are 30 ns, or 30000 ticks of a picosecond.
            control.connector.waitTicks(3);
            afterWait = nowTicks();
            const loom::SchedulerThreadParameters small{4096};
            // Passes the peer as context, which lets the started rows tell the threads apart:
            // thread 1 records 1 for a matching context, thread 0 records 0.
            control.connector.setupThread(1, this, &small);
        }
        // Thread 0 gets here after starting thread 1, and thread 1 comes straight here, so both
        // are waiting well before the notify at 5 us.
        event.connector.wait();
        resumedAt.push_back(nowTicks());
    }
    ZRK_TQB2_Tessel_Z44_UVO_NMS::SchedulerThreadControl_45 control;
    ZRK_TQB2_Tessel_Z44_UVO_NMS::SchedulerThreadEventControl_45 event;
    std::vector<std::vector<uint64_t>> started;
    uint64_t afterWait = 0;
    std::vector<uint64_t> resumedAt;
};

TEST(ClockScenarios, SchedulerThreadsWaitClockCyclesAndWakeTogetherOnOneEvent) {
    namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;
    ClockChain chain(100000000);
    loom::ComponentBase& thread =
        chain.tree.instantiate(gen::new_SchedulerThread_ComponentFactory(), "top:thread");
    loom::ComponentBase& event =
        chain.tree.instantiate(gen::new_SchedulerThreadEvent_ComponentFactory(), "top:event");
    ThreadPeer peer;
    peer.control.connectTo(thread.findPort("control"));
    peer.event.connectTo(event.findPort("control"));
    chain.clockOut()->connectTo(thread.findPort("clk_in"));
    chain.tree.start();
    atStart([&] {
        peer.event.connector.notify();  // nobody waits yet: not remembered
        sc_core::wait(sc_time(5, SC_US));
        peer.event.connector.notify();
    });
    runFor(sc_time(1, SC_MS));
    // Each row holds id, context match, stack size and start time. Thread 0 starts at time 0 with
    // a stack of 2097152 bytes; thread 1 starts at 30000 ticks, the moment it is set up, with the
    // 4096 bytes asked for.
    EXPECT_EQ(peer.started, (std::vector<std::vector<uint64_t>>{{0, 0, 2097152, 0}, {1, 1, 4096, 30000}}));
    EXPECT_EQ(peer.afterWait, 30000u);
    // Had the early notify been remembered, a thread would have resumed at 30 ns and not at 5 us.
    EXPECT_EQ(peer.resumedAt, (std::vector<uint64_t>{ticksOf(5, SC_US), ticksOf(5, SC_US)}));
}

struct AsyncReceiver {
    AsyncReceiver() { loom::bindBehaviour<&AsyncReceiver::signal>(port.connector.signal, this); }
    void signal() {
        ++calls;
        // Once false the flag stays false, so a single call on the wrong thread is not hidden by
        // later ones.
        onSimulationThread = onSimulationThread && std::this_thread::get_id() == simulationThread;
    }
    loom::AsyncCallback port;
    int calls = 0;
    // Takes the id of the thread that constructs the receiver, so build it on the thread that will
    // run the simulation.
    std::thread::id simulationThread = std::this_thread::get_id();
    bool onSimulationThread = true;
};

TEST(ClockScenarios, ThreeRaisesFromAForeignThreadGiveThreeCalls) {
    zrk_test::ComponentTree tree;
    loom::AsyncSignal& signal =
        tree.add(std::make_unique<loom::AsyncSignal>("top:async", simulationEngine()));
    loom::AsyncControl raiser;
    AsyncReceiver receiver;
    raiser.connectTo(signal.findPort("async_control"));
    signal.findPort("async_callback")->connectTo(&receiver.port);
    // The tree is started before the foreign thread raises, so init has already resolved the
    // connector on this thread.
    tree.start();
    std::thread foreign([&] {
        for (int i = 0; i < 3; ++i) raiser.connector.signal();
    });
    foreign.join();
    EXPECT_EQ(receiver.calls, 0);
    // 100 units of the time resolution are enough, since delivery waits for the scheduler to run
    // and not for a clock.
    runFor(sc_time::from_value(100));
    EXPECT_EQ(receiver.calls, 3);
    // The flag starts out true, so it means something only together with the count of three above.
    EXPECT_TRUE(receiver.onSimulationThread);
}

}  // namespace
