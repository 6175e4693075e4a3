// Channel commands in simulated time: pause, resume, stop, clear, disable,
// contradictions and the stream input, each scenario one simulation.
#include <gtest/gtest.h>

#include "tests/dma/controller/dmac_bench.h"
#include "tests/support/sc_harness.h"

namespace dma_test::commands {
namespace {

// The copy's 1024 bytes run from 0x100 to 0x4FF, clear of the destination at 0x2000 to 0x23FF, so
// neither area disturbs the other.
constexpr uint64_t kSource = 0x100;
constexpr uint64_t kDestination = 0x2000;
constexpr uint32_t kUnits = 256;
constexpr uint32_t kBytes = kUnits * 4;

// The constructor starts the controller before it fills the source, so a test that must set an
// input ahead of the start cannot use this class. It also switches on the ChannelCommand trace,
// which several tests compare line by line.
class CommandBench : public DmacBench {
public:
    explicit CommandBench(const loom::Params& params = {}) : DmacBench(params) {
        start();
        fill(kSource, kBytes);
        trace({"ChannelCommand"});
    }
    // A long copy started on channel 0.
    void startCopy(const Control& control = Control{}) {
        program(0, control, kSource, kDestination, kUnits, kUnits);
        write(0, CMD, ENABLECMD);
    }
    uint32_t status() { return dmac().DMACH0_CH_STATUS.value; }
    uint32_t command() { return dmac().DMACH0_CH_CMD.value; }
    // Counts the non-zero bytes from the start of the destination up to the first zero, which
    // stands for memory not yet written. The result is in bytes, not units, and a zero in the
    // copied data would end the count early.
    size_t copied() const {
        size_t count = 0;
        while (count < kBytes && memory.bytes[kDestination + count] != 0) ++count;
        return count;
    }
};

// Lets simulated time run, and with it the script given to atStart before. The scripts capture the
// test's locals by reference, so those must outlive this call, and results are checked after it
// returns.
void run() {
    zrk_test::runFor(sc_core::sc_time(200, sc_core::SC_US));
}

// Pauses 40 cycles into the copy, compares the byte count before and after 100 idle cycles, then
// resumes and expects the full data, so a unit lost or moved during the pause shows up.
TEST(DmacCommands, PauseAndResumeInTheMiddleOfACopy) {
    CommandBench bench;
    size_t whilePaused = 0;
    zrk_test::atStart([&] {
        bench.startCopy();
        bench.waitCycles(40);
        bench.write(0, CMD, PAUSECMD);
        bench.waitCycles(20);
        EXPECT_EQ(bench.status() & (STAT_PAUSED | STAT_RESUMEWAIT), STAT_PAUSED | STAT_RESUMEWAIT);
        // The command bit clears itself once the pause has taken effect; from then on the state is
        // visible in the status register alone.
        EXPECT_EQ(bench.command() & PAUSECMD, 0u);
        whilePaused = bench.copied();
        bench.waitCycles(100);
        EXPECT_EQ(bench.copied(), whilePaused);
        bench.write(0, CMD, RESUMECMD);
    });
    run();
    // These two bounds prove that the pause landed inside the copy. Without them a pause before
    // the first byte or after the last would satisfy the unchanged count too.
    EXPECT_GT(whilePaused, 0u);
    EXPECT_LT(whilePaused, kBytes);
    EXPECT_EQ(bench.bytes(kDestination, kBytes), sequence(kBytes));
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_PAUSED | STAT_ERR), STAT_DONE);
    EXPECT_EQ(bench.traces.take(), (Lines{"ChannelCommand CHANNEL=0x0 COMMAND=PAUSE",
                                          "ChannelCommand CHANNEL=0x0 COMMAND=RESUME"}));
}

TEST(DmacCommands, StopWithPauseStopsTheCopyAtABoundary) {
    CommandBench bench;
    zrk_test::atStart([&] {
        bench.startCopy();
        bench.waitCycles(40);
        bench.write(0, CMD, STOPCMD | PAUSECMD);
    });
    run();
    EXPECT_GT(bench.copied(), 0u);
    EXPECT_LT(bench.copied(), kBytes);
    // STAT_DONE is in the mask so that a copy that ran to its end fails here, and STAT_PAUSED so
    // that the dropped PAUSE leaves no state behind.
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_STOPPED | STAT_PAUSED), STAT_STOPPED);
    EXPECT_EQ(bench.command() & (ENABLECMD | STOPCMD | PAUSECMD), 0u);
    EXPECT_EQ(bench.traces.take(),
              (Lines{"ChannelCommand CHANNEL=0x0 COMMAND=STOP",
                     "ChannelCommand CHANNEL=0x0 COMMAND=STOP has priority over PAUSE, resetting PAUSE"}));
}

// The clear is written while the copy runs, yet the data must arrive complete. The registers are
// wiped afterwards, so the status reads zero instead of DONE.
TEST(DmacCommands, ClearDuringACopyActsWhenTheCommandEnds) {
    CommandBench bench;
    zrk_test::atStart([&] {
        bench.startCopy();
        bench.waitCycles(40);
        bench.write(0, CMD, CLEARCMD);
        // Read in the same instant as the write: the enable bit still stands, which shows that the
        // clear is held back rather than ending the copy.
        EXPECT_NE(bench.command() & ENABLECMD, 0u);
    });
    run();
    EXPECT_EQ(bench.bytes(kDestination, kBytes), sequence(kBytes));
    EXPECT_EQ(bench.status(), 0u);
    EXPECT_EQ(bench.command(), 0u);
    // Compared with the register's own reset value rather than zero, since the control register
    // need not reset to zero.
    EXPECT_EQ(bench.dmac().DMACH0_CH_CTRL.value, bench.dmac().DMACH0_CH_CTRL.getResetValue());
}

// A stop at any point of a copy: the destination holds what was written
// when the status settled and nothing more, however long time runs on.
struct StopCase {
    const char* name;
    uint64_t cyclesBeforeStop;  // after the enable
    uint32_t status;            // CH_STATUS once the stop settled
    // Checked against the destination: anyCopied by its first byte, allCopied by the whole 1024
    // bytes. A stop in mid-copy therefore has true and false.
    bool anyCopied, allCopied;
};

// GoogleTest finds this overload by argument type and prints the row's name on a failure instead
// of the raw bytes of the struct.
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class DmacStop : public ::testing::TestWithParam<StopCase> {};

// Takes status and destination 20 cycles after the stop and again when the run is over. Both pairs
// must agree, so a late write or a late status change fails the test.
TEST_P(DmacStop, NoByteMovesAfterTheStop) {
    const StopCase& c = GetParam();
    CommandBench bench;
    std::vector<uint8_t> settled;
    uint32_t statusSettled = 0;
    zrk_test::atStart([&] {
        bench.program(0, Control{}, kSource, kDestination, kUnits, kUnits);
        bench.write(0, INTREN, 0xF);  // done, error, disabled, stopped
        bench.write(0, CMD, ENABLECMD);
        // With zero cycles the wait is skipped altogether, so the stop follows the enable in the
        // same instant and no unit can have moved.
        if (c.cyclesBeforeStop != 0) bench.waitCycles(c.cyclesBeforeStop);
        bench.write(0, CMD, STOPCMD);
        bench.waitCycles(20);
        statusSettled = bench.status();
        settled = bench.bytes(kDestination, kBytes);
    });
    run();
    // In the row that waits 4000 cycles the copy has already ended, so the stop changes nothing
    // and the status stays at done, 0x10001, instead of 0x80008.
    EXPECT_EQ(statusSettled, c.status);
    EXPECT_EQ(bench.status(), c.status);
    EXPECT_EQ(bench.command() & (ENABLECMD | STOPCMD), 0u);
    const std::vector<uint8_t> copied = bench.bytes(kDestination, kBytes);
    EXPECT_EQ(copied, settled);
    // The source pattern starts at 1, so a non-zero first byte means that at least the first unit
    // arrived.
    EXPECT_EQ(copied[0] != 0, c.anyCopied);
    EXPECT_EQ(copied == sequence(kBytes), c.allCopied);
}

// CH_STATUS: stopped is STAT_STOPPED | INTR_STOPPED, done STAT_DONE | INTR_DONE.
INSTANTIATE_TEST_SUITE_P(Scenarios, DmacStop,
                         ::testing::Values(StopCase{"before the first unit", 0, 0x80008, false, false},
                                           StopCase{"in the middle of the copy", 40, 0x80008, true, false},
                                           StopCase{"after the last unit", 4000, 0x10001, true, true}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             // GoogleTest accepts letters, digits and underscores in a row's name,
                             // while the names above contain spaces, hence the conversion.
                             return testName(info.param.name);
                         });

// Both bits arrive in one write, unlike the stop at zero cycles, which takes two. The enable is
// dropped with the stop, so nothing is copied and the trace holds a single line naming the
// channel.
TEST(DmacCommands, EnableWithStopIsAContradiction) {
    CommandBench bench;
    zrk_test::atStart([&] {
        bench.program(0, Control{}, kSource, kDestination, kUnits, kUnits);
        bench.write(0, CMD, ENABLECMD | STOPCMD);
    });
    run();
    EXPECT_EQ(bench.copied(), 0u);
    EXPECT_EQ(bench.command() & (ENABLECMD | STOPCMD | DISABLECMD | PAUSECMD), 0u);
    EXPECT_EQ(bench.traces.take(),
              Lines{"ChannelCommand CHANNEL=0x0 COMMAND=" + bench.dmac().channel(0).name() +
                    " ENABLE was set with something contradicting it. Resetting values."});
}

// The opposite bits come in one write and PAUSE wins. Nothing resumes the channel later, so the
// copy must still be incomplete and paused when the simulation ends.
TEST(DmacCommands, PauseWithResumeKeepsThePause) {
    CommandBench bench;
    zrk_test::atStart([&] {
        bench.startCopy();
        bench.waitCycles(40);
        bench.write(0, CMD, PAUSECMD | RESUMECMD);
        bench.waitCycles(20);
    });
    zrk_test::runFor(sc_core::sc_time(10, sc_core::SC_US));
    EXPECT_LT(bench.copied(), kBytes);
    EXPECT_NE(bench.status() & STAT_PAUSED, 0u);
    EXPECT_EQ(bench.command() & RESUMECMD, 0u);
    EXPECT_EQ(bench.traces.take(),
              (Lines{"ChannelCommand CHANNEL=0x0 COMMAND=PAUSE",
                     "ChannelCommand CHANNEL=0x0 COMMAND=PAUSE and RESUME make no sense at the same time, "
                     "resetting RESUME"}));
}

// DISABLE lets the running copy reach its last byte but keeps the link from starting, so the
// status shows DONE and DISABLED together.
TEST(DmacCommands, DisableLetsTheCommandFinishAndStopsTheLink) {
    CommandBench bench;
    // Adds the link trace to the command trace the constructor set up; the expected lines at the
    // end hold one of either kind, in order of time.
    bench.trace({"ChannelCommandLink"});
    zrk_test::atStart([&] {
        bench.program(0, Control{}, kSource, kDestination, kUnits, kUnits);
        // Bit 0 enables the link and the rest is the element's address. No element is stored at
        // 0x800, as the link must not be followed.
        bench.write(0, LINKADDR, 0x800 | 1);
        bench.write(0, CMD, ENABLECMD);
        bench.waitCycles(40);
        bench.write(0, CMD, DISABLECMD);
    });
    run();
    EXPECT_EQ(bench.bytes(kDestination, kBytes), sequence(kBytes));
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_DISABLED), STAT_DONE | STAT_DISABLED);
    EXPECT_EQ(bench.command() & (ENABLECMD | DISABLECMD), 0u);
    EXPECT_EQ(bench.traces.take(),
              (Lines{"ChannelCommand CHANNEL=0x0 COMMAND=DISABLE",
                     "ChannelCommandLink CHANNEL=0x0 DATA=0x0 MESSAGE=Command Link not starting because of "
                     "DISABLECMD"}));
}

// XTYPE 0 selects no data transfer and no link address is written, so the enable has nothing to
// run and its bit must drop without a copy.
TEST(DmacCommands, ACommandWithoutDataOrLinkDoesNotStart) {
    CommandBench bench;
    Control control;
    control.xtype = 0;
    zrk_test::atStart([&] { bench.startCopy(control); });
    run();
    EXPECT_EQ(bench.command() & ENABLECMD, 0u);
    EXPECT_EQ(bench.copied(), 0u);
}

TEST(DmacStream, AFourByteBeatOnA64BitBusIsAnError) {
    CommandBench bench{{{"DATA_WIDTH", "64"}}};
    Control control;
    control.extra = 1u << 29;  // USESTREAM: the destination takes the stream input
    // Units of 2^3 = 8 bytes, so the beat of 4 bytes sent below holds half a unit and is answered
    // with ABORT.
    control.transize = 3;
    qfx::Tx_Result answer;
    zrk_test::atStart([&] {
        bench.program(0, control, kSource, kDestination, 2, 2);
        bench.write(0, STREAMINTCFG, 1u << 9);  // input only
        bench.write(0, CMD, ENABLECMD);
        // Gives the enabled command a few cycles to begin, because a beat with data sent to a
        // channel that is not running is refused whatever its size.
        bench.waitCycles(5);
        answer = bench.streamIn(4, false);
    });
    run();
    EXPECT_EQ(answer, qfx::Tx_Result::ABORT);
    EXPECT_NE(bench.dmac().DMACH0_CH_ERRINFO.value & (1u << 19), 0u);
    EXPECT_NE(bench.status() & STAT_ERR, 0u);
}

// Four units of 4 bytes make 16 bytes, sent as two beats of 8. The second carries the last flag,
// and the command ends as DONE.
TEST(DmacStream, BeatsFillTheDestinationUntilTheLastOne) {
    CommandBench bench{{{"DATA_WIDTH", "64"}}};
    Control control;
    control.extra = 1u << 29;
    control.transize = 2;
    std::vector<qfx::Tx_Result> answers;
    zrk_test::atStart([&] {
        bench.program(0, control, kSource, kDestination, 4, 4);
        bench.write(0, STREAMINTCFG, 1u << 9);
        bench.write(0, CMD, ENABLECMD);
        bench.waitCycles(5);
        // The third argument is the first byte of the beat's pattern. Starting the beats at 0x11
        // and 0x21 makes a swapped or repeated beat visible in the destination.
        answers.push_back(bench.streamIn(8, false, 0x11));
        bench.waitCycles(10);
        answers.push_back(bench.streamIn(8, true, 0x21));
    });
    run();
    EXPECT_EQ(answers, (std::vector<qfx::Tx_Result>{qfx::Tx_Result::OK, qfx::Tx_Result::OK}));
    std::vector<uint8_t> expected = sequence(8, 0x11);
    const std::vector<uint8_t> second = sequence(8, 0x21);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(bench.bytes(kDestination, 16), expected);
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_ERR), STAT_DONE);
}

// A beat the channel does not store is refused; an empty last beat is not.
TEST(DmacStream, BeatsToADisabledChannelAreRefused) {
    CommandBench bench;
    std::vector<qfx::Tx_Result> answers;
    zrk_test::atStart([&] {
        // The channel has been neither programmed nor enabled, so these four bytes have nowhere to
        // go.
        answers.push_back(bench.streamIn(4, false));
        answers.push_back(bench.streamIn(0, true));
    });
    run();
    EXPECT_EQ(answers, (std::vector<qfx::Tx_Result>{qfx::Tx_Result::ABORT, qfx::Tx_Result::OK}));
}

}  // namespace
}  // namespace dma_test::commands
