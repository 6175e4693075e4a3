/*
 * Checks TCP segments coming from the guest, finds or creates the connection each belongs to, and
 * builds the segments that go back. `input` hands a segment to its connection, opens a new one for
 * a SYN, or answers with a reset. Connections call `send_segment` for their output and `remove` to
 * end themselves. The table owns the connections, so erasing or replacing an entry destroys the
 * object, and a pointer to it must not be used afterwards.
 */
#include "net/usernet/tcp.h"

#include <algorithm>
#include <utility>

#include "net/usernet/protocol_stack.h"

namespace UserNetProxy {

template <class Network>
TCP<Network>::~TCP() = default;

template <class Network>
void TCP<Network>::input(packet_reader& segment, ipv4_address source, ipv4_address destination,
                         const datagram_head& head) {
    // The copy keeps the view of the whole segment, because the checksum covers the header that is
    // read off `segment` below.
    const packet_reader whole = segment;
    const auto length = static_cast<uint32_t>(whole.remaining());
    stack_.world.dump(whole.data(), length, "tcpin");
    const Network& plan = stack_.ipv4;
    if (plan.classify(destination) == Network::kBroadcast) return;

    const tcp_header h = read_tcp_header(segment);
    // The option length is found by subtracting the plain offset, so a smaller offset would make
    // it negative.
    if (h.data_offset < tcp_header::kPlainDataOffset) return;
    // A sum taken over a segment that includes its own checksum comes to 0 when the segment is
    // intact.
    if (Network::pseudo_checksum(source, destination, Network::kProtocolTCP, whole.data(), length) != 0)
        return;
    // The offset counts 4-byte words, so 7 words against the plain 5 mean 8 option bytes. The
    // count is cut to the bytes that are present, as the offset comes from the guest.
    const int32_t optionBytes =
        std::min(segment.remaining(), (h.data_offset - tcp_header::kPlainDataOffset) * 4);
    const tcp_peer_options peer = read_tcp_options(packet_reader(segment.data(), optionBytes));
    segment.skip(optionBytes);

    // The guest's address and port go first in the key, here and in the calls for host
    // connections, so both directions find the same entry.
    const auto found =
        table_.find(tcp_connection_key::of(source, destination, h.source_port, h.destination_port));
    if (found != table_.end()) {
        const typename connection::segment s{h.flags,
                                             h.sequence,
                                             h.acknowledgement,
                                             h.sequence + h.urgent_pointer,
                                             h.window,
                                             peer.mss,
                                             peer.shift,
                                             segment.data(),
                                             static_cast<uint32_t>(segment.remaining())};
        // The connection may delete itself and its table entry in this call, so `found` is not
        // used after it.
        found->second->process_segment(s, head);
    } else if ((h.flags & (tcp_flag::kSyn | tcp_flag::kAck)) == tcp_flag::kSyn) {
        open(h, peer, source, destination, segment, head);
    } else {
        reset(h, source, destination);
    }
}

template <class Network>
void TCP<Network>::open(const tcp_header& h, const tcp_peer_options& peer, ipv4_address source,
                        ipv4_address destination, const packet_reader& data, const datagram_head& head) {
    const Network& plan = stack_.ipv4;
    ipv4_address target = destination;
    if (plan.classify(destination) != Network::kOutside) {
        const auto server =
            h.destination_port == kNamePort ? plan.host_name_server(destination) : std::nullopt;
        if (!server) {
            reset(h, source, destination);
            return;
        }
        // Only the host socket goes to the real server. The key and the connection keep the
        // address the guest used, so answers come from the address it expects.
        target = *server;
    }
    const tcp_connection_key key =
        tcp_connection_key::of(source, destination, h.source_port, h.destination_port);
    auto& entry = table_[key];
    entry = std::make_unique<connection>(*this, key, source, destination);
    connection* c = entry.get();
    // The socket must be attached before the SYN is processed, because `process_segment` asks it
    // for its state.
    c->attach(stack_.world.create_tcp_socket(target, h.destination_port, c,
                                             static_cast<int32_t>(uint32_t{h.window} << peer.shift)));
    const typename connection::segment s{
        h.flags,  h.sequence, h.acknowledgement, h.sequence + h.urgent_pointer,          h.window,
        peer.mss, peer.shift, data.data(),       static_cast<uint32_t>(data.remaining())};
    // The connection may be gone when this returns, so `c` must not be used below.
    c->process_segment(s, head);
}

// Answers a segment that has no connection, with addresses and ports swapped. A SYN with sequence
// 1000 gets sequence 0 and acknowledgement 1001, since a SYN takes one number. A segment with ACK
// gets its own acknowledgement number back as the sequence, the number its sender expects next.
template <class Network>
void TCP<Network>::reset(const tcp_header& h, ipv4_address source, ipv4_address destination) {
    const bool syn = (h.flags & tcp_flag::kSyn) != 0;
    const uint32_t sequence = (h.flags & tcp_flag::kAck) != 0 ? h.acknowledgement : 0;
    const uint32_t acknowledgement = syn ? h.sequence + 1 : 0;
    const uint16_t flags = syn ? tcp_flag::kRst | tcp_flag::kAck : tcp_flag::kRst;
    send_segment(destination, source, h.destination_port, h.source_port, sequence, acknowledgement, flags, 0,
                 0, nullptr, 0, 0);
}

template <class Network>
void TCP<Network>::send_segment(ipv4_address source, ipv4_address destination, uint16_t source_port,
                                uint16_t destination_port, uint32_t sequence, uint32_t acknowledgement,
                                uint16_t flags, uint16_t window, uint16_t urgent_pointer, const uint8_t* data,
                                uint32_t length, uint8_t own_shift) {
    const bool syn = (flags & tcp_flag::kSyn) != 0;
    const uint16_t dataOffset = syn ? tcp_header::kSynDataOffset : tcp_header::kPlainDataOffset;
    // The header is written whole, its checksum 0 until the sum is taken.
    uint8_t header[tcp_header::kSynDataOffset * 4] = {};
    store_u16(header, source_port);
    store_u16(header + 2, destination_port);
    store_u32(header + 4, sequence);
    store_u32(header + 8, acknowledgement);
    // The offset fills the top four bits: 5 words with only ACK set give 0x5010.
    store_u16(header + 12, static_cast<uint16_t>(dataOffset << 12 | flags));
    store_u16(header + 14, window);
    store_u16(header + 18, urgent_pointer);
    if (syn) {
        constexpr uint8_t kMssOption = 2;
        constexpr uint8_t kMssLength = 4;
        constexpr uint8_t kScaleOption = 3;
        constexpr uint8_t kScaleLength = 3;
        constexpr uint32_t kHeadersBelowData = Network::kHeaderBytes + tcp_header::kBytes;
        uint8_t* options = header + tcp_header::kBytes;
        options[0] = kMssOption;
        options[1] = kMssLength;
        // The segment size offered to the guest is what the MTU leaves after both headers: 1500
        // less 20 and 20 gives 1460.
        store_u16(options + 2,
                  static_cast<uint16_t>(stack_.ethernet.mtu() - static_cast<int32_t>(kHeadersBelowData)));
        options[4] = kScaleOption;
        options[5] = kScaleLength;
        options[6] = own_shift;
        // options[7] stays 0: the end of the options.
    }
    const uint32_t headerBytes = dataOffset * 4u;
    packet_buffer segment(spareSegment_, headerBytes + length);
    segment.put_bytes(header, headerBytes);
    if (length != 0) segment.put_bytes(data, length);
    const auto size = static_cast<uint32_t>(segment.size());
    // The sum covers the payload too, so it is taken after all bytes are in place and while the
    // checksum field is still 0.
    segment.set_u16(
        16, Network::pseudo_checksum(source, destination, Network::kProtocolTCP, segment.data(), size));
    // The dump has to come before the output, which takes the segment over by move.
    stack_.world.dump(segment.data(), size, "tcpout");
    stack_.ipv4.output(source, destination, Network::kProtocolTCP, std::move(segment), !large_segments());
}

template <class Network>
typename TCP<Network>::connection* TCP<Network>::accept_connection(ipv4_address remote_address,
                                                                   ipv4_address guest_address,
                                                                   uint16_t remote_port, uint16_t guest_port,
                                                                   std::unique_ptr<host_tcp_socket> socket) {
    const tcp_connection_key key =
        tcp_connection_key::of(guest_address, remote_address, guest_port, remote_port);
    auto& entry = table_[key];
    // A reset for the older connection would carry the new one's addresses
    // and ports, so it ends in silence.
    entry = std::make_unique<connection>(*this, key, guest_address, remote_address);
    connection* c = entry.get();
    // `transmit` reads the socket's state, so the socket is attached first.
    c->attach(std::move(socket));
    // False means that the connection has deleted itself and `c` dangles, so the caller gets null
    // instead.
    return c->transmit(0) ? c : nullptr;
}

template <class Network>
void TCP<Network>::abort_connection(ipv4_address guest_address, ipv4_address remote_address,
                                    uint16_t guest_port, uint16_t remote_port) {
    // Erasing the entry destroys the connection without a segment to the guest; an unknown key
    // changes nothing.
    table_.erase(tcp_connection_key::of(guest_address, remote_address, guest_port, remote_port));
}

template <class Network>
typename TCP<Network>::connection* TCP<Network>::find(ipv4_address guest_address, ipv4_address remote_address,
                                                      uint16_t guest_port, uint16_t remote_port) const {
    const auto found =
        table_.find(tcp_connection_key::of(guest_address, remote_address, guest_port, remote_port));
    // The table keeps ownership; the pointer is good only until the entry is erased or replaced.
    return found == table_.end() ? nullptr : found->second.get();
}

template <class Network>
void TCP<Network>::remove(const connection* c) {
    const auto found = table_.find(c->key());
    // The key alone is not enough: `accept_connection` and `open` can put another connection under
    // the same key. Erasing destroys `c`, so a connection that calls this must return without
    // touching its members.
    if (found != table_.end() && found->second.get() == c) table_.erase(found);
}

// The member bodies are visible only in this file, so the instantiation that the header declares
// extern has to be made here.
template class TCP<IPv4>;

}  // namespace UserNetProxy
