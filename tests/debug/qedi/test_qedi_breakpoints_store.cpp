// The breakpoint store's helpers: id allocation, the summary masks, the end
// of the default step, the watched values and the message helpers.
#include <gtest/gtest.h>

#include <vector>

#include "tests/debug/qedi/breakpoint_fixture.h"
#include "tests/debug/qedi/fake_debugger_callback.h"
#include "tests/debug/qedi/register_table_fixture.h"

namespace {

using bpttest::BreakpointInterface;
using quorix::QEDI_BPT_INST_STEP;
using quorix::QEDI_BPT_MEMORY;
using quorix::QEDI_BPT_PROGRAM;
using quorix::QEDI_BPT_REGISTER;

TEST(QEDIBreakpointStore, IdsWrapAfter0xFFFFFFFEAndSkipStoredOnes) {
    struct Case {
        uint32_t last;
        std::vector<uint32_t> stored;
        uint32_t expected;
    };
    // In the last row the counter moves from 0xFFFFFFFD to 0xFFFFFFFE, which is stored, then wraps
    // to 1 and passes 1 and 2 to reach 3. The id 0 is skipped by the wrap, which fits its use as
    // the out id of a refused request.
    const Case cases[] = {
        {0, {}, 1},
        {5, {6, 7}, 8},
        {0xFFFFFFFD, {}, 0xFFFFFFFE},
        {0xFFFFFFFE, {}, 1},
        {0xFFFFFFFD, {0xFFFFFFFE, 1, 2}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        BreakpointInterface qedi;
        for (uint32_t id : c.stored) qedi.store(id, QEDI_BPT_PROGRAM);
        qedi.lastBreakpointId = c.last;
        EXPECT_EQ(qedi.allocateBreakpointId(), c.expected);
        // The id handed out becomes the new starting point, even when stored ids were skipped to
        // reach it.
        EXPECT_EQ(qedi.lastBreakpointId, c.expected);
    }
}

TEST(QEDIBreakpointStore, TheFirstEnabledBreakpointOfEachListSetsOneMaskBit) {
    struct Stored {
        uint32_t type;
        uint32_t enabled;
        uint8_t triggerType;
    };
    struct Case {
        const char* name;
        std::vector<Stored> stored;
        uint32_t typeMask;
        uint32_t triggerMask;
    };
    // A list sets its bit in one of the two masks: the trigger mask if its first enabled
    // breakpoint has trigger bit 2, the type mask otherwise. In the last row the disabled entry is
    // passed over, the second one has trigger 1 and sets 0b100 in the type mask, and the third no
    // longer matters despite its trigger 4.
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"disabled only", {{QEDI_BPT_PROGRAM, 0, 4}, {QEDI_BPT_MEMORY, 0, 1}}, 0, 0},
        {"bit 2 selects the trigger mask",
         {{QEDI_BPT_INST_STEP, 1, 4}, {QEDI_BPT_REGISTER, 1, 2}},
         0b010,
         0b001},
        {"the first enabled decides",
         {{QEDI_BPT_MEMORY, 0, 4}, {QEDI_BPT_MEMORY, 1, 1}, {QEDI_BPT_MEMORY, 1, 4}},
         0b100,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BreakpointInterface qedi;
        // Starting from 0xFF shows that both masks are computed afresh. Bits that were merely
        // added to the old value would leave 0xFF in place.
        qedi.breakpointTypeMask = qedi.breakpointTriggerMask = 0xFF;
        uint32_t id = 0;
        for (const Stored& s : c.stored) qedi.store(++id, s.type, s.enabled, s.triggerType);
        qedi.updateBreakpointMasks();
        EXPECT_EQ(qedi.breakpointTypeMask, c.typeMask);
        EXPECT_EQ(qedi.breakpointTriggerMask, c.triggerMask);
    }
}

TEST(QEDIBreakpointStore, FindAndCountSpanTheThreeLists) {
    BreakpointInterface qedi;
    qedi.store(4, QEDI_BPT_MEMORY);
    qedi.store(2, QEDI_BPT_REGISTER);
    qedi.store(9, QEDI_BPT_PROGRAM);
    EXPECT_EQ(qedi.breakpointCount(), 3u);
    // The order is that of the lists, program then register then memory, and not the order of
    // storing or of the ids.
    EXPECT_EQ(qedi.storedIds(), (std::vector<uint32_t>{9, 2, 4}));
    ASSERT_NE(qedi.findBreakpoint(4), nullptr);
    EXPECT_EQ(qedi.findBreakpoint(4)->request.type, QEDI_BPT_MEMORY);
    EXPECT_EQ(qedi.findBreakpoint(3), nullptr);
}

TEST(QEDIBreakpointStore, RemovingTheStepBreakpointKeepsTheOthersAndRecomputesTheMasks) {
    BreakpointInterface qedi;
    // The two other program breakpoints are disabled, so bit 0 of the type mask comes from the
    // step breakpoint alone and has to vanish with it.
    qedi.store(1, QEDI_BPT_PROGRAM, 0);
    qedi.store(7, QEDI_BPT_INST_STEP);
    qedi.store(3, QEDI_BPT_PROGRAM, 0);
    qedi.store(5, QEDI_BPT_REGISTER);
    qedi.stepBreakpointId = 7;
    qedi.updateBreakpointMasks();
    ASSERT_EQ(qedi.breakpointTypeMask, 0b011u);

    qedi.removeStepBreakpoint();
    EXPECT_EQ(qedi.storedIds(), (std::vector<uint32_t>{1, 3, 5}));
    EXPECT_EQ(qedi.breakpointTypeMask, 0b010u);
    // -1 means that there is no step breakpoint. The field is reset in the second half as well,
    // where no breakpoint is removed.
    EXPECT_EQ(qedi.stepBreakpointId, -1);

    // Id 5 belongs to a register breakpoint and the program list is empty, so the search finds
    // nothing to remove. A search through the other lists would wrongly delete it.
    qedi.stepBreakpointId = 5;
    qedi.programBreakpoints.clear();
    qedi.removeStepBreakpoint();
    EXPECT_EQ(qedi.stepBreakpointId, -1);
    EXPECT_EQ(qedi.storedIds(), (std::vector<uint32_t>{5})) << "only the program list holds step breakpoints";
}

TEST(QEDIBreakpointStore, RefreshingClearsCachesAndCountersAndRereadsWatchedRegisters) {
    BreakpointInterface qedi;
    uint32_t watched = 0xCAFE;
    ASSERT_TRUE(
        qedi.AddRegister(regtest::registerEntry("R", "Default", 0, 32), regtest::variableAccess(&watched)));
    qedi.store(1, QEDI_BPT_PROGRAM).counter = 3;
    qedi.store(2, QEDI_BPT_REGISTER).counter = 4;
    // Register 99, set on the next line, does not exist. The old value 0x1234 must give way to 0
    // and not survive as if it had been read again.
    qedi.store(3, QEDI_BPT_REGISTER).lastValue = 0x1234;
    qedi.registerBreakpoints[1].request.regNumber = 99;
    qedi.cachedCycleCount = 10;
    qedi.cachedProgramCounter = 20;

    qedi.refreshBreakpointValues();
    // The two caches have different markers for "not read": -2 for the cycle count and -1 for the
    // program counter.
    EXPECT_EQ(qedi.cachedCycleCount, -2);
    EXPECT_EQ(qedi.cachedProgramCounter, -1);
    // The counter is cleared for program breakpoints too, although they have no watched value to
    // read again.
    EXPECT_EQ(qedi.programBreakpoints[0].counter, 0u);
    EXPECT_EQ(qedi.registerBreakpoints[0].counter, 0u);
    EXPECT_EQ(qedi.registerBreakpoints[0].lastValue, 0xCAFEu);
    EXPECT_EQ(qedi.registerBreakpoints[1].lastValue, 0u);
    EXPECT_EQ(bpttest::fetchError(qedi),
              "Error in QEDI: Breakpoint::GetCurrentValue: Could not read register value");
}

TEST(QEDIBreakpointStore, WarningsGoToTheDebuggersAsMessagesCutToOneTextField) {
    BreakpointInterface qedi;
    qedi_test::FakeDebuggerCallback debugger;
    const auto flags = qedi_test::flagsWith({quorix::kFlagMessage});
    ASSERT_EQ(qedi.QEDIXfaceAddCallback(&debugger, flags.data()), quorix::QEDI_RET_OK);
    qedi.reportWarning("breakpoint %u at %s", 3u, "main");
    // The text is passed as an argument to "%s", so its length alone is tested and none of it is
    // taken as a format.
    qedi.reportWarning("%s", std::string(2000, 'w').c_str());
    const std::vector<std::string> lines = debugger.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "message(Warning: breakpoint 3 at main)");
    // The limit of 1023 characters covers the whole message. "Warning: " takes 9 of them, which
    // leaves 1014 of the 2000 letters.
    EXPECT_EQ(lines[1], "message(Warning: " + std::string(1023 - 9, 'w') + ")");
    EXPECT_EQ(bpttest::fetchError(qedi), "") << "a warning leaves the error text alone";
}

}  // namespace
