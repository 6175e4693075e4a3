/*
 * Answers the guest's echo requests and builds ICMP errors. Input checks the message and sorts it
 * by destination into an echo reply, an error or silence; replies and errors both leave through
 * output, which fills in the checksum and hands the message to IPv4.
 */
#include "net/usernet/icmp.h"

#include <cstring>
#include <utility>

#include "net/usernet/protocol_stack.h"

namespace UserNetProxy {

namespace {

struct error_code {
    uint8_t type;
    uint8_t code;
};
// Indexed by error_kind, so the order must follow that enum: kHostUnreachable is 1 and picks type
// 3, code 1.
constexpr error_code kErrorCodes[] = {{11, 0}, {3, 1}, {3, 2}};

// A quote must reach the source address at bytes 12 to 15.
constexpr uint32_t kMinQuote = 16;
constexpr uint32_t kProtocolOffset = 9;

}  // namespace

void ICMPv4::input(packet_reader& message, ipv4_address source, ipv4_address destination,
                   const datagram_head& head) {
    stack_.world.dump(message.data(), static_cast<uint32_t>(message.remaining()), "icmpv4in");
    // Summed with its own checksum field included, an intact message gives 0.
    if (checksum(message, message.remaining()) != 0) return;
    const uint8_t type = message.read_u8();
    message.skip(3);
    if (type != kEchoRequest) return;
    switch (stack_.ipv4.classify(destination)) {
        case address_plan::kStackAddress: {
            packet_buffer reply;
            reply.put_u8(kEchoReply);
            reply.put_u8(0);
            reply.put_u16(0);
            // Four bytes have been read, so what remains is the identifier, the sequence number
            // and the data, which go back unchanged.
            reply.put_bytes(message.data(), static_cast<std::size_t>(message.remaining()));
            output(reply, destination, source);
            break;
        }
        case address_plan::kOutside:
            if (head.length >= kMinQuote) send_error(kProtocolUnreachable, head, stack_.ipv4.gateway());
            break;
        default:
            break;
    }
}

void ICMPv4::output(packet_buffer& message, ipv4_address source, ipv4_address destination) {
    message.set_u16(2, checksum(message, static_cast<int32_t>(message.size())));
    stack_.world.dump(message.data(), static_cast<uint32_t>(message.size()), "icmpv4out");
    stack_.ipv4.output(source, destination, IPv4::kProtocolICMP, std::move(message), true);
}

void ICMPv4::send_error(int32_t kind, const datagram_head& head, ipv4_address source) {
    // The protocol byte at offset 9 must be present before it is read.
    if (head.length < 10) return;
    if (head.bytes[kProtocolOffset] == IPv4::kProtocolICMP) {
        // The low half of the first byte counts 4-byte words: 5 puts the quoted ICMP type at
        // offset 20.
        const uint32_t quotedType = (head.bytes[0] & 0x0Fu) * 4;
        if (quotedType >= head.length || head.bytes[quotedType] != kEchoRequest) return;
    }
    if (head.length < kMinQuote || kind < kTimeExceeded || kind > kProtocolUnreachable) return;
    packet_buffer message;
    message.put_u8(kErrorCodes[kind].type);
    message.put_u8(kErrorCodes[kind].code);
    message.put_u16(0);
    message.put_zeros(4);
    message.put_bytes(head.bytes.data(), head.length);
    ipv4_address quotedSource;
    // Copied as raw bytes, the address stays in network order.
    std::memcpy(&quotedSource, head.bytes.data() + 12, 4);
    output(message, source, quotedSource);
}

}  // namespace UserNetProxy
