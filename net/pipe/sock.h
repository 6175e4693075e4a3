// The packet pipe's TCP socket: sent to by the simulation thread, received
// from by the pipe's thread at the same time.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/pipe/pipe_messages.h"

class Sock {
public:
    // How long one wait of Receive lasts before it looks at the close
    // request again.
    static constexpr int kPollMilliseconds = 1000;

    Sock(std::string host, uint16_t port) : host(std::move(host)), port(port) {}
    Sock(const Sock&) = delete;
    Sock& operator=(const Sock&) = delete;
    // Leaves the descriptor to Close.
    virtual ~Sock();

    // Sends the whole message at once, never raising SIGPIPE; failures are
    // ignored. Nothing once closed.
    void SendPacket(const InternalPacket& packet);
    // One recv of up to `size` bytes once the socket is readable (a wait or
    // read cut short by a signal is repeated); -1 once a close was requested.
    ssize_t Receive(uint8_t* buffer, std::size_t size);
    // Makes a waiting or later Receive return.
    void RequestClose();
    void SetNoDelay();
    // Closes the descriptor when open; call once no thread receives.
    void Close();

    const std::string host;
    const uint16_t port;
    bool connected = false;
    std::atomic<bool> closeRequested{false};
    int fd = -1;
};

class ClientSock : public Sock {
public:
    using Sock::Sock;
    // Whether the connection to host and port stands; a failure is written
    // to standard error and closes the new socket.
    bool Connect();
};

// Reads messages from a socket through a buffer of the longest message.
class InternalPacketStream {
public:
    explicit InternalPacketStream(Sock& socket) : socket_(socket) {}

    // Whether a complete message was read into `packet`; a message too long
    // or the end of the connection is written to standard output.
    bool Read(InternalPacket& packet);

private:
    // Receives until `have` reaches `want`; false when the connection ended.
    bool fill(uint32_t& have, uint32_t want);

    Sock& socket_;
    uint8_t buffer_[pipe_wire::kMaxMessageBytes];
};
