/*
 * Checks the arithmetic behind the scheduler's time handling and the parsing of its diagnostic
 * flags, without starting a simulation. Conversions, quantum sizes and synchronisation points are
 * driven by tables of inputs with their expected result, and a failing row prints its inputs. The
 * tables concentrate on the edges: zero or negative rates, exact limits and values too large for
 * 64 bits. The tests share no state and can run in any order.
 */
#include "gen/quantum_math.h"
#include "gen/scheduler_diagnostics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using namespace rvx;

// The result is cycles / hz / tick, rounded. A zero or negative frequency or a zero tick length
// gives 0. The last row would be about 1.8e37 ticks, far above 64 bits, and must saturate at the
// maximum instead of wrapping.
TEST(MappingCyclesToTicks, RoundsToTheNearestTick) {
    struct Case {
        uint64_t cycles;
        double hz;
        double tick;
        uint64_t ticks;
    };
    const Case cases[] = {
        {1000, 100e6, 1e-12, 10000000},  // 10 us at 1 ps
        {1, 3e6, 1e-12, 333333},         // 333333.33
        {3, 1e6, 1e-12, 3000000},
        {1, 2.0, 1.0, 1},     // 0.5 rounds up
        {1, 3.0, 1.0, 0},     // 0.33 rounds down
        {5, 0.0, 1e-12, 0},   // no frequency
        {5, -1.0, 1e-12, 0},  // invalid frequency
        {5, 1e6, 0.0, 0},     // no tick length
        {std::numeric_limits<uint64_t>::max(), 1e-3, 1e-15, std::numeric_limits<uint64_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cycles_to_ticks(c.cycles, c.hz, c.tick), c.ticks) << c.cycles << " cycles at " << c.hz;
}

// A zero quantum stays 0, while a missing frequency gives 1. An exact product must not be pushed
// up by the ceiling: 1e-6 s at 100 MHz is 100 cycles, not 101.
TEST(QuantumSize, IsTheCeilingInCyclesAndAtLeastOne) {
    struct Case {
        double seconds;
        double hz;
        uint64_t cycles;
    };
    const Case cases[] = {
        {0.0001, 12.345e6, 1235},  // ceiling of 1234.5
        {1e-12, 25e6, 1},          // a fraction of a cycle gives 1
        {0.0, 25e6, 0},            // no quantum
        {0.001, 0.0, 1},           // no frequency source
        {1e-6, 100e6, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quantum_size_in_cycles(c.seconds, c.hz), c.cycles) << c.seconds << " s at " << c.hz;
}

// The size counts only when the first argument is true; otherwise the minimum of 131072 is used,
// even with 200000 given. 200000 bytes are 48.8 pages of 4096, so 49 pages or 200704 bytes result,
// while 135168 is exactly 33 pages and stays.
TEST(ThreadStack, IsAtLeast128KiBAndWholePages) {
    EXPECT_EQ(thread_stack_size(false, 0), 131072u);
    EXPECT_EQ(thread_stack_size(true, 100000), 131072u);
    EXPECT_EQ(thread_stack_size(true, 131072), 131072u);
    EXPECT_EQ(thread_stack_size(true, 200000), 200704u);
    EXPECT_EQ(thread_stack_size(true, 135168), 135168u);
    EXPECT_EQ(thread_stack_size(false, 200000), 131072u);
}

// The pending event is chosen only if it lies at least the latency away and leaves at least the
// latency after it; otherwise the whole quantum is used. With quantum 150 and latency 100 no event
// can meet both conditions.
TEST(NextSyncPoint, FollowsTheMinimumLatencyRules) {
    struct Case {
        uint64_t quantum, latency;
        bool pending;
        uint64_t next, result;
    };
    const Case cases[] = {
        {150, 100, true, 20, 150},         // latency above half the quantum
        {10000, 100, true, 2000, 2000},    // the event fits
        {10000, 100, true, 50, 10000},     // closer than the latency
        {10000, 100, true, 9950, 10000},   // too little left after it
        {10000, 100, true, 9900, 9900},    // exactly the latency left
        {10000, 100, false, 2000, 10000},  // nothing pending
        {10000, 100, true, 0, 10000},      // activity now
        {0, 0, true, 10, 0},               // no quantum
    };
    for (const Case& c : cases)
        EXPECT_EQ(next_sync_point(c.quantum, c.latency, c.pending, c.next), c.result)
            << "L=" << c.quantum << " M=" << c.latency << " T=" << c.next;
}

// The prefix selects the base, so "010" is octal 8. Unreadable text and a null pointer both give
// 0, which enables nothing.
TEST(DiagnosticFlags, ParseWithTheirPrefixAndSelectCategories) {
    EXPECT_EQ(parse_diagnostic_flags("0x20"), 0x20u);
    EXPECT_EQ(parse_diagnostic_flags("010"), 8u);
    EXPECT_EQ(parse_diagnostic_flags("256"), 256u);
    EXPECT_EQ(parse_diagnostic_flags("junk"), 0u);
    EXPECT_EQ(parse_diagnostic_flags(nullptr), 0u);

    EXPECT_TRUE(diagnostic_enabled(0x20, kDiagThreads));
    EXPECT_FALSE(diagnostic_enabled(0x20, kDiagTimers));
    // Bit 0 stands for all categories, so each of them must be enabled although its own bit is
    // clear.
    for (uint32_t category : {kDiagSystemC, kDiagTimers, kDiagThreads, kDiagThreadSignals, kDiagCallbacks,
                              kDiagStop, kDiagSettings})
        EXPECT_TRUE(diagnostic_enabled(0x1, category)) << category;
    EXPECT_FALSE(diagnostic_enabled(0, kDiagStop));
}

}  // namespace
