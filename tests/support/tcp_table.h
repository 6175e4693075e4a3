// The kernel's table of the IPv4 TCP sockets of this network namespace, for
// tests that wait until a connection reached a state the code under test
// shows nothing of (a handshake under way, bytes taken by a server).
#pragma once

#include <cstdint>
#include <vector>

namespace zrk_test {

struct TcpSocketEntry {
    uint16_t localPort;
    uint16_t remotePort;
    unsigned state;   // kTcpEstablished, kTcpSynSent, ...
    unsigned unread;  // bytes received and not read yet
};

constexpr unsigned kTcpEstablished = 1;
constexpr unsigned kTcpSynSent = 2;

// Every entry of /proc/net/tcp now.
std::vector<TcpSocketEntry> tcpSockets();

}  // namespace zrk_test
