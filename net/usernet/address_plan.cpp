/*
 * Divides a subnet between guests and the stack and pairs each host name server with the address
 * the guest uses for it. compute() must run before add_name_server(), which takes addresses from
 * the bounds it sets.
 */
#include "net/usernet/address_plan.h"

namespace UserNetProxy {

void address_plan::compute(uint32_t address, int32_t prefix) {
    const uint32_t hostMask = 0xFFFFFFFFu >> prefix;
    netmask_ = ~hostMask;
    network_ = address & netmask_;
    broadcast_ = hostMask | address;
    size_ = broadcast_ - network_ + 1;
    // In a /24, host number 255 is the broadcast, 254 the gateway, 253 the host alias and 252 the
    // first bound, which the second name server takes.
    specialBound_ = broadcast_ - 3;
}

void address_plan::add_name_server(ipv4_address host_server) {
    hostServers_.push_back(host_server);
    if (offeredServers_.empty()) {
        offeredServers_.push_back(gateway());
    } else {
        offeredServers_.push_back(to_network(specialBound_));
        --specialBound_;
    }
}

address_plan::address_class address_plan::classify(ipv4_address address) const {
    if (address == kLimitedBroadcast) return kBroadcast;
    const uint32_t host = to_host(address);
    // The subtraction is unsigned, so an address below the network wraps to a large value and
    // fails the same test as one above.
    if (host - network_ >= size_) return kOutside;
    if (host == broadcast_) return kBroadcast;
    return host < specialBound_ ? kGuestAddress : kStackAddress;
}

namespace {

std::optional<ipv4_address> mapped(const std::vector<ipv4_address>& from, const std::vector<ipv4_address>& to,
                                   ipv4_address address) {
    for (std::size_t i = 0; i < from.size(); ++i)
        if (from[i] == address) return to[i];
    return std::nullopt;
}

}  // namespace

std::optional<ipv4_address> address_plan::host_name_server(ipv4_address offered) const {
    return mapped(offeredServers_, hostServers_, offered);
}

std::optional<ipv4_address> address_plan::offered_name_server(ipv4_address host_server) const {
    return mapped(hostServers_, offeredServers_, host_server);
}

std::optional<ipv4_address> address_plan::name_server_at(std::size_t index) const {
    if (index >= offeredServers_.size()) return std::nullopt;
    return offeredServers_[index];
}

}  // namespace UserNetProxy
