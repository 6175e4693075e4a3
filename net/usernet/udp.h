// UDP of the user-mode stack. Every (guest address, guest port) that sends
// outside the subnet gets one flow with one host socket; datagrams to an
// offered name server are relayed to the host's name server under that
// address; DHCP requests go to the DHCP server; anything else into the
// subnet is dropped. A flow relays only replies from destinations it has
// sent to (name-relay flows: only from registered host name servers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "net/usernet/packet.h"
#include "net/usernet/real_world_interface.h"

namespace UserNetProxy {

struct protocol_stack;

template <class Network>
class UDP {
public:
    static constexpr uint64_t kIdleMilliseconds = 300000;
    static constexpr std::size_t kMaxDestinations = 64;
    static constexpr int32_t kMaxDatagram = 65536;
    static constexpr uint32_t kHeaderBytes = 8;
    static constexpr uint16_t kDhcpClientPort = 68;
    static constexpr uint16_t kDhcpServerPort = 67;
    static constexpr uint16_t kNamePort = 53;

    class connection : public socket_callback_receiver {
    public:
        connection(UDP& owner, ipv4_address guest_address, uint16_t guest_port, bool name_relay);

        void connect_done() override {}
        void readable(bool urgent) override;
        void writable() override {}
        // Deletes the flow, and with it this connection and its socket.
        void timer_expired() override;
        bool wants_read() override { return true; }
        bool wants_write() override { return false; }
        uint64_t next_deadline() override { return lastActivity_ + kIdleMilliseconds; }

        void send(ipv4_address address, uint16_t port, const uint8_t* data, int32_t length);
        bool name_relay() const { return nameRelay_; }

    private:
        bool has_sent_to(ipv4_address address, uint16_t port) const;

        UDP& owner_;
        ipv4_address guestAddress_;
        uint16_t guestPort_;
        bool nameRelay_;
        std::unique_ptr<host_udp_socket> socket_;
        uint64_t lastActivity_;
        // The latest destinations, oldest first.
        std::deque<std::pair<ipv4_address, uint16_t>> destinations_;
    };

    explicit UDP(protocol_stack& stack);

    // Offload bit 3: what UDP sends is never fragmented.
    void set_no_fragmentation(bool on) { noFragmentation_ = on; }

    void input(packet_reader& datagram, ipv4_address source, ipv4_address destination);
    void output(ipv4_address source, ipv4_address destination, uint16_t source_port,
                uint16_t destination_port, const uint8_t* payload, std::size_t length);

    connection* find(ipv4_address guest_address, uint16_t guest_port) const;
    std::size_t flows() const { return table_.size(); }

private:
    using flow_key = std::pair<uint32_t, uint32_t>;  // address in host order, port

    void forward(ipv4_address source, uint16_t source_port, ipv4_address target, uint16_t target_port,
                 const packet_reader& payload, bool name_relay);
    void remove(ipv4_address guest_address, uint16_t guest_port);

    protocol_stack& stack_;
    bool noFragmentation_ = false;
    std::map<flow_key, std::unique_ptr<connection>> table_;
    // The storage of the last datagram sent, for the next one.
    std::vector<uint8_t> spareDatagram_;
    std::vector<uint8_t> receiveBuffer_;
};

class IPv4;
extern template class UDP<IPv4>;

}  // namespace UserNetProxy
