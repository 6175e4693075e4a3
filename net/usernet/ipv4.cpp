/*
 * Moves datagrams between the Ethernet layer and the transport protocols. Input validates the
 * header, keeps the datagram's start for ICMP errors, and dispatches the payload at once or, for
 * fragments, when reassembly returns the complete one. Output writes the header, cuts the datagram
 * into pieces if needed, asks ARP for the guest's MAC address and sends. The address plan set by
 * set_subnet decides which source address ARP is given.
 */
#include "net/usernet/ipv4.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "net/usernet/protocol_stack.h"

namespace UserNetProxy {

namespace {

constexpr uint16_t kMoreFragments = 0x2000;
constexpr uint16_t kOffsetMask = 0x1FFF;
constexpr uint8_t kVersionIhl = 0x45;
constexpr uint8_t kTypeOfService = 0x10;
constexpr uint8_t kTimeToLive = 64;
constexpr uint32_t kHeadPayloadBytes = 64;

}  // namespace

void IPv4::set_subnet(uint32_t address, int32_t prefix) {
    // The plan comes first, since the pool is derived from it: with a size() of 256 the second
    // argument is 127.
    compute(address, prefix);
    stack_.dhcp.set_pool(to_network(network() + 1), size() / 2 - 1);
}

void IPv4::input(packet_reader& packet) {
    // A copy that stays at the start of the datagram while `packet` moves on; the checksum, the
    // dumps and the quoted head need it.
    const packet_reader whole = packet;
    const uint8_t versionIhl = packet.read_u8();
    packet.skip(1);
    header h{};
    h.ihl = versionIhl & 0x0F;
    h.total_length = packet.read_u16();
    h.identification = packet.read_u16();
    h.fragment = packet.read_u16();
    h.ttl = packet.read_u8();
    h.protocol = packet.read_u8();
    packet.skip(2);
    h.source = packet.read_address();
    h.destination = packet.read_address();

    // The mask covers the more-fragments bit and the offset but not the don't-fragment bit 0x4000,
    // so a datagram with only that bit set counts as whole.
    const bool isFragment = (h.fragment & 0x3FFF) != 0;
    const auto received = static_cast<uint32_t>(whole.remaining());
    stack_.world.dump(whole.data(), received, isFragment ? "ipv4fragin" : "ipv4in");
    if (versionIhl >> 4 != 4 || h.ihl < 5) return;
    const int32_t headerBytes = h.ihl * 4;
    if (checksum(whole, headerBytes) != 0) return;
    // A total length shorter than the header would leave a negative payload.
    if (received < h.total_length || h.total_length < headerBytes) return;
    // The 20 fixed bytes are already read, so the limit covers options and payload and cuts off
    // any padding of the frame. With a header of 24 bytes and a total length of 60, the limit is
    // 40 and skipping 4 option bytes leaves a payload of 36.
    packet.limit(int32_t{h.total_length} - static_cast<int32_t>(kHeaderBytes));
    packet.skip(headerBytes - static_cast<int32_t>(kHeaderBytes));

    datagram_head head;
    // The longest header is 15 * 4 = 60 bytes, and with 64 more the head just fills kCapacity,
    // 124.
    head.length = std::min<uint32_t>(received, static_cast<uint32_t>(headerBytes) + kHeadPayloadBytes);
    std::copy(whole.data(), whole.data() + head.length, head.bytes.begin());

    if (h.ttl == 0) {
        stack_.icmp.send_error(ICMPv4::kTimeExceeded, head, gateway());
        return;
    }
    if (!isFragment) {
        dispatch(h, packet, head);
        return;
    }
    const reassembly_table::key id{to_host(h.source), to_host(h.destination), h.identification};
    // The offset field counts units of 8 bytes: 185 stands for byte 1480.
    const reassembly_table::fragment piece{static_cast<uint32_t>(h.fragment & kOffsetMask) * 8u,
                                           packet.data(), static_cast<uint32_t>(packet.remaining()),
                                           (h.fragment & kMoreFragments) != 0, h.ttl};
    const auto payload = reassembly_.add(id, piece, stack_.world.now());
    if (!payload) return;
    // The rebuilt datagram serves only the dump; dispatch reads the reassembled payload directly
    // and takes nothing but the protocol and the addresses from `h`, whose length is still that of
    // the last piece.
    packet_buffer rebuilt = build_header(whole.data(), static_cast<uint32_t>(headerBytes),
                                         static_cast<uint32_t>(payload->size()), 0);
    rebuilt.put_bytes(payload->data(), payload->size());
    stack_.world.dump(rebuilt.data(), static_cast<uint32_t>(rebuilt.size()), "ipv4in");
    packet_reader reader(payload->data(), static_cast<int32_t>(payload->size()));
    dispatch(h, reader, head);
}

void IPv4::dispatch(const header& h, packet_reader& payload, const datagram_head& head) {
    switch (h.protocol) {
        case kProtocolTCP:
            stack_.tcp.input(payload, h.source, h.destination, head);
            break;
        case kProtocolUDP:
            stack_.udp.input(payload, h.source, h.destination);
            break;
        case kProtocolICMP:
            stack_.icmp.input(payload, h.source, h.destination, head);
            break;
        default:
            stack_.icmp.send_error(ICMPv4::kProtocolUnreachable, head, gateway());
            break;
    }
}

packet_buffer IPv4::build_header(const uint8_t* header_bytes, uint32_t header_length, uint32_t payload_length,
                                 uint16_t fragment) {
    packet_buffer datagram;
    datagram.put_bytes(header_bytes, header_length);
    datagram.set_u16(2, static_cast<uint16_t>(header_length + payload_length));
    datagram.set_u16(6, fragment);
    // The copied header still carries its old checksum, which must be zero while the new one is
    // computed.
    datagram.set_u16(10, 0);
    datagram.set_u16(10, checksum(datagram, static_cast<int32_t>(header_length)));
    return datagram;
}

void IPv4::output(ipv4_address source, ipv4_address destination, uint8_t protocol, packet_buffer payload,
                  bool may_fragment) {
    // Computed before prepend, after which the buffer's size includes the header.
    const std::size_t total = payload.size() + kHeaderBytes;
    uint8_t* header = payload.prepend(kHeaderBytes);
    const uint8_t fixed[] = {kVersionIhl, kTypeOfService, 0, 0, 0, 0, 0, 0, kTimeToLive, protocol, 0, 0};
    std::memcpy(header, fixed, sizeof fixed);
    std::memcpy(header + 12, &source, 4);
    std::memcpy(header + 16, &destination, 4);
    store_u16(header + 2, static_cast<uint16_t>(total));
    // The counter wraps from 65535 to 0. Fragments copy this header and so share its number, by
    // which the receiver puts them together.
    store_u16(header + 4, identification_++);
    store_u16(header + 10, checksum(header, kHeaderBytes, kHeaderBytes));
    stack_.world.dump(payload.data(), static_cast<uint32_t>(total), "ipv4out");

    std::vector<packet_buffer> pieces;
    // A negative MTU becomes 0 here; converted directly, it would turn into a huge unsigned value.
    const auto mtu = static_cast<std::size_t>(std::max(stack_.ethernet.mtu(), 0));
    const bool fragmented = may_fragment && mtu < total;
    if (fragmented) {
        // Each piece but the last must carry a multiple of 8 bytes: an MTU of 1006 leaves 986,
        // rounded down to 984. The inner min keeps the subtraction from wrapping for an MTU below
        // 20, and the floor of 8 keeps the loop advancing.
        const std::size_t step =
            std::max<std::size_t>((mtu - std::min<std::size_t>(mtu, kHeaderBytes)) & ~std::size_t{7}, 8);
        const uint8_t* data = payload.data() + kHeaderBytes;
        const std::size_t dataBytes = total - kHeaderBytes;
        for (std::size_t offset = 0; offset < dataBytes; offset += step) {
            const std::size_t length = std::min(step, dataBytes - offset);
            const bool last = offset + length == dataBytes;
            // At an MTU of 1500, 4000 payload bytes become pieces of 1480, 1480 and 1040 with the
            // fields 0x2000, 0x20B9 and 0x0172.
            const auto field = static_cast<uint16_t>(offset / 8 | (last ? 0 : kMoreFragments));
            packet_buffer piece =
                build_header(payload.data(), kHeaderBytes, static_cast<uint32_t>(length), field);
            piece.put_bytes(data + offset, length);
            stack_.world.dump(piece.data(), static_cast<uint32_t>(piece.size()), "ipv4fragout");
            pieces.push_back(std::move(piece));
        }
    }
    // An outside host has no place on the guest's link, so ARP is asked in the gateway's name. The
    // limited broadcast address is exempt and stays the source as given.
    const bool outsideSource = source != kLimitedBroadcast && classify(source) == kOutside;
    const std::optional<mac_address> mac =
        stack_.arp.resolve(outsideSource ? gateway() : source, destination);
    // Without a MAC address the datagram is dropped; resolve was given only the addresses, so it
    // has nothing to send later.
    if (!mac) return;
    if (!fragmented) {
        stack_.ethernet.output(stack_.ethernet.own_mac(), *mac, Ethernet::kTypeIPv4, std::move(payload));
        return;
    }
    for (packet_buffer& piece : pieces)
        stack_.ethernet.output(stack_.ethernet.own_mac(), *mac, Ethernet::kTypeIPv4, std::move(piece));
}

uint16_t IPv4::pseudo_checksum(ipv4_address source, ipv4_address destination, uint8_t protocol,
                               const uint8_t* segment, uint32_t length) {
    // On the stack: this runs for every segment in both directions.
    std::array<uint8_t, 12> pseudo{};
    std::memcpy(pseudo.data(), &source, 4);
    std::memcpy(pseudo.data() + 4, &destination, 4);
    // Byte 8 stays zero, as the pseudo header requires. Its 12 bytes are an even number, so the
    // segment's 16-bit words stay aligned in the running sum. A received segment that still holds
    // its correct checksum gives 0.
    pseudo[9] = protocol;
    store_u16(pseudo.data() + 10, static_cast<uint16_t>(length));
    return checksum_finish(checksum_add(checksum_add(0, pseudo.data(), pseudo.size()), segment, length));
}

}  // namespace UserNetProxy
