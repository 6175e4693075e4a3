// What runs after a command in simulated time: command links, autoreload,
// the boot start, triggers between software and channels, bus errors and a
// controller reset; each scenario one simulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>

#include "tests/dma/controller/dmac_bench.h"
#include "tests/peripherals/rig/value_probe.h"
#include "tests/support/sc_harness.h"

namespace dma_test::sequences {
namespace {

// The bench fills 0x200 bytes, from 0x100 to 0x2FF. The element address lies outside that area and
// so reads as zero until a test puts an element there.
constexpr uint64_t kSource = 0x100;
constexpr uint64_t kDestination = 0x400;
constexpr uint64_t kElement = 0x800;
constexpr uint32_t USESRCTRIGIN = 1u << 25;
constexpr uint32_t USETRIGOUT = 1u << 27;
constexpr uint32_t DONEPAUSEEN = 1u << 24;
// A software request is a bit of the command register; the request's type goes in the field above
// it, from bit 17.
constexpr uint32_t SRCSWTRIGINREQ = 1u << 16;

// Leaves the start to the test, because some tests must connect ports or drive inputs before the
// controller starts.
class SequenceBench : public DmacBench {
public:
    explicit SequenceBench(const loom::Params& params = {}) : DmacBench(params) { fill(kSource, 0x200); }

    // A command link element: the header, then one word per selected bit.
    void putElement(uint64_t address, uint32_t header, const std::vector<uint32_t>& words) {
        // The header goes first and word k at address + 4 * (k + 1), so the first word follows
        // directly. The words must be in the order of the header bits, lowest bit first.
        putWord(address, header);
        for (size_t k = 0; k < words.size(); ++k) putWord(address + 4 * (k + 1), words[k]);
    }
    uint32_t status(unsigned channel = 0) { return read(channel, STATUS); }
    // A copy of four units on channel 0 that links to the element at kElement.
    void startLinkedCopy() {
        program(0, Control{}, kSource, kDestination, 4, 4);
        // Gives 0x801: the element's address with bit 0 set, which enables the link. It must be
        // written before the enable starts the copy.
        write(0, LINKADDR, kElement | 1);
        write(0, CMD, ENABLECMD);
    }
    // Counts lines equal to the whole text. A line for another channel or with a different message
    // does not match.
    size_t count(const std::string& line) {
        const Lines lines = traces.take();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
};

void run() {
    zrk_test::runFor(sc_core::sc_time(100, sc_core::SC_US));
}

// Traced once per link, after the element's registers are loaded, so counting it tells how many
// commands the chain started.
constexpr const char* kLinkStarted =
    "ChannelCommandLink CHANNEL=0x0 DATA=0x0 MESSAGE=Finished command link register update, starting new "
    "transaction";

// Header bits 3, 4, 6, 8 and 30: CH_CTRL, CH_SRCADDR, CH_DESADDR, CH_XSIZE, CH_LINKADDR.
constexpr uint32_t kCopyHeader = 1u << 3 | 1u << 4 | 1u << 6 | 1u << 8 | 1u << 30;

TEST(DmacLink, AChainOfTwoCommandsEndsWhereLinkaddrenIsClear) {
    SequenceBench bench;
    bench.start();
    // Five words through a FIFO of eight bytes.
    bench.putElement(kElement, kCopyHeader, {Control{}.word(), 0x140, 0x500, 4 | 4u << 16, 0});
    bench.trace({"ChannelCommandLink"});
    zrk_test::atStart([&] { bench.startLinkedCopy(); });
    run();
    EXPECT_EQ(bench.bytes(kDestination, 16), sequence(16));
    // Source 0x140 lies 0x40 bytes into the fill pattern, which starts at 1, so the first byte is
    // 0x41. That tells the linked command's data from the first one's.
    EXPECT_EQ(bench.bytes(0x500, 16), sequence(16, 0x41));
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_ERR), STAT_DONE);
    EXPECT_EQ(bench.dmac().DMACH0_CH_CMD.value & ENABLECMD, 0u);
    // Exactly one link: the zero link address in the element must keep the second command from
    // linking again.
    EXPECT_EQ(bench.count(kLinkStarted), 1u);
}

// An element without register words still starts its command.
TEST(DmacLink, AHeaderThatOnlyClearsStartsTheNextCommand) {
    SequenceBench bench;
    bench.start();
    // Header bit 0 clears the registers and no bit selects a word to load. The link address is
    // cleared too, which is what ends the chain.
    bench.putElement(kElement, 0x1, {});
    bench.trace({"ChannelCommandLink"});
    zrk_test::atStart([&] { bench.startLinkedCopy(); });
    run();
    EXPECT_EQ(bench.count(kLinkStarted), 1u);
    EXPECT_EQ(bench.dmac().DMACH0_CH_LINKADDR.value, 0u);
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_ERR), STAT_DONE);
}

// The element changes no register, so the link address still points to it and the commands keep
// linking until DISABLE breaks the loop.
TEST(DmacLink, AHeaderWithoutRegisterBitsRelinksUntilDisabled) {
    SequenceBench bench;
    bench.start();
    bench.putElement(kElement, 0x2, {});
    bench.trace({"ChannelCommandLink"});
    zrk_test::atStart([&] {
        bench.startLinkedCopy();
        bench.waitCycles(200);
        bench.write(0, CMD, DISABLECMD);
    });
    run();
    // The number of rounds depends on timing, so only a lower bound is checked: two links show
    // that the element was followed again after its own command.
    EXPECT_GE(bench.count(kLinkStarted), 2u);
    EXPECT_EQ(bench.status() & (STAT_DISABLED | STAT_ERR), STAT_DISABLED);
    EXPECT_EQ(bench.dmac().DMACH0_CH_CMD.value & ENABLECMD, 0u);
}

// Paused while its step waits to read the element, a link reads it once
// resumed and runs the command the element loads.
TEST(DmacLink, APauseBeforeTheElementIsReadHoldsTheLink) {
    SequenceBench bench;
    bench.start();
    bench.putElement(kElement, kCopyHeader, {Control{}.word(), 0x140, 0x500, 4 | 4u << 16, 0});
    Control linkOnly;
    // Without a data transfer the command consists of its link alone, so the channel goes to the
    // link step at once and the pause below can meet it there.
    linkOnly.xtype = 0;
    uint32_t pausedStatus = 0;
    std::vector<uint8_t> paused;
    zrk_test::atStart([&] {
        bench.program(0, linkOnly, kSource, kDestination, 4, 4);
        bench.write(0, LINKADDR, kElement | 1);
        bench.write(0, CMD, ENABLECMD);
        // Half a clock period puts the pause between two clock edges, while the link step is
        // waiting and has not yet read the element. Whole cycles could not hit that point.
        sc_core::wait(sc_core::sc_time(0.5 / DmacBench::kClockHz, sc_core::SC_SEC));
        bench.write(0, CMD, PAUSECMD);
        bench.waitCycles(50);
        pausedStatus = bench.status();
        paused = bench.bytes(0x500, 16);
        bench.write(0, CMD, RESUMECMD);
    });
    run();
    EXPECT_EQ(pausedStatus & (STAT_PAUSED | STAT_DONE), STAT_PAUSED);
    // Still zero after 50 paused cycles: had the element been read and run, its data would be at
    // 0x500 by now.
    EXPECT_EQ(paused, std::vector<uint8_t>(16, 0));
    // The first command has XTYPE 0, so its own destination must stay empty even at the end.
    EXPECT_EQ(bench.bytes(kDestination, 16), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(bench.bytes(0x500, 16), sequence(16, 0x41));
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_ERR | STAT_PAUSED), STAT_DONE);
}

// No element is stored, so the link reads a header of zero from untouched memory. The channel must
// report an error and drop its enable instead of running on.
TEST(DmacLink, AHeaderOfZeroIsAConfigurationError) {
    SequenceBench bench;
    bench.start();
    zrk_test::atStart([&] { bench.startLinkedCopy(); });
    run();
    EXPECT_NE(bench.status() & STAT_ERR, 0u);
    // Both bits are needed: bit 1 marks a configuration error, and bit 24 goes with this bad
    // header.
    EXPECT_EQ(bench.dmac().DMACH0_CH_ERRINFO.value & (1u << 1 | 1u << 24), 1u << 1 | 1u << 24);
    EXPECT_EQ(bench.dmac().DMACH0_CH_CMD.value & ENABLECMD, 0u);
}

// There is no script here: no register is written and no ENABLECMD given, so the copy to 0x600 can
// come from the boot inputs alone.
TEST(DmacBoot, ChannelZeroRunsTheElementAtTheBootAddress) {
    SequenceBench bench;
    // The five header bits match the five words, lowest bit first. Bit 30 is not among them, so
    // the element loads no link address of its own and the command is the last.
    bench.putElement(kElement, 1u << 3 | 1u << 4 | 1u << 6 | 1u << 8 | 1u << 12,
                     {Control{}.word(), 0x100, 0x600, 2 | 2u << 16, 0x00010001});
    // Both inputs must be set before the start, since that is when the channel begins its boot
    // command.
    bench.bootEnable.connector.setValue(loom::SignalState::Asserted);
    bench.bootAddress.connector.setValue(kElement);
    bench.start();
    run();
    EXPECT_EQ(bench.bytes(0x600, 8), sequence(8));
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_ERR), STAT_DONE);
}

// A count of 2 means two repeats after the first run, three runs in all. With reload type 1 the
// addresses carry on, so 3 * 2 units * 4 bytes give 24 bytes in sequence.
TEST(DmacAutoreload, ThreeRunsContinueFromWhereTheLastEnded) {
    SequenceBench bench;
    bench.start();
    bench.trace({"AutoReload"});
    Control control;
    control.reloadType = 1;
    zrk_test::atStart([&] {
        bench.program(0, control, kSource, kDestination, 2, 2);
        bench.write(0, AUTOCFG, 2);
        bench.write(0, CMD, ENABLECMD);
    });
    run();
    // Four more bytes are compared and must be zero, which catches a fourth run.
    EXPECT_EQ(bench.bytes(kDestination, 28), [] {
        std::vector<uint8_t> expected = sequence(24);
        expected.resize(28, 0);
        return expected;
    }());
    // The repeat count in the low half is used up as the runs start; the trace shows it after each
    // decrement, as 1 and then 0.
    EXPECT_EQ(bench.dmac().DMACH0_CH_AUTOCFG.value & 0xFFFF, 0u);
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_ERR), STAT_DONE);
    EXPECT_EQ(bench.traces.take(),
              (Lines{"AutoReload CHANNEL=0x0 MESSAGE=Starting autoreload, remaining cycles: 1",
                     "AutoReload CHANNEL=0x0 MESSAGE=Starting autoreload, remaining cycles: 0"}));
}

TEST(DmacAutoreload, AnEndlessSequenceEndsWithStop) {
    SequenceBench bench;
    bench.start();
    bench.trace({"AutoReload"});
    Control control;
    // With this reload type the addresses return to their start, so the runs write the same 8
    // bytes over and over.
    control.reloadType = 7;
    zrk_test::atStart([&] {
        bench.program(0, control, kSource, kDestination, 2, 2);
        // Bit 16 makes the repetition endless whatever the count, which is zero here. The sequence
        // therefore needs the STOP below to end.
        bench.write(0, AUTOCFG, 1u << 16);
        bench.write(0, CMD, ENABLECMD);
        bench.waitCycles(100);
        bench.write(0, CMD, STOPCMD);
    });
    run();
    EXPECT_GE(bench.count("AutoReload CHANNEL=0x0 MESSAGE=Starting autoreload, remaining cycles: infinite"),
              2u);
    EXPECT_EQ(bench.status() & (STAT_STOPPED | STAT_ERR), STAT_STOPPED);
    // Reads 4 bytes past the 8 of one run. They stay zero after many runs, which proves that the
    // destination address was restored.
    EXPECT_EQ(bench.bytes(kDestination, 12), [] {
        std::vector<uint8_t> expected = sequence(8);
        expected.resize(12, 0);
        return expected;
    }());
}

// The channel pauses when the first run is done, with the reload already prepared. Clearing DONE
// and resuming then lets the second run go.
TEST(DmacAutoreload, PauseOnDoneRestoresWhilePaused) {
    SequenceBench bench;
    bench.start();
    Control control;
    control.reloadType = 1;
    control.doneType = 3;
    control.extra = DONEPAUSEEN;
    uint32_t pausedStatus = 0;
    // Starts at a value the check below rejects, so the test fails if the script does not get as
    // far as reading the count.
    uint32_t pausedCount = 0xFFFF;
    zrk_test::atStart([&] {
        bench.program(0, control, kSource, kDestination, 2, 2);
        bench.write(0, AUTOCFG, 1);
        bench.write(0, CMD, ENABLECMD);
        bench.waitCycles(100);
        pausedStatus = bench.status();
        // Already 0 while paused: the repeat is counted before the pause, not on the resume.
        pausedCount = bench.read(0, AUTOCFG) & 0xFFFF;
        // DONE is cleared before the resume, so the DONE found at the end must come from the
        // second run.
        bench.write(0, STATUS, STAT_DONE);
        bench.write(0, CMD, RESUMECMD);
    });
    run();
    EXPECT_EQ(pausedStatus & (STAT_DONE | STAT_PAUSED | STAT_RESUMEWAIT),
              STAT_DONE | STAT_PAUSED | STAT_RESUMEWAIT);
    EXPECT_EQ(pausedCount, 0u);
    EXPECT_EQ(bench.bytes(kDestination, 16), sequence(16));
    // With no repeat left, the second run ends done without another pause, so nothing has to
    // resume it.
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_PAUSED), STAT_DONE);
}

// The source waits for its trigger after the enable. No flow control is set, so a single request
// releases all four units.
TEST(DmacTrigger, ASoftwareRequestStartsAWaitingSource) {
    SequenceBench bench;
    bench.start();
    bench.trace({"TRIG_IN_INVALID_REQ"});
    Control control;
    control.extra = USESRCTRIGIN;
    uint32_t waiting = 0;
    zrk_test::atStart([&] {
        bench.program(0, control, kSource, kDestination, 4, 4);
        bench.write(0, CMD, ENABLECMD);
        bench.waitCycles(50);
        waiting = bench.status();
        bench.write(0, CMD, SRCSWTRIGINREQ);
    });
    run();
    EXPECT_NE(waiting & STAT_SRCTRIGINWAIT, 0u);
    EXPECT_EQ(bench.bytes(kDestination, 16), sequence(16));
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_SRCTRIGINWAIT), STAT_DONE);
    // The request bit clears itself once the request has been taken, so software can tell that it
    // was served.
    EXPECT_EQ(bench.dmac().DMACH0_CH_CMD.value & SRCSWTRIGINREQ, 0u);
    EXPECT_EQ(bench.traces.take(), Lines{});
}

// Blocks of four over ten units: each BLOCK request moves four units, the
// last two end the command.
TEST(DmacTrigger, DmaFlowMovesOneBlockPerRequest) {
    SequenceBench bench;
    bench.start();
    bench.trace({"TRIG_IN_INVALID_REQ"});
    Control control;
    control.extra = USESRCTRIGIN;
    // The type field from bit 17 holds 2 for a BLOCK request, set in the same write as the request
    // bit.
    constexpr uint32_t kBlockRequest = SRCSWTRIGINREQ | 2u << 17;
    std::vector<size_t> progress;
    // Counts finished units: the non-zero bytes from the start of the destination, divided by 4. A
    // unit written in part is rounded away.
    auto copied = [&] {
        size_t n = 0;
        while (n < 40 && bench.memory.bytes[kDestination + n] != 0) ++n;
        return n / 4;
    };
    zrk_test::atStart([&] {
        bench.program(0, control, kSource, kDestination, 10, 10);
        // Mode 2 at bit 10 lets the requests control the flow, and 3 at bit 16 is the block size
        // less one, so a block has four units.
        bench.write(0, SRCTRIGINCFG, 2u << 10 | 3u << 16);
        bench.write(0, CMD, ENABLECMD);
        for (int k = 0; k < 3; ++k) {
            // The first wait lets the channel arrive at its trigger wait, so the request is not
            // invalid; the second lets the block finish before the count.
            bench.waitCycles(50);
            bench.write(0, CMD, kBlockRequest);
            bench.waitCycles(50);
            progress.push_back(copied());
        }
    });
    run();
    // Running totals, not block sizes: 4, 8, and then 10, as the third block finds just two units
    // left.
    EXPECT_EQ(progress, (std::vector<size_t>{4, 8, 10}));
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_ERR), STAT_DONE);
    EXPECT_EQ(bench.traces.take(), Lines{});
}

// Between two blocks the source waits for its trigger and the destination,
// its FIFO drained, for data: a STOP still lands, and nothing more moves.
TEST(DmacTrigger, AStopBetweenFlowBlocksStopsTheChannel) {
    SequenceBench bench;
    bench.start();
    Control control;
    control.extra = USESRCTRIGIN;
    uint32_t stoppedStatus = 0;
    zrk_test::atStart([&] {
        bench.program(0, control, kSource, kDestination, 10, 10);
        // The same flow setup as above: blocks of four units. One request is served, so the stop
        // comes with 4 of 10 units moved.
        bench.write(0, SRCTRIGINCFG, 2u << 10 | 3u << 16);
        bench.write(0, CMD, ENABLECMD);
        bench.waitCycles(50);
        bench.write(0, CMD, SRCSWTRIGINREQ | 2u << 17);
        bench.waitCycles(50);
        bench.write(0, CMD, STOPCMD);
        bench.waitCycles(50);
        stoppedStatus = bench.status();
        // Sent after the stop to see that a late request does not bring the command back to life.
        bench.write(0, CMD, SRCSWTRIGINREQ | 2u << 17);
    });
    run();
    // The stop also has to end the trigger wait; a leftover wait bit would make the channel look
    // as if it could still be triggered.
    EXPECT_EQ(stoppedStatus & (STAT_STOPPED | STAT_SRCTRIGINWAIT | STAT_ERR), STAT_STOPPED);
    // The request written to the stopped channel is dropped; its type field keeps what was written.
    EXPECT_EQ(bench.read(0, CMD) & (ENABLECMD | STOPCMD | SRCSWTRIGINREQ), 0u);
    // The one block served is 4 units of 4 bytes; the other 24 bytes must stay zero despite the
    // second request.
    std::vector<uint8_t> expected = sequence(16);
    expected.resize(40, 0);
    EXPECT_EQ(bench.bytes(kDestination, 40), expected);
}

// A peripheral on trigger input 0: blocks of four over ten units in DMA
// flow. A SINGLE is denied; each BLOCK is acknowledged OKAY after four units
// and withdrawn, which rearms the wait; the last block ends LAST_OKAY.
TEST(DmacTrigger, AHardwarePeripheralDrivesDmaFlow) {
    SequenceBench bench;
    loom::Signal request;
    loom::ValuePort requestType;
    periph_rig::SignalProbe ack(zrk_test::nowTicks);
    periph_rig::ValueProbe<loom::ValuePort, unsigned int> ackType;
    // The ports are found by name and wired before the start, so the controller sees the
    // peripheral from its first cycle.
    request.connectTo(bench.dmac().findPort("trig_in_req[0]"));
    requestType.connectTo(bench.dmac().findPort("trig_in_req_type[0]"));
    bench.dmac().findPort("trig_in_ack[0]")->connectTo(&ack.port());
    bench.dmac().findPort("trig_in_ack_type[0]")->connectTo(&ackType.port());
    bench.start();
    Control control;
    control.extra = USESRCTRIGIN;
    std::vector<unsigned int> answers;
    // One full request as a peripheral makes it: type, request, wait for the answer, withdraw. The
    // answer is stored in call order for the comparison at the end.
    auto handshake = [&](unsigned int type) {
        // The type is set before the request is asserted, so the channel cannot read the type of
        // the handshake before.
        requestType.connector.setValue(type);
        request.connector.setValue(loom::SignalState::Asserted);
        // Gives up after 100 cycles, and 0xFF is then recorded. That matches no expected answer,
        // so a missing acknowledge fails the test and does not hang it.
        for (int k = 0; k < 100 && ack.level() != loom::SignalState::Asserted; ++k) bench.waitCycles(1);
        answers.push_back(ack.level() == loom::SignalState::Asserted ? ackType.value() : 0xFF);
        request.connector.setValue(loom::SignalState::Released);
        // Leaves time for the acknowledge to fall after the request is withdrawn. Otherwise the
        // next handshake could take the old acknowledge for its own.
        bench.waitCycles(5);
    };
    zrk_test::atStart([&] {
        bench.program(0, control, kSource, kDestination, 10, 10);
        // Type 2 at bit 8 selects the hardware trigger; port 0 is chosen by leaving the low bits
        // clear. Mode and block size are those of the software test.
        bench.write(0, SRCTRIGINCFG, 2u << 8 | 2u << 10 | 3u << 16);
        bench.write(0, CMD, ENABLECMD);
        // A SINGLE does not fit while a whole block is due, so it is denied and moves nothing. The
        // three BLOCK requests then still cover all ten units.
        handshake(0);
        for (int k = 0; k < 3; ++k) handshake(2);
    });
    run();
    // DENY, then OKAY, OKAY and LAST_OKAY.
    EXPECT_EQ(answers, (std::vector<unsigned int>{2, 0, 0, 1}));
    EXPECT_EQ(bench.bytes(kDestination, 40), sequence(40));
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_ERR), STAT_DONE);
}

// Channel 1 is enabled first and waits; channel 0's copy then raises its output, which must
// release channel 1 without any software request.
TEST(DmacTrigger, AChannelsOutputStartsAnother) {
    SequenceBench bench;
    bench.start();
    Control first;
    first.extra = USETRIGOUT;
    Control second;
    second.extra = USESRCTRIGIN;
    zrk_test::atStart([&] {
        bench.write(0, TRIGOUTCFG, 3u << 8);
        bench.program(1, second, kSource + 0x40, 0x500, 4, 4);
        // Type 3 at bit 8 takes the trigger from inside the controller, and the low bits name the
        // channel whose output is used, here channel 0.
        bench.write(1, SRCTRIGINCFG, 3u << 8);
        bench.write(1, CMD, ENABLECMD);
        bench.program(0, first, kSource, kDestination, 4, 4);
        bench.write(0, CMD, ENABLECMD);
    });
    run();
    EXPECT_EQ(bench.bytes(kDestination, 16), sequence(16));
    EXPECT_EQ(bench.bytes(0x500, 16), sequence(16, 0x41));
    EXPECT_EQ(bench.status(0) & (STAT_DONE | STAT_ERR), STAT_DONE);
    EXPECT_EQ(bench.status(1) & (STAT_DONE | STAT_ERR), STAT_DONE);
}

// Software stands in for channel 0's output on channel 1's internal input;
// serving that request delivers channel 1's own armed output to channel 2,
// which otherwise would wait for ever (channel 1 does not use its output).
TEST(DmacTrigger, ASoftwareRequestOnAnInternalInputDeliversTheChannelsOwnOutput) {
    // The test needs a third channel, one more than it has when the trigger passes from one
    // channel to the next.
    SequenceBench bench(loom::Params{{"NUM_CHANNELS", "3"}});
    bench.start();
    bench.trace({"INTERNAL_TRIG_REQ"});
    Control waiting;
    waiting.extra = USESRCTRIGIN;
    zrk_test::atStart([&] {
        // Channel 0's output is set up but the channel is not enabled, so the trigger channel 1
        // waits for does not come from there.
        bench.write(0, TRIGOUTCFG, 3u << 8);
        bench.write(1, TRIGOUTCFG, 3u << 8);
        bench.program(2, waiting, kSource + 0x40, 0x500, 4, 4);
        // The low bits select channel 1's output, so channel 2 depends on channel 1 and not on
        // channel 0.
        bench.write(2, SRCTRIGINCFG, 3u << 8 | 1u);
        bench.write(2, CMD, ENABLECMD);
        bench.program(1, waiting, kSource, kDestination, 4, 4);
        bench.write(1, SRCTRIGINCFG, 3u << 8);
        bench.write(1, CMD, ENABLECMD);
        bench.waitCycles(50);
        bench.write(1, CMD, SRCSWTRIGINREQ);
    });
    run();
    EXPECT_EQ(bench.bytes(kDestination, 16), sequence(16));
    EXPECT_EQ(bench.bytes(0x500, 16), sequence(16, 0x41));
    EXPECT_EQ(bench.status(1) & (STAT_DONE | STAT_ERR), STAT_DONE);
    EXPECT_EQ(bench.status(2) & (STAT_DONE | STAT_ERR), STAT_DONE);
    // One internal request, from channel 1 to channel 2. Channel 0 must not appear, since software
    // took its place.
    EXPECT_EQ(bench.traces.take(), Lines{"INTERNAL_TRIG_REQ OUT_CHANNEL=0x1 IN_CHANNEL=0x2 IS_SRC_TRIG=1"});
}

// A failure of one side while the other works is reported once both have
// stopped; nothing is retried.
TEST(DmacBusError, ASourceErrorWhileTheDestinationWrites) {
    SequenceBench bench;
    bench.start();
    // The failing range is unit 20, the 4 bytes from 0x150. By then earlier units have been read,
    // so the destination has data to write when the error comes.
    bench.memory.failRange(kSource + 20 * 4, kSource + 20 * 4 + 3);
    zrk_test::atStart([&] {
        bench.program(0, Control{}, kSource, kDestination, 64, 64);
        bench.write(0, CMD, ENABLECMD);
    });
    run();
    const uint32_t errorInfo = bench.dmac().DMACH0_CH_ERRINFO.value;
    // Bit 17, which marks a failed write, is in the mask and must be clear: the destination was
    // working but did not fail.
    EXPECT_EQ(errorInfo & (1u << 0 | 1u << 16 | 1u << 17), 1u << 0 | 1u << 16);
    EXPECT_NE(bench.status() & STAT_ERR, 0u);
    EXPECT_EQ(bench.dmac().DMACH0_CH_CMD.value & ENABLECMD, 0u);
    // One access to the failing address and no second one shows that the read is not tried again.
    EXPECT_EQ(std::count_if(bench.memory.accesses.begin(), bench.memory.accesses.end(),
                            [](const periph_rig::SlaveAccess& a) { return a.address == kSource + 80; }),
              1);
}

// The registers must point to the unit that failed, not past it, so software can see where the
// copy broke off.
TEST(DmacBusError, AFailedDestinationWriteStaysTheNextUnit) {
    SequenceBench bench;
    bench.start();
    bench.memory.failRange(kDestination + 5 * 4, kDestination + 5 * 4 + 3);
    zrk_test::atStart([&] {
        bench.program(0, Control{}, kSource, kDestination, 16, 16);
        bench.write(0, CMD, ENABLECMD);
    });
    run();
    EXPECT_EQ(bench.dmac().DMACH0_CH_DESADDR.value, kDestination + 5 * 4);
    // The upper half counts the destination units left. Units 0 to 4 were written, and 16 - 5 = 11
    // includes the failed one.
    EXPECT_EQ(bench.dmac().DMACH0_CH_XSIZE.value >> 16, 11u);
    EXPECT_EQ(bench.dmac().DMACH0_CH_ERRINFO.value & (1u << 0 | 1u << 17), 1u << 0 | 1u << 17);
    EXPECT_NE(bench.status() & STAT_ERR, 0u);
}

// The reset ends a transfer of the higher priority. If that transfer still held its place on the
// bus, the copy of lower priority started right after would wait for good.
TEST(DmacReset, ALowerPriorityCopyCompletesAfterAResetDuringATransfer) {
    SequenceBench bench;
    bench.start();
    Control high;
    high.priority = 5;
    Control low;
    low.priority = 3;
    zrk_test::atStart([&] {
        bench.program(1, high, kSource, 0x2000, 200, 200);
        bench.write(1, CMD, ENABLECMD);
        bench.waitCycles(30);
        // Asserted and released in one instant, with no simulated time between, and channel 0 is
        // programmed in that instant too.
        bench.resetIn.connector.setValue(loom::SignalState::Asserted);
        bench.resetIn.connector.setValue(loom::SignalState::Released);
        bench.program(0, low, kSource, kDestination, 8, 8);
        bench.write(0, CMD, ENABLECMD);
    });
    run();
    EXPECT_EQ(bench.bytes(kDestination, 32), sequence(32));
    EXPECT_EQ(bench.status(0) & (STAT_DONE | STAT_ERR), STAT_DONE);
    // The interrupted copy on channel 1 must not come back after the reset; its enable bit stays
    // clear.
    EXPECT_EQ(bench.dmac().DMACH1_CH_CMD.value & ENABLECMD, 0u);
}

// Either reset during a long copy stops it: the destination keeps what was
// written before the reset. The channel then reads disabled, or, programmed
// again in the instant of the reset or a cycle later, runs its new copy.
struct ResetCase {
    const char* name;
    void (*reset)(SequenceBench&);
};

void PrintTo(const ResetCase& c, std::ostream* os) {
    *os << c.name;
}

// When the channel gets its next command after the reset: not at all, in the same instant, or once
// a clock cycle has passed.
enum class Reuse { Never, AtOnce, OneCycleLater };

class DmacResetDuringACopy : public ::testing::TestWithParam<std::tuple<ResetCase, Reuse>> {};

// Compares the old destination at the moment of the reset with its state at the end. The new
// command writes elsewhere, so a difference must come from the old copy.
TEST_P(DmacResetDuringACopy, NoByteMovesAfterTheReset) {
    constexpr uint32_t kUnits = 200;
    constexpr uint64_t kReused = 0x3000;
    const ResetCase& resetCase = std::get<0>(GetParam());
    const Reuse reuse = std::get<1>(GetParam());
    SequenceBench bench;
    bench.start();
    std::vector<uint8_t> atReset;
    zrk_test::atStart([&] {
        bench.program(0, Control{}, kSource, kDestination, kUnits, kUnits);
        bench.write(0, CMD, ENABLECMD);
        bench.waitCycles(40);
        resetCase.reset(bench);
        // Taken in the same instant as the reset, without a wait, so a transfer that was under way
        // and lands afterwards counts as a failure.
        atReset = bench.bytes(kDestination, kUnits * 4);
        // Leaves the script, not the test: the simulation still runs its full time and the checks
        // follow.
        if (reuse == Reuse::Never) return;
        if (reuse == Reuse::OneCycleLater) bench.waitCycles(1);
        bench.program(0, Control{}, kSource, kReused, 8, 8);
        bench.write(0, CMD, ENABLECMD);
    });
    run();
    const std::vector<uint8_t> copied = bench.bytes(kDestination, kUnits * 4);
    EXPECT_EQ(copied, atReset);
    // With the next check this shows that the reset fell inside the copy; otherwise equal
    // snapshots would say nothing.
    EXPECT_NE(copied[0], 0) << "the copy had begun";
    EXPECT_EQ(copied[kUnits * 4 - 1], 0) << "and had not ended";
    if (reuse == Reuse::Never) {
        // The whole registers are compared, so no status is left from the command that was cut
        // off: neither done nor stopped nor error.
        EXPECT_EQ(bench.read(0, CMD), 0u);
        EXPECT_EQ(bench.status(), 0u);
        return;
    }
    EXPECT_EQ(bench.bytes(kReused, 32), sequence(32));
    EXPECT_EQ(bench.read(0, CMD) & ENABLECMD, 0u);
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_ERR), STAT_DONE);
}

const char* reuseName(Reuse reuse) {
    switch (reuse) {
        case Reuse::Never:
            return "unused";
        case Reuse::AtOnce:
            return "reused at once";
        case Reuse::OneCycleLater:
            return "reused a cycle later";
    }
    // Reached for a value outside the enumeration; it gives the function a result on every path.
    return "";
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, DmacResetDuringACopy,
    ::testing::Combine(
        ::testing::Values(ResetCase{"reset_in",
                                    [](SequenceBench& bench) {
                                        // The input stays asserted. The rows that reuse the
                                        // channel must still copy, so it is the change to asserted
                                        // that resets and not the level.
                                        bench.resetIn.connector.setValue(loom::SignalState::Asserted);
                                    }},
                          ResetCase{"control reset", [](SequenceBench& bench) { bench.controlReset(); }}),
        ::testing::Values(Reuse::Never, Reuse::AtOnce, Reuse::OneCycleLater)),
    [](const ::testing::TestParamInfo<DmacResetDuringACopy::ParamType>& info) {
        // Both names are joined, as in "reset_in reused at once", because row names in a suite
        // must differ and either part alone repeats.
        return testName(std::string(std::get<0>(info.param).name) + " " + reuseName(std::get<1>(info.param)));
    });

// A command that waits for its trigger moves nothing before it, whatever
// came before it in the channel: command A enabled and stopped in the same
// instant (the source fiber asleep, or waiting out a clock cycle of a copy
// a control reset has just ended), a command link stopped in the middle of
// its step, or a pause and resume of the waiting command itself. Its
// trigger then runs it to DONE.
struct TriggerKind {
    const char* name;
    uint32_t use;      // USESRCTRIGIN or USEDESTRIGIN
    uint32_t wait;     // STAT_SRCTRIGINWAIT or STAT_DESTRIGINWAIT
    uint32_t request;  // SRCSWTRIGINREQ or DESSWTRIGINREQ
};

// A way to reach the waiting command. The function calls startWaiting once, at the point its
// scenario needs, and may act on the channel before and after.
struct Prelude {
    const char* name;
    // What comes before and around the waiting command, which `startWaiting`
    // programs and enables on channel 0.
    void (*run)(SequenceBench& bench, const std::function<void()>& startWaiting);
};

void PrintTo(const TriggerKind& kind, std::ostream* os) {
    *os << kind.name;
}

void PrintTo(const Prelude& prelude, std::ostream* os) {
    *os << prelude.name;
}

// Separate areas for the stopped and the waiting command, so a misplaced unit shows which of the
// two moved it.
constexpr uint64_t kStoppedDestination = 0x3000;
constexpr uint64_t kWaitingDestination = 0x3400;
constexpr uint32_t USEDESTRIGIN = 1u << 26;
constexpr uint32_t DESSWTRIGINREQ = 1u << 20;
constexpr uint32_t STAT_DESTRIGINWAIT = 1u << 25;

// Command A: a copy enabled and stopped at once, before its first unit.
void enableAndStop(SequenceBench& bench) {
    bench.program(0, Control{}, kSource, kStoppedDestination, 4, 4);
    bench.write(0, CMD, ENABLECMD);
    bench.write(0, CMD, STOPCMD);
}

class DmacWaitingCommand : public ::testing::TestWithParam<std::tuple<Prelude, TriggerKind>> {};

// The prelude brings the channel to its waiting command, 100 cycles then pass, and memory and
// status are noted just before the request. Data found at that moment was moved without a trigger.
TEST_P(DmacWaitingCommand, MovesNothingBeforeItsTrigger) {
    const Prelude& prelude = std::get<0>(GetParam());
    const TriggerKind& kind = std::get<1>(GetParam());
    SequenceBench bench;
    bench.start();
    std::vector<uint8_t> beforeTrigger;
    uint32_t waitingStatus = 0;
    zrk_test::atStart([&] {
        prelude.run(bench, [&] {
            Control control;
            control.extra = kind.use;
            bench.program(0, control, kSource + 0x40, kWaitingDestination, 4, 4);
            bench.write(0, CMD, ENABLECMD);
        });
        bench.waitCycles(100);
        beforeTrigger = bench.bytes(kWaitingDestination, 16);
        waitingStatus = bench.status();
        bench.write(0, CMD, kind.request);
    });
    run();
    EXPECT_EQ(bench.bytes(kStoppedDestination, 16), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(beforeTrigger, std::vector<uint8_t>(16, 0));
    // Paused and done must be clear as well: the command has to be waiting for its trigger, not
    // held or finished for another reason.
    EXPECT_EQ(waitingStatus & (kind.wait | STAT_PAUSED | STAT_DONE), kind.wait);
    EXPECT_EQ(bench.bytes(kWaitingDestination, 16), sequence(16, 0x41));
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_ERR | STAT_SRCTRIGINWAIT | STAT_DESTRIGINWAIT), STAT_DONE);
    // The whole command register is zero, so neither the enable nor the software request is left
    // standing.
    EXPECT_EQ(bench.read(0, CMD), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, DmacWaitingCommand,
    ::testing::Combine(
        ::testing::Values(Prelude{"after a stopped command",
                                  [](SequenceBench& bench, const std::function<void()>& startWaiting) {
                                      enableAndStop(bench);
                                      startWaiting();
                                  }},
                          Prelude{"after a stopped command ended by a reset",
                                  [](SequenceBench& bench, const std::function<void()>& startWaiting) {
                                      bench.program(0, Control{}, kSource, kDestination, 200, 200);
                                      bench.write(0, CMD, ENABLECMD);
                                      bench.waitCycles(40);
                                      // Ends a running copy without letting time pass, so the
                                      // source side is still waiting out a cycle of that copy when
                                      // the next commands arrive.
                                      bench.controlReset();
                                      enableAndStop(bench);
                                      startWaiting();
                                  }},
                          Prelude{"after a link stopped while it waits to read its element",
                                  [](SequenceBench& bench, const std::function<void()>& startWaiting) {
                                      Control linkOnly;
                                      linkOnly.xtype = 0;
                                      bench.program(0, linkOnly, kSource, kStoppedDestination, 4, 4);
                                      // With no data to move, the command goes straight to its
                                      // link, which the stop below has to catch before the element
                                      // is read.
                                      bench.write(0, LINKADDR, kElement | 1);
                                      bench.write(0, CMD, ENABLECMD);
                                      // Half a cycle: the link step is waiting out its first.
                                      sc_core::wait(
                                          sc_core::sc_time(0.5 / DmacBench::kClockHz, sc_core::SC_SEC));
                                      bench.write(0, CMD, STOPCMD);
                                      // The link address outlives the stop, and the setup of the
                                      // next command does not write it. Left in place, the waiting
                                      // command would link to the empty element when done and end
                                      // in an error.
                                      bench.write(0, LINKADDR, 0);
                                      startWaiting();
                                  }},
                          Prelude{"paused and resumed",
                                  [](SequenceBench& bench, const std::function<void()>& startWaiting) {
                                      startWaiting();
                                      // Pauses the command in the instant it was enabled. Neither
                                      // the pause nor the resume 10 cycles later may count as the
                                      // trigger.
                                      bench.write(0, CMD, PAUSECMD);
                                      bench.waitCycles(10);
                                      bench.write(0, CMD, RESUMECMD);
                                  }}),
        ::testing::Values(TriggerKind{"source", USESRCTRIGIN, STAT_SRCTRIGINWAIT, SRCSWTRIGINREQ},
                          TriggerKind{"destination", USEDESTRIGIN, STAT_DESTRIGINWAIT, DESSWTRIGINREQ})),
    [](const ::testing::TestParamInfo<DmacWaitingCommand::ParamType>& info) {
        return testName(std::string(std::get<0>(info.param).name) + " " + std::get<1>(info.param).name);
    });

// STOP wins over a PAUSE however the two arrive: the channel ends stopped
// with no command bit left set, and the next command copies.
struct HaltCase {
    const char* name;
    uint32_t extra;  // CH_CTRL bits of the command halted
    void (*halt)(SequenceBench&);
};

void PrintTo(const HaltCase& c, std::ostream* os) {
    *os << c.name;
}

class DmacStopOverPause : public ::testing::TestWithParam<HaltCase> {};

// Halts a running or waiting command, lets 20 cycles pass and starts an ordinary copy. A pause
// left over from the halt would hold that copy and keep its data from arriving.
TEST_P(DmacStopOverPause, TheNextCommandCopies) {
    constexpr uint64_t kNext = 0x3000;
    const HaltCase& c = GetParam();
    SequenceBench bench;
    bench.start();
    // Starts with all bits set, so the check for zero fails unless the script really read the
    // register.
    uint32_t stoppedCommand = 0xFFFFFFFF;
    uint32_t stoppedStatus = 0;
    zrk_test::atStart([&] {
        Control control;
        control.extra = c.extra;
        bench.program(0, control, kSource, kDestination, 200, 200);
        bench.write(0, CMD, ENABLECMD);
        bench.waitCycles(40);
        c.halt(bench);
        bench.waitCycles(20);
        stoppedCommand = bench.read(0, CMD);
        stoppedStatus = bench.status();
        // Uses a default Control, so in the row with a trigger the next command does not wait for
        // one and must copy at once.
        bench.program(0, Control{}, kSource, kNext, 8, 8);
        bench.write(0, CMD, ENABLECMD);
    });
    run();
    EXPECT_EQ(stoppedCommand, 0u);
    EXPECT_EQ(stoppedStatus & (STAT_STOPPED | STAT_ERR), STAT_STOPPED);
    EXPECT_EQ(bench.bytes(kNext, 32), sequence(32));
    // STOPPED and PAUSED are in the mask because the new command has to clear what the halted one
    // left in the status.
    EXPECT_EQ(bench.status() & (STAT_DONE | STAT_ERR | STAT_STOPPED | STAT_PAUSED), STAT_DONE);
    EXPECT_EQ(bench.read(0, CMD), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, DmacStopOverPause,
    ::testing::Values(HaltCase{"PAUSE then STOP in one instant", 0,
                               [](SequenceBench& bench) {
                                   // Two writes with no time between: the stop finds a pause that
                                   // has been asked for but may not have taken effect yet.
                                   bench.write(0, CMD, PAUSECMD);
                                   bench.write(0, CMD, STOPCMD);
                               }},
                      HaltCase{"PAUSE and STOP in one write", 0,
                               [](SequenceBench& bench) { bench.write(0, CMD, PAUSECMD | STOPCMD); }},
                      HaltCase{"PAUSE then STOP a cycle later", 0,
                               [](SequenceBench& bench) {
                                   bench.write(0, CMD, PAUSECMD);
                                   // One cycle lets the channel begin to act on the pause, so the
                                   // stop meets it at a later stage than in the first row.
                                   bench.waitCycles(1);
                                   bench.write(0, CMD, STOPCMD);
                               }},
                      HaltCase{"PAUSE then STOP while waiting for a trigger", USESRCTRIGIN,
                               [](SequenceBench& bench) {
                                   // The row's control bit makes the source wait for a trigger
                                   // that is not sent, so no data moves and the halt must work
                                   // without a unit boundary to act on.
                                   bench.write(0, CMD, PAUSECMD);
                                   bench.write(0, CMD, STOPCMD);
                               }}),
    [](const ::testing::TestParamInfo<HaltCase>& info) { return testName(info.param.name); });

}  // namespace
}  // namespace dma_test::sequences
