/*
 * Relays UDP between the guest and host sockets. A guest datagram is checked, sorted by
 * destination and, if it is to leave, handed to the flow filed under its guest address and port,
 * which is created on first use. Replies arrive through the flow's readable callback, which
 * filters them and passes them to the common output path for framing. Traffic in either direction
 * postpones the idle deadline; when that passes, the flow removes itself from the table that owns
 * it.
 */
#include "net/usernet/udp.h"

#include <algorithm>
#include <utility>

#include "net/usernet/protocol_stack.h"

namespace UserNetProxy {

// One receive buffer serves every flow, so the bytes of a reply are good only until the next
// receive.
template <class Network>
UDP<Network>::UDP(protocol_stack& stack) : stack_(stack), receiveBuffer_(kMaxDatagram) {}

template <class Network>
UDP<Network>::connection::connection(UDP& owner, ipv4_address guest_address, uint16_t guest_port,
                                     bool name_relay)
    : owner_(owner),
      guestAddress_(guest_address),
      guestPort_(guest_port),
      nameRelay_(name_relay),
      socket_(owner.stack_.world.create_udp_socket(this)),
      lastActivity_(owner.stack_.world.now()) {}

template <class Network>
void UDP<Network>::connection::send(ipv4_address address, uint16_t port, const uint8_t* data,
                                    int32_t length) {
    // A known destination is not added again and keeps its place in the queue. The 65th distinct
    // one pushes out the one added earliest, whose replies are then dropped until the guest sends
    // there again.
    if (!has_sent_to(address, port)) {
        destinations_.emplace_back(address, port);
        if (destinations_.size() > kMaxDestinations) destinations_.pop_front();
    }
    socket_->send_to(address, port, data, length);
    lastActivity_ = owner_.stack_.world.now();
}

template <class Network>
bool UDP<Network>::connection::has_sent_to(ipv4_address address, uint16_t port) const {
    return std::find(destinations_.begin(), destinations_.end(), std::make_pair(address, port)) !=
           destinations_.end();
}

template <class Network>
void UDP<Network>::connection::readable(bool) {
    ipv4_address source = 0;
    uint16_t port = 0;
    uint8_t* buffer = owner_.receiveBuffer_.data();
    const int32_t length = socket_->receive_from(source, port, buffer, kMaxDatagram);
    // An empty datagram is dropped just like a failed receive. Neither this return nor the ones
    // below touch lastActivity_, so unwanted traffic cannot keep a flow alive.
    if (length <= 0) return;
    if (nameRelay_) {
        const auto offered = owner_.stack_.ipv4.offered_name_server(source);
        if (!offered) return;
        // The guest asked the offered address, not the host's real server, so the reply must
        // appear to come from the offered one.
        source = *offered;
    } else if (!has_sent_to(source, port)) {
        return;
    }
    owner_.output(source, guestAddress_, port, guestPort_, buffer, static_cast<std::size_t>(length));
    lastActivity_ = owner_.stack_.world.now();
}

template <class Network>
void UDP<Network>::connection::timer_expired() {
    // Erasing the table entry destroys this object, so nothing may follow this call.
    owner_.remove(guestAddress_, guestPort_);
}

template <class Network>
typename UDP<Network>::connection* UDP<Network>::find(ipv4_address guest_address, uint16_t guest_port) const {
    const auto found = table_.find({to_host(guest_address), guest_port});
    return found == table_.end() ? nullptr : found->second.get();
}

template <class Network>
void UDP<Network>::remove(ipv4_address guest_address, uint16_t guest_port) {
    table_.erase({to_host(guest_address), guest_port});
}

template <class Network>
void UDP<Network>::input(packet_reader& datagram, ipv4_address source, ipv4_address destination) {
    // This copy stays at the start of the header while datagram moves on; the dump, the length
    // test and the checksum all need the header bytes.
    const packet_reader whole = datagram;
    stack_.world.dump(whole.data(), static_cast<uint32_t>(whole.remaining()), "udpin");
    const uint16_t sourcePort = datagram.read_u16();
    const uint16_t destinationPort = datagram.read_u16();
    const uint16_t length = datagram.read_u16();
    const uint16_t sum = datagram.read_u16();
    // A length field below the header's own size is as broken as a
    // truncated datagram.
    if (whole.remaining() < length || length < kHeaderBytes) return;
    // Bytes beyond the length field are cut off: a length of 20 leaves 12 bytes of payload, even
    // if more were received.
    datagram.limit(length - static_cast<int32_t>(kHeaderBytes));
    // A checksum field of 0 means that the sender computed none. Otherwise the sum runs over the
    // datagram with its checksum field included, which gives 0 when the data is intact.
    if (sum != 0 &&
        Network::pseudo_checksum(source, destination, Network::kProtocolUDP, whole.data(), length) != 0)
        return;

    const Network& plan = stack_.ipv4;
    const auto kind = plan.classify(destination);
    if (kind == Network::kOutside) {
        forward(source, sourcePort, destination, destinationPort, datagram, false);
    } else if (sourcePort == kDhcpClientPort && destinationPort == kDhcpServerPort) {
        if (kind == Network::kBroadcast || destination == plan.gateway())
            stack_.dhcp.input(datagram, source, destination);
    } else if (destinationPort == kNamePort) {
        // The target becomes the host's own name server, and the flow is told to translate reply
        // addresses back. A port 53 datagram to an address with no such server is dropped.
        if (const auto server = plan.host_name_server(destination))
            forward(source, sourcePort, *server, destinationPort, datagram, true);
    }
}

template <class Network>
void UDP<Network>::forward(ipv4_address source, uint16_t source_port, ipv4_address target,
                           uint16_t target_port, const packet_reader& payload, bool name_relay) {
    // Indexing inserts an empty entry for a new guest port, which the next line fills. The
    // name_relay flag counts only at that moment; a flow keeps its mode for life.
    auto& flow = table_[{to_host(source), source_port}];
    if (flow == nullptr) flow = std::make_unique<connection>(*this, source, source_port, name_relay);
    flow->send(target, target_port, payload.data(), payload.remaining());
}

template <class Network>
void UDP<Network>::output(ipv4_address source, ipv4_address destination, uint16_t source_port,
                          uint16_t destination_port, const uint8_t* payload, std::size_t length) {
    packet_buffer datagram(spareDatagram_, kHeaderBytes + length);
    datagram.put_u16(source_port);
    datagram.put_u16(destination_port);
    datagram.put_u16(static_cast<uint16_t>(length + kHeaderBytes));
    // The checksum is computed with its own field at 0 and written afterwards at offset 6.
    datagram.put_u16(0);
    datagram.put_bytes(payload, length);
    const uint16_t sum = Network::pseudo_checksum(source, destination, Network::kProtocolUDP, datagram.data(),
                                                  static_cast<uint32_t>(datagram.size()));
    // A computed 0 goes out as 0xFFFF, since 0 on the wire would say that there is no checksum.
    datagram.set_u16(6, sum == 0 ? 0xFFFF : sum);
    stack_.world.dump(datagram.data(), static_cast<uint32_t>(datagram.size()), "udpout");
    stack_.ipv4.output(source, destination, Network::kProtocolUDP, std::move(datagram), !noFragmentation_);
}

// The member definitions are in this source file and the header declares the instantiation extern,
// so this line is what gives other files something to link to.
template class UDP<IPv4>;

}  // namespace UserNetProxy
