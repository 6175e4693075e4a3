// The packet memory: allocation and the free lists, the layout of received
// frames and their admission, transmit byte counts, the data port's pointer,
// the receive-side commands and the frame dump.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdlib>

#include "tests/net/smsc/smsc_fixture.h"

namespace net_test {
namespace {

const loom::Params kLargestMemory = {{"enabled", "true"}, {"cache_size", "131072"}};

// Leaves bank 2 selected, and the tests rely on that when they go on to PNR, POINTER or DATA
// without selecting a bank.
void command(SmscUnderTest& t, uint32_t code) {
    t.bus.selectBank(2);
    t.bus.write(offset::MMU_COMMAND, code, 1);
}

// The memory here is 8192 bytes, enough for four packets of 2048. The fifth request answers 0x80
// instead of a packet number, and the ALLOC bit is set even then, so a driver has to look at the
// number and not at the interrupt alone.
TEST(SmscPacketMemory, FourAllocationsFillTheSmallestMemory) {
    SmscUnderTest t;
    for (uint32_t expected = 0; expected < 5; ++expected) {
        command(t, command::ALLOCATE);
        const uint32_t allocated = t.bus.read(offset::PNR + 1, 1);
        EXPECT_EQ(allocated, expected < 4 ? expected : 0x80u) << "allocation " << expected;
        EXPECT_EQ(t.core().stored(smsc_reg::INTERRUPT) & smsc_int::ALLOC, smsc_int::ALLOC);
        t.bus.selectBank(0);
        // Offset 9 is the high byte of MIR, which counts free packets: 3, 2, 1, 0, and still 0
        // after the failed request.
        EXPECT_EQ(t.bus.read(9, 1), expected < 4 ? 3 - expected : 0u) << "free units";
    }
}

// Both free lists work as stacks. Packets 0 and 2 are released in that order, so the next
// allocation answers 2. The pages of a packet are released from slot 0 to slot 7, so slot 7's page
// is handed out first and slot 0's page returns as the eighth.
TEST(SmscPacketMemory, ReleasedPacketsAndPagesAreReusedLastReleasedFirst) {
    SmscUnderTest t;
    for (int i = 0; i < 3; ++i) command(t, command::ALLOCATE);
    for (const uint32_t packet : {0u, 2u}) {
        t.bus.write(offset::PNR, packet, 1);
        command(t, command::RELEASE);
    }
    command(t, command::ALLOCATE);
    EXPECT_EQ(t.bus.read(offset::PNR + 1, 1), 2u);
    uint8_t* first = t.mmu().packetByte(2, 0);
    t.bus.write(offset::PNR, 2, 1);
    command(t, command::RELEASE);
    command(t, command::ALLOCATE);
    EXPECT_EQ(t.mmu().packetByte(2, 7 * MMU::kPageBytes), first)
        << "slot 0's page, released first, comes last";
}

// A stored frame is a 4-byte header, the data, a pad byte if the length is even, and a control
// byte. So 60 bytes take 4 + 60 + 1 + 1 = 66, and 61 bytes take 4 + 61 + 1 = 66 as well. The
// control byte is at byteCount - 1.
struct ReceivedLayout {
    uint32_t length;
    uint16_t byteCount;
    uint8_t statusHigh;
    uint32_t controlOffset;
    uint8_t control;
};

TEST(SmscPacketMemory, ReceivedFramesGetHeaderPadAndControlByte) {
    const ReceivedLayout cases[] = {
        {60, 66, 0x00, 65, 0x40},
        {61, 66, 0x10, 65, 0x60},
        {2042, 2048, 0x00, 2047, 0x40},
    };
    for (const ReceivedLayout& c : cases) {
        SmscUnderTest t(kLargestMemory);
        const Frame frame = testFrame(c.length, 7);
        ASSERT_TRUE(t.mmu().canReceive(c.length)) << c.length;
        t.mmu().receive(c.length, 0x0201, frame.data());
        const uint32_t packet = t.mmu().receiveFifo().head();
        const auto byte = [&](uint32_t at) { return *t.mmu().packetByte(packet, at); };
        EXPECT_EQ(byte(0), 0x01) << c.length;
        // An odd length adds 0x10 to the high status byte and 0x20 to the control byte. Since 60
        // and 61 share the count 66, these bits are what tells a driver the true length.
        EXPECT_EQ(byte(1), 0x02 | c.statusHigh) << c.length;
        EXPECT_EQ(byte(2) | byte(3) << 8, c.byteCount) << c.length;
        for (uint32_t i = 0; i < c.length; ++i) ASSERT_EQ(byte(4 + i), frame[i]) << c.length << " byte " << i;
        if (c.length % 2 == 0) {
            EXPECT_EQ(byte(4 + c.length), 0) << "pad";
        }
        EXPECT_EQ(byte(c.controlOffset), c.control) << c.length;
        EXPECT_EQ(t.core().stored(smsc_reg::INTERRUPT) & smsc_int::RCV, smsc_int::RCV);
    }
}

TEST(SmscPacketMemory, AFullSizedFrameNeedsFourteenFreePages) {
    SmscUnderTest t;
    command(t, command::ALLOCATE);
    command(t, command::ALLOCATE);
    const Frame small = testFrame(60);
    t.mmu().receive(60, 0, small.data());
    t.mmu().receive(60, 0, small.data());
    // The memory has 32 pages of 256 bytes. Two allocations take 8 pages each, but a received
    // frame takes only what it needs: 66 bytes fit in one page. That leaves 32 - 16 - 2 = 14, and
    // the third small frame tips the balance.
    EXPECT_EQ(t.mmu().freePages(), 14u);
    EXPECT_TRUE(t.mmu().canReceive(1514));
    t.mmu().receive(60, 0, small.data());
    EXPECT_FALSE(t.mmu().canReceive(1514));
}

TEST(SmscPacketMemory, FramesLongerThanAPacketAreRefusedAndDrainedAway) {
    SmscUnderTest t(kLargestMemory);
    // 2043 is one more than the longest frame accepted. 65568 is 65536 + 32, so a length cut to 16
    // bits would pass for a frame of 32 bytes.
    for (const uint32_t length : {2043u, 65568u}) EXPECT_FALSE(t.mmu().canReceive(length)) << length;
    RecordingBackend& backend = t.record();
    backend.queued = {testFrame(65568), testFrame(2043), testFrame(60, 3)};
    t.smsc->drainReceived();
    // A frame that can never fit is taken and discarded. Left in the queue, it would hold up every
    // frame behind it.
    EXPECT_TRUE(backend.queued.empty()) << "the long frames do not block the short one";
    EXPECT_EQ(t.mmu().receiveFifo().count(), 1u);
    t.driver.start();
    const auto received = t.driver.receive();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->frame, testFrame(60, 3));
}

TEST(SmscPacketMemory, AFrameThatDoesNotFitWaitsOrIsDroppedByBackEndKind) {
    for (const bool virtualEthernet : {false, true}) {
        SmscUnderTest t;
        RecordingBackend& backend = t.record(virtualEthernet);
        // Three packets take 24 of the 32 pages, and the 8 left are too few for a full-sized
        // frame.
        for (int i = 0; i < 3; ++i) command(t, command::ALLOCATE);
        backend.queued = {testFrame(1514), testFrame(60)};
        t.smsc->drainReceived();
        // A signalled back-end keeps the frame at the head of its queue, and the short frame waits
        // behind it. Virtual Ethernet loses the long frame, and the drain ends there with the
        // short one still queued.
        EXPECT_EQ(backend.queued.size(), virtualEthernet ? 1u : 2u) << virtualEthernet;
        EXPECT_TRUE(t.mmu().receiveFifo().empty());
    }
}

// The byte count includes 6 bytes of overhead, and control bit 0x20 marks an odd length, which has
// no pad byte. The length sent is byteCount - 6, plus 1 when the bit is set: 66 gives 60, and 5
// with the bit gives 0. A negative result is invalid.
struct TransmitCount {
    uint16_t byteCount;
    uint8_t control;
    int32_t sentLength;  // -1: nothing sent, reported invalid
};

TEST(SmscPacketMemory, ShortByteCountsSendEmptyFramesOrAreInvalidAndStillComplete) {
    const TransmitCount cases[] = {{5, 0x20, 0}, {5, 0x00, -1}, {4, 0x20, -1}, {0, 0x20, -1}, {66, 0x00, 60}};
    for (const TransmitCount& c : cases) {
        SmscUnderTest t;
        RecordingBackend& backend = t.record();
        t.driver.start(false);
        command(t, command::ALLOCATE);
        t.bus.write(offset::PNR, 0, 1);
        t.bus.write(offset::POINTER, kPointerAutoIncrement, 2);
        // Four bytes from offset 0: a zero status word, then the byte count at offsets 2 and 3.
        t.bus.write(offset::DATA, c.byteCount << 16, 4);
        // The control byte is the last byte counted, and a count of 0 has none, so offset 0 is
        // used instead of going below it. For a count of 4 it lands on offset 3 and turns the
        // stored count into 0x2004, yet the report still says x4: the upper bits do not count.
        t.bus.write(offset::POINTER, c.byteCount == 0 ? 0 : c.byteCount - 1, 2);
        t.bus.write(offset::DATA, c.control, 1);
        command(t, command::ENQUEUE);
        if (c.sentLength < 0) {
            EXPECT_TRUE(backend.sent.empty()) << c.byteCount;
            char text[64];
            std::snprintf(text, sizeof text, "MMU: Invalid Tx Packet #x0 len x%X", c.byteCount);
            EXPECT_EQ(t.diagnostics.back(), text);
        } else {
            ASSERT_EQ(backend.sent.size(), 1u) << c.byteCount;
            EXPECT_EQ(backend.sent[0].size(), static_cast<std::size_t>(c.sentLength));
        }
        // An invalid packet completes like one that was sent. Otherwise it would stay at the head
        // of the queue and block later packets.
        EXPECT_EQ(t.bus.read(offset::FIFO_PORTS, 1), 0u) << "completed: " << c.byteCount;
        EXPECT_EQ(t.bus.read(offset::INTERRUPT, 1) & 0x06, 0x02);
    }
}

TEST(SmscPacketMemory, AutoReleaseOnlyForATakenFrame) {
    for (const bool accept : {true, false}) {
        SmscUnderTest t;
        RecordingBackend& backend = t.record();
        backend.accept = accept;
        t.driver.start(true);
        ASSERT_TRUE(t.driver.send(testFrame(60)));
        // Auto-release frees the packet only when the back-end took the frame. A refused frame
        // keeps its memory and goes to the completion FIFO, where the driver can find it.
        EXPECT_EQ(t.mmu().isAllocated(0), !accept);
        EXPECT_EQ(t.mmu().completionFifo().count(), accept ? 0u : 1u);
    }
}

TEST(SmscPacketMemory, EnqueuedFramesWaitUntilTransmitIsEnabled) {
    SmscUnderTest t;
    RecordingBackend& backend = t.record();
    // Sending succeeds here because it only queues the packet. Enabling transmit later sends what
    // is waiting, in the order it was queued.
    ASSERT_TRUE(t.driver.send(testFrame(60, 1)));
    ASSERT_TRUE(t.driver.send(testFrame(61, 2)));
    EXPECT_TRUE(backend.sent.empty());
    t.driver.start();
    EXPECT_EQ(backend.sent, (std::vector<Frame>{testFrame(60, 1), testFrame(61, 2)}));
}

TEST(SmscPacketMemory, DataPortOnUnallocatedPacketsAndPastTheLastPage) {
    SmscUnderTest t;
    t.bus.selectBank(2);
    // Packet 5 was never allocated, so data accesses have no memory behind them: a write is
    // dropped, a read gives 0, and each leaves its own diagnostic.
    t.bus.write(offset::PNR, 5, 1);
    t.bus.write(offset::DATA, 0xAB, 1);
    EXPECT_EQ(t.diagnostics.back(), "MMU: DataWrite on unalloc packet x5");
    t.bus.write(offset::POINTER, kPointerRead, 2);
    EXPECT_EQ(t.bus.read(offset::DATA, 1), 0u);
    EXPECT_EQ(t.diagnostics.back(), "MMU: DataRead on unalloc packet x5");
    t.bus.write(offset::POINTER, kPointerReceive | kPointerRead, 2);
    EXPECT_EQ(t.bus.read(offset::DATA, 1), 0u) << "receive area with nothing received";
}

TEST(SmscPacketMemory, AutoIncrementWrapsTheLowElevenBitsAndKeepsTheRest) {
    SmscUnderTest t;
    command(t, command::ALLOCATE);
    t.bus.write(offset::PNR, 0, 1);
    // Bit 0x0800 lies just above the eleven address bits. It is set so that a carry out of them
    // would show: the pointer would then go to 0x1000 in place of returning to 0x0800.
    const uint16_t start = kPointerAutoIncrement | kPointerRead | 0x0800;
    t.bus.write(offset::POINTER, start, 2);
    for (int i = 0; i < 2047; ++i) t.bus.read(offset::DATA, 1);
    EXPECT_EQ(t.core().stored16(smsc_reg::POINTER_LO), start | 0x7FF);
    t.bus.read(offset::DATA, 1);
    EXPECT_EQ(t.core().stored16(smsc_reg::POINTER_LO), start);
    EXPECT_EQ(t.mmu().lastDataByte(), 0xCC) << "memory after a reset";
}

// The pointer column mixes flags and address. 0x4FFE has address 0x7FE, so four steps end at
// address 2 with the upper bits kept, which gives 0x4802.
struct WordWrite {
    const char* what;
    uint32_t pnr;
    uint16_t pointer;
    uint16_t pointerAfter;
    // Packet 0's offsets of the word's four bytes, -1 where a byte lands on
    // no memory; a byte written twice keeps the later one.
    int32_t offsets[4];
};

// The bus path's 4-byte data writes, in the one-page case it takes straight
// into memory and in every case it leaves to the byte rules.
TEST(SmscPacketMemory, FourByteDataWritesFollowThePointerByteByByte) {
    const WordWrite cases[] = {
        {"within a page", 0, 0x4010, 0x4014, {0x10, 0x11, 0x12, 0x13}},
        {"across a page", 0, 0x40FE, 0x4102, {0xFE, 0xFF, 0x100, 0x101}},
        {"low eleven bits wrap", 0, 0x4FFE, 0x4802, {0x7FE, 0x7FF, 0, 1}},
        {"no auto-increment", 0, 0x0010, 0x0010, {-1, -1, -1, 0x10}},
        {"unallocated packet", 5, 0x4010, 0x4010, {-1, -1, -1, -1}},
    };
    // Four different bytes, stored low byte first, so a swapped or repeated byte is visible.
    // Without auto-increment all four go to offset 0x10 and the last, 0xD4, remains.
    const uint32_t word = 0xD4C3B2A1;
    for (const WordWrite& c : cases) {
        SmscUnderTest t;
        command(t, command::ALLOCATE);
        t.bus.write(offset::PNR, c.pnr, 1);
        t.bus.write(offset::POINTER, c.pointer, 2);
        t.bus.write(offset::DATA, word, 4);
        EXPECT_EQ(t.core().stored16(smsc_reg::POINTER_LO), c.pointerAfter) << c.what;
        std::vector<uint8_t> expected(MMU::kPacketBytes, 0xCC);
        for (int i = 0; i < 4; ++i)
            if (c.offsets[i] >= 0)
                expected[static_cast<std::size_t>(c.offsets[i])] = static_cast<uint8_t>(word >> 8 * i);
        std::vector<uint8_t> memory(MMU::kPacketBytes);
        // The whole packet is compared against the 0xCC fill, so a byte written outside the
        // expected offsets fails the case too.
        for (uint32_t at = 0; at < MMU::kPacketBytes; ++at) memory[at] = *t.mmu().packetByte(0, at);
        EXPECT_EQ(memory, expected) << c.what;
        if (c.pnr == 5) {
            EXPECT_EQ(t.diagnostics.back(), "MMU: DataWrite on unalloc packet x5");
        }
    }
}

TEST(SmscPacketMemory, FourByteWritesAtTheDataOffsetOfAnotherBankOrWhileDisabledMoveNoData) {
    for (const bool enabled : {true, false}) {
        SmscUnderTest t(enabled ? loom::Params{{"enabled", "true"}} : loom::Params{});
        command(t, command::ALLOCATE);
        t.bus.write(offset::PNR, 0, 1);
        t.bus.write(offset::POINTER, kPointerAutoIncrement, 2);
        t.bus.selectBank(0);
        // Bank 0: MIR (low ignored, high stored) and RPCR.
        t.bus.write(offset::DATA, 0x1234ABCD, 4);
        // When enabled, the pointer still has address 0, so the write did not go through the data
        // port. When disabled, even the earlier pointer write had no effect, and the register is
        // 0.
        EXPECT_EQ(t.core().stored16(smsc_reg::POINTER_LO), enabled ? kPointerAutoIncrement : 0u);
        // The write covers offsets 8 to 11, so its upper half 0x1234 goes to the register at
        // offset 10.
        EXPECT_EQ(t.core().stored16(10), enabled ? 0x1234u : 0u) << "RPCR";
        if (enabled) {
            EXPECT_EQ(*t.mmu().packetByte(0, 0), 0xCC);
        }
    }
}

TEST(SmscPacketMemory, RemovingFromAnEmptyReceiveFifoDoesNotDrain) {
    SmscUnderTest t;
    RecordingBackend& backend = t.record();
    backend.queued = {testFrame(60)};
    // The removal finds nothing to remove, and the waiting frame must stay with the back-end. A
    // real removal further down frees a place in the FIFO and starts the drain.
    command(t, command::REMOVE_RX);
    EXPECT_EQ(backend.queued.size(), 1u);
    const Frame frame = testFrame(61);
    t.mmu().receive(61, 0, frame.data());
    command(t, command::REMOVE_RX);
    EXPECT_TRUE(backend.queued.empty()) << "a removal drains";
    EXPECT_TRUE(t.mmu().isAllocated(0)) << "command 3 keeps the packet";
}

TEST(SmscPacketMemory, ResetOfTheTransmitFifosEmptiesBoth) {
    SmscUnderTest t;
    RecordingBackend& backend = t.record();
    // Without auto-release the first frame stays in the completion FIFO. Clearing TCR then keeps
    // the second in the pending FIFO, so both hold an entry before the reset.
    t.driver.start(false);
    ASSERT_TRUE(t.driver.send(testFrame(60)));
    t.bus.selectBank(0);
    t.bus.write(offset::TCR, 0, 2);
    ASSERT_TRUE(t.driver.send(testFrame(60)));
    command(t, command::RESET_TX_FIFOS);
    EXPECT_TRUE(t.mmu().completionFifo().empty());
    EXPECT_TRUE(t.mmu().pendingFifo().empty());
    EXPECT_EQ(t.bus.read(offset::INTERRUPT, 1) & 0x06, 0x04);
    // The pending frame is discarded by the reset and not sent late.
    EXPECT_EQ(backend.sent.size(), 1u);
}

// A controller built with the dump on standard error receives a 20-byte frame.
void dumpOneFrame() {
    // Set before the controller is built, and in the child process of the death test, so other
    // tests do not see it.
    setenv("GLINTRUN_SMSC_DUMP", "stderr", 1);
    SmscUnderTest t;
    Frame frame(20);
    for (uint32_t i = 0; i < 20; ++i) frame[i] = static_cast<uint8_t>(i);
    t.mmu().receive(20, 0, frame.data());
    std::exit(0);
}

// Rows hold sixteen bytes, so the last four of the twenty start a second row at offset 0010.
TEST(SmscPacketMemory, DumpOfATwentyByteFrame) {
    const std::string golden =
        "\n#000001 Recv Packet len=0020\n"
        "0000  00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n"
        "0010  10 11 12 13\n";
    EXPECT_EXIT(dumpOneFrame(), ::testing::ExitedWithCode(0), ::testing::HasSubstr(golden));
}

}  // namespace
}  // namespace net_test
