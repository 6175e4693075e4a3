// ICMP of the user-mode stack: echo replies for the stack's own addresses,
// protocol-unreachable for echo requests to outside addresses, and the
// error messages that IPv4 needs. Destination-unreachable messages from
// the guest are ignored.
#pragma once

#include <cstdint>

#include "net/usernet/packet.h"

namespace UserNetProxy {

struct protocol_stack;
struct datagram_head;

class ICMPv4 {
public:
    enum error_kind : int32_t { kTimeExceeded = 0, kHostUnreachable = 1, kProtocolUnreachable = 2 };
    static constexpr uint8_t kEchoReply = 0;
    static constexpr uint8_t kEchoRequest = 8;

    explicit ICMPv4(protocol_stack& stack) : stack_(stack) {}

    void input(packet_reader& message, ipv4_address source, ipv4_address destination,
               const datagram_head& head);
    // `message` holds type, code, a zero checksum and the body.
    void output(packet_buffer& message, ipv4_address source, ipv4_address destination);
    // An error about the quoted datagram to its source; never about an ICMP
    // message other than an echo request.
    void send_error(int32_t kind, const datagram_head& head, ipv4_address source);

private:
    protocol_stack& stack_;
};

}  // namespace UserNetProxy
