// TCP of the user-mode stack. The guest's connections end here: a SYN to
// an outside address (or to an offered name server on port 53) makes the
// stack connect a host socket to the destination, and a host connection
// accepted by a port forward makes the stack open a connection toward the
// guest. Each connection carries its byte stream over its host socket.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/usernet/ipv4.h"
#include "net/usernet/packet.h"
#include "net/usernet/real_world_interface.h"
#include "net/usernet/tcp_connection.h"
#include "net/usernet/tcp_segment.h"

namespace UserNetProxy {

struct protocol_stack;

template <class Network>
class TCP {
public:
    using connection = tcp_connection<Network>;

    // Offload bit 0: larger default send buffers.
    static constexpr uint32_t kLargeSendBuffers = 1u << 0;
    // Offload bit 2: larger receive buffers and unfragmented segments of up
    // to 65464 bytes toward the guest.
    static constexpr uint32_t kLargeSegments = 1u << 2;
    static constexpr uint16_t kNamePort = 53;

    explicit TCP(protocol_stack& stack) : stack_(stack) {}
    ~TCP();
    TCP(const TCP&) = delete;
    TCP& operator=(const TCP&) = delete;

    // Takes the offload bits 0 and 2 of `flags`.
    void set_offload(uint32_t flags) { offload_ = flags & (kLargeSendBuffers | kLargeSegments); }
    bool large_send_buffers() const { return (offload_ & kLargeSendBuffers) != 0; }
    bool large_segments() const { return (offload_ & kLargeSegments) != 0; }
    // The back-end's option list, applied to every new connection.
    void set_options(std::vector<std::string> options) { options_ = std::move(options); }
    const std::vector<std::string>& options() const { return options_; }

    void input(packet_reader& segment, ipv4_address source, ipv4_address destination,
               const datagram_head& head);
    void send_segment(ipv4_address source, ipv4_address destination, uint16_t source_port,
                      uint16_t destination_port, uint32_t sequence, uint32_t acknowledgement, uint16_t flags,
                      uint16_t window, uint16_t urgent_pointer, const uint8_t* data, uint32_t length,
                      uint8_t own_shift);
    // A connection toward the guest for a host connection that a port
    // forward accepted; its SYN is sent at once. An older connection under
    // the same key is deleted without a word to the guest. Null when the
    // connection ended at once.
    connection* accept_connection(ipv4_address remote_address, ipv4_address guest_address,
                                  uint16_t remote_port, uint16_t guest_port,
                                  std::unique_ptr<host_tcp_socket> socket);
    void abort_connection(ipv4_address guest_address, ipv4_address remote_address, uint16_t guest_port,
                          uint16_t remote_port);

    connection* find(ipv4_address guest_address, ipv4_address remote_address, uint16_t guest_port,
                     uint16_t remote_port) const;
    std::size_t connections() const { return table_.size(); }

    protocol_stack& stack() const { return stack_; }
    // Deletes `c` with its table entry, if the entry still holds it.
    void remove(const connection* c);

private:
    void open(const tcp_header& h, const tcp_peer_options& peer, ipv4_address source,
              ipv4_address destination, const packet_reader& data, const datagram_head& head);
    void reset(const tcp_header& h, ipv4_address source, ipv4_address destination);

    protocol_stack& stack_;
    uint32_t offload_ = 0;
    std::vector<std::string> options_;
    std::map<tcp_connection_key, std::unique_ptr<connection>> table_;
    // The storage of the last segment sent, for the next one.
    std::vector<uint8_t> spareSegment_;
};

extern template class TCP<IPv4>;

}  // namespace UserNetProxy
