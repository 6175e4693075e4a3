// The rig on a small register block: each feature once. A failed script
// check ends the process, so each scenario runs in a process of its own.
#include <gtest/gtest.h>

#include "component_under_test.h"
#include "input_driver.h"
#include "memory_slave.h"
#include "script_check.h"
#include "scripted_master.h"
#include "signal_probe.h"
#include "small_block.h"
#include "trace_recorder.h"
#include "tests/support/fake_scheduler.h"
#include "value_probe.h"

namespace periph_rig {
namespace {

constexpr qfx::Tx_Result OK = qfx::Tx_Result::OK;
// The scenarios expect this one result both from the block, for accesses its rule refuses, and
// from the memory, for its failing range.
constexpr qfx::Tx_Result ERROR = qfx::Tx_Result::ABORT;

using ZRK_TQB2_Tessel_Z44_UVO_NMS::Value_45;
using ZRK_TQB2_Tessel_Z44_UVO_NMS::ValueState_45;

// The block made through its factory (time from a fake scheduler), a master
// on its window, probes on its outputs and a memory behind its master port.
struct Bench {
    // The members are all constructed by the time this body runs, so the probes and the memory
    // have ports to connect. The block keeps links to them, so a Bench has to stay where it was
    // built.
    Bench() {
        installRigAdapterMaker();
        block.port("irq_out")->connectTo(&irq.port());
        block.port("master")->connectTo(memory.busPort());
        block.port("level_out")->connectTo(&level.port());
        block.port("button")->connectTo(&button.port());
    }
    // Declaration order matters from here on: the scheduler comes before the block, which takes
    // its context, and the block comes before `cpu`, which binds to its port while being
    // constructed.
    zrk_test::FakeScheduler scheduler;
    ComponentUnderTest block{
        create_SmallBlock_factory(), "top:block", {{"diagnostics", "2"}}, zrk_test::FakeScheduler::context()};
    ScriptedMaster cpu{"top:cpu", block.port("qfxbus")};
    SignalProbe irq;
    ValueProbe<Value_45, unsigned int> level;
    ValueProbe<ValueState_45, unsigned int> button;
    MemorySlave memory{"top:memory", 0x10000};
};

TEST(RigScenarios, ScriptedMasterReadsWritesAndChecksResults) {
    Bench bench;
    bench.cpu.writeChecked("ADDR", {0x04}, 0x12345678);
    bench.cpu.readChecked("ADDR word", {0x04}, 0x12345678);
    // With 0x12345678 stored lowest byte first, offsets 4 to 7 hold 78 56 34 12, so byte 2 is 0x34
    // and the upper half is 0x1234.
    bench.cpu.readChecked("ADDR byte 2", {0x06, 1}, 0x34);
    bench.cpu.readChecked("ADDR half 2", {0x06, 2}, 0x1234);
    bench.cpu.readChecked("identification PIDR0", {0xFE0}, 0xAB);
    bench.cpu.readChecked("identification PIDR2", {0xFE8}, 0x2A);
    bench.cpu.writeChecked("narrow write refused", {0x04, 2}, 0xFFFF, ERROR);
    bench.cpu.readChecked("misaligned read refused", {0x05, 2}, 0, ERROR);
    bench.cpu.readChecked("8-byte read refused", {0x00, 8}, 0, ERROR);
    // Proves that the refused halfword write above changed no part of the register.
    bench.cpu.readChecked("ADDR untouched", {0x04}, 0x12345678);
}

TEST(RigScenarios, AttributesAndBeatsReachTheDevice) {
    Bench bench;
    // The block's master port into the memory: its attributes are recorded.
    bench.memory.bytes[0x100] = 0xEF;
    // Only the first and last bytes of the word are set, so the expected 0xBE0000EF also shows
    // that the fetch assembles its bytes in the right order.
    bench.memory.bytes[0x103] = 0xBE;
    // The braces fill Access in order: address, size, beats, flags, master id. The id 3 given here
    // differs on purpose from the 7 expected at the memory, which comes from the block's own
    // fetch.
    bench.cpu.writeChecked("ADDR", {0x04, 4, 1, PRIVILEGED | NON_SECURE, 3}, 0x100);
    bench.cpu.writeChecked("GO", {0x08}, 1);
    bench.cpu.readChecked("DATA", {0x0C}, 0xBE0000EF);
    ASSERT_EQ(bench.memory.accesses.size(), 1u);
    const SlaveAccess& access = bench.memory.accesses[0];
    EXPECT_FALSE(access.write);
    EXPECT_EQ(access.address, 0x100u);
    EXPECT_EQ(access.size, 4u);
    EXPECT_EQ(access.masterId, 7u);
    EXPECT_EQ(access.flags & qfx::attr::PRIVILEGED, qfx::attr::PRIVILEGED);

    // Two beats of 4 bytes read two registers.
    std::vector<uint8_t> bytes;
    // The beats cover 0x08 and 0x0C: GO reads as four zero bytes, then DATA gives the fetched word
    // lowest byte first.
    ASSERT_EQ(bench.cpu.read({0x08, 4, 2}, bytes), OK);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0xEF, 0, 0, 0xBE}));
}

TEST(RigScenarios, MemorySlaveFailsInItsErrorRange) {
    Bench bench;
    bench.memory.failRange(0x200, 0x2FF);
    // The word at 0x2FC ends at 0x2FF, the last address of the failing range.
    bench.cpu.writeChecked("ADDR", {0x04}, 0x2FC);
    // This write still answers OK, although the fetch it starts fails; the error shows only in
    // DATA.
    bench.cpu.writeChecked("GO", {0x08}, 1);
    bench.cpu.readChecked("DATA holds the error", {0x0C}, ERROR.status);
}

TEST(RigScenarios, ProbeRecordsTheInterruptLine) {
    Bench bench;
    bench.cpu.writeChecked("raise", {0x00}, 1);
    EXPECT_EQ(bench.irq.level(), loom::SignalState::Asserted);
    bench.cpu.writeChecked("lower", {0x00}, 0);
    // Exactly two entries: the probe's initial Released level is not recorded as a change.
    ASSERT_EQ(bench.irq.changes.size(), 2u);
    EXPECT_EQ(bench.irq.changes[1].second, loom::SignalState::Released);
}

TEST(RigScenarios, TraceRecorderKeepsEveryRecordWithItsFields) {
    Bench bench;
    loom::ComponentTrace& traces = bench.block.as<SmallBlock>().traces;
    TraceRecorder all(traces);
    // Both recorders listen to the same source at once, one by taking every source and one by
    // name, so each must see the write for itself.
    TraceRecorder named(traces, {"REG_WRITE"});
    bench.cpu.writeChecked("ADDR", {0x04}, 0xABCD);
    // A one-byte write is refused before writeRegister runs, so no event fires and the count below
    // stays at one.
    bench.cpu.writeChecked("refused write leaves no record", {0x04, 1}, 0, ERROR);
    for (const TraceRecorder* recorder : {&all, &named}) {
        ASSERT_EQ(recorder->records.size(), 1u);
        EXPECT_EQ(recorder->records[0].source, "REG_WRITE");
        EXPECT_EQ(recorder->records[0].values,
                  (std::map<std::string, uint64_t>{{"OFFSET", 4}, {"VALUE", 0xABCD}}));
    }
}

TEST(RigScenarios, ValueProbesRecordOutputsAndAnswerGetValue) {
    Bench bench;
    bench.cpu.writeChecked("LEVEL", {0x10}, 0x55);
    bench.cpu.writeChecked("LEVEL again", {0x10}, 0x66);
    using Change = std::pair<uint64_t, unsigned int>;
    // Both times are 0 because the probe was given no clock and its default returns 0.
    EXPECT_EQ(bench.level.changes, (std::vector<Change>{{0, 0x55}, {0, 0x66}}));
    bench.button.answer(5);
    bench.cpu.readChecked("BUTTON from the script", {0x14}, 5);
    // One register read makes exactly one getValue call.
    EXPECT_EQ(bench.button.getValueCalls, 1u);
}

TEST(RigScenarios, InputDriverSetsAnInput) {
    Bench bench;
    InputDriver<loom::Signal> enable(bench.block.port("enable_in"));
    // The driven level lands in setEnable, and STATUS reports it as bit 0.
    enable.drive(loom::SignalState::Asserted);
    bench.cpu.readChecked("STATUS enabled", {0x18}, 1);
    enable.drive(loom::SignalState::Released);
    bench.cpu.readChecked("STATUS disabled", {0x18}, 0);
}

TEST(RigScenarios, StateSignalProbeRecordsAndAnswersADriver) {
    ValueProbe<loom::StateSignal, loom::SignalState> line(loom::SignalState::Released);
    // The driver is joined straight to the probe's port; no block takes part.
    InputDriver<loom::StateSignal> driver(&line.port());
    // Released has the numeric value 1 and Asserted 0, so the numbers here run opposite to the
    // line being active.
    check("read before any level", 1, static_cast<uint64_t>(driver.read()));
    driver.drive(loom::SignalState::Asserted);
    check("read after the drive", 0, static_cast<uint64_t>(driver.read()));
    line.answer(loom::SignalState::Released);
    check("read as the script answers", 1, static_cast<uint64_t>(driver.read()));
    // Only the drive counts as a change: answer() replaces the value without adding an entry,
    // while each of the three reads counts as a getValue call.
    check("one recorded change", 1, line.changes.size());
    check("three answers", 3, line.getValueCalls);
}

TEST(RigScenarios, DebugViewReadsAndWritesByNameWithSideEffects) {
    Bench bench;
    bench.block.configure();
    DebugView debugger = bench.block.debugView();
    bench.cpu.writeChecked("ADDR", {0x04}, 0x1234);
    check("ADDR through the debugger", 0x1234, debugger.readRegister("ADDR"));
    debugger.writeRegister("CTRL", 1);
    // The 0 is Asserted. The debugger's write goes through writeRegister, so it drives the output
    // just as a bus write does.
    check("debugger write raises irq_out", 0, static_cast<uint64_t>(bench.irq.level()));
    // The 2 comes from the parameter map that Bench passes when it makes the block.
    check("diagnostics from the map", 2, debugger.readParameter("diagnostics"));
    check("diagnostics written", quorix::QEDI_RET_OK, debugger.writeParameter("diagnostics", 4));
    check("diagnostics read back", 4, debugger.readParameter("diagnostics"));
    check("out of range refused", quorix::QEDI_RET_BAD_VALUE, debugger.writeParameter("diagnostics", 5));
    bench.block.debugView("block.busslave");
    // The failing lookup ends the process, so it runs in a death test's child process and the
    // scenario itself goes on.
    EXPECT_EXIT(debugger.readRegister("NOPE"), ::testing::ExitedWithCode(1),
                "step debug view block: no register named NOPE");
}

TEST(RigScenarios, FailedCheckExitsWithStepExpectedAndActual) {
    // Both the exit status and the text on standard error must match; the values are printed in
    // hexadecimal.
    EXPECT_EXIT(check("CTRL after reset", 0x20, 0x21), ::testing::ExitedWithCode(1),
                "step CTRL after reset: expected 0x20, actual 0x21");
}

}  // namespace
}  // namespace periph_rig
