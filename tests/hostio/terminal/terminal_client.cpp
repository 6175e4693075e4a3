/*
 * Connects to a terminal over loopback and exchanges raw bytes with it, so that tests see what a
 * real client would. A failed connect or send throws, while the reading methods return what they
 * have when time runs out or the peer closes, so callers must check the size. Readiness is polled
 * before every read, which keeps a silent terminal from blocking a test beyond its limit. The
 * methods share one descriptor, which is -1 once closed.
 */
#include "tests/hostio/terminal/terminal_client.h"
#include "tests/support/process_clock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace terminal_test {

loom::Params quietProperties(const loom::Params& extra) {
    loom::Params properties{{"quiet", "true"},
                            {"start_telnet", "false"},
                            {"mode", "raw"},
                            {"start_port", std::to_string(freePort())}};
    // Assignment replaces a default of the same name, where insert would keep it.
    for (const auto& [key, value] : extra) properties[key] = value;
    return properties;
}

// The terminal's command runs in processes of its own: their delays count.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    zrk_test::ProcessClock clock = zrk_test::ProcessClock::withDescendants();
    return zrk_test::waitWithin(clock, condition, limit);
}

TerminalClient::TerminalClient(int port, int receiveBuffer)
    : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Set before connect, because the receive window's scaling is settled during the TCP
    // handshake.
    if (receiveBuffer != 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to port " + std::to_string(port));
}

TerminalClient::~TerminalClient() {
    close();
}

// Resetting the descriptor makes a second close, such as the destructor's, do nothing. Otherwise
// it could close an unrelated file that was given the same number.
void TerminalClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TerminalClient::send(const std::string& text) {
    send(Bytes(text.begin(), text.end()));
}

// A stream socket may take only part of the data, so the loop goes on from the first unsent byte.
// MSG_NOSIGNAL turns a closed peer into an error return, and so an exception, instead of a SIGPIPE
// that ends the process.
void TerminalClient::send(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) throw std::runtime_error("send failed");
        done += static_cast<std::size_t>(sent);
    }
}

Bytes TerminalClient::receive(std::size_t count, std::chrono::milliseconds limit) {
    Bytes bytes;
    zrk_test::ProcessClock clock;
    const double seconds = std::chrono::duration<double>(limit).count();
    while (bytes.size() < count && clock.seconds() < seconds) {
        pollfd wait{fd_, POLLIN, 0};
        // Waiting in slices of 10 ms lets the loop look at its time limit again.
        if (::poll(&wait, 1, 10) <= 0) continue;
        uint8_t buffer[4096];
        // Never takes more than was asked for, so later bytes stay in the socket for the next
        // call. For a count of 5000 the first read takes at most 4096.
        const ssize_t got = recv(fd_, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
        if (got <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

Bytes TerminalClient::receiveUntilQuiet(std::chrono::milliseconds quiet) {
    Bytes bytes;
    for (;;) {
        pollfd wait{fd_, POLLIN, 0};
        // The quiet time starts anew after each piece, so a peer that keeps sending keeps this
        // call going.
        if (!waitUntil([&] { return ::poll(&wait, 1, 0) > 0; }, quiet)) return bytes;
        uint8_t buffer[4096];
        const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) return bytes;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

bool TerminalClient::closedByPeer(std::chrono::milliseconds limit) {
    pollfd wait{fd_, POLLIN, 0};
    if (!waitUntil([&] { return ::poll(&wait, 1, 0) > 0; }, limit)) return false;
    uint8_t byte;
    // A read of 0 bytes is the peer's orderly close. Unread data makes the answer false even if a
    // close follows it, and peeking leaves that data in place.
    return recv(fd_, &byte, 1, MSG_PEEK) == 0;
}

}  // namespace terminal_test
