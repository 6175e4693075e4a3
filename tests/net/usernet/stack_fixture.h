// What the user-mode stack tests share: a fake world (recorded frames and
// dumps, a settable clock, scripted UDP and TCP sockets), the stack on the default
// subnet 172.20.51.0/24 with a guest at 172.20.51.1, and builders and
// readers of the guest's frames, written apart from the stack's own code.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/usernet/protocol_stack.h"

namespace usernet_test {

using Bytes = std::vector<uint8_t>;
using UserNetProxy::ipv4_address;
using UserNetProxy::mac_address;

// Dotted text to an address in network order.
ipv4_address ip(const char* text);

inline constexpr mac_address kStackMac = {0x0a, 0x5c, 0x71, 0xef, 0xff, 0xff};
inline constexpr mac_address kGuestMac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
inline const ipv4_address kGuest = ip("172.20.51.1");
inline const ipv4_address kGateway = ip("172.20.51.254");

struct Datagram {
    ipv4_address address;
    uint16_t port;
    Bytes data;
    bool operator==(const Datagram& other) const {
        return address == other.address && port == other.port && data == other.data;
    }
};

class FakeWorld;

class FakeUdpSocket : public UserNetProxy::host_udp_socket {
public:
    FakeUdpSocket(FakeWorld& world, UserNetProxy::socket_callback_receiver* receiver, uint16_t localPort);
    ~FakeUdpSocket() override;
    int64_t send_to(ipv4_address address, uint16_t port, const uint8_t* data, int32_t length) override;
    int32_t receive_from(ipv4_address& address, uint16_t& port, uint8_t* buffer, int32_t capacity) override;

    // Queues a datagram and tells the receiver, as the world's poll would.
    void deliver(const Datagram& datagram);

    FakeWorld& world;
    UserNetProxy::socket_callback_receiver* receiver;
    uint16_t localPort;
    std::vector<Datagram> sent;
    std::deque<Datagram> incoming;
};

// A host TCP socket whose state and results the test sets: bytes the
// "host" sends wait in `incoming` (with an optional urgent byte), what the
// stack writes collects in `written`.
class FakeTcpSocket : public UserNetProxy::host_tcp_socket {
public:
    FakeTcpSocket(FakeWorld& world, UserNetProxy::socket_callback_receiver* receiver, ipv4_address address,
                  uint16_t port, int32_t bufferSize);
    ~FakeTcpSocket() override;
    int32_t state() const override { return currentState; }
    int32_t receive(uint8_t* buffer, int32_t capacity, bool* urgent, int32_t& result) override;
    int32_t send(const uint8_t* data, int32_t length, int32_t flags, int32_t& result) override;
    void shutdown_send() override { shutDown = true; }

    // The connect finishes in `state`, as the world's poll would report it.
    void finishConnect(int32_t state);
    // Host bytes arrive; `urgentLast`: the last of them is out-of-band.
    // The receiver reads, as the world lets it, while it wants to.
    void arrive(const Bytes& bytes, bool urgentLast = false);
    // The host closes its sending side.
    void closeFromHost();
    void serveReads();
    // Writes as the world does while the receiver wants to.
    void drainWrites();

    FakeWorld& world;
    UserNetProxy::socket_callback_receiver* receiver;
    ipv4_address address;
    uint16_t port;
    int32_t bufferSize;
    int32_t currentState = kConnecting;
    std::deque<uint8_t> incoming;
    // Index in `incoming` of the urgent byte; -1 for none.
    int32_t urgentAt = -1;
    bool hostClosed = false;
    bool failReceive = false;
    bool failSend = false;
    // Most bytes one send takes.
    int32_t sendRoom = INT32_MAX;
    Bytes written;
    // Each out-of-band send, its bytes ending with the urgent one.
    std::vector<Bytes> urgentWrites;
    bool shutDown = false;
};

class FakeWorld : public UserNetProxy::real_world_interface {
public:
    std::unique_ptr<UserNetProxy::host_tcp_socket> create_tcp_socket(
        ipv4_address address, uint16_t port, UserNetProxy::socket_callback_receiver* receiver,
        int32_t bufferSize) override;
    std::unique_ptr<UserNetProxy::host_udp_socket> create_udp_socket(
        UserNetProxy::socket_callback_receiver* receiver) override;
    uint64_t now() override { return clock; }
    bool send_frame(const uint8_t* frame, uint32_t length) override;
    void dump(const uint8_t* data, uint32_t length, const char* tag) override;

    // The tags dumped so far, forgotten.
    std::vector<std::string> takeTags();
    // The frames sent so far, forgotten.
    std::vector<Bytes> takeFrames();

    uint64_t clock = 0;
    std::vector<Bytes> frames;
    std::vector<std::string> tags;
    // Open sockets, oldest first.
    std::vector<FakeUdpSocket*> udp;
    std::vector<FakeTcpSocket*> tcp;
    // The state new TCP sockets start in.
    int32_t connectState = UserNetProxy::host_tcp_socket::kConnecting;
    uint16_t nextPort = 40000;
};

// A socket of the test's own on 127.0.0.1 (`type` SOCK_DGRAM or
// SOCK_STREAM), at `port` or a free one.
struct LocalSocket {
    explicit LocalSocket(int type, uint16_t wanted = 0);
    ~LocalSocket();
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;

    int fd;
    bool bound = false;
    uint16_t port = 0;
};

// The stack on 172.20.51.0/24 with its own MAC, behind a fake world.
struct StackFixture {
    StackFixture();
    // One frame from the guest.
    void input(const Bytes& frame);
    // Lets the stack know the guest's MAC for 172.20.51.1.
    void learnGuest();

    FakeWorld world;
    UserNetProxy::protocol_stack stack{world};
};

// Builders of what the guest sends.
uint16_t internetChecksum(const Bytes& bytes);
Bytes ethernet(const mac_address& destination, uint16_t type, const Bytes& payload,
               const mac_address& source = kGuestMac);
Bytes arp(uint16_t operation, ipv4_address sender, ipv4_address target,
          const mac_address& senderMac = kGuestMac);
struct IpFields {
    uint8_t ttl = 64;
    uint16_t identification = 1;
    uint16_t fragment = 0;
};
// A datagram with a correct header checksum.
Bytes ipv4(ipv4_address source, ipv4_address destination, uint8_t protocol, const Bytes& payload,
           const IpFields& fields = {});
// A datagram with a correct checksum (over the pseudo-header).
Bytes udp(ipv4_address source, ipv4_address destination, uint16_t sourcePort, uint16_t destinationPort,
          const Bytes& payload);
Bytes icmpEcho(uint8_t type, uint16_t identifier, uint16_t sequence, const Bytes& data);
// The whole frame of a UDP datagram from the guest at 172.20.51.1.
Bytes udpFrame(ipv4_address destination, uint16_t sourcePort, uint16_t destinationPort, const Bytes& payload,
               ipv4_address source = ip("172.20.51.1"));

struct DhcpOption {
    uint8_t code;
    Bytes data;
};
// The four bytes of a dotted address.
Bytes addressBytes(const char* text);
// A client's DHCP message with xid 0xCA0000FE and the options given (the
// end option added).
Bytes dhcpMessage(const mac_address& client, const std::vector<DhcpOption>& options,
                  const char* ciaddr = "0.0.0.0");

// A frame the stack sent, taken apart.
struct Parsed {
    mac_address destinationMac{};
    mac_address sourceMac{};
    uint16_t type = 0;
    Bytes ip;  // the IPv4 datagram
    uint8_t protocol = 0;
    uint16_t identification = 0;
    uint16_t fragment = 0;
    ipv4_address source = 0;
    ipv4_address destination = 0;
    Bytes payload;  // behind the IPv4 header
    bool headerChecksumOk = false;
    // UDP and TCP.
    uint16_t sourcePort = 0;
    uint16_t destinationPort = 0;
    Bytes data;
    // TCP only.
    uint32_t sequence = 0;
    uint32_t acknowledgement = 0;
    uint16_t flags = 0;
    uint16_t window = 0;
    uint16_t urgentPointer = 0;
    Bytes tcpOptions;
};
Parsed parse(const Bytes& frame);

// Why a frame the stack sent toward the guest is malformed, or null when it
// is a well-formed ARP message or IPv4 datagram from the stack's address
// within `mtu`, with right header and (unfragmented) TCP, UDP and ICMP
// checksums.
const char* frameFault(const Bytes& frame, uint32_t mtu = 1500);

struct TcpFields {
    uint32_t sequence = 0;
    uint32_t acknowledgement = 0;
    uint16_t flags = 0;
    uint16_t window = 65535;
    uint16_t urgentPointer = 0;
    Bytes options;        // padded to whole words by the builder
    int dataOffset = -1;  // -1: what the options need
};
// A segment with a correct checksum (over the pseudo-header).
Bytes tcp(ipv4_address source, ipv4_address destination, uint16_t sourcePort, uint16_t destinationPort,
          const TcpFields& fields, const Bytes& data = {});
Bytes tcpFrame(ipv4_address source, ipv4_address destination, uint16_t sourcePort, uint16_t destinationPort,
               const TcpFields& fields, const Bytes& data = {});

Bytes bytesOf(const std::string& text);

}  // namespace usernet_test
