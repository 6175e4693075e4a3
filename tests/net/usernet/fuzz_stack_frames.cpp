// The user-mode stack on a fake world, played by an input of records: guest
// frames as they come or with their checksums made right (so that they get
// past the checks into ARP, IPv4 and reassembly, ICMP, UDP, DHCP and TCP),
// host sockets that connect, deliver, close or fail, and time that passes
// with every due timer run. Every frame the stack sends must be a
// well-formed ARP message or IPv4 datagram within the MTU, its checksums
// right.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/usernet/ipv4.h"
#include "tests/net/usernet/stack_fixture.h"
#include "tests/support/fuzz_input.h"

namespace {

using usernet_test::Bytes;
using usernet_test::FakeTcpSocket;
using usernet_test::FakeWorld;
using zrk_fuzz::FuzzInput;
using zrk_fuzz::require;

constexpr int kMaxRecords = 512;
constexpr int kMaxExpiries = 1000;

enum Record : uint8_t { kRawFrame, kFixedFrame, kTime, kHostTcp, kHostUdp, kRecords };

uint16_t get16(const Bytes& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

void put16(Bytes& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<uint8_t>(value);
}

// Gives an IPv4 datagram a right header checksum and, unless it is a
// fragment, a right TCP, UDP or ICMP checksum.
void fixChecksums(Bytes& datagram) {
    if (datagram.size() < 20) return;
    const size_t header = (datagram[0] & 0x0Fu) * 4u;
    if (header < 20 || header > datagram.size()) return;
    put16(datagram, 10, 0);
    put16(datagram, 10,
          UserNetProxy::checksum(datagram.data(), datagram.size(), static_cast<int32_t>(header)));
    const size_t total = std::min<size_t>(get16(datagram, 2), datagram.size());
    if ((get16(datagram, 6) & 0x3FFF) != 0 || total <= header) return;
    uint8_t* payload = datagram.data() + header;
    const auto length = static_cast<uint32_t>(total - header);
    const uint8_t protocol = datagram[9];
    const size_t at = protocol == 6 ? 16 : protocol == 17 ? 6 : protocol == 1 ? 2 : length;
    if (at + 2 > length) return;
    payload[at] = payload[at + 1] = 0;
    UserNetProxy::ipv4_address source, destination;
    std::memcpy(&source, &datagram[12], 4);
    std::memcpy(&destination, &datagram[16], 4);
    const uint16_t sum =
        protocol == 1 ? UserNetProxy::checksum(payload, length, static_cast<int32_t>(length))
                      : UserNetProxy::IPv4::pseudo_checksum(source, destination, protocol, payload, length);
    payload[at] = static_cast<uint8_t>(sum >> 8);
    payload[at + 1] = static_cast<uint8_t>(sum);
}

bool stillOpen(const FakeWorld& world, const FakeTcpSocket* socket) {
    return std::find(world.tcp.begin(), world.tcp.end(), socket) != world.tcp.end();
}

// Whether `receiver` still has a socket of the world.
bool listening(const FakeWorld& world, const UserNetProxy::socket_callback_receiver* receiver) {
    const auto of = [receiver](const auto* socket) { return socket->receiver == receiver; };
    return std::any_of(world.tcp.begin(), world.tcp.end(), of) ||
           std::any_of(world.udp.begin(), world.udp.end(), of);
}

// Runs a due timer of a socket's receiver while one is due; each call must
// move the deadline that was due or end the socket.
void runDueTimers(FakeWorld& world) {
    for (int expiries = 0; expiries < kMaxExpiries; ++expiries) {
        UserNetProxy::socket_callback_receiver* due = nullptr;
        for (FakeTcpSocket* socket : world.tcp)
            if (socket->receiver->next_deadline() <= world.clock) due = socket->receiver;
        for (usernet_test::FakeUdpSocket* socket : world.udp)
            if (socket->receiver->next_deadline() <= world.clock) due = socket->receiver;
        if (due == nullptr) return;
        const uint64_t deadline = due->next_deadline();
        due->timer_expired();
        if (listening(world, due)) require(due->next_deadline() != deadline);
    }
}

// What a host TCP socket does next.
void hostTcp(FakeWorld& world, FuzzInput& in) {
    if (world.tcp.empty()) return;
    FakeTcpSocket* socket = world.tcp[in.byte() % world.tcp.size()];
    switch (in.byte() % 6) {
        case 0:
            socket->finishConnect(in.byte() % 6);
            break;
        case 1: {
            const bool urgent = in.byte() & 1;
            const Bytes bytes = in.piece();
            if (!bytes.empty()) socket->arrive(bytes, urgent);
            break;
        }
        case 2:
            socket->closeFromHost();
            break;
        case 3:
            socket->drainWrites();
            break;
        case 4:
            socket->sendRoom = in.u16();
            break;
        default:
            (in.byte() & 1 ? socket->failSend : socket->failReceive) = true;
            socket->serveReads();
            if (stillOpen(world, socket)) socket->drainWrites();
            break;
    }
}

void hostUdp(FakeWorld& world, FuzzInput& in) {
    if (world.udp.empty()) return;
    usernet_test::FakeUdpSocket* socket = world.udp[in.byte() % world.udp.size()];
    const UserNetProxy::ipv4_address address = in.u32();
    const uint16_t port = in.u16();
    socket->deliver({address, port, in.piece()});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    usernet_test::StackFixture fixture;
    FakeWorld& world = fixture.world;
    for (int records = 0; records < kMaxRecords && !in.empty(); ++records) {
        switch (in.byte() % kRecords) {
            case kRawFrame:
                fixture.input(in.piece());
                break;
            case kFixedFrame: {
                Bytes datagram = in.piece();
                fixChecksums(datagram);
                fixture.input(usernet_test::ethernet(usernet_test::kStackMac, 0x0800, datagram));
                break;
            }
            case kTime:
                world.clock += in.u32();
                runDueTimers(world);
                break;
            case kHostTcp:
                hostTcp(world, in);
                break;
            default:
                hostUdp(world, in);
                break;
        }
        for (const Bytes& frame : world.frames) require(usernet_test::frameFault(frame) == nullptr);
        world.frames.clear();
        world.tags.clear();
    }
    return 0;
}
