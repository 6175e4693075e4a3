/*
 * Plays both neighbours of the stack under test: the host, through a fake world and its sockets,
 * and the guest, through frames built byte by byte. The fake sockets enter themselves in the
 * world's lists when built and leave them when destroyed, so a test finds there what the stack has
 * opened. Guest frames are nested from the payload outward and enter through StackFixture::input;
 * what the stack sends gathers in FakeWorld until takeFrames empties it. parse takes such a frame
 * apart for a test to compare, while frameFault names the first fault in its form.
 */
#include "tests/net/usernet/stack_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace usernet_test {

// The expectation is not fatal: text that inet_pton rejects marks the test as failed, but the call
// still returns.
ipv4_address ip(const char* text) {
    in_addr address{};
    EXPECT_EQ(inet_pton(AF_INET, text, &address), 1) << text;
    return address.s_addr;
}

FakeUdpSocket::FakeUdpSocket(FakeWorld& owner, UserNetProxy::socket_callback_receiver* r, uint16_t port)
    : world(owner), receiver(r), localPort(port) {
    // The list holds a plain pointer; the socket belongs to whoever holds the unique_ptr from
    // create_udp_socket.
    world.udp.push_back(this);
}

FakeUdpSocket::~FakeUdpSocket() {
    // The world must outlive its sockets, as this reaches into its list. StackFixture declares
    // world before stack, so the stack is destroyed first.
    world.udp.erase(std::find(world.udp.begin(), world.udp.end(), this));
}

// Copies the bytes, since the caller may reuse its buffer, and reports the whole length as sent.
int64_t FakeUdpSocket::send_to(ipv4_address address, uint16_t port, const uint8_t* data, int32_t length) {
    sent.push_back({address, port, Bytes(data, data + length)});
    return length;
}

// Hands out one datagram a call, and 0 with address and port untouched when none waits. What does
// not fit is lost with its datagram: 10 bytes read into a capacity of 4 return 4, and the next
// call starts on the next datagram.
int32_t FakeUdpSocket::receive_from(ipv4_address& address, uint16_t& port, uint8_t* buffer,
                                    int32_t capacity) {
    if (incoming.empty()) return 0;
    // A copy, because pop_front destroys the element before its fields are read.
    const Datagram next = incoming.front();
    incoming.pop_front();
    address = next.address;
    port = next.port;
    const auto count = std::min<std::size_t>(next.data.size(), static_cast<std::size_t>(capacity));
    std::copy_n(next.data.begin(), count, buffer);
    return static_cast<int32_t>(count);
}

// Queued before the call, so that a receive_from made inside readable() already finds it.
void FakeUdpSocket::deliver(const Datagram& datagram) {
    incoming.push_back(datagram);
    receiver->readable(false);
}

// The starting state is taken from the world's connectState at this moment; a test that wants
// another one sets it before the stack opens the socket.
FakeTcpSocket::FakeTcpSocket(FakeWorld& owner, UserNetProxy::socket_callback_receiver* r, ipv4_address a,
                             uint16_t p, int32_t size)
    : world(owner), receiver(r), address(a), port(p), bufferSize(size), currentState(owner.connectState) {
    world.tcp.push_back(this);
}

FakeTcpSocket::~FakeTcpSocket() {
    world.tcp.erase(std::find(world.tcp.begin(), world.tcp.end(), this));
}

// result is 1 while the stream is open, 0 at its end and -1 on failure, so a return of 0 bytes
// alone does not mean the end. Example: 5 bytes wait, the last urgent (urgentAt 4), capacity 100,
// urgent given. room is 99, then 4; four bytes are copied, urgentAt falls to 0, the urgent byte is
// added, and 5 is returned. Without urgent, the read returns 4, and further ones return 0 until a
// caller asks for the urgent byte.
int32_t FakeTcpSocket::receive(uint8_t* buffer, int32_t capacity, bool* urgent, int32_t& result) {
    result = 1;
    if (failReceive) {
        result = -1;
        currentState = kError;
        return 0;
    }
    // As the real socket: a read stops at the urgent mark, and with
    // `urgent` given one byte of room is kept for the urgent byte.
    int32_t room = urgent != nullptr ? capacity - 1 : capacity;
    if (urgentAt >= 0) room = std::min(room, urgentAt);
    // room is -1 for capacity 0 with urgent given; without the max the cast would turn it into a
    // huge count.
    const auto count = std::min<std::size_t>(incoming.size(), static_cast<std::size_t>(std::max(room, 0)));
    std::copy(incoming.begin(), incoming.begin() + static_cast<std::ptrdiff_t>(count), buffer);
    incoming.erase(incoming.begin(), incoming.begin() + static_cast<std::ptrdiff_t>(count));
    // The mark is an index into incoming, so it moves down with the bytes removed in front of it.
    // room never exceeds it, so it stops at 0.
    if (urgentAt >= 0) urgentAt -= static_cast<int32_t>(count);
    auto got = static_cast<int32_t>(count);
    if (urgent != nullptr) {
        *urgent = urgentAt == 0;
        if (*urgent) {
            buffer[got++] = incoming.front();
            incoming.pop_front();
            urgentAt = -1;
        }
    }
    // The end shows only in a read that yields nothing, so the last bytes still come with result
    // 1.
    if (got == 0 && incoming.empty() && hostClosed) result = 0;
    return got;
}

// sendRoom limits one call and is not used up: with sendRoom 4, a send of 10 bytes takes 4, and so
// does the next. A sendRoom of 0 takes nothing yet leaves result at 1, like a full socket rather
// than a failed one.
int32_t FakeTcpSocket::send(const uint8_t* data, int32_t length, int32_t flags, int32_t& result) {
    result = 1;
    if (failSend) {
        result = -1;
        currentState = kError;
        return 0;
    }
    const int32_t taken = std::min(length, sendRoom);
    written.insert(written.end(), data, data + taken);
    // Out-of-band bytes are in written as well, which keeps that the whole stream in order.
    if ((flags & MSG_OOB) != 0) urgentWrites.emplace_back(data, data + taken);
    return taken;
}

void FakeTcpSocket::finishConnect(int32_t state) {
    // Set before the callback, so that the receiver sees the new state if it asks for it there.
    currentState = state;
    receiver->connect_done();
}

void FakeTcpSocket::arrive(const Bytes& bytes, bool urgentLast) {
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
    // With 2 bytes waiting and 3 arriving, the mark is index 4. An earlier mark not yet read is
    // replaced.
    if (urgentLast) urgentAt = static_cast<int32_t>(incoming.size()) - 1;
    serveReads();
}

void FakeTcpSocket::closeFromHost() {
    hostClosed = true;
    serveReads();
}

// Calls the receiver until it wants no more, the socket is gone, or a call was made with nothing
// waiting. That last call on an empty queue is what lets the receiver find the end of the stream
// after closeFromHost. A receiver taking 4 of 10 bytes a call is called with 10, 6, 2 and 0 bytes
// waiting. The bound of 10000 keeps one that never drains the queue from hanging the test.
void FakeTcpSocket::serveReads() {
    // The receiver may delete this socket; `world` tells whether it lives.
    FakeWorld& w = world;
    for (int calls = 0; calls < 10000; ++calls) {
        const bool wanted = receiver->wants_read();
        if (!wanted) return;
        // Taken before the call, since incoming may be drained or destroyed after it.
        const bool hadBytes = !incoming.empty();
        receiver->readable(urgentAt >= 0);
        // From here to the return only the pointer's value and locals are used, as the members may
        // no longer exist.
        if (std::find(w.tcp.begin(), w.tcp.end(), this) == w.tcp.end()) return;
        if (!hadBytes) return;
    }
}

// Makes at most one writable() call; a receiver that still wants to write after it waits for the
// next drainWrites.
void FakeTcpSocket::drainWrites() {
    if (receiver->wants_write()) receiver->writable();
}

std::unique_ptr<UserNetProxy::host_tcp_socket> FakeWorld::create_tcp_socket(
    ipv4_address address, uint16_t port, UserNetProxy::socket_callback_receiver* receiver,
    int32_t bufferSize) {
    return std::make_unique<FakeTcpSocket>(*this, receiver, address, port, bufferSize);
}

std::unique_ptr<UserNetProxy::host_udp_socket> FakeWorld::create_udp_socket(
    UserNetProxy::socket_callback_receiver* receiver) {
    // Numbers ports upward from 40000, so a test can tell from localPort in which order sockets
    // were opened.
    return std::make_unique<FakeUdpSocket>(*this, receiver, nextPort++);
}

bool FakeWorld::send_frame(const uint8_t* frame, uint32_t length) {
    frames.emplace_back(frame, frame + length);
    return true;
}

void FakeWorld::dump(const uint8_t*, uint32_t, const char* tag) {
    // Only the tag is kept; the dumped bytes are dropped.
    tags.emplace_back(tag);
}

std::vector<std::string> FakeWorld::takeTags() {
    // The exchange leaves the list empty, so the next call returns only what was added since.
    return std::exchange(tags, {});
}

std::vector<Bytes> FakeWorld::takeFrames() {
    return std::exchange(frames, {});
}

// Nothing is raised on failure: a port already in use leaves bound false, which the test has to
// check.
LocalSocket::LocalSocket(int type, uint16_t wanted) : fd(socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(wanted);
    bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    socklen_t size = sizeof address;
    // With wanted 0 the kernel picks the port, and only this call tells which.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
}

LocalSocket::~LocalSocket() {
    if (fd >= 0) close(fd);
}

StackFixture::StackFixture() {
    // The subnet is given with its first octet in the top byte, not in network order as ip()
    // returns: 0xAC is 172, 0x14 is 20, 0x33 is 51.
    stack.ipv4.set_subnet(0xAC143300, 24);
    stack.ethernet.set_own_mac(kStackMac);
}

void StackFixture::input(const Bytes& frame) {
    stack.ethernet.input(UserNetProxy::packet_reader(frame.data(), static_cast<int32_t>(frame.size())));
}

// Sends an ARP reply from the guest, then empties both logs so that a test starts with none of
// this exchange in them.
void StackFixture::learnGuest() {
    input(ethernet(UserNetProxy::kBroadcastMac, 0x0806, arp(2, ip("172.20.51.1"), ip("172.20.51.254"))));
    world.takeFrames();
    world.takeTags();
}

namespace {

// High byte first: 0x0806 becomes 08 06.
void put16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// The address is already in network order, so its bytes are copied as they lie in memory; shifting
// them out as put16 does would depend on the machine's byte order.
void putAddress(Bytes& out, ipv4_address address) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&address);
    out.insert(out.end(), bytes, bytes + 4);
}

// at() throws on a message that is too short instead of reading past its end.
uint16_t get16(const Bytes& in, std::size_t at) {
    return static_cast<uint16_t>(in.at(at) << 8 | in.at(at + 1));
}

ipv4_address getAddress(const Bytes& in, std::size_t at) {
    ipv4_address address;
    std::memcpy(&address, &in.at(at), 4);
    return address;
}

// These 12 bytes are never sent; they only go in front of a TCP or UDP segment while its checksum
// is taken, which ties the sum to both addresses.
Bytes pseudoHeader(ipv4_address source, ipv4_address destination, uint8_t protocol, std::size_t length) {
    Bytes pseudo;
    putAddress(pseudo, source);
    putAddress(pseudo, destination);
    pseudo.push_back(0);
    pseudo.push_back(protocol);
    put16(pseudo, static_cast<uint16_t>(length));
    return pseudo;
}

}  // namespace

// Adds 16-bit big-endian words, an odd last byte counting as a high byte, folds the carries back
// in and inverts. FFFF and 0002 add up to 0x10001, fold to 0x0002 and give 0xFFFD. Over bytes that
// already hold their right checksum the result is 0, which is how parse and the fault checks test
// it.
uint16_t internetChecksum(const Bytes& bytes) {
    uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        sum += uint32_t{bytes[i]} << 8 | (i + 1 < bytes.size() ? bytes[i + 1] : 0);
    while (sum >> 16 != 0) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

Bytes ethernet(const mac_address& destination, uint16_t type, const Bytes& payload,
               const mac_address& source) {
    Bytes frame(destination.begin(), destination.end());
    frame.insert(frame.end(), source.begin(), source.end());
    put16(frame, type);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

Bytes arp(uint16_t operation, ipv4_address sender, ipv4_address target, const mac_address& senderMac) {
    // Hardware type 1 (Ethernet), protocol 0x0800 (IPv4), then address lengths 6 and 4. The target
    // MAC further down stays zero, for a reply too.
    Bytes packet = {0, 1, 8, 0, 6, 4};
    put16(packet, operation);
    packet.insert(packet.end(), senderMac.begin(), senderMac.end());
    putAddress(packet, sender);
    packet.insert(packet.end(), 6, 0);
    putAddress(packet, target);
    return packet;
}

Bytes ipv4(ipv4_address source, ipv4_address destination, uint8_t protocol, const Bytes& payload,
           const IpFields& fields) {
    // Version 4 and a header of 5 words, so no options: 20 bytes.
    Bytes datagram = {0x45, 0};
    put16(datagram, static_cast<uint16_t>(20 + payload.size()));
    put16(datagram, fields.identification);
    put16(datagram, fields.fragment);
    datagram.push_back(fields.ttl);
    datagram.push_back(protocol);
    put16(datagram, 0);
    putAddress(datagram, source);
    putAddress(datagram, destination);
    // Taken while the checksum field is still 0 and before the payload is added, because it covers
    // the header alone.
    const uint16_t sum = internetChecksum(datagram);
    datagram[10] = static_cast<uint8_t>(sum >> 8);
    datagram[11] = static_cast<uint8_t>(sum);
    datagram.insert(datagram.end(), payload.begin(), payload.end());
    return datagram;
}

Bytes udp(ipv4_address source, ipv4_address destination, uint16_t sourcePort, uint16_t destinationPort,
          const Bytes& payload) {
    Bytes datagram;
    put16(datagram, sourcePort);
    put16(datagram, destinationPort);
    put16(datagram, static_cast<uint16_t>(8 + payload.size()));
    put16(datagram, 0);
    datagram.insert(datagram.end(), payload.begin(), payload.end());
    // The checksum field of datagram is 0 at this point, as the sum requires; the result is
    // written over it at bytes 6 and 7.
    Bytes summed = pseudoHeader(source, destination, 17, datagram.size());
    summed.insert(summed.end(), datagram.begin(), datagram.end());
    const uint16_t sum = internetChecksum(summed);
    datagram[6] = static_cast<uint8_t>(sum >> 8);
    datagram[7] = static_cast<uint8_t>(sum);
    return datagram;
}

Bytes icmpEcho(uint8_t type, uint16_t identifier, uint16_t sequence, const Bytes& data) {
    Bytes message = {type, 0, 0, 0};
    put16(message, identifier);
    put16(message, sequence);
    message.insert(message.end(), data.begin(), data.end());
    // Unlike UDP and TCP, ICMP over IPv4 sums only its own message, without a pseudo-header.
    const uint16_t sum = internetChecksum(message);
    message[2] = static_cast<uint8_t>(sum >> 8);
    message[3] = static_cast<uint8_t>(sum);
    return message;
}

Bytes udpFrame(ipv4_address destination, uint16_t sourcePort, uint16_t destinationPort, const Bytes& payload,
               ipv4_address source) {
    // Both layers must get the same addresses, or the UDP checksum would not match the IPv4
    // header.
    return ethernet(
        kStackMac, 0x0800,
        ipv4(source, destination, 17, udp(source, destination, sourcePort, destinationPort, payload)));
}

Bytes addressBytes(const char* text) {
    const ipv4_address address = ip(text);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&address);
    return Bytes(bytes, bytes + 4);
}

Bytes dhcpMessage(const mac_address& client, const std::vector<DhcpOption>& options, const char* ciaddr) {
    // The fixed part takes 236 bytes and the magic cookie 4; options follow from byte 240.
    Bytes m(240, 0);
    m[0] = 1;
    m[1] = 1;
    m[2] = 6;
    m[4] = 0xCA;
    m[7] = 0xFE;
    const Bytes ci = addressBytes(ciaddr);
    std::copy(ci.begin(), ci.end(), m.begin() + 12);
    std::copy(client.begin(), client.end(), m.begin() + 28);
    const uint8_t magic[] = {99, 130, 83, 99};
    std::copy(magic, magic + 4, m.begin() + 236);
    for (const DhcpOption& o : options) {
        m.push_back(o.code);
        // The length is a single byte, so an option holds at most 255 bytes. Code 53 with data {1}
        // becomes 53, 1, 1.
        m.push_back(static_cast<uint8_t>(o.data.size()));
        m.insert(m.end(), o.data.begin(), o.data.end());
    }
    m.push_back(255);
    return m;
}

// Needs at least the 14-byte Ethernet header. Frames other than IPv4 return with only the MACs and
// the type filled in. A wrong IPv4 header checksum is just noted in headerChecksumOk, while a
// wrong UDP or TCP one fails the test here.
Parsed parse(const Bytes& frame) {
    Parsed p;
    std::copy(frame.begin(), frame.begin() + 6, p.destinationMac.begin());
    std::copy(frame.begin() + 6, frame.begin() + 12, p.sourceMac.begin());
    p.type = get16(frame, 12);
    if (p.type != 0x0800) return p;
    p.ip.assign(frame.begin() + 14, frame.end());
    // The low four bits count 4-byte words: 0x45 gives 5 words, 20 bytes.
    const std::size_t headerBytes = (p.ip.at(0) & 0x0Fu) * 4;
    p.headerChecksumOk = internetChecksum(Bytes(p.ip.begin(), p.ip.begin() + headerBytes)) == 0;
    p.identification = get16(p.ip, 4);
    p.fragment = get16(p.ip, 6);
    p.protocol = p.ip.at(9);
    p.source = getAddress(p.ip, 12);
    p.destination = getAddress(p.ip, 16);
    p.payload.assign(p.ip.begin() + headerBytes, p.ip.end());
    if (p.protocol == 17 && p.payload.size() >= 8) {
        p.sourcePort = get16(p.payload, 0);
        p.destinationPort = get16(p.payload, 2);
        p.data.assign(p.payload.begin() + 8, p.payload.end());
        Bytes summed = pseudoHeader(p.source, p.destination, 17, p.payload.size());
        summed.insert(summed.end(), p.payload.begin(), p.payload.end());
        EXPECT_EQ(internetChecksum(summed), 0) << "UDP checksum";
    }
    if (p.protocol == 6 && p.payload.size() >= 20) {
        const Bytes& t = p.payload;
        p.sourcePort = get16(t, 0);
        p.destinationPort = get16(t, 2);
        p.sequence = uint32_t{get16(t, 4)} << 16 | get16(t, 6);
        p.acknowledgement = uint32_t{get16(t, 8)} << 16 | get16(t, 10);
        // The high four bits count words: 0x60 gives 24 bytes, of which 4 are options.
        const std::size_t offset = (t[12] >> 4) * 4u;
        // Masks off the data offset that shares this word: 0x6012 leaves 0x012, SYN and ACK.
        p.flags = get16(t, 12) & 0x0FFF;
        p.window = get16(t, 14);
        p.urgentPointer = get16(t, 18);
        p.tcpOptions.assign(t.begin() + 20, t.begin() + static_cast<std::ptrdiff_t>(offset));
        p.data.assign(t.begin() + static_cast<std::ptrdiff_t>(offset), t.end());
        Bytes summed = pseudoHeader(p.source, p.destination, 6, t.size());
        summed.insert(summed.end(), t.begin(), t.end());
        EXPECT_EQ(internetChecksum(summed), 0) << "TCP checksum";
    }
    return p;
}

namespace {

const char* arpFault(const Bytes& message) {
    if (message.size() < 28) return "short ARP message";
    if (get16(message, 0) != 1 || get16(message, 2) != 0x0800 || message[4] != 6 || message[5] != 4)
        return "ARP message not of Ethernet and IPv4";
    const uint16_t operation = get16(message, 6);
    if (operation != 1 && operation != 2) return "ARP operation neither request nor reply";
    if (!std::equal(kStackMac.begin(), kStackMac.end(), message.begin() + 8))
        return "ARP sender not the stack";
    return nullptr;
}

// TCP, UDP or ICMP in a whole datagram.
const char* transportFault(uint8_t protocol, ipv4_address source, ipv4_address destination,
                           const Bytes& payload) {
    // TCP and UDP break out to the shared checksum with pseudo-header below; ICMP returns from its
    // own case.
    switch (protocol) {
        case 6: {
            if (payload.size() < 20) return "short TCP header";
            const std::size_t offset = (payload[12] >> 4) * 4u;
            if (offset < 20 || offset > payload.size()) return "TCP data offset outside the segment";
            break;
        }
        case 17:
            if (payload.size() < 8) return "short UDP header";
            // payload is already cut to the IPv4 total length, so the two must agree exactly.
            if (get16(payload, 4) != payload.size()) return "UDP length not the datagram's";
            break;
        case 1:
            if (payload.size() < 8) return "short ICMP message";
            return internetChecksum(payload) == 0 ? nullptr : "ICMP checksum";
        default:
            return "protocol the stack never sends";
    }
    Bytes summed = pseudoHeader(source, destination, protocol, payload.size());
    summed.insert(summed.end(), payload.begin(), payload.end());
    return internetChecksum(summed) == 0 ? nullptr : "TCP or UDP checksum";
}

// The order counts: sizes are checked before the fields they cover are read, and the lengths
// before the payload is cut out by them.
const char* ipv4Fault(const Bytes& datagram, uint32_t mtu) {
    if (datagram.size() < 20) return "short IPv4 header";
    if (datagram[0] >> 4 != 4) return "IP version not 4";
    const std::size_t headerBytes = (datagram[0] & 0x0Fu) * 4u;
    const std::size_t total = get16(datagram, 2);
    // Padding to the shortest frame may follow the datagram.
    if (headerBytes < 20 || total < headerBytes || total > datagram.size()) return "IPv4 lengths";
    if (total > mtu) return "IPv4 datagram over the MTU";
    if (internetChecksum(
            Bytes(datagram.begin(), datagram.begin() + static_cast<std::ptrdiff_t>(headerBytes))) != 0)
        return "IPv4 header checksum";
    // Cut at total to keep padding out of the transport checks: a 28-byte datagram in a 46-byte
    // Ethernet payload leaves 18 bytes behind.
    const Bytes payload(datagram.begin() + static_cast<std::ptrdiff_t>(headerBytes),
                        datagram.begin() + static_cast<std::ptrdiff_t>(total));
    const uint16_t fragment = get16(datagram, 6);
    const bool moreFragments = (fragment & 0x2000) != 0;
    // Offsets count units of 8 bytes: a field of 0x20B9 means more fragments follow and this one
    // starts at 185 * 8 = 1480.
    const std::size_t offset = (fragment & 0x1FFFu) * 8u;
    if (offset + payload.size() > 0xFFFF) return "fragment beyond the largest datagram";
    // The next fragment's offset could not be expressed otherwise.
    if (moreFragments && payload.size() % 8 != 0) return "inner fragment not a multiple of 8 bytes";
    // A fragment holds only part of the transport message, so its checksum cannot be judged here.
    if (moreFragments || offset != 0) return nullptr;
    return transportFault(datagram[9], getAddress(datagram, 12), getAddress(datagram, 16), payload);
}

}  // namespace

const char* frameFault(const Bytes& frame, uint32_t mtu) {
    constexpr std::size_t kEthernetHeader = 14;
    if (frame.size() < kEthernetHeader) return "short Ethernet header";
    // The MTU counts what follows the Ethernet header, so 1500 allows a frame of 1514 bytes.
    if (frame.size() > kEthernetHeader + mtu) return "frame over the MTU";
    if (!std::equal(kStackMac.begin(), kStackMac.end(), frame.begin() + 6)) return "source not the stack";
    const Bytes payload(frame.begin() + kEthernetHeader, frame.end());
    switch (get16(frame, 12)) {
        case 0x0806:
            return arpFault(payload);
        case 0x0800:
            return ipv4Fault(payload, mtu);
        default:
            return "EtherType neither IPv4 nor ARP";
    }
}

Bytes tcp(ipv4_address source, ipv4_address destination, uint16_t sourcePort, uint16_t destinationPort,
          const TcpFields& fields, const Bytes& data) {
    Bytes options = fields.options;
    while (options.size() % 4 != 0) options.push_back(0);
    Bytes segment;
    put16(segment, sourcePort);
    put16(segment, destinationPort);
    put16(segment, static_cast<uint16_t>(fields.sequence >> 16));
    put16(segment, static_cast<uint16_t>(fields.sequence));
    put16(segment, static_cast<uint16_t>(fields.acknowledgement >> 16));
    put16(segment, static_cast<uint16_t>(fields.acknowledgement));
    // A dataOffset of 0 or more is written as given, even if it contradicts the options, so a test
    // can send a malformed header. Otherwise 4 bytes of options give 5 + 1 = 6 words.
    const std::size_t offset =
        fields.dataOffset >= 0 ? static_cast<std::size_t>(fields.dataOffset) : 5 + options.size() / 4;
    put16(segment, static_cast<uint16_t>(offset << 12 | fields.flags));
    put16(segment, fields.window);
    put16(segment, 0);
    put16(segment, fields.urgentPointer);
    segment.insert(segment.end(), options.begin(), options.end());
    segment.insert(segment.end(), data.begin(), data.end());
    Bytes summed = pseudoHeader(source, destination, 6, segment.size());
    summed.insert(summed.end(), segment.begin(), segment.end());
    const uint16_t sum = internetChecksum(summed);
    // Written over the zero placed at bytes 16 and 17 while the sum was taken.
    segment[16] = static_cast<uint8_t>(sum >> 8);
    segment[17] = static_cast<uint8_t>(sum);
    return segment;
}

Bytes tcpFrame(ipv4_address source, ipv4_address destination, uint16_t sourcePort, uint16_t destinationPort,
               const TcpFields& fields, const Bytes& data) {
    return ethernet(
        kStackMac, 0x0800,
        ipv4(source, destination, 6, tcp(source, destination, sourcePort, destinationPort, fields, data)));
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

}  // namespace usernet_test
