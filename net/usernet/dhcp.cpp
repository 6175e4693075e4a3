/*
 * Answers DHCP messages from guests and keeps the leases by index into the address pool. input()
 * checks the fixed part, gathers the options, drops expired leases and then acts on the message
 * type. An offer only proposes an address; request() is what grants it. Replies are built in
 * send_reply(), which adds just those table options that the client asked for. set_pool() has to
 * run first, since an empty pool grants nothing.
 */
#include "net/usernet/dhcp.h"

#include <iterator>

#include "net/usernet/domain_search.h"
#include "net/usernet/protocol_stack.h"

namespace UserNetProxy {

namespace {

constexpr uint8_t kMagic[] = {99, 130, 83, 99};
constexpr uint32_t kFixedBytes = 240;
constexpr uint32_t kHardwareField = 16;
constexpr uint32_t kServerNameBytes = 64;
constexpr uint32_t kFileBytes = 128;

constexpr uint8_t kPad = 0;
constexpr uint8_t kRequestedAddress = 50;
constexpr uint8_t kLeaseTime = 51;
constexpr uint8_t kMessageType = 53;
constexpr uint8_t kServerIdentifier = 54;
constexpr uint8_t kParameterList = 55;
constexpr uint8_t kEnd = 255;

const mac_address kDeclinedMac = kBroadcastMac;

}  // namespace

// An entry's position is its bit in the parameter mask: a client asking for options 1, 3 and 119
// sets bits 0, 1 and 4, the mask 19. Reordering the entries also reorders the options in replies.
const DHCPv4::option_writer DHCPv4::kOptionWriters[5] = {
    {1, &DHCPv4::write_netmask},    {3, &DHCPv4::write_router},          {6, &DHCPv4::write_name_servers},
    {28, &DHCPv4::write_broadcast}, {119, &DHCPv4::write_domain_search},
};

void DHCPv4::set_pool(ipv4_address first, uint32_t count) {
    // Host order lets index_of() subtract; an address below the pool wraps to a large index and
    // fails the same bound test as one above it.
    poolFirst_ = to_host(first);
    poolCount_ = count;
}

void DHCPv4::input(packet_reader& message, ipv4_address, ipv4_address) {
    stack_.world.dump(message.data(), static_cast<uint32_t>(message.remaining()), "dhcpv4in");
    // The fixed part is 44 bytes up to the end of the hardware field, 64 of server name, 128 of
    // file name and 4 of magic, 240 together.
    if (message.remaining() < static_cast<int32_t>(kFixedBytes)) throw DecodingFailure{};
    message.skip(1);
    const uint8_t htype = message.read_u8();
    const uint8_t hlen = message.read_u8();
    message.skip(1);
    const uint32_t xid = message.read_u32();
    message.skip(4);
    const ipv4_address ciaddr = message.read_address();
    message.skip(8);
    const ipv4_address giaddr = message.read_address();
    const mac_address client = message.read_mac();
    message.skip(kHardwareField - 6 + kServerNameBytes + kFileBytes);
    uint8_t magic[4];
    message.read_bytes(magic, 4);
    if (htype != 1 || hlen != 6 || !std::equal(std::begin(magic), std::end(magic), std::begin(kMagic)))
        return;

    // A renewing client names its address in ciaddr and sends no option 50, so ciaddr is the
    // default.
    ipv4_address requested = ciaddr;
    int32_t type = -1;
    uint32_t parameters = 0;
    while (message.remaining() > 0) {
        const uint8_t code = message.read_u8();
        if (code == kEnd) break;
        if (code == kPad) continue;
        const int32_t length = std::min<int32_t>(message.read_u8(), message.remaining());
        packet_reader option(message.data(), length);
        // The message moves past the option before it is decoded, so an unknown or partly read
        // option cannot misplace the next one.
        message.skip(length);
        switch (code) {
            case kRequestedAddress:
                requested = option.read_address();
                break;
            case kMessageType:
                type = option.read_u8();
                break;
            case kServerIdentifier:
                // The client chose another server; leaving here keeps the leases untouched.
                if (option.read_address() != stack_.ipv4.gateway()) return;
                break;
            case kParameterList:
                while (option.remaining() > 0) {
                    const uint8_t wanted = option.read_u8();
                    for (uint32_t bit = 0; bit < std::size(kOptionWriters); ++bit)
                        if (kOptionWriters[bit].code == wanted) parameters |= 1u << bit;
                }
                break;
            default:
                break;
        }
    }

    const uint64_t now = stack_.world.now();
    // Done before the type is handled, so an expired address counts as free. A lease that ends
    // exactly now still stands.
    for (auto it = leases_.begin(); it != leases_.end();)
        it = it->second.expiry < now ? leases_.erase(it) : std::next(it);

    switch (type) {
        case kDiscover:
            discover(xid, client, parameters, giaddr);
            break;
        case kRequest:
            request(xid, client, parameters, giaddr, requested, now);
            break;
        case kDecline: {
            const uint32_t index = index_of(ciaddr);
            if (index >= poolCount_) break;
            lease& entry = leases_[index];
            entry.address = ciaddr;
            entry.client = kDeclinedMac;
            entry.declined = true;
            break;
        }
        case kRelease: {
            const uint32_t index = index_of(ciaddr);
            if (index < poolCount_) leases_.erase(index);
            break;
        }
        case kInform:
            // An informing client already has an address: the answer goes straight to it and, with
            // no yiaddr, carries no lease time.
            send_reply(kAck, xid, client, parameters, ciaddr, giaddr, kUnspecified);
            break;
        default:
            break;
    }
}

void DHCPv4::discover(uint32_t xid, const mac_address& client, uint32_t parameters, ipv4_address giaddr) {
    // poolCount_ stands for no index found. A client that holds a lease is offered the same
    // address again; otherwise the search takes the lowest free index.
    uint32_t index = poolCount_;
    for (const auto& [at, entry] : leases_) {
        if (entry.client == client) {
            index = at;
            break;
        }
    }
    if (index == poolCount_) {
        index = 0;
        while (index < poolCount_ && leases_.count(index) != 0) ++index;
    }
    send_reply(kOffer, xid, client, parameters, kLimitedBroadcast, giaddr, to_network(poolFirst_ + index));
}

void DHCPv4::request(uint32_t xid, const mac_address& client, uint32_t parameters, ipv4_address giaddr,
                     ipv4_address requested, uint64_t now) {
    const uint32_t index = index_of(requested);
    uint8_t answer = kNak;
    // A free address gets a new lease, the holder's own lease is extended to a full day from now,
    // and anything else leaves the answer at NAK.
    if (index < poolCount_) {
        const auto found = leases_.find(index);
        if (found == leases_.end()) {
            leases_[index] = lease{requested, client, false, now + kLeaseMilliseconds};
            answer = kAck;
        } else if (found->second.client == client) {
            found->second.expiry = now + kLeaseMilliseconds;
            answer = kAck;
        }
    }
    send_reply(answer, xid, client, parameters, kLimitedBroadcast, giaddr, requested);
}

void DHCPv4::send_reply(uint8_t type, uint32_t xid, const mac_address& client, uint32_t parameters,
                        ipv4_address destination, ipv4_address giaddr, ipv4_address yiaddr) {
    const ipv4_address gateway = stack_.ipv4.gateway();
    packet_buffer reply;
    reply.put_u8(2);
    reply.put_u8(1);
    reply.put_u8(6);
    reply.put_u8(0);
    reply.put_u32(xid);
    reply.put_u32(0);
    reply.put_address(destination == kLimitedBroadcast ? kUnspecified : destination);
    reply.put_address(yiaddr);
    reply.put_address(gateway);
    reply.put_address(giaddr);
    reply.put_mac(client);
    reply.put_zeros(kHardwareField - 6 + kServerNameBytes + kFileBytes);
    reply.put_bytes(kMagic, sizeof kMagic);
    reply.put_u8(kMessageType);
    reply.put_u8(1);
    reply.put_u8(type);
    reply.put_u8(kServerIdentifier);
    reply.put_u8(4);
    reply.put_address(gateway);
    // A NAK carries only its type and the server identifier.
    if (type != kNak) {
        if (yiaddr != kUnspecified) {
            reply.put_u8(kLeaseTime);
            reply.put_u8(4);
            reply.put_u32(kLeaseSeconds);
        }
        for (uint32_t bit = 0; bit < std::size(kOptionWriters); ++bit) {
            if ((parameters & 1u << bit) == 0) continue;
            // The length byte comes before the data, so the data is built in its own buffer first.
            // kMaxOptionBytes is the most that one length byte can state.
            packet_buffer data;
            (this->*kOptionWriters[bit].write)(data);
            reply.put_u8(kOptionWriters[bit].code);
            reply.put_u8(static_cast<uint8_t>(data.size()));
            reply.put_bytes(data.data(), data.size());
        }
    }
    reply.put_u8(kEnd);
    stack_.world.dump(reply.data(), static_cast<uint32_t>(reply.size()), "dhcpv4out");
    stack_.udp.output(gateway, destination, UDP<IPv4>::kDhcpServerPort, UDP<IPv4>::kDhcpClientPort,
                      reply.data(), reply.size());
}

void DHCPv4::write_netmask(packet_buffer& out) const {
    // The plan keeps netmask and broadcast in host order, hence put_u32; the gateway is in network
    // order and goes through put_address.
    out.put_u32(stack_.ipv4.netmask());
}

void DHCPv4::write_router(packet_buffer& out) const {
    out.put_address(stack_.ipv4.gateway());
}

void DHCPv4::write_name_servers(packet_buffer& out) const {
    // 255 / 4 allows 63 servers, or 252 bytes, so no address is cut in half.
    for (std::size_t i = 0; i < kMaxOptionBytes / 4; ++i) {
        const auto server = stack_.ipv4.name_server_at(i);
        if (!server) break;
        out.put_address(*server);
    }
}

void DHCPv4::write_broadcast(packet_buffer& out) const {
    out.put_u32(stack_.ipv4.broadcast());
}

void DHCPv4::write_domain_search(packet_buffer& out) const {
    const std::vector<uint8_t> data = encode_domain_search(stack_.search_domains, kMaxOptionBytes);
    out.put_bytes(data.data(), data.size());
}

}  // namespace UserNetProxy
