// The address plan of the virtual subnet: the stack's own addresses at the
// top of the subnet (gateway, host alias, offered name servers), the
// guests below them, and the mapping between the host's name servers and
// the addresses under which the guest sees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "net/usernet/packet.h"

namespace UserNetProxy {

class address_plan {
public:
    enum address_class : int32_t { kOutside = 0, kBroadcast = 1, kStackAddress = 2, kGuestAddress = 3 };

    // `address` in host order; `prefix` within 1..29.
    void compute(uint32_t address, int32_t prefix);
    // A host name server (network order); the first is offered as the
    // gateway, each later one at the special bound, which then moves down.
    void add_name_server(ipv4_address host_server);

    address_class classify(ipv4_address address) const;
    std::optional<ipv4_address> host_name_server(ipv4_address offered) const;
    std::optional<ipv4_address> offered_name_server(ipv4_address host_server) const;
    std::optional<ipv4_address> name_server_at(std::size_t index) const;

    // Host order.
    uint32_t netmask() const { return netmask_; }
    uint32_t network() const { return network_; }
    uint32_t broadcast() const { return broadcast_; }
    uint32_t size() const { return size_; }
    uint32_t special_bound() const { return specialBound_; }
    // Network order.
    ipv4_address gateway() const { return to_network(broadcast_ - 1); }
    ipv4_address host_alias() const { return to_network(broadcast_ - 2); }

private:
    uint32_t netmask_ = 0;
    uint32_t network_ = 0;
    uint32_t broadcast_ = 0;
    uint32_t size_ = 0;
    uint32_t specialBound_ = 0;
    std::vector<ipv4_address> hostServers_;
    std::vector<ipv4_address> offeredServers_;
};

}  // namespace UserNetProxy
