// The network layer of the user-mode stack: checks the guest's datagrams,
// reassembles fragments and hands payloads to TCP, UDP or ICMP, answering
// expired datagrams and unknown protocols with ICMP errors; wraps what the
// stack sends in a header, fragments it to the MTU and passes it to ARP.
// It also holds the subnet's address plan.
#pragma once

#include <array>
#include <cstdint>

#include "net/usernet/address_plan.h"
#include "net/usernet/packet.h"
#include "net/usernet/reassembly.h"

namespace UserNetProxy {

struct protocol_stack;

// A received datagram's header and up to 64 payload bytes, kept to be
// quoted in ICMP errors.
struct datagram_head {
    static constexpr uint32_t kCapacity = 124;
    std::array<uint8_t, kCapacity> bytes{};
    uint32_t length = 0;
};

class IPv4 : public address_plan {
public:
    static constexpr uint8_t kProtocolICMP = 1;
    static constexpr uint8_t kProtocolTCP = 6;
    static constexpr uint8_t kProtocolUDP = 17;
    static constexpr uint32_t kHeaderBytes = 20;

    explicit IPv4(protocol_stack& stack) : stack_(stack) {}

    // The address plan from `address` (host order) and `prefix` (1..29),
    // and the DHCP pool in its lower half.
    void set_subnet(uint32_t address, int32_t prefix);

    void input(packet_reader& packet);
    // The header goes in front of the payload, in its buffer; only
    // fragments are copied out of it.
    void output(ipv4_address source, ipv4_address destination, uint8_t protocol, packet_buffer payload,
                bool may_fragment);

    static uint16_t pseudo_checksum(ipv4_address source, ipv4_address destination, uint8_t protocol,
                                    const uint8_t* segment, uint32_t length);

    uint16_t next_identification() const { return identification_; }
    const reassembly_table& reassembly() const { return reassembly_; }

private:
    struct header {
        uint8_t ihl;
        uint16_t total_length;
        uint16_t identification;
        uint16_t fragment;
        uint8_t ttl;
        uint8_t protocol;
        ipv4_address source;
        ipv4_address destination;
    };

    void dispatch(const header& h, packet_reader& payload, const datagram_head& head);
    // The datagram's header with this payload length, fragment field and a
    // fresh checksum.
    static packet_buffer build_header(const uint8_t* header_bytes, uint32_t header_length,
                                      uint32_t payload_length, uint16_t fragment);

    protocol_stack& stack_;
    uint16_t identification_ = 0;
    reassembly_table reassembly_;
};

}  // namespace UserNetProxy
