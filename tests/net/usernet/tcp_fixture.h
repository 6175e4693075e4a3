// The TCP tests' guest: one connection from 172.20.51.1 port 40001 to a
// remote address and port, with the guest's sequence numbers kept, the
// stack's segments taken apart, and the handshake done in one call.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/net/usernet/stack_fixture.h"

namespace usernet_test {

// Guest option bytes: MSS, and window scale.
Bytes mssOption(uint16_t mss);
Bytes scaleOption(uint8_t shift);

// One TCP end in the guest on any world: its sequence numbers and what it
// received in order.
struct GuestEnd {
    GuestEnd(ipv4_address peerAddress, uint16_t peer, uint16_t own)
        : remote(peerAddress), remotePort(peer), port(own) {}

    // A frame from this end; a SYN carries MSS 1460.
    Bytes segment(uint16_t flags, const Bytes& data = {});
    // Takes a segment of the stack's; true when it brought something new.
    bool take(const Parsed& p);

    ipv4_address remote;
    uint16_t remotePort;
    uint16_t port;
    uint32_t sequence = 70000;
    uint32_t expected = 0;
    Bytes received;
    bool finReceived = false;
};

struct TcpFixture : StackFixture {
    static constexpr uint16_t kGuestPort = 40001;
    static constexpr uint32_t kGuestIsn = 1000;

    explicit TcpFixture(ipv4_address remoteAddress = ip("198.51.100.7"), uint16_t port = 80);

    // A segment from the guest's end with its current sequence number, the
    // acknowledgement of what the stack sent (ACK set), and `window`.
    void send(uint16_t flags, const Bytes& data = {}, uint16_t window = 65535, uint16_t urgentPointer = 0);
    // A segment with every field given.
    void sendRaw(const TcpFields& fields, const Bytes& data = {});
    // The SYN: with the MSS and scale options given (none when 0 / -1).
    void sendSyn(uint16_t mss = 1460, int shift = -1, uint16_t window = 65535);
    // SYN, the host connect finishing, SYN-ACK and the guest's ACK.
    FakeTcpSocket& establish(uint16_t mss = 1460, int shift = -1, uint16_t window = 65535);
    // The segments the stack sent, forgotten; the guest's acknowledgement
    // point follows the last byte (and SYN, FIN) seen.
    std::vector<Parsed> segments();
    // The one segment the stack sent.
    Parsed only();
    UserNetProxy::TCP<UserNetProxy::IPv4>::connection* connection() const;
    FakeTcpSocket& socket() const { return *world.tcp.at(0); }
    // Moves the clock and lets the connection's due timers run as the
    // world's poll would.
    void advance(uint64_t milliseconds);

    ipv4_address remote;
    uint16_t remotePort;
    uint32_t guestSequence = kGuestIsn;
    // The next sequence number expected from the stack.
    uint32_t stackNext = 0;
};

}  // namespace usernet_test
