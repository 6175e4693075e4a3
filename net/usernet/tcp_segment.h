// The TCP segment as the user-mode stack reads and writes it: the fixed
// header, the guest's options that the stack heeds (MSS and window scale)
// and the key under which the stack files a connection.
#pragma once

#include <cstdint>
#include <tuple>

#include "net/usernet/packet.h"

namespace UserNetProxy {

namespace tcp_flag {
inline constexpr uint16_t kFin = 0x01;
inline constexpr uint16_t kSyn = 0x02;
inline constexpr uint16_t kRst = 0x04;
inline constexpr uint16_t kPsh = 0x08;
inline constexpr uint16_t kAck = 0x10;
inline constexpr uint16_t kUrg = 0x20;
}  // namespace tcp_flag

struct tcp_header {
    static constexpr uint32_t kBytes = 20;
    // The data offset of a SYN carrying MSS, window scale and end of options.
    static constexpr uint16_t kSynDataOffset = 7;
    static constexpr uint16_t kPlainDataOffset = 5;

    uint16_t source_port = 0;
    uint16_t destination_port = 0;
    uint32_t sequence = 0;
    uint32_t acknowledgement = 0;
    uint16_t data_offset = 0;
    uint16_t flags = 0;
    uint16_t window = 0;
    uint16_t urgent_pointer = 0;
};

// The fixed 20 bytes; throws DecodingFailure when fewer remain.
tcp_header read_tcp_header(packet_reader& segment);

struct tcp_peer_options {
    static constexpr uint16_t kDefaultMss = 536;
    static constexpr uint8_t kLargestShift = 14;

    uint16_t mss = kDefaultMss;
    uint8_t shift = 0;
};

// Parses every byte of `options`; a truncated MSS or window scale option,
// or an option running past the end, throws DecodingFailure. An MSS of 0
// is ignored: a segment size of 0 could never carry data.
tcp_peer_options read_tcp_options(packet_reader options);

// A connection's addresses (host order, so that comparing the numbers
// compares the network-order bytes) and ports.
struct tcp_connection_key {
    uint32_t guest_address;
    uint32_t remote_address;
    uint16_t guest_port;
    uint16_t remote_port;

    static tcp_connection_key of(ipv4_address guest, ipv4_address remote, uint16_t guest_port,
                                 uint16_t remote_port) {
        return {to_host(guest), to_host(remote), guest_port, remote_port};
    }
    bool operator<(const tcp_connection_key& other) const {
        return std::tie(guest_address, remote_address, guest_port, remote_port) <
               std::tie(other.guest_address, other.remote_address, other.guest_port, other.remote_port);
    }
};

}  // namespace UserNetProxy
