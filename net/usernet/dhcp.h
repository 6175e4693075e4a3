// The DHCP server of the user-mode stack: leases from a pool in the lower
// half of the subnet, the gateway as router, server and first name server,
// and the host's search domains.
#pragma once

#include <cstdint>
#include <map>

#include "net/usernet/packet.h"

namespace UserNetProxy {

struct protocol_stack;

class DHCPv4 {
public:
    enum message_type : uint8_t {
        kDiscover = 1,
        kOffer = 2,
        kRequest = 3,
        kDecline = 4,
        kAck = 5,
        kNak = 6,
        kRelease = 7,
        kInform = 8,
    };
    static constexpr uint64_t kLeaseMilliseconds = 86400000;
    static constexpr uint32_t kLeaseSeconds = 86400;
    // Option data carries at most this many bytes.
    static constexpr std::size_t kMaxOptionBytes = 255;

    struct lease {
        ipv4_address address = 0;
        mac_address client{};
        bool declined = false;
        uint64_t expiry = 0;
    };

    explicit DHCPv4(protocol_stack& stack) : stack_(stack) {}

    void set_pool(ipv4_address first, uint32_t count);
    void input(packet_reader& message, ipv4_address source, ipv4_address destination);
    // `parameters`: one bit per supported option in the order of the
    // option table.
    void send_reply(uint8_t type, uint32_t xid, const mac_address& client, uint32_t parameters,
                    ipv4_address destination, ipv4_address giaddr, ipv4_address yiaddr);
    void write_domain_search(packet_buffer& out) const;

    const std::map<uint32_t, lease>& leases() const { return leases_; }

private:
    struct option_writer {
        uint8_t code;
        void (DHCPv4::*write)(packet_buffer&) const;
    };
    static const option_writer kOptionWriters[5];

    void write_netmask(packet_buffer& out) const;
    void write_router(packet_buffer& out) const;
    void write_name_servers(packet_buffer& out) const;
    void write_broadcast(packet_buffer& out) const;

    // The pool index of `address`; pool count or more when outside.
    uint32_t index_of(ipv4_address address) const { return to_host(address) - poolFirst_; }
    void discover(uint32_t xid, const mac_address& client, uint32_t parameters, ipv4_address giaddr);
    void request(uint32_t xid, const mac_address& client, uint32_t parameters, ipv4_address giaddr,
                 ipv4_address requested, uint64_t now);

    protocol_stack& stack_;
    uint32_t poolFirst_ = 0;  // host order
    uint32_t poolCount_ = 0;
    std::map<uint32_t, lease> leases_;
};

}  // namespace UserNetProxy
