// The host side as the user-mode stack sees it: host TCP and UDP sockets,
// the clock, frames toward the guest and the packet dump. The stack knows
// nothing else of the host, so a fake world can stand in for it.
#pragma once

#include <cstdint>
#include <memory>

#include "net/usernet/packet.h"

namespace UserNetProxy {

// A deadline that never comes.
inline constexpr uint64_t kNoDeadline = UINT64_MAX;

// What a host socket reports to; the stack's connections implement it.
// Every callback may destroy the socket and the receiver itself.
class socket_callback_receiver {
public:
    virtual ~socket_callback_receiver() = default;
    virtual void connect_done() = 0;
    // `urgent`: the descriptor reported out-of-band data.
    virtual void readable(bool urgent) = 0;
    virtual void writable() = 0;
    // Must move or clear the deadline that caused it.
    virtual void timer_expired() = 0;
    // Deletes itself, socket and all, when that costs nobody anything, to
    // make room for a newer host connection; true when it did.
    virtual bool give_way() { return false; }
    virtual bool wants_read() = 0;
    virtual bool wants_write() = 0;
    // The earliest armed timer in world milliseconds, kNoDeadline without one.
    virtual uint64_t next_deadline() = 0;
};

class host_tcp_socket {
public:
    enum State : int32_t {
        kConnecting = 0,
        kConnected = 1,
        kRefused = 2,
        kUnreachable = 3,
        kTimedOut = 4,
        kError = 5,
    };

    virtual ~host_tcp_socket() = default;
    virtual int32_t state() const = 0;
    // Up to `capacity` (at least 1) bytes; with `urgent` given, the byte at
    // the out-of-band mark is read behind the data and flags it. `result`:
    // 1 fine (0 bytes when nothing waited), 0 end of stream, -1 error.
    virtual int32_t receive(uint8_t* buffer, int32_t capacity, bool* urgent, int32_t& result) = 0;
    // `result`: 1 fine (0 bytes when the socket would block), -1 error.
    virtual int32_t send(const uint8_t* data, int32_t length, int32_t flags, int32_t& result) = 0;
    virtual void shutdown_send() = 0;
};

class host_udp_socket {
public:
    virtual ~host_udp_socket() = default;
    // The system's result; negative when the socket never opened.
    virtual int64_t send_to(ipv4_address address, uint16_t port, const uint8_t* data, int32_t length) = 0;
    // One datagram; 0 with nothing stored when nothing usable arrived.
    virtual int32_t receive_from(ipv4_address& address, uint16_t& port, uint8_t* buffer,
                                 int32_t capacity) = 0;
};

class real_world_interface {
public:
    // `address` in network order, `port` in host order. Never null.
    virtual std::unique_ptr<host_tcp_socket> create_tcp_socket(ipv4_address address, uint16_t port,
                                                               socket_callback_receiver* receiver,
                                                               int32_t buffer_size) = 0;
    // Bound to any local port. Never null.
    virtual std::unique_ptr<host_udp_socket> create_udp_socket(socket_callback_receiver* receiver) = 0;
    // Milliseconds since the world began.
    virtual uint64_t now() = 0;
    // One finished frame toward the guest; false when it was dropped.
    virtual bool send_frame(const uint8_t* frame, uint32_t length) = 0;
    // Prints the packet when `tag` is selected.
    virtual void dump(const uint8_t* data, uint32_t length, const char* tag) = 0;
    virtual ~real_world_interface() = default;
};

}  // namespace UserNetProxy
