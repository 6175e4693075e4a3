// TCP segment input and the connection table: opening for a guest SYN,
// resets for segments without a connection, the guest's options, the
// connection defaults, forwarded connections and the segment format.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/net/usernet/tcp_fixture.h"
#include "tests/support/process_clock.h"

namespace usernet_test {
namespace {

using namespace UserNetProxy::tcp_flag;
using UserNetProxy::host_tcp_socket;

// Feeds guest frames into a stack with a fake host side and checks the segments, host sockets and
// table entries that result. A guest SYN opens a host socket and a table entry at once, but its
// SYN-ACK waits for finishConnect; forwarded connections start from the host through
// accept_connection. The tests collect output with segments or only, which also clear it, so the
// next check sees new segments alone. Payloads from countingBytes step by 7 modulo 256, so lost or
// shifted bytes show up when contents are compared.
Bytes countingBytes(std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    return bytes;
}

TEST(UserNetTcpSegments, ASynIsAnsweredOnlyOnceTheHostConnectFinishes) {
    TcpFixture f;
    // A window of 1000 with shift 2 means 1000 << 2 = 4000 bytes, the buffer size expected on the
    // host socket below.
    f.sendSyn(1460, 2, 1000);
    ASSERT_EQ(f.world.tcp.size(), 1u);
    const FakeTcpSocket& host = f.socket();
    EXPECT_EQ(host.address, ip("198.51.100.7"));
    EXPECT_EQ(host.port, 80);
    EXPECT_EQ(host.bufferSize, 4000) << "the guest's first window, scaled";
    EXPECT_TRUE(f.segments().empty());

    f.socket().finishConnect(host_tcp_socket::kConnected);
    const Parsed synAck = f.only();
    EXPECT_EQ(synAck.source, ip("198.51.100.7"));
    EXPECT_EQ(synAck.destination, kGuest);
    EXPECT_EQ(synAck.sourcePort, 80);
    EXPECT_EQ(synAck.destinationPort, TcpFixture::kGuestPort);
    EXPECT_EQ(synAck.flags, kSyn | kAck);
    EXPECT_EQ(synAck.acknowledgement, TcpFixture::kGuestIsn + 1);
    EXPECT_EQ(synAck.window, 32768);
    // Kind 2, length 4 carries the MSS 0x05B4 = 1460; kind 3, length 3 carries a window shift of
    // 0. The last zero ends the list and pads it to 8 bytes, since a TCP header is counted in
    // 4-byte words.
    EXPECT_EQ(synAck.tcpOptions, (Bytes{2, 4, 0x05, 0xB4, 3, 3, 0, 0}));
    // One pass in and one pass out, in layer order: nothing else was sent between the SYN and its
    // answer.
    EXPECT_EQ(f.world.tags,
              (std::vector<std::string>{"etherin", "ipv4in", "tcpin", "tcpout", "ipv4out", "etherout"}));

    // The guest's ACK ends the handshake, and since it carries no data it must not be answered.
    f.send(kAck);
    EXPECT_TRUE(f.connection()->established());
    EXPECT_TRUE(f.segments().empty());
}

TEST(UserNetTcpSegments, SegmentsWithoutAConnectionAreReset) {
    struct Case {
        const char* what;
        ipv4_address destination;
        uint16_t port;
        uint16_t flags;
        uint16_t expectedFlags;
        uint32_t expectedSequence;
        uint32_t expectedAcknowledgement;
    };
    // With sequence 5000 and acknowledgement 7777, a reset acknowledges 5001 when the segment has
    // a SYN, because a SYN takes up one sequence number. When the segment has an ACK, the reset
    // takes 7777 as its own sequence, which is where the guest expects the next byte. The SYN-ACK
    // case shows both rules at once, and the data segment without an ACK gets zeros.
    const Case cases[] = {
        {"SYN to the gateway", kGateway, 80, kSyn, kRst | kAck, 0, 5001},
        {"SYN to the host alias", ip("172.20.51.253"), 22, kSyn, kRst | kAck, 0, 5001},
        {"SYN to another guest", ip("172.20.51.7"), 80, kSyn, kRst | kAck, 0, 5001},
        {"SYN to port 53 of no name server", kGateway, 53, kSyn, kRst | kAck, 0, 5001},
        {"stray ACK", ip("198.51.100.7"), 80, kAck, kRst, 7777, 0},
        {"stray data", ip("198.51.100.7"), 80, kPsh, kRst, 0, 0},
        {"SYN-ACK", ip("198.51.100.7"), 80, kSyn | kAck, kRst | kAck, 7777, 5001},
    };
    for (const Case& c : cases) {
        TcpFixture f(c.destination, c.port);
        TcpFields fields;
        fields.sequence = 5000;
        fields.acknowledgement = 7777;
        fields.flags = c.flags;
        f.sendRaw(fields);
        const Parsed p = f.only();
        EXPECT_EQ(p.flags, c.expectedFlags) << c.what;
        EXPECT_EQ(p.sequence, c.expectedSequence) << c.what;
        EXPECT_EQ(p.acknowledgement, c.expectedAcknowledgement) << c.what;
        EXPECT_EQ(p.source, c.destination) << c.what;
        EXPECT_EQ(p.sourcePort, c.port) << c.what;
        EXPECT_EQ(p.window, 0) << c.what;
        // Refused SYNs are turned away before a host socket is created, not after a failed
        // connect.
        EXPECT_TRUE(f.world.tcp.empty()) << c.what;
    }
}

TEST(UserNetTcpSegments, BroadcastsBadChecksumsAndShortHeadersGetNoAnswer) {
    TcpFixture f;
    TcpFields syn;
    syn.flags = kSyn;
    // The general broadcast address and that of the guest's own subnet are both covered; a reset
    // to either would answer a segment not meant for one host.
    for (const char* broadcast : {"255.255.255.255", "172.20.51.255"}) {
        f.input(ethernet(kStackMac, 0x0800,
                         ipv4(kGuest, ip(broadcast), 6, tcp(kGuest, ip(broadcast), 1, 2, syn))));
    }
    Bytes damaged = tcp(kGuest, f.remote, 1, 80, syn);
    // Byte 17 is the low half of the TCP checksum, so flipping one bit there spoils the checksum
    // and leaves the other fields intact.
    damaged[17] ^= 1;
    f.input(ethernet(kStackMac, 0x0800, ipv4(kGuest, f.remote, 6, damaged)));
    // The data offset counts 4-byte words and a TCP header has at least 5, so 0 and 4 both claim a
    // header shorter than 20 bytes.
    for (int offset : {0, 4}) {
        TcpFields low = syn;
        low.dataOffset = offset;
        f.sendRaw(low);
    }
    // One byte short of the smallest TCP header.
    f.input(ethernet(kStackMac, 0x0800, ipv4(kGuest, f.remote, 6, Bytes(19, 0))));
    // Options that run past the header: MSS, window scale, a long unknown one.
    for (const Bytes& options :
         {Bytes{1, 1, 1, 1, 1, 1, 2, 4}, Bytes{1, 1, 1, 1, 1, 1, 1, 3}, Bytes{1, 1, 1, 1, 1, 1, 9, 5}}) {
        // The padding puts the bad option at the very end of 8 option bytes. MSS claims 4 bytes
        // with 2 left, window scale has no room even for its length byte, and kind 9 claims 5 with
        // 2 left.
        TcpFields broken = syn;
        broken.options = options;
        f.sendRaw(broken);
    }
    // Output is not collected in between, so this covers the whole series of inputs above.
    EXPECT_TRUE(f.world.frames.empty());
    EXPECT_TRUE(f.world.tcp.empty());
}

TEST(UserNetTcpSegments, ASynToAnOfferedNameServerConnectsToTheHostServer) {
    TcpFixture f(kGateway, 53);
    // This entry is what makes port 53 of the gateway reachable; without a name server the same
    // SYN is reset.
    f.stack.ipv4.add_name_server(ip("127.0.0.53"));
    f.sendSyn();
    ASSERT_EQ(f.world.tcp.size(), 1u);
    EXPECT_EQ(f.socket().address, ip("127.0.0.53"));
    EXPECT_EQ(f.socket().port, 53);
    ASSERT_NE(f.connection(), nullptr) << "keyed by the offered address";
    f.socket().finishConnect(host_tcp_socket::kConnected);
    EXPECT_EQ(f.only().source, kGateway);
}

TEST(UserNetTcpSegments, TheDefaultsAndTheGuestsOptions) {
    struct Case {
        const char* what;
        uint32_t offload;
        uint16_t mss;  // 0: no option
        int shift;     // -1: no option
        uint32_t sendBuffer;
        uint32_t receiveBuffer;
        uint8_t ownShift;
        uint32_t segmentSize;
        uint32_t receiveLimit;
    };
    // Without offload bit 2 the receive limit is three segments: 3 * 536 = 1608, 3 * 1460 = 4380.
    // The own shift follows the send buffer, which must fit a 16-bit window field: 262144 >> 2 is
    // 65536, one too many, so the shift is 3.
    const Case cases[] = {
        {"no options", 0, 0, -1, 32768, 32768, 0, 536, 1608},
        {"MSS 1460", 0, 1460, -1, 32768, 32768, 0, 1460, 4380},
        {"MSS 100", 0, 100, -1, 32768, 32768, 0, 100, 300},
        {"offload bit 0", 1, 1460, 7, 262144, 32768, 3, 1460, 4380},
        {"offload bit 2", 4, 1460, 7, 32768, 262144, 0, 65464, 262144},
    };
    for (const Case& c : cases) {
        TcpFixture f;
        // Set before the SYN, because the connection takes its defaults when it is opened.
        f.stack.tcp.set_offload(c.offload);
        f.sendSyn(c.mss, c.shift);
        const auto* connection = f.connection();
        ASSERT_NE(connection, nullptr) << c.what;
        EXPECT_EQ(connection->settings().send_buffer_size, c.sendBuffer) << c.what;
        EXPECT_EQ(connection->settings().receive_buffer_size, c.receiveBuffer) << c.what;
        EXPECT_EQ(connection->own_shift(), c.ownShift) << c.what;
        EXPECT_EQ(connection->segment_size(), c.segmentSize) << c.what;
        EXPECT_EQ(connection->settings().receive_limit, c.receiveLimit) << c.what;
        EXPECT_TRUE(connection->settings().delayed_ack_enabled) << c.what;
        EXPECT_EQ(connection->settings().delayed_ack_delay, 18u) << c.what;
    }
}

TEST(UserNetTcpSegments, TheOptionListReachesEveryNewConnection) {
    TcpFixture f;
    // Keys and values alternate in one flat list. A send buffer of 1048576 needs shift 5, as
    // 1048576 >> 4 is still 65536.
    f.stack.tcp.set_options({"tcp.send_buffer", "1m", "tcp.recv_limit", "100", "tcp.dack", "off"});
    f.sendSyn(1460);
    const auto* connection = f.connection();
    EXPECT_EQ(connection->settings().send_buffer_size, 1048576u);
    EXPECT_EQ(connection->own_shift(), 5);
    EXPECT_EQ(connection->settings().receive_limit, 1660u) << "raised to MSS + 200";
    EXPECT_FALSE(connection->settings().delayed_ack_enabled);
}

TEST(UserNetTcpSegments, AWindowScaleAbove14CountsAs14) {
    TcpFixture f;
    // The limit is raised so that the guest's window, not the receive limit, decides how much is
    // sent. The 40000 bytes offered also exceed the 32768 that a shift of 15 would allow.
    f.stack.tcp.set_options({"tcp.recv_limit", "1m"});
    FakeTcpSocket& host = f.establish(1460, 15, 1);
    host.arrive(countingBytes(40000));
    std::size_t sent = 0;
    for (const Parsed& p : f.segments()) sent += p.data.size();
    EXPECT_EQ(sent, 16384u) << "a window of 1 << 14 bytes";
}

TEST(UserNetTcpSegments, AnMssOfZeroIsIgnoredAndNeverStopsTheStack) {
    // The body runs in a child process with a time limit, so a loop that makes no progress fails
    // the test rather than blocking the run; the exit code carries the result back. The SYN is
    // built by hand because sendSyn takes an MSS of 0 to mean no option, and guestSequence must
    // then be moved past the SYN by hand too. The segment size falls back to 536, and 256 + 536 +
    // 208 accounts for the 1000 bytes.
    EXPECT_EXIT(
        {
            zrk_test::endAfter(std::chrono::seconds(5), "the stack hung");
            TcpFixture f;
            TcpFields syn;
            syn.sequence = TcpFixture::kGuestIsn;
            syn.flags = kSyn;
            syn.options = mssOption(0);
            f.sendRaw(syn);
            f.guestSequence += 1;
            f.socket().finishConnect(host_tcp_socket::kConnected);
            f.segments();
            f.send(kAck);
            f.socket().arrive(countingBytes(1000));
            const auto segments = f.segments();
            const bool ok = f.connection()->segment_size() == 536 && segments.size() == 3 &&
                            segments[0].data.size() == 256 && segments[1].data.size() == 536 &&
                            segments[2].data.size() == 208;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(UserNetTcpSegments, AForwardedConnectionSendsItsSynAndTakesATakenKey) {
    TcpFixture f(ip("172.20.51.253"), 50000);
    // The host side of a forwarded connection is already connected when it is handed over, so the
    // SYN to the guest can go out at once.
    f.world.connectState = host_tcp_socket::kConnected;
    auto older = f.world.create_tcp_socket(0, 0, nullptr, 0);
    auto* first =
        f.stack.tcp.accept_connection(f.remote, kGuest, 50000, TcpFixture::kGuestPort, std::move(older));
    ASSERT_NE(first, nullptr);
    // Collecting the first SYN here matters: the last check of this test expects to find the
    // second one alone.
    const Parsed syn = f.only();
    EXPECT_EQ(syn.flags, kSyn);
    EXPECT_EQ(syn.acknowledgement, 0u);
    EXPECT_EQ(syn.source, f.remote);
    EXPECT_EQ(syn.destinationPort, TcpFixture::kGuestPort);

    auto newer = f.world.create_tcp_socket(0, 0, nullptr, 0);
    // Taken before the move, which leaves newer empty.
    const auto* newerSocket = newer.get();
    auto* second =
        f.stack.tcp.accept_connection(f.remote, kGuest, 50000, TcpFixture::kGuestPort, std::move(newer));
    // Both calls use the same addresses and ports, so the second replaces the first entry instead
    // of adding one.
    EXPECT_EQ(f.stack.tcp.connections(), 1u);
    EXPECT_EQ(f.connection(), second);
    ASSERT_EQ(f.world.tcp.size(), 1u) << "the older socket is closed";
    EXPECT_EQ(f.world.tcp[0], newerSocket);
    EXPECT_EQ(f.only().flags, kSyn) << "only the new SYN, no reset";
}

TEST(UserNetTcpSegments, AForwardedConnectionAnsweredWithAPlainAckStillMovesData) {
    // The guest answers the SYN with an ACK that has no SYN of its own. The receiver is set by
    // hand because the socket was created without one, and arrive needs it to reach the
    // connection. The limit of 4k leaves room for the 3000 bytes.
    EXPECT_EXIT(
        {
            zrk_test::endAfter(std::chrono::seconds(5), "the stack hung");
            TcpFixture f(ip("172.20.51.253"), 50000);
            f.world.connectState = host_tcp_socket::kConnected;
            f.stack.tcp.set_options({"tcp.recv_limit", "4k"});
            f.stack.tcp.accept_connection(f.remote, kGuest, 50000, TcpFixture::kGuestPort,
                                          f.world.create_tcp_socket(0, 0, nullptr, 0));
            f.socket().receiver = f.connection();
            f.segments();
            f.send(kAck);
            f.socket().arrive(countingBytes(3000));
            std::size_t sent = 0;
            for (const Parsed& p : f.segments()) sent += p.data.size();
            std::exit(sent == 3000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(UserNetTcpSegments, AbortDeletesTheConnectionWithoutAWord) {
    TcpFixture f;
    f.establish();
    f.stack.tcp.abort_connection(kGuest, f.remote, TcpFixture::kGuestPort, f.remotePort);
    EXPECT_EQ(f.stack.tcp.connections(), 0u);
    EXPECT_TRUE(f.world.tcp.empty());
    EXPECT_TRUE(f.world.frames.empty());
    // With the entry gone, this ACK is treated like a stray one.
    f.send(kAck);
    EXPECT_EQ(f.only().flags, kRst) << "later segments are reset";
}

TEST(UserNetTcpSegments, WithOffloadBit2ALargeSegmentLeavesAsOneDatagram) {
    TcpFixture f;
    f.stack.tcp.set_offload(4);
    FakeTcpSocket& host = f.establish(1460, 7);
    // A zero window holds the 20000 bytes back, so they are waiting together when it opens. The
    // next ACK then offers 1000 << 7 = 128000 bytes, enough for one segment.
    f.send(kAck, {}, 0);
    host.arrive(countingBytes(20000));
    EXPECT_TRUE(f.segments().empty()) << "the window is closed";
    f.send(kAck, {}, 1000);
    const Parsed p = f.only();
    // 20000 bytes of data plus 20 for the IP header and 20 for the TCP header. At the guest's MSS
    // of 1460 the same data would take 14 segments.
    EXPECT_EQ(p.ip.size(), 20040u);
    EXPECT_EQ(p.fragment, 0);
    EXPECT_EQ(p.data, countingBytes(20000));
    EXPECT_EQ(p.flags, kAck | kPsh);
}

}  // namespace
}  // namespace usernet_test
