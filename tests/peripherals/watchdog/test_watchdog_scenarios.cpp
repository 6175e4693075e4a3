// The watchdog's behaviours as a table of scripts at 25 MHz (load 100 runs
// out after 4 us): each script's bus accesses and reset-input levels at their
// times, then every level driven on `irq_out` and `reset_out` (the first of
// each at time 0 by the start's reset) and the stop requests. One simulation
// per test case.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "framework/protocol/signal_protocols.h"
#include "tests/peripherals/rig/input_driver.h"
#include "tests/peripherals/rig/script_check.h"
#include "tests/support/sc_harness.h"
#include "watchdog_bench.h"

namespace watchdog_test {
namespace {

// kResetIn drives the reset input directly and makes no bus access.
enum class Act { kWrite, kRead, kResetIn };

// One step of a script. Times count from the start of the simulation, not from the step before,
// and must not decrease down the list. Steps with equal times run in list order.
struct ScriptStep {
    double atUs;
    Act act;
    uint64_t offset;  // unused by kResetIn
    uint32_t value;   // written, expected, or the reset input's level
    uint32_t size = 4;
    qfx::Tx_Result result = qfx::Tx_Result::OK;
};

// The lists hold every drive, even one that repeats the level, and an empty list means the output
// is never driven. In SecondTimeoutWithResetDisabledThenEnabled the count of 100 runs out at 4 us
// and raises the interrupt. It runs out again at 8 us, where reset is driven but stays released
// because CONTROL is 1, and writing 3 at 9 us asserts it at once.
struct Scenario {
    const char* name;
    loom::Params params;
    std::vector<ScriptStep> steps;
    double runUs;
    std::vector<std::pair<double, Level>> irq;
    std::vector<std::pair<double, Level>> reset;
    std::vector<double> stopsUs;
};

// One-letter names keep the expected levels in the table narrow enough to read as a timeline.
constexpr Level A = Level::Asserted;
constexpr Level R = Level::Released;
constexpr qfx::Tx_Result kRefused = qfx::Tx_Result::ABORT;

// A full 4-byte write that has to succeed; the defaults of the step supply both the size and the
// result.
ScriptStep write(double at, uint64_t offset, uint32_t value) {
    return {at, Act::kWrite, offset, value};
}
// Here the value is the one expected back. A narrower read expects just its own bytes: 2 bytes at
// LOAD + 2 give 0xFFFF out of 0xFFFFFFFF.
ScriptStep read(double at, uint64_t offset, uint32_t value, uint32_t size = 4) {
    return {at, Act::kRead, offset, value, size};
}
// Takes the direction as well, because the rules differ: a 2-byte read at LOAD + 2 is answered,
// while a 2-byte write to LOAD is refused.
ScriptStep refused(double at, Act act, uint64_t offset, uint32_t size) {
    return {at, act, offset, 0, size, kRefused};
}
// The level travels as an integer in the step's value, and the test casts it back before driving
// it.
ScriptStep resetIn(double at, Level level) {
    return {at, Act::kResetIn, 0, static_cast<uint32_t>(level)};
}

// clang-format off
const Scenario kScenarios[] = {
    {"LoadZeroRaisesTheInterruptAtOnce",
     {},
     {write(1, CONTROL, 1), write(2, LOAD, 0), read(2, RAW_INT_STATUS, 1), read(2, MASKED_INT_STATUS, 1),
      read(2, VALUE, 0)},
     5,
     {{0, R}, {1, R}, {2, A}},
     {{0, R}, {1, R}},
     {}},
    {"TimeoutWithTheInterruptDisabledSetsTheRawStatus",
     {},
     {write(0, LOAD, 100), read(5, RAW_INT_STATUS, 1), read(5, MASKED_INT_STATUS, 0), write(6, CONTROL, 1),
      read(7, VALUE, 75)},
     11,
     {{0, R}, {4, R}, {6, A}},
     {{0, R}, {6, R}, {10, R}},
     {}},
    {"SecondTimeoutWithResetDisabledThenEnabled",
     {},
     {write(0, LOAD, 100), write(0, CONTROL, 1), write(9, CONTROL, 3), read(9, CONTROL, 3)},
     10,
     {{0, R}, {0, R}, {4, A}, {9, A}},
     {{0, R}, {0, R}, {8, R}, {9, A}},
     {}},
    {"InterruptClearReleasesBothAndRestartsTheCount",
     {},
     {write(0, LOAD, 100), write(0, CONTROL, 3), write(9, INT_CLR, 0), read(9, RAW_INT_STATUS, 0)},
     14,
     {{0, R}, {0, R}, {4, A}, {9, R}, {13, A}},
     {{0, R}, {0, R}, {8, A}, {9, R}},
     {}},
    {"SimhaltStopsAtEverySecondTimeoutAndLeavesResetAlone",
     {{"simhalt", "1"}},
     {write(0, LOAD, 100), write(0, CONTROL, 3)},
     13,
     {{0, R}, {0, R}, {4, A}},
     {},
     {8, 12}},
    {"SimhaltStopsForTheIntegrationTestOutput",
     {{"simhalt", "true"}},
     {write(1, TEST_CONTROL, 1), write(1, TEST_OUTPUT, 3)},
     2,
     {{0, R}, {1, A}},
     {},
     {1}},
    {"LockWithTheDefaultKey",
     {},
     {write(1, LOCK, 0), read(1, LOCK, 1), write(1, LOAD, 1000), read(1, LOAD, 0xFFFFFFFF), write(1, CONTROL, 1),
      read(1, CONTROL, 0), write(1, LOCK, kDefaultUnlockKey), read(1, LOCK, 0), write(1, LOAD, 1000),
      read(1, LOAD, 1000), write(1, LOCK, 1), read(1, LOCK, 1)},
     2,
     {{0, R}},
     {{0, R}},
     {}},
    {"LockWithTheKeySetByParameter",
     {{"unlock_key", "0x1234"}},
     {write(1, LOCK, 0), write(1, LOCK, kDefaultUnlockKey), read(1, LOCK, 1), write(1, LOCK, 0x1234),
      read(1, LOCK, 0)},
     2,
     {{0, R}},
     {{0, R}},
     {}},
    {"IdentificationAndRefusedAccesses",
     {},
     {read(1, 0xFE4, 0x78, 1), read(1, 0xFE5, 0x00, 1), read(1, 0xFD0, 0x05), read(1, 0xFE0, 0x24),
      read(1, 0xFE8, 0x1A), read(1, 0xFEC, 0x00), read(1, 0xFF0, 0x0D), read(1, 0xFF4, 0xF0),
      read(1, 0xFF8, 0x05), read(1, 0xFFC, 0xB1), read(1, 0x018, 0), read(1, LOAD + 2, 0xFFFF, 2),
      refused(1, Act::kRead, LOAD + 1, 2), refused(1, Act::kRead, LOAD, 8), refused(1, Act::kWrite, LOAD, 2),
      refused(1, Act::kWrite, LOAD, 1), write(1, 0x018, 7), read(1, LOAD, 0xFFFFFFFF)},
     2,
     {{0, R}},
     {{0, R}},
     {}},
    {"IntegrationTestRegisters",
     {},
     {write(1, TEST_OUTPUT, 3), read(1, CONTROL, 0), write(1, TEST_CONTROL, 1), read(1, TEST_CONTROL, 1),
      read(1, RAW_INT_STATUS, 1), write(1, TEST_OUTPUT, 3), read(1, CONTROL, 3)},
     2,
     {{0, R}, {1, R}, {1, A}},
     {{0, R}, {1, R}, {1, A}},
     {}},
    {"CountReadsRemainingCycles",
     {},
     {write(0, LOAD, 1000), read(10, VALUE, 750), read(41, VALUE, 975)},
     42,
     {{0, R}, {40, R}},
     {{0, R}},
     {}},
    {"ResetInputRestartsFromTheFullCount",
     {},
     {write(0, LOAD, 100), write(0, CONTROL, 3), resetIn(5, R), read(5, LOAD, 100), resetIn(6, A),
      read(6, LOAD, 0xFFFFFFFF), read(6, CONTROL, 0), read(6, RAW_INT_STATUS, 0), read(7, VALUE, 0xFFFFFFE6)},
     8,
     {{0, R}, {0, R}, {4, A}, {6, R}},
     {{0, R}, {0, R}, {6, R}},
     {}},
};
// clang-format on

std::vector<Change> inTicks(const std::vector<std::pair<double, Level>>& changes) {
    // Times in the table are in microseconds for reading; as whole ticks they compare exactly with
    // what the probes recorded.
    std::vector<Change> ticks;
    for (const auto& [us, level] : changes) ticks.emplace_back(microseconds(us), level);
    return ticks;
}

class WatchdogScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(WatchdogScenario, DrivesAndStopsAsScripted) {
    const Scenario& scenario = GetParam();
    WatchdogBench bench(scenario.params);
    // Connected before the start and in every scenario, though the input is driven just where a
    // script has a kResetIn step.
    periph_rig::InputDriver<ZRK_TQB2_Tessel_Z44_UVO_NMS::Signal_45> resetInput(bench.dut.port("reset_in"));
    bench.start();
    // The script waits on simulated time, so it has to run inside a simulation process. It holds
    // references to locals of this test, which stay alive through the run below.
    zrk_test::atStart([&] {
        for (const ScriptStep& s : scenario.steps) {
            // Turns the step's absolute time into a wait from now: after a step at 5 us, one at 6
            // us waits 1 us, and another at 5 us waits zero time. sc_time is unsigned, so a step
            // earlier than the present would wrap to a huge wait.
            sc_core::wait(sc_core::sc_time(s.atUs, sc_core::SC_US) - sc_core::sc_time_stamp());
            const std::string step =
                "at " + std::to_string(s.atUs) + " us, offset " + std::to_string(s.offset);
            if (s.act == Act::kWrite)
                bench.cpu.writeChecked(step, {s.offset, s.size}, s.value, s.result);
            else if (s.act == Act::kRead)
                bench.cpu.readChecked(step, {s.offset, s.size}, s.value, s.result);
            else
                resetInput.drive(static_cast<Level>(s.value));
        }
    });
    // The run has to outlast the last step and the last expected drive, as a step beyond its end
    // would not be carried out. InterruptClearReleasesBothAndRestartsTheCount clears at 9 us and
    // runs to 14 to see the interrupt return at 13.
    zrk_test::runFor(sc_core::sc_time(scenario.runUs, sc_core::SC_US));
    // Whole lists are compared, so a surplus, missing or late drive fails as surely as a wrong
    // level.
    EXPECT_EQ(bench.irq.changes, inTicks(scenario.irq));
    EXPECT_EQ(bench.reset.changes, inTicks(scenario.reset));
    std::vector<uint64_t> stops;
    for (double us : scenario.stopsUs) stops.push_back(microseconds(us));
    // A stop request is recorded and the run goes on, which is how one script can expect stops at
    // both 8 and 12 us.
    EXPECT_EQ(bench.system.stops, stops);
}

// The scenario's name becomes part of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, WatchdogScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace watchdog_test
