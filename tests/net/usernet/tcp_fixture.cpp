/*
 * Plays the guest's side of TCP and keeps the sequence numbers of both directions. send and
 * sendSyn move guestSequence; segments drains the world's frames and moves stackNext, which send
 * then puts in its ACKs, so a test must read the stack's output through segments or only before an
 * ACK can cover it. GuestEnd keeps similar counts for its own ports, but only builds and judges
 * segments and leaves carrying them to its caller.
 */
#include "tests/net/usernet/tcp_fixture.h"

#include <gtest/gtest.h>

namespace usernet_test {

using UserNetProxy::tcp_flag::kAck;
using UserNetProxy::tcp_flag::kFin;
using UserNetProxy::tcp_flag::kSyn;

Bytes mssOption(uint16_t mss) {
    return {2, 4, static_cast<uint8_t>(mss >> 8), static_cast<uint8_t>(mss)};
}

// The leading 1 is a no-op that fills the 3-byte option up to a whole word.
Bytes scaleOption(uint8_t shift) {
    return {1, 3, 3, shift};
}

// Sequence space is used up as soon as the segment is built: 10 bytes with FIN move sequence by
// 11.
Bytes GuestEnd::segment(uint16_t flags, const Bytes& data) {
    TcpFields fields;
    fields.sequence = sequence;
    fields.acknowledgement = (flags & kAck) != 0 ? expected : 0;
    fields.flags = flags;
    if ((flags & kSyn) != 0) fields.options = mssOption(1460);
    sequence += static_cast<uint32_t>(data.size()) + ((flags & (kSyn | kFin)) != 0 ? 1 : 0);
    return tcpFrame(kGuest, remote, port, remotePort, fields, data);
}

// True only for an in-order segment that used sequence space and so wants an ACK; a repeat, a gap
// or a bare ACK gives false.
bool GuestEnd::take(const Parsed& p) {
    if (p.protocol != 6 || p.destinationPort != port || p.sourcePort != remotePort) return false;
    if ((p.flags & kSyn) != 0) expected = p.sequence;
    if (p.sequence != expected) return false;
    const uint32_t length = static_cast<uint32_t>(p.data.size()) + ((p.flags & (kSyn | kFin)) != 0 ? 1 : 0);
    received.insert(received.end(), p.data.begin(), p.data.end());
    expected += length;
    if ((p.flags & kFin) != 0) finReceived = true;
    return length != 0;
}

TcpFixture::TcpFixture(ipv4_address remoteAddress, uint16_t port) : remote(remoteAddress), remotePort(port) {
    learnGuest();
}

// Leaves guestSequence alone, so a test can repeat a segment or send one out of order.
void TcpFixture::sendRaw(const TcpFields& fields, const Bytes& data) {
    input(tcpFrame(kGuest, remote, kGuestPort, remotePort, fields, data));
}

void TcpFixture::send(uint16_t flags, const Bytes& data, uint16_t window, uint16_t urgentPointer) {
    TcpFields fields;
    fields.sequence = guestSequence;
    fields.acknowledgement = (flags & kAck) != 0 ? stackNext : 0;
    fields.flags = flags;
    fields.window = window;
    fields.urgentPointer = urgentPointer;
    sendRaw(fields, data);
    guestSequence += static_cast<uint32_t>(data.size()) + ((flags & (kSyn | kFin)) != 0 ? 1 : 0);
}

void TcpFixture::sendSyn(uint16_t mss, int shift, uint16_t window) {
    TcpFields fields;
    fields.sequence = guestSequence;
    fields.flags = kSyn;
    fields.window = window;
    if (mss != 0) fields.options = mssOption(mss);
    if (shift >= 0) {
        const Bytes scale = scaleOption(static_cast<uint8_t>(shift));
        fields.options.insert(fields.options.end(), scale.begin(), scale.end());
    }
    sendRaw(fields);
    guestSequence += 1;
}

FakeTcpSocket& TcpFixture::establish(uint16_t mss, int shift, uint16_t window) {
    sendSyn(mss, shift, window);
    FakeTcpSocket& host = socket();
    host.finishConnect(UserNetProxy::host_tcp_socket::kConnected);
    // Reading the SYN-ACK also sets stackNext, which the ACK below needs.
    const Parsed synAck = only();
    EXPECT_EQ(synAck.flags, kSyn | kAck);
    send(kAck, {}, window);
    EXPECT_TRUE(connection()->established());
    world.takeFrames();
    return host;
}

std::vector<Parsed> TcpFixture::segments() {
    std::vector<Parsed> parsed;
    for (const Bytes& frame : world.takeFrames()) {
        Parsed p = parse(frame);
        if (p.protocol != 6) continue;
        const uint32_t end =
            p.sequence + static_cast<uint32_t>(p.data.size()) + ((p.flags & (kSyn | kFin)) != 0 ? 1 : 0);
        // The signed difference survives wraparound: end 5 against 0xFFFFFFF0 is 21 ahead. A
        // repeated segment does not move stackNext back.
        if (static_cast<int32_t>(end - stackNext) > 0 || (p.flags & kSyn) != 0) stackNext = end;
        parsed.push_back(std::move(p));
    }
    return parsed;
}

Parsed TcpFixture::only() {
    const auto all = segments();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? Parsed{} : all[0];
}

UserNetProxy::TCP<UserNetProxy::IPv4>::connection* TcpFixture::connection() const {
    return stack.tcp.find(kGuest, remote, kGuestPort, remotePort);
}

void TcpFixture::advance(uint64_t milliseconds) {
    world.clock += milliseconds;
    // As the world: again while a deadline is due, which each call must move.
    for (int calls = 0; calls < 100; ++calls) {
        // Looked up anew each time, as timer_expired may end the connection.
        auto* c = connection();
        if (c == nullptr || c->next_deadline() > world.clock) return;
        c->timer_expired();
    }
    ADD_FAILURE() << "a due deadline stays due";
}

}  // namespace usernet_test
