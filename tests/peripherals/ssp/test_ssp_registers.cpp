// The serial port's registers and data paths: transfers that receive what
// the peer answers (or a 0 word), the receive FIFO with its status, overrun,
// DMA requests and the receive interrupt as a level, the interrupt clear,
// the access rules and the messages of invalid offsets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/peripherals/ssp/ssp_bench.h"

namespace ssp_test {
namespace {

using Strings = std::vector<std::string>;
using Words = std::vector<uint32_t>;

// Drives words through the port in both directions and compares the status, interrupt and DMA
// logs. A write to SSPDR sends a word and also brings one back, the peer's answer or a zero;
// peer.send puts a word into the same receive FIFO directly. Each test builds its own bench, so
// FIFO and logs start empty. The logs grow over a whole test, which is why later comparisons
// repeat earlier entries.
TEST(SspTransfer, WriteWithoutAnAnswerReceivesAZeroWord) {
    SspBench ssp;
    ssp.expect("after reset", SSPSR, 0x3);
    ssp.write("send", SSPDR, 0xABCD1234);
    EXPECT_EQ(ssp.peer.sent, Words{0xABCD1234}) << "the whole word goes out";
    ssp.expect("a word received", SSPSR, 0x7);
    ssp.expect("it is 0", SSPDR, 0);
    ssp.expect("empty again", SSPSR, 0x3);
    EXPECT_EQ(ssp.dma.requests, (Words{1, 1})) << "one for the receive, one for the read";
}

TEST(SspTransfer, PeerAnsweringInsideTheTransferGivesItsWordAndNoZero) {
    SspBench ssp;
    // The answer arrives while the txd call is still running, so the port already has its word
    // when the call returns and adds no zero. Only the low 16 bits are kept: 0x1BEEF is read as
    // 0xBEEF.
    ssp.peer.answerWith(0x1BEEF);
    ssp.write("send", SSPDR, 5);
    ssp.expect("its word, 16 bits", SSPDR, 0xBEEF);
    ssp.expect("nothing else", SSPSR, 0x3);
}

TEST(SspTransfer, DrainLoopEnds) {
    SspBench ssp;
    for (uint32_t word : {0x11u, 0x22u, 0x33u}) ssp.peer.send(word);
    Words drained;
    // Bit 2 of SSPSR stays set while words are held. The guard ends the loop after 20 rounds, so a
    // bit that stuck would fail the comparison rather than hang the test.
    for (int guard = 0; guard < 20 && (ssp.read(SSPSR) & 0x4) != 0; ++guard)
        drained.push_back(ssp.read(SSPDR));
    EXPECT_EQ(drained, (Words{0x11, 0x22, 0x33}));
}

TEST(SspTransfer, UnboundPeersGetNoCallsAndTheZeroWordStillArrives) {
    SspBench ssp(false);
    ssp.write("send", SSPDR, 7);
    ssp.expect("a word received", SSPSR, 0x7);
}

TEST(SspReceive, NinthUnreadWordOverrunsAndEveryOneAssertsAgain) {
    SspBench ssp;
    ssp.write("unmask overrun", SSPIMSC, 0x1);
    // The FIFO holds eight words. Words 8 and 9 are dropped, leaving 0 to 7 for the reads below,
    // and each of the two drives rorintr and intr again.
    for (uint32_t word = 0; word < 10; ++word) ssp.peer.send(word);
    ssp.expect("full", SSPSR, 0xF);
    // Bit 3 is already set after reset; the overrun adds bit 0.
    ssp.expect("overrun raw", SSPRIS, 0x9);
    EXPECT_EQ(ssp.interrupts.levels, (Strings{"rorintr=A", "intr=A", "rorintr=A", "intr=A"}));
    // An arrival requests 1 while fewer than four words are held and 2 from the fourth on; the two
    // dropped words request nothing.
    EXPECT_EQ(ssp.dma.requests, (Words{1, 1, 1, 2, 2, 2, 2, 2}));
    ssp.write("clear", SSPICR, 0x1);
    EXPECT_EQ(ssp.interrupts.levels.back(), "intr=R");
    for (uint32_t word = 0; word < 8; ++word) {
        ssp.expect("in order", SSPDR, word);
        if (word == 0) ssp.expect("no longer full", SSPSR, 0x7);
    }
}

TEST(SspReceive, ReceiveInterruptFollowsItsCondition) {
    SspBench ssp;
    ssp.write("unmask receive", SSPIMSC, 0x4);
    for (uint32_t word = 0; word < 5; ++word) ssp.peer.send(word);
    EXPECT_TRUE(ssp.interrupts.levels.empty()) << "nothing raised on arrival";
    // The read that goes from five words to four raises the interrupt, although four were held on
    // the way up without effect. The next arrival makes five again and lowers it.
    ssp.expect("first", SSPDR, 0);
    EXPECT_EQ(ssp.interrupts.levels, (Strings{"rxintr=A", "intr=A"})) << "four words left";
    ssp.peer.send(5);
    EXPECT_EQ(ssp.interrupts.levels, (Strings{"rxintr=A", "intr=A", "rxintr=R", "intr=R"}))
        << "five words held";
    ssp.expect("raw bit cleared", SSPRIS, 0x8);
    ssp.expect("second", SSPDR, 1);
    ssp.write("mask receive", SSPIMSC, 0);
    ssp.write("unmask again", SSPIMSC, 0x4);
    EXPECT_EQ(ssp.interrupts.levels, (Strings{"rxintr=A", "intr=A", "rxintr=R", "intr=R", "rxintr=A",
                                              "intr=A", "rxintr=R", "intr=R"}))
        << "masking lowers it; unmasking raises nothing";
    ssp.expect("masked status", SSPMIS, 0x4);
    // Five arrivals give 1, 1, 1, 2, 2; then the first read gives 1, the sixth arrival 2 and the
    // second read 1, even with four words left.
    EXPECT_EQ(ssp.dma.requests, (Words{1, 1, 1, 2, 2, 1, 2, 1}));
}

TEST(SspReceive, ReadOfAnEmptyFifoRaisesTheReceiveInterrupt) {
    SspBench ssp;
    ssp.write("unmask receive", SSPIMSC, 0x4);
    ssp.expect("empty", SSPDR, 0);
    ssp.expect("raw", SSPRIS, 0xC);
    EXPECT_EQ(ssp.interrupts.levels, (Strings{"rxintr=A", "intr=A"}));
    EXPECT_EQ(ssp.dma.requests, Words{1});
}

TEST(SspReceive, ResetKeepsTheFifoAndLowersThePendingReceiveInterrupt) {
    SspBench ssp;
    ssp.write("unmask receive", SSPIMSC, 0x4);
    ssp.peer.send(0x42);
    ssp.peer.send(0x43);
    ssp.expect("raises", SSPDR, 0x42);
    // Reset returns the mask to 0 and the raw bits to 0x8 and releases both lines, but leaves 0x43
    // waiting in the FIFO.
    ssp.dut.drive().reset(0);
    ssp.expect("the word is kept", SSPSR, 0x7);
    ssp.expect("raw at reset", SSPRIS, 0x8);
    ssp.expect("mask at reset", SSPIMSC, 0);
    EXPECT_EQ(ssp.interrupts.levels, (Strings{"rxintr=A", "intr=A", "rxintr=R", "intr=R"}));
    ssp.expect("still there", SSPDR, 0x43);
}

TEST(SspRegisters, InterruptClearDeassertsInOrderAndKeepsTheRawBits) {
    SspBench ssp;
    ssp.write("unmask overrun", SSPIMSC, 0x1);
    for (uint32_t word = 0; word < 9; ++word) ssp.peer.send(word);
    ssp.write("clear both", SSPICR, 0x3);
    // rtintr is released first although it was not asserted before, and each line is followed by
    // its own intr release.
    EXPECT_EQ(ssp.interrupts.levels,
              (Strings{"rorintr=A", "intr=A", "rtintr=R", "intr=R", "rorintr=R", "intr=R"}));
    ssp.expect("masked still shows it", SSPMIS, 0x1);
    ssp.expect("reads 0", SSPICR, 0);
}

TEST(SspRegisters, AccessRulesAndNarrowReads) {
    SspBench ssp;
    ssp.write("control", SSPCR0, 0xAABBCCDD);
    ssp.cpu.readChecked("upper half", {SSPCR0 + 2, 2}, 0xAABB);
    ssp.cpu.readChecked("misaligned", {SSPCR0 + 1, 2}, 0, qfx::Tx_Result::ABORT);
    ssp.cpu.readChecked("too wide", {SSPCR0, 8}, 0, qfx::Tx_Result::ABORT);
    ssp.write("prescale", SSPCPSR, 0xFF);
    ssp.expect("bit 0 forced to 0", SSPCPSR, 0xFE);
    // A one-byte write: only the byte supplied is taken.
    ASSERT_EQ(ssp.cpu.write({SSPCR0, 1}, std::vector<uint8_t>{0x5A}), qfx::Tx_Result::OK);
    // The register is replaced, not merged: 0xAABBCCDD becomes 0x5A, not 0xAABBCC5A.
    ssp.expect("one byte written", SSPCR0, 0x5A);
}

TEST(SspRegisters, ByteReadOfTheDataRegisterPopsAWholeEntry) {
    SspBench ssp;
    ssp.peer.send(0x1234);
    ssp.peer.send(0x5678);
    // The low byte 0x34 is lost with this read, so a word cannot be fetched one byte at a time.
    ssp.cpu.readChecked("bits 15:8", {SSPDR + 1, 1}, 0x12);
    ssp.expect("next entry", SSPDR, 0x5678);
}

TEST(SspRegisters, IdentificationBytes) {
    SspBench ssp;
    const uint32_t expected[] = {0x23, 0xC2, 0x05, 0x00, 0x0D, 0xF0, 0x05, 0xB1};
    for (uint32_t i = 0; i < 8; ++i) ssp.expect("identification", 0xFE0 + 4 * i, expected[i]);
    // 0x1FE0 modulo 0x1000 is 0xFE0, so the first identification byte appears again.
    ssp.expect("the bus slave's window is 4 KiB", 0x1FE0, 0x23);
}

TEST(SspRegisters, InvalidOffsetsPrintTheirLines) {
    SspBench ssp;
    testing::internal::CaptureStdout();
    ssp.expect("unlisted", 0x028, 0);
    ssp.cpu.writeChecked("unaligned write still succeeds", {0x009, 1}, 0x1);
    ssp.write("identification", 0xFE0, 7);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed,
              "ssp: Access(read) Error: Invalid address 0x28\n"
              "ssp: Access(write) Error: Invalid address 0x9\n"
              "ssp: Access(write) Error: Invalid address 0xfe0\n");

    // Each line is out before whatever the program writes next, also past
    // the standard output's buffer.
    testing::internal::CaptureStdout();
    ssp.expect("unlisted", 0x028, 0);
    // The system call goes straight to the descriptor, past the stdio buffer, so a line still held
    // there would appear after "next".
    ASSERT_EQ(::write(STDOUT_FILENO, "next\n", 5), 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ssp: Access(read) Error: Invalid address 0x28\nnext\n");
    ssp.expect("identification unchanged", 0xFE0, 0x23);
}

}  // namespace
}  // namespace ssp_test
