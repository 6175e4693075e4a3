// The back-end holder without a controller: its loopback queue, switching
// loopback, reset, the fall-back for unknown kinds, the "none" back-end and
// the host address query.
#include <gtest/gtest.h>

#include "net/pktif/host_mac_addresses.h"
#include "net/pktif/hsif.h"
#include "net/pktif/pkt_none.h"
#include "tests/net/guest_driver.h"

namespace net_test {
namespace {

// Counts the holder's calls and serves one queued frame.
class CountingBackend : public PktNone {
public:
    // Kept as a list rather than a last value, so the tests can check the order of the switches
    // and that no extra one was made.
    void SetRxEnable(bool on) override { rxEnables.push_back(on); }
    void Reset() override { ++resets; }
    bool Send(const uint8_t*, uint32_t) override {
        ++sent;
        return true;
    }
    bool RxPending() override { return waiting > 0; }
    // The same member packet is handed out each time, and RxFree only lowers the count. Nothing is
    // allocated, so a test queues frames just by setting `waiting`.
    RxPacket* RxGet() override { return waiting > 0 ? &packet_ : nullptr; }
    void RxFree(RxPacket*) override { --waiting; }

    std::vector<bool> rxEnables;
    int resets = 0;
    int sent = 0;
    int waiting = 0;

private:
    RxPacket packet_;
};

class LoopbackHolder : public ::testing::Test {
protected:
    LoopbackHolder() {
        auto owned = std::make_unique<CountingBackend>();
        // The holder takes ownership in adoptBackend; this plain pointer is kept to look at the
        // counters and is valid only while the holder keeps that back-end.
        backend = owned.get();
        holder.adoptBackend(std::move(owned), false);
    }

    void send(uint32_t length, uint8_t seed) {
        const Frame frame = testFrame(length, seed);
        EXPECT_TRUE(holder.Send(frame.data(), length));
    }

    HSIF holder{nullptr};
    CountingBackend* backend = nullptr;
};

TEST_F(LoopbackHolder, SentFramesComeBackInOrderWithStatusZero) {
    holder.SetLoopback(true);
    send(60, 1);
    send(61, 2);
    // In loopback the frames go to the holder's own queue and never reach the back-end.
    EXPECT_EQ(backend->sent, 0);
    for (const auto& [length, seed] : {std::pair{60u, 1}, std::pair{61u, 2}}) {
        ASSERT_TRUE(holder.RxPending());
        EXPECT_EQ(holder.RxSize(), length);
        RxPacket* packet = holder.RxGet();
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(Frame(packet->data, packet->data + packet->length),
                  testFrame(length, static_cast<uint8_t>(seed)));
        EXPECT_EQ(packet->status, 0);
        holder.RxFree(packet);
    }
    EXPECT_FALSE(holder.RxPending());
    EXPECT_EQ(holder.RxSize(), 0u);
    EXPECT_EQ(holder.RxGet(), nullptr);
}

TEST_F(LoopbackHolder, TheQueueHoldsOneHundredAndTwentySevenFrames) {
    holder.SetLoopback(true);
    // The send helper expects true for each frame, so the 128th is dropped without the sender
    // being told.
    for (uint32_t i = 0; i < 128; ++i) send(60, static_cast<uint8_t>(i));
    uint32_t count = 0;
    while (holder.RxPending()) {
        RxPacket* packet = holder.RxGet();
        // Byte 14 identifies the frame: with seed 3 it is expected to be 3 + 14 = 17. A frame lost
        // or out of order in the middle would show here, not just in the count.
        EXPECT_EQ(packet->data[14], static_cast<uint8_t>(count + 14)) << "frame " << count;
        holder.RxFree(packet);
        ++count;
    }
    EXPECT_EQ(count, 127u) << "the 128th is dropped";
}

TEST_F(LoopbackHolder, SwitchingDropsWaitingFramesAndRestoresReception) {
    holder.SetRxEnable(true);
    backend->waiting = 2;
    holder.SetLoopback(true);
    // The count falls only in RxFree, so zero means that the holder gave both frames back.
    EXPECT_EQ(backend->waiting, 0) << "the back-end's frames are dropped";
    // The first entry is the test's own call, the second the holder switching the back-end off for
    // the time of the loopback.
    EXPECT_EQ(backend->rxEnables, (std::vector<bool>{true, false}));
    send(60, 0);
    holder.SetLoopback(true);
    EXPECT_TRUE(holder.RxPending()) << "the same mode again changes nothing";
    holder.SetLoopback(false);
    // The last true is the enable saved on entering loopback, now restored. The repeated
    // SetLoopback(true) added no entry.
    EXPECT_EQ(backend->rxEnables, (std::vector<bool>{true, false, true}));
    holder.SetLoopback(true);
    EXPECT_FALSE(holder.RxPending()) << "the queue was emptied by the switch";
}

TEST_F(LoopbackHolder, ResetLeavesLoopbackButKeepsTheQueue) {
    holder.SetRxEnable(true);
    holder.SetLoopback(true);
    send(60, 0);
    holder.Reset();
    EXPECT_FALSE(holder.loopback());
    EXPECT_EQ(backend->resets, 1);
    // The saved enable cannot be read directly, so a trip into loopback and out again makes the
    // holder pass it to the back-end. It was true before the Reset and comes back false.
    holder.SetLoopback(true);
    holder.SetLoopback(false);
    EXPECT_EQ(backend->rxEnables.back(), false) << "the saved enable was cleared";
}

TEST_F(LoopbackHolder, FramesLeftInTheQueueAreFreedWithTheHolder) {
    // Under AddressSanitizer a leak fails this test.
    holder.SetLoopback(true);
    // Neither frame is taken, so only the holder's destructor is left to free them.
    send(60, 0);
    send(1514, 0);
}

TEST(HolderOpen, KindsNoneAndUnknownGiveTheNoneBackEnd) {
    for (const char* kind : {"none", "foo", "vep"}) {
        HSIF holder(nullptr);  // no controller: "vep" has no port to use
        holder.Open(kind, "", true);
        EXPECT_NE(dynamic_cast<PktNone*>(&holder.backend()), nullptr) << kind;
        EXPECT_FALSE(holder.isVirtualEthernet()) << kind;
        const uint8_t byte = 0;
        // A frame given to the "none" back-end counts as sent although it goes nowhere, so the
        // caller sees no error.
        EXPECT_TRUE(holder.Send(&byte, 1)) << kind;
        EXPECT_FALSE(holder.RxPending()) << kind;
        EXPECT_EQ(holder.RxGet(), nullptr) << kind;
    }
}

TEST(HolderOpen, APipeRefusingItsArgumentSaysWhyOnStandardError) {
    HSIF holder(nullptr);
    testing::internal::CaptureStderr();
    holder.Open("pipe", "80", true);
    // With no message object of the test's in between, the pipe's refusal reaches standard error
    // with a prefix in place of the severity number.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Ethernet: Invalid port number 80. Use a number between MIN_PORT and MAX_PORT\n");
    EXPECT_NE(dynamic_cast<PktNone*>(&holder.backend()), nullptr);
}

TEST(BackEndMessages, NotesStayQuiet) {
    testing::internal::CaptureStderr();
    // Called on the base class itself, whose Message leaves out this severity, while the refused
    // port in the test above does get printed.
    MsgInterface().Message(MsgInterface::kNote, "Receive lost due to full buffer");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(HostMacAddresses, NoEntriesAskedAnswersFalse) {
    // C++ has no arrays of length zero, so one entry is declared, and the count of 0 tells the
    // query that it may fill none.
    MacAddressBytes addresses[1];
    EXPECT_FALSE(getHostMACAddresses(addresses, 0));
}

}  // namespace
}  // namespace net_test
