// The frame descriptor, the virtual Ethernet port between two components,
// and the "vep" back-end's sending and receiving.
#include <gtest/gtest.h>

#include "framework/connect/behaviour_binding.h"
#include "net/vep/pkt_virtual_ethernet.h"
#include "net/vep/virtual_ethernet.h"
#include "tests/net/guest_driver.h"

namespace net_test {
namespace {

// The expected trailer is four bytes before the end: 64 gives 60 and 5 gives 1, even where that
// falls inside the header. The other pointers are set only when their field fits, so length 12 has
// both addresses but no type field, and length 5 is too short for an address. Lengths of 3 and
// below, including a negative one, give null for all four, while data and length are kept as
// passed.
TEST(EthernetFrame, PointersIntoTheFrameOrNullOutsideIt) {
    uint8_t bytes[64] = {};
    const struct {
        int32_t length;
        int32_t destination, source, type, trailer;  // offsets, -1 for null
    } cases[] = {
        {64, 0, 6, 12, 60},  {14, 0, 6, 12, 10},  {12, 0, 6, -1, 8},    {5, -1, -1, -1, 1},
        {3, -1, -1, -1, -1}, {0, -1, -1, -1, -1}, {-1, -1, -1, -1, -1},
    };
    const auto at = [&](int32_t offset) { return offset < 0 ? nullptr : bytes + offset; };
    for (const auto& c : cases) {
        const EthernetFrame frame(bytes, c.length);
        EXPECT_EQ(frame.data, bytes);
        EXPECT_EQ(frame.length, c.length);
        EXPECT_EQ(frame.destination, at(c.destination)) << c.length;
        EXPECT_EQ(frame.source, at(c.source)) << c.length;
        EXPECT_EQ(frame.typeField, at(c.type)) << c.length;
        EXPECT_EQ(frame.trailer, at(c.trailer)) << c.length;
    }
}

// testFrame starts out as a broadcast, so the first check passes before any address is written.
// Changing only the last address byte from 0x02 to 0x03 must be enough for a refusal, which shows
// that all six bytes count.
TEST(EthernetFrame, DestinationTestAcceptsTheAddressAndBroadcast) {
    const uint8_t own[6] = {0x0a, 0x5c, 0x71, 0xef, 0x00, 0x02};
    Frame frame = testFrame(60);
    EXPECT_TRUE(EthernetFrame(frame.data(), 60).isForAddressOrBroadcast(own)) << "broadcast";
    std::copy(own, own + 6, frame.begin());
    EXPECT_TRUE(EthernetFrame(frame.data(), 60).isForAddressOrBroadcast(own));
    frame[5] = 0x03;
    EXPECT_FALSE(EthernetFrame(frame.data(), 60).isForAddressOrBroadcast(own));
    EXPECT_FALSE(EthernetFrame(frame.data(), 4).isForAddressOrBroadcast(own)) << "no destination";
}

// The controller's side: a listener owning the port, recording what the
// back-end offers it; the bridge's side: a port implementing "sendToSlave".
class Link : public PktInterface::Listener {
public:
    // The bridge's behaviour is bound to this object before the ports are joined, so whatever the
    // controller port sends ends up in bridgeReceives().
    Link() {
        loom::bindBehaviour<&Link::bridgeReceives>(bridge.connector.sendToSlave, this);
        controller.connectTo(&bridge);
    }

    VirtualEthernet& GetVirtualEthernetPort() override { return controller; }
    // The size is noted before the packet is taken, and the bytes are copied before RxFree() gives
    // the packet back. With takeFrames off the packet is left with the back-end, which the last
    // test needs.
    void PacketsWaiting(PktInterface* source) override {
        offered.push_back(source->RxSize());
        if (takeFrames) {
            RxPacket* packet = source->RxGet();
            taken.emplace_back(packet->data, packet->data + packet->length);
            source->RxFree(packet);
        }
    }
    void bridgeReceives(EthernetFrame* frame) {
        atBridge.emplace_back(frame->data, frame->data + frame->length);
    }

    VirtualEthernet controller;
    VirtualEthernet bridge;
    std::vector<uint32_t> offered;
    std::vector<Frame> taken;
    std::vector<Frame> atBridge;
    bool takeFrames = true;
};

// Comparing with a one-element list checks both the bytes and that a single Send() delivers
// exactly one frame.
TEST(PktVirtualEthernet, SentFramesReachTheBridgeUnchanged) {
    Link link;
    PktVirtualEthernet backend(&link, nullptr);
    const Frame frame = testFrame(1514, 5);
    EXPECT_TRUE(backend.Send(frame.data(), 1514));
    EXPECT_EQ(link.atBridge, std::vector<Frame>{frame});
}

TEST(PktVirtualEthernet, DeliveredFramesArePendingOnlyDuringTheCall) {
    Link link;
    PktVirtualEthernet backend(&link, nullptr);
    const uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
    backend.SetMACAddress(mac);
    backend.SetAddressFilter(true);
    backend.SetRxEnable(false);
    Frame frame = testFrame(60, 1);
    EthernetFrame delivered(frame.data(), 60);
    // Delivery is synchronous: PacketsWaiting() has already run when this call returns, so the
    // lists can be checked without any polling.
    link.bridge.connector.sendToMaster(&delivered);
    EXPECT_EQ(link.offered, std::vector<uint32_t>{60}) << "offered whatever the filter and enable";
    EXPECT_EQ(link.taken, std::vector<Frame>{frame});
    EXPECT_FALSE(backend.RxPending());

    // The second delivery is offered but not taken, so only the back-end itself can clear the
    // pending packet when the call ends.
    link.takeFrames = false;
    link.bridge.connector.sendToMaster(&delivered);
    EXPECT_EQ(backend.pending(), nullptr) << "forgotten even when the listener left it";
    EXPECT_EQ(backend.RxGet(), nullptr);
    EXPECT_EQ(backend.RxSize(), 0u);
}

}  // namespace
}  // namespace net_test
