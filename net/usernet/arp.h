// Address resolution: the stack answers for its own addresses and for
// every address outside the subnet, always with its own MAC, and learns
// the senders of the guest's ARP packets in a bounded table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "net/usernet/packet.h"

namespace UserNetProxy {

struct protocol_stack;

class ARP {
public:
    static constexpr uint16_t kRequest = 1;
    static constexpr uint16_t kReply = 2;
    static constexpr uint32_t kPacketBytes = 28;
    // Known addresses are still updated when full; new ones are not learned.
    static constexpr std::size_t kMaxEntries = 4096;

    explicit ARP(protocol_stack& stack) : stack_(stack) {}

    void input(packet_reader& packet);
    void send_packet(uint16_t operation, ipv4_address sender, const mac_address& target_mac,
                     ipv4_address target);
    void send_request(ipv4_address sender, ipv4_address target);
    // The destination's MAC; without a known one, an ARP request goes out
    // instead and there is none (the packets for it are dropped).
    std::optional<mac_address> resolve(ipv4_address source, ipv4_address destination);

    std::optional<mac_address> lookup(ipv4_address address) const;
    std::size_t entries() const { return table_.size(); }

private:
    void learn(ipv4_address address, const mac_address& mac);

    protocol_stack& stack_;
    // Keyed by the address in host order: byte by byte in network order.
    std::map<uint32_t, mac_address> table_;
};

}  // namespace UserNetProxy
