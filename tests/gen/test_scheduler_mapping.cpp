// The mapping's interface lookup, settings and synchronisation points.
#include "rvx/global_interface.h"
#include "rvx/rvx_layer.h"
#include "sc_test_support.h"
#include "tests/support/sc_harness.h"

#include <gtest/gtest.h>
#include <tlm>

namespace {

using namespace rvx_test;
using zrk_test::atStart;
using zrk_test::runFor;
using zrk_test::scheduler;

TEST(SchedulerMapping, AnswersItsInterfacesAndIsTheSchedulerComponent) {
    // There is no current mapping until scheduler() has been called, so this check must come
    // first.
    EXPECT_EQ(rvx::rvx_get_curr_scheduler_mapping(), nullptr);
    rvx::scheduler_mapping& m = scheduler();
    EXPECT_EQ(rvx::rvx_get_curr_scheduler_mapping(), &m);

    // Starts at a value no answer would give, so reading 1 proves that findInterface() wrote it.
    // Revisions 0 and 1 are answered, 2 is refused with null, and the revision pointer itself may
    // be null.
    uint32_t revision = 99;
    EXPECT_EQ(m.findInterface("loom.SchedulerInterfaceForComponents", 1, &revision), &m);
    EXPECT_EQ(revision, 1u);
    EXPECT_EQ(m.findInterface("loom.SchedulerInterfaceForComponents", 0, nullptr), &m);
    EXPECT_EQ(m.findInterface("loom.SchedulerInterfaceForComponents", 2, nullptr), nullptr);
    EXPECT_NE(m.findInterface("quorix.CAInterface", 0, nullptr), nullptr);

    // The chain components follow: global interface, component registry, "scheduler".
    quorix::CAInterface* global = rvx::rvx_get_simulation_engine().getGlobalInterface();
    auto* registry =
        static_cast<loom::ComponentRegistry*>(global->findInterface("loom.ComponentRegistry", 0, nullptr));
    ASSERT_NE(registry, nullptr);
    // From here on this local hides the scheduler() function of the same name.
    quorix::CAInterface* scheduler = registry->findComponent("scheduler");
    ASSERT_NE(scheduler, nullptr);
    EXPECT_EQ(scheduler->findInterface("loom.SchedulerInterfaceForComponents", 1, nullptr), &m);
}

TEST(SchedulerMapping, TimeQuantumAndLatencySettings) {
    rvx::scheduler_mapping& m = scheduler();
    EXPECT_DOUBLE_EQ(m.getTickLength(), 1e-12);
    EXPECT_DOUBLE_EQ(m.tickLength(), 1e-12);

    SchedulerInterfaceForComponents::GlobalFrequencySource clock(100e6);
    // 1000 cycles at 100 MHz are 10 us, or 10000000 ticks of 1 ps. The same value must reach TLM's
    // global quantum, so both are checked.
    m.setGlobalQuantum(1000, &clock);
    EXPECT_EQ(m.getGlobalQuantum(), 10000000u);
    EXPECT_EQ(tlm::tlm_global_quantum::instance().get(), sc_core::sc_time(10, sc_core::SC_US));
    EXPECT_DOUBLE_EQ(m.getGlobalQuantumSeconds(), 1e-5);

    // With a null frequency source the cycles cannot be converted and the latency becomes 0. The
    // overload without a source takes ticks directly, so 250 means 250 ps.
    m.setMinSyncLatency(1, nullptr);
    EXPECT_EQ(m.getMinSyncLatency(), 0u);
    m.setMinSyncLatency(250);
    EXPECT_EQ(m.getMinSyncLatency(), 250u);
    EXPECT_DOUBLE_EQ(m.getMinSyncLatencySeconds(), 250e-12);
    m.reservedCycleSetting(5, &clock);
    // The simulation has not run, so the time is still 0 after all these settings.
    EXPECT_EQ(m.getCurrentTime(), 0u);
    EXPECT_EQ(m.currentTime(), 0u);
}

TEST(SchedulerMapping, NextSyncPointShortensTheQuantumToAPendingEvent) {
    rvx::scheduler_mapping& m = scheduler();
    m.setGlobalQuantum(10000);
    m.setMinSyncLatency(100);
    sc_core::sc_event soon;
    // Filled in by the process started through atStart() and read after runFor() returns.
    uint64_t with_event = 0, without_event = 0, latency = 0, next = 0;
    double latency_seconds = 0, next_seconds = 0;
    atStart([&] {
        sc_core::wait(sc_core::sc_time::from_value(1));  // let the start-up activity settle
        // Asked before the notification, so no event is pending. One of the 10000 ticks has
        // passed, which leaves 9999.
        without_event = m.getNextSyncPoint();
        soon.notify(sc_core::sc_time::from_value(2000));
        // The answer is relative to now: the event is 2000 ticks ahead, not at absolute tick 2001.
        // It is chosen because 2000 is above the latency of 100 and 7999 ticks of the quantum
        // remain after it.
        with_event = m.getNextSyncPoint();
        m.getSyncPoints(&latency, &next);
        m.getSyncPointsSeconds(&latency_seconds, &next_seconds);
    });
    // 5000 ticks are enough for the process to take its readings at tick 1 and for the event to
    // fire at 2001.
    runFor(sc_core::sc_time::from_value(5000));
    EXPECT_EQ(without_event, 9999u);  // the rest of the quantum
    EXPECT_EQ(with_event, 2000u);
    EXPECT_EQ(latency, 100u);
    EXPECT_EQ(next, 2000u);
    EXPECT_DOUBLE_EQ(latency_seconds, 100e-12);
    EXPECT_DOUBLE_EQ(next_seconds, 2000e-12);
}

TEST(SchedulerMapping, ZeroQuantumGivesZeroSyncPoint) {
    rvx::scheduler_mapping& m = scheduler();
    m.setGlobalQuantum(0);
    // Starts at 1, so that a result of 0 can only come from the call.
    uint64_t next = 1;
    atStart([&] { next = m.getNextSyncPoint(); });
    runFor(sc_core::sc_time::from_value(10));
    EXPECT_EQ(next, 0u);
}

}  // namespace
