/*
 * Wraps a TCP descriptor so that one thread can send while another receives and can be
 * interrupted. InternalPacketStream gathers the partial reads of Receive into whole messages.
 * Ending takes two steps: RequestClose wakes the receiver but keeps the descriptor, and Close
 * releases it once that thread is done.
 */
#include "net/pipe/sock.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "net/pipe/pipe_messages.h"

namespace {

// A connect that a signal cut short goes on: waits until it ends and answers
// its error, 0 when it connected.
int finishInterruptedConnect(int fd) {
    pollfd writable{fd, POLLOUT, 0};
    while (poll(&writable, 1, -1) < 0 && errno == EINTR) {
    }
    // The socket turns writable when the attempt ends, whether it succeeded or failed; SO_ERROR
    // tells which.
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error : errno;
}

}  // namespace

Sock::~Sock() = default;

void Sock::SendPacket(const InternalPacket& packet) {
    if (fd < 0) return;
    (void)send(fd, packet.data(), packet.length(), MSG_NOSIGNAL);
}

ssize_t Sock::Receive(uint8_t* buffer, std::size_t size) {
    for (;;) {
        if (closeRequested.load()) return -1;
        pollfd ready{fd, POLLIN, 0};
        const int result = poll(&ready, 1, kPollMilliseconds);
        if (result < 0 && errno == EINTR) continue;
        if (result < 0) return result;
        if (result == 0) continue;
        const ssize_t got = recv(fd, buffer, size, 0);
        if (got < 0 && errno == EINTR) continue;
        // Passes on 0 when the peer has closed or the socket was shut down, so callers must take 0
        // as the end just like -1.
        return got;
    }
}

void Sock::RequestClose() {
    // Set before the shutdown, so a receiver that wakes and loops finds it. The descriptor stays
    // open because its number could otherwise be reused while the other thread still polls it.
    closeRequested.store(true);
    // Ends a wait at once rather than at its next timeout.
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

void Sock::SetNoDelay() {
    const int on = 1;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        std::cerr << "Failed to turn off NAGLE: Error=" << errno << std::endl;
}

void Sock::Close() {
    if (fd >= 0) close(fd);
    // From here on SendPacket and a second Close do nothing.
    fd = -1;
    connected = false;
}

// A failed attempt closes its socket, so that the next attempt leaves no
// descriptor behind.
bool ClientSock::Connect() {
    connected = false;
    // Clears the request of an earlier stop, which would make Receive answer -1 at once on the new
    // connection.
    closeRequested.store(false);
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::cerr << "Unable to open socket. Error=" << errno << std::endl;
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (resolved != 0) {
        std::cerr << "Failed to get address for " << host << ". Error=" << gai_strerror(resolved)
                  << std::endl;
        Close();
        return false;
    }
    // Only the first address found is tried. The error is saved at once, before later calls can
    // change errno.
    int error = connect(fd, found->ai_addr, found->ai_addrlen) == 0 ? 0 : errno;
    if (error == EINTR) error = finishInterruptedConnect(fd);
    freeaddrinfo(found);
    if (error != 0) {
        std::cerr << "Failed to connect to port " << port << ". Error=" << error << std::endl;
        Close();
        return false;
    }
    connected = true;
    return true;
}

bool InternalPacketStream::fill(uint32_t& have, uint32_t want) {
    while (have < want) {
        // TCP may deliver a message in pieces. With 3 of 4 header bytes present this asks for 1
        // more, so bytes of the following message are never taken.
        const ssize_t got = socket_.Receive(buffer_ + have, want - have);
        if (got <= 0) {
            std::cout << "Connection Closed." << std::endl;
            return false;
        }
        have += static_cast<uint32_t>(got);
    }
    return true;
}

bool InternalPacketStream::Read(InternalPacket& packet) {
    uint32_t have = 0;
    if (!fill(have, pipe_wire::kHeaderBytes)) return false;
    // The length field leaves out the header: 0x3E 0x00 means 62 payload bytes and a total of 66,
    // so the second fill goes on from 4 to 66.
    const uint32_t total = pipe_wire::kHeaderBytes + (uint32_t{buffer_[2]} | uint32_t{buffer_[3]} << 8);
    // Tested before the payload is received, as that would overrun the buffer; 2044 payload bytes
    // just fit. The refused payload stays unread, so the caller cannot go on with this stream.
    if (total > sizeof buffer_) {
        std::cout << "Message too long at " << total << ". Only space for " << sizeof buffer_ << std::endl;
        return false;
    }
    if (!fill(have, total)) return false;
    packet.assign(buffer_, total);
    return true;
}
