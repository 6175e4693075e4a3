// One TCP connection of the user-mode stack: the guest's end of it, joined
// to one host TCP socket. It takes the guest's segments, copies bytes
// between the guest and the host socket through two buffers, and sends the
// guest what its windows allow, with retransmission, delayed
// acknowledgement, a forward wait for unpushed data, zero-window probes
// and a linger after close. A connection deleted by any of its operations
// is gone when the operation returns.
#pragma once

#include <cstdint>
#include <memory>

#include "net/usernet/ipv4.h"
#include "net/usernet/real_world_interface.h"
#include "net/usernet/stream_buffer.h"
#include "net/usernet/tcp_options.h"
#include "net/usernet/tcp_segment.h"

namespace UserNetProxy {

template <class Network>
class TCP;

template <class Network>
class tcp_connection : public socket_callback_receiver {
public:
    // `transmit` flags.
    static constexpr uint32_t kRetransmit = 1;
    static constexpr uint32_t kProbe = 2;

    static constexpr uint32_t kInitialBufferBytes = 256;
    static constexpr uint32_t kDefaultBufferBytes = 32768;
    static constexpr uint32_t kOffloadBufferBytes = 262144;
    static constexpr uint32_t kLargestGrowth = 262143;
    static constexpr uint32_t kOffloadSegmentBytes = 65464;
    static constexpr uint32_t kRetransmitSlack = 200;
    static constexpr uint64_t kRetransmitMilliseconds = 3000;
    static constexpr uint32_t kMostRetransmissions = 5;
    static constexpr uint64_t kProbeMilliseconds = 100;
    static constexpr uint64_t kLingerMilliseconds = 120000;

    // A segment from the guest, as `process_segment` takes it.
    struct segment {
        uint16_t flags;
        uint32_t sequence;
        uint32_t acknowledgement;
        uint32_t urgent_sequence;
        uint16_t window;
        uint16_t mss;
        uint8_t shift;
        const uint8_t* data;
        uint32_t length;
    };

    // The record with its initial values, the option list applied and the
    // defaults filled in; no socket yet.
    tcp_connection(TCP<Network>& owner, const tcp_connection_key& key, ipv4_address guest_address,
                   ipv4_address remote_address);
    ~tcp_connection() override;
    tcp_connection(const tcp_connection&) = delete;
    tcp_connection& operator=(const tcp_connection&) = delete;

    void attach(std::unique_ptr<host_tcp_socket> socket) { socket_ = std::move(socket); }

    void process_segment(const segment& s, const datagram_head& head);
    // Sends what the connection may send; false when it deleted itself.
    bool transmit(uint32_t flags);

    void connect_done() override;
    void readable(bool urgent) override;
    void writable() override;
    void timer_expired() override;
    // Ends without a word to the guest when the host has closed its side
    // and the guest never answered the SYN.
    bool give_way() override;
    bool wants_read() override;
    bool wants_write() override { return writePending_; }
    uint64_t next_deadline() override;

    const tcp_connection_key& key() const { return key_; }
    const tcp_settings& settings() const { return settings_; }
    uint8_t own_shift() const { return ownShift_; }
    uint32_t segment_size() const { return segmentSize_; }
    bool established() const { return established_; }
    bool closing() const { return closing_; }

private:
    // Deletes this connection; nothing of it may be touched afterwards.
    void remove();
    void forward_fin();
    void take_data(const segment& s);
    void acknowledge(uint32_t acknowledgement);
    void take_window(uint16_t window, bool& need_send);
    // Something waits that the guest's window lets through.
    bool has_sendable() const;
    void start_retransmit_timer();
    void send(uint32_t offset, uint16_t flags, const uint8_t* data, uint32_t length);
    void send_range(uint32_t from, uint32_t to, bool fin);
    void check_closed();

    TCP<Network>& owner_;
    tcp_connection_key key_;
    ipv4_address guestAddress_;
    ipv4_address remoteAddress_;
    std::unique_ptr<host_tcp_socket> socket_;
    datagram_head lastHead_;
    tcp_settings settings_;

    // Toward the guest.
    stream_buffer toGuest_;
    uint32_t toGuestCount_ = 0;
    uint32_t sendBase_;
    uint32_t sendNext_ = 0;
    uint32_t sentHigh_ = 0;
    uint32_t urgentEnd_ = 0;
    bool established_ = false;
    bool hostEof_ = false;
    // The FIN went out since the last retransmission: an acknowledgement
    // that does not cover it sends it no more, and does not move the
    // retransmission timer that will repeat it with the data before it.
    bool finSent_ = false;
    bool finAcked_ = false;
    uint32_t peerWindow_ = 4;
    uint32_t peerMss_ = 0;
    // Never 0, so that cutting data into segments always advances.
    uint32_t segmentSize_ = tcp_peer_options::kDefaultMss;
    uint8_t ownShift_ = 0;

    // Toward the host.
    stream_buffer toHost_;
    uint32_t toHostCount_ = 0;
    uint32_t toHostBase_ = 0;
    uint32_t ackSent_ = 0;
    uint32_t urgentCount_ = 0;
    uint32_t windowSent_ = 0;
    bool synSeen_ = false;
    bool finSeen_ = false;
    bool finForwarded_ = false;
    uint8_t peerShift_ = 0;

    bool retransmitRunning_ = false;
    uint64_t retransmitStart_;
    uint32_t retransmitCount_ = 0;
    bool recovering_ = false;
    bool delayedAckPending_ = false;
    uint64_t delayedAckDeadline_ = 0;
    bool writePending_ = false;
    uint64_t forwardDeadline_ = 0;
    bool closing_ = false;
    uint64_t closeDeadline_;
    uint64_t probeDeadline_;
};

extern template class tcp_connection<IPv4>;

}  // namespace UserNetProxy
