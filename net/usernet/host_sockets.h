// The world's host sockets: non-blocking TCP and UDP sockets, each linked
// newest first into its world's list while it is open, serving one
// receiver of the stack.
#pragma once

#include <cstdint>

#include "net/usernet/real_world_interface.h"

class UserNetWorld;

class glintrun_tcp_socket : public UserNetProxy::host_tcp_socket {
public:
    // Opens the socket and starts connecting; the state tells how that went.
    glintrun_tcp_socket(UserNetWorld& world, UserNetProxy::socket_callback_receiver* receiver,
                        UserNetProxy::ipv4_address address, uint16_t port, int32_t buffer_size);
    // A connection accepted on `descriptor` by the world's listener number
    // `forward`: connected, without a receiver until `set_receiver`.
    glintrun_tcp_socket(UserNetWorld& world, int descriptor, int32_t forward);
    ~glintrun_tcp_socket() override;

    int32_t state() const override { return state_; }
    int32_t receive(uint8_t* buffer, int32_t capacity, bool* urgent, int32_t& result) override;
    int32_t send(const uint8_t* data, int32_t length, int32_t flags, int32_t& result) override;
    void shutdown_send() override;

    // A connecting socket became writable: the outcome of the connect, then
    // the receiver's connect_done.
    void complete_connect();
    // At most one event of the last poll; true when one was handled. The
    // socket may be gone afterwards.
    bool handle_events();
    // Watches the descriptor as the receiver wants; the receiver's deadline.
    uint64_t prepare_poll();

    int descriptor() const { return fd_; }
    glintrun_tcp_socket* next() const { return next_; }
    void set_receiver(UserNetProxy::socket_callback_receiver* receiver) { receiver_ = receiver; }

private:
    friend class UserNetWorld;

    // Once the host's end of stream has been read and the socket's sending
    // side shut down, the descriptor has no more use: it is closed then,
    // while the socket lives on for its receiver's timers.
    void closeWhenFinished();
    void closeDescriptor();

    UserNetWorld& world_;
    glintrun_tcp_socket* previous_ = nullptr;
    glintrun_tcp_socket* next_ = nullptr;
    bool linked_ = false;
    bool receivedEnd_ = false;
    bool sendingShut_ = false;
    int32_t state_ = kConnecting;
    UserNetProxy::socket_callback_receiver* receiver_;
    int fd_ = -1;
    // The listener that accepted it; -1 for a socket that connects out.
    int32_t forward_ = -1;
};

class glintrun_udp_socket : public UserNetProxy::host_udp_socket {
public:
    // Opens the socket bound to 0.0.0.0 and `port`; descriptor -1 on failure.
    glintrun_udp_socket(UserNetWorld& world, UserNetProxy::socket_callback_receiver* receiver, uint16_t port);
    ~glintrun_udp_socket() override;

    int64_t send_to(UserNetProxy::ipv4_address address, uint16_t port, const uint8_t* data,
                    int32_t length) override;
    int32_t receive_from(UserNetProxy::ipv4_address& address, uint16_t& port, uint8_t* buffer,
                         int32_t capacity) override;

    // As glintrun_tcp_socket's.
    bool handle_events();
    uint64_t prepare_poll();

    int descriptor() const { return fd_; }
    glintrun_udp_socket* next() const { return next_; }

private:
    friend class UserNetWorld;

    UserNetWorld& world_;
    glintrun_udp_socket* previous_ = nullptr;
    glintrun_udp_socket* next_ = nullptr;
    bool linked_ = false;
    UserNetProxy::socket_callback_receiver* receiver_;
    int fd_ = -1;
};
