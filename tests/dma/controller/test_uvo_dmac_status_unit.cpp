// The channel status unit and the output drivers: status and interrupt bits,
// the interrupt line, the block's channel bits, the traces of each change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dma/controller/uvo_dmac_status_unit.h"
#include "tests/dma/controller/dmac_lines.h"
#include "tests/dma/controller/dmac_probes.h"

namespace {

using dma_test::DmacProbes;
using dma_test::LineProbe;
using dmac_test::DmacFixture;
using Lines = std::vector<std::string>;

constexpr bool kSecure = true;
// An enable, its interrupt and its condition line up: bit n in INTREN, bit n in CH_STATUS and bit
// n + 16 in CH_STATUS. For done these are 0, 0 and 16.
constexpr uint32_t kIntrEnDone = 1u << 0;
constexpr uint32_t kIntrEnErr = 1u << 1;
constexpr uint32_t kStatDone = 1u << 16;

// A started controller with every event of its sources logged from here on.
struct StatusBench {
    StatusBench() : probes(fixture) {
        fixture.start();
        probes.traceAll();
    }
    uvo_dmac& dmac() { return *fixture.dmac; }
    ns_uvo_dmac::UvoDmacStatusUnit& unit() { return *fixture.dmac->statusUnit(); }
    // Hands over what was logged since the last call and empties the log; tests also call it just
    // to drop records they do not compare.
    Lines events() { return probes.traces.take(); }

    // The probes are built on the fixture, so it has to be declared first: members are constructed
    // in this order and destroyed in reverse.
    DmacFixture fixture;
    DmacProbes probes;
};

const char* const kDoneStatus =
    "CHANNEL_IRQ_STATUS CHANNEL=0x0 STAT_DONE=1 STAT_ERR=0 STAT_DISABLED=0 STAT_STOPPED=0 STAT_PAUSED=0 "
    "STAT_RESUMEWAIT=0 STAT_SRCTRIGINWAIT=0 STAT_DESTRIGINWAIT=0 STAT_TRIGOUTACKWAIT=0";

TEST(UvoDmacStatusUnit, DoneWithoutItsEnableSetsOnlyTheStatus) {
    StatusBench bench;
    LineProbe irq(bench.dmac().irq_channel[0]);
    bench.unit().setDone(0, kSecure);
    EXPECT_EQ(bench.dmac().DMACH0_CH_STATUS.value, kStatDone);
    EXPECT_EQ(bench.events(), Lines{kDoneStatus});
    // Setting it again publishes nothing; enabling afterwards raises nothing.
    bench.unit().setDone(0, kSecure);
    // This write takes the register path instead of setting the stored value, so a reaction to
    // enabling would run and show. The enable counts only at the moment the condition is set.
    bench.dmac().writeRegister(0x1008, kIntrEnDone, true, true, false);
    EXPECT_TRUE(irq.levels.empty());
    EXPECT_FALSE(bench.unit().irqLevel(0));
    EXPECT_EQ(bench.dmac().DMACH0_CH_STATUS.value, kStatDone);
}

TEST(UvoDmacStatusUnit, DoneThenErrorRaiseTheLineOnceAndEachClearDropsTheBlockBit) {
    StatusBench bench;
    // These probes write into the same log as the trace sources, which lets one list check that
    // each output's record comes just before the peer sees the level.
    LineProbe irq(bench.dmac().irq_channel[0], &bench.probes.traces, "irq_channel[0]");
    LineProbe err(bench.dmac().ch_err[0], &bench.probes.traces, "ch_err[0]");
    bench.dmac().DMACH0_CH_INTREN.value = kIntrEnDone | kIntrEnErr;
    // 0x11 sets bits 0 and 4, which the CHANNEL_ERROR_INFO record reports as BUSERR and
    // TRIGOUTSELERR.
    bench.dmac().DMACH0_CH_ERRINFO.value = 0x11;
    bench.unit().setDone(0, kSecure);
    bench.unit().setErr(0, kSecure);
    EXPECT_EQ(bench.events(),
              (Lines{kDoneStatus,
                     "CHANNEL_IRQ_CONFIG CHANNEL=0x0 INT_DONE_ENABLED=1 INT_ERROR_ENABLED=1 "
                     "INT_DISABLED_ENABLED=0 INT_STOPPED_ENABLED=0 INT_WAIT_SRC_TRIG_ENABLED=0 "
                     "INT_WAIT_DST_TRIG_ENABLED=0 INT_WAIT_OUT_TRIG_ACK_ENABLED=0",
                     "IRQ_CHANNEL INDEX=0x0 STATUS=1", "irq_channel[0]=1", "MISC_CH_ERR INDEX=0x0 STATUS=1",
                     "ch_err[0]=1",
                     "CHANNEL_IRQ_STATUS CHANNEL=0x0 STAT_DONE=1 STAT_ERR=1 STAT_DISABLED=0 STAT_STOPPED=0 "
                     "STAT_PAUSED=0 STAT_RESUMEWAIT=0 STAT_SRCTRIGINWAIT=0 STAT_DESTRIGINWAIT=0 "
                     "STAT_TRIGOUTACKWAIT=0",
                     "CHANNEL_ERROR_INFO CHANNEL=0x0 BUSERR=1 CFGERR=0 SRCTRIGINSELERR=0 DESTRIGINSELERR=0 "
                     "TRIGOUTSELERR=1 AXIRDRESPERR=0 AXIWRRESPERR=0 AXIRDPOISERR=0 STRINTSTRBERR=0 "
                     "STRINOVERRUN=0 STRINEARLYTERM=0 LINKHDRERR=0 REGVALERR=0 CFGCONFLERR=0"}));
    // Both conditions (bits 16 and 17) with both interrupts (bits 0 and 1) give 0x30003. The log
    // holds no second IRQ_CHANNEL record because the line was already high when the error arrived.
    EXPECT_EQ(bench.dmac().DMACH0_CH_STATUS.value, 0x30003u);
    EXPECT_EQ(bench.dmac().DMASECCTRL_SEC_CHINTRSTATUS0.value, 1u);

    // The error is still pending, so the channel's line stays high, yet the block's bit for the
    // channel falls with this clear. The two are not copies of each other.
    bench.unit().clearDone(0, kSecure);
    EXPECT_TRUE(bench.unit().irqLevel(0));
    EXPECT_EQ(bench.dmac().DMASECCTRL_SEC_CHINTRSTATUS0.value, 0u);
    EXPECT_EQ(irq.levels, std::vector<bool>{true});

    bench.events();
    bench.unit().clearErr(0, kSecure);
    EXPECT_EQ(bench.dmac().DMACH0_CH_ERRINFO.value, 0u);
    EXPECT_EQ(bench.dmac().DMACH0_CH_STATUS.value, 0u);
    EXPECT_EQ(irq.levels, (std::vector<bool>{true, false}));
    EXPECT_EQ(err.levels, (std::vector<bool>{true, false}));
}

// Disabling a channel clears its waits after a stop was raised: clears of
// conditions that were not pending leave the block's bit and combined line.
TEST(UvoDmacStatusUnit, ClearingAWaitThatWasNotSetKeepsTheStopInTheBlock) {
    StatusBench bench;
    LineProbe combined(bench.dmac().irq_comb_sec);
    bench.dmac().DMASECCTRL_SEC_CTRL.value = 1u << 0;         // INTREN_ANYCHINTR
    bench.dmac().DMACH0_CH_INTREN.value = 1u << 3 | 1u << 8;  // INTREN_STOPPED, INTREN_SRCTRIGINWAIT
    bench.unit().setStopped(0, kSecure);
    // Of the three clears only this one has its interrupt enabled; the other two are disabled as
    // well as not pending. None may touch the block bit, which would hide the stop.
    bench.unit().clearSrcTrigInWait(0, kSecure);
    bench.unit().clearDesTrigInWait(0, kSecure);
    bench.unit().clearTrigOutAckWait(0, kSecure);
    EXPECT_EQ(bench.dmac().DMACH0_CH_STATUS.value, 0x00080008u);
    EXPECT_TRUE(bench.unit().irqLevel(0));
    EXPECT_EQ(bench.dmac().DMASECCTRL_SEC_CHINTRSTATUS0.value, 1u);
    EXPECT_EQ(bench.dmac().DMASECCTRL_SEC_STATUS.value & 1u, 1u);  // INTR_ANYCHINTR
    EXPECT_EQ(combined.levels, std::vector<bool>{true});

    // Clearing the stop itself drops all three.
    bench.unit().clearStopped(0, kSecure);
    EXPECT_EQ(bench.dmac().DMASECCTRL_SEC_CHINTRSTATUS0.value, 0u);
    EXPECT_EQ(bench.dmac().DMASECCTRL_SEC_STATUS.value & 1u, 0u);
    EXPECT_EQ(combined.levels, (std::vector<bool>{true, false}));
}

TEST(UvoDmacStatusUnit, ASecondErrorReportsItsInfoButDrivesNothing) {
    StatusBench bench;
    LineProbe err(bench.dmac().ch_err[1]);
    bench.unit().setErr(1, kSecure);
    bench.events();
    // The error condition is already set, so the status record and the ch_err output are skipped
    // and only the error info is published again.
    bench.unit().setErr(1, kSecure);
    const Lines events = bench.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("CHANNEL_ERROR_INFO CHANNEL=0x1 ", 0), 0u) << events[0];
    EXPECT_EQ(err.levels, std::vector<bool>{true});
}

TEST(UvoDmacStatusUnit, PausedWithPauseCommandAlsoWaitsForResume) {
    StatusBench bench;
    LineProbe paused(bench.dmac().ch_paused[0]);
    // With the pause command bit set, setPaused also sets the resume wait in the same step: bits
    // 20 and 21, 3u << 20. Each then needs its own clear.
    bench.dmac().DMACH0_CH_CMD.value = 1u << 4;
    bench.unit().setPaused(0, kSecure);
    EXPECT_EQ(bench.dmac().DMACH0_CH_STATUS.value, 3u << 20);
    bench.unit().clearPaused(0);
    bench.unit().clearResumeWait(0);
    EXPECT_EQ(bench.dmac().DMACH0_CH_STATUS.value, 0u);
    EXPECT_EQ(paused.levels, (std::vector<bool>{true, false}));
    // Three changes, three records: paused with resume wait, then each clear.
    EXPECT_EQ(bench.events().size(), 5u);
}

TEST(UvoDmacStatusUnit, ClearAllDropsInterruptsAndEnablesButKeepsTheRecords) {
    StatusBench bench;
    LineProbe irq(bench.dmac().irq_channel[0]);
    LineProbe combined(bench.dmac().irq_comb_sec);
    // 0x70F sets bits 0 to 3 and 8 to 10, the seven enables of the CHANNEL_IRQ_CONFIG record.
    bench.dmac().DMACH0_CH_INTREN.value = 0x70F;
    bench.unit().setDone(0, kSecure);
    bench.unit().setStopped(0, kSecure);
    // The interrupt half and INTREN are wiped, the conditions in bits 16 and 19 stay. That is why
    // the later setDone finds its bit already set and publishes nothing.
    bench.unit().clearAll();
    EXPECT_EQ(bench.dmac().DMACH0_CH_STATUS.value, kStatDone | 1u << 19);
    EXPECT_EQ(bench.dmac().DMACH0_CH_INTREN.value, 0u);
    EXPECT_EQ(irq.levels, (std::vector<bool>{true, false}));
    // Once per channel.
    EXPECT_EQ(combined.levels, (std::vector<bool>{false, false}));
    bench.events();
    bench.unit().setDone(0, kSecure);
    EXPECT_EQ(bench.events(), Lines{});
}

// The filtered outputs start low and act on a change only; no peer, no event;
// a disabled controller drives nothing.
TEST(UvoDmacOutputDrivers, CommonForm) {
    StatusBench bench;
    LineProbe enabled(bench.dmac().ch_enabled[2], &bench.probes.traces, "ch_enabled[2]");
    bench.dmac().setChEnabled(2, false);
    bench.dmac().setChEnabled(2, true);
    bench.dmac().setChEnabled(2, true);
    bench.dmac().setChEnabled(3, true);
    bench.dmac().setIrqCombNonsec(true);
    // Of the five calls only the second counts: the first and third repeat the current level, and
    // the last two drive ports without a peer.
    EXPECT_EQ(bench.events(), (Lines{"MISC_CH_ENABLED INDEX=0x2 STATUS=1", "ch_enabled[2]=1"}));

    DmacFixture disabled(loom::Params{{"DISABLE_DEVICE", "1"}}, true, "board:disabled_dmac");
    DmacProbes probes(disabled);
    probes.traceAll();
    LineProbe line(disabled.dmac->irq_sec_viol_err);
    disabled.dmac->setIrqSecViolErr(true);
    disabled.dmac->setChErr(0, true);
    EXPECT_TRUE(line.levels.empty());
    EXPECT_EQ(probes.traces.take(), Lines{});
}

TEST(UvoDmacOutputDrivers, TriggerOutputAcknowledgeDropsTheRequestOnlyWhenRising) {
    StatusBench bench;
    LineProbe request(bench.dmac().trig_out_req[1]);
    loom::Signal ack;
    ack.connectTo(&bench.dmac().trig_out_ack[1]);
    bench.dmac().setTrigOutReq(1, true);
    // A low level is traced but is no rising edge, so the request stays up.
    ack.connector.setValue(loom::SignalState::Released);
    EXPECT_EQ(bench.events(), (Lines{"TRIG_OUT PORT=0x1 STATUS=1", "HW_TRIG_OUT_ACK PORT=0x1 STATUS=0"}));
    EXPECT_EQ(request.levels, std::vector<bool>{true});
    // The acknowledge is traced first and the request falls while it is being handled; the level
    // is kept for later queries.
    ack.connector.setValue(loom::SignalState::Asserted);
    EXPECT_EQ(bench.events(), (Lines{"HW_TRIG_OUT_ACK PORT=0x1 STATUS=1", "TRIG_OUT PORT=0x1 STATUS=0"}));
    EXPECT_EQ(request.levels, (std::vector<bool>{true, false}));
    EXPECT_TRUE(bench.dmac().triggerOutputAckLevel(1));
}

}  // namespace
