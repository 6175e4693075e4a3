// Binding the listening socket and the port search.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "hostio/terminal/socket_io.h"

namespace {

// Tests the top byte in host order, so every address whose first number is 127 counts as loopback,
// not just the default one.
bool isLoopback(in_addr address) {
    return (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace

SocketIO::ListenResult SocketIO::openListener(uint32_t port) {
    const int socketFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0) return kNoSocket;
    const linger noLinger{};
    const int reuse = 1;
    setsockopt(socketFd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    // Lets the port be bound again while connections of an earlier run are still in TIME_WAIT.
    setsockopt(socketFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = listenAddress_;
    // Only the low 16 bits count: candidate 65536 becomes 0, for which the system chooses a port,
    // so a search from 65000 that finds everything up to 65535 busy goes on with a system-chosen
    // port.
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Any failure of bind or listen counts as busy, even an address this host does not have;
    // findPort() then goes through all its candidates before it gives up.
    if (bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(socketFd, 2) != 0) {
        close(socketFd);
        return kPortBusy;
    }
    socklen_t length = sizeof address;
    getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
    // Announced before the port is published: whoever waits for the port
    // finds the announcement already written.
    const uint16_t bound = ntohs(address.sin_port);
    announce(bound);
    port_ = bound;
    listener_ = socketFd;
    return kListening;
}

void SocketIO::announce(uint16_t port) const {
    if (quiet_) return;
    std::printf("%s: Listening for serial connection on port %d\n", name_.c_str(), port);
    std::fflush(stdout);
    if (isLoopback(listenAddress_)) return;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &listenAddress_, text, sizeof text);
    std::fprintf(stderr, "%s: warning: listening on %s port %d, which accepts connections from other hosts\n",
                 name_.c_str(), text, port);
}

SocketIO::ListenResult SocketIO::findPort() {
    // Forgets the old descriptor without closing it, so no listener may be open here; run() calls
    // this only while listener_ is negative.
    listener_ = -1;
    for (uint32_t candidate = startPort_; candidate < startPort_ + kPortCandidates; ++candidate) {
        const ListenResult result = openListener(candidate);
        if (result != kPortBusy) return result;
    }
    return kPortBusy;
}
