#include "tests/support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <random>
#include <stdexcept>

namespace zrk_test {
namespace {

// The search for a pair starts no lower than this.
constexpr unsigned kLowestSearched = 20000;

// Binds a TCP socket to 127.0.0.1:`port` (0: the system chooses); answers the
// descriptor and the bound port, or -1 when the port is taken. With
// `reuseAddress` a port whose only users are connections waiting out their
// close counts as free, as it does for a listener that sets SO_REUSEADDR.
int bindLoopback(uint16_t port, uint16_t& bound, bool reuseAddress = false) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    if (fd >= 0 && reuseAddress) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    bound = ntohs(address.sin_port);
    return fd;
}

// The lowest port the system hands out for outgoing connections: below it,
// no client connection of another test or program holds a port.
uint16_t firstEphemeralPort() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    unsigned first = 0;
    return range >> first && first > kLowestSearched + 2 && first <= 65535 ? static_cast<uint16_t>(first)
                                                                           : 32768;
}

}  // namespace

uint16_t freePort() {
    uint16_t port = 0;
    const int fd = bindLoopback(0, port);
    if (fd < 0) throw std::runtime_error("no free loopback port");
    close(fd);
    return port;
}

// Pairs are looked for below the ephemeral range, where a busy machine's
// tens of thousands of connections waiting out their close hold no port.
// The terminals listen with SO_REUSEADDR, and so does the search: a port
// whose only users are such connections of an earlier listener counts as
// free, as it does for them.
uint16_t freePortPair() {
    const unsigned span = firstEphemeralPort() - 1u - kLowestSearched;
    std::minstd_rand pick(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr)));
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto first = static_cast<uint16_t>(kLowestSearched + pick() % span);
        uint16_t bound = 0;
        const int a = bindLoopback(first, bound, true);
        if (a < 0) continue;
        const int b = bindLoopback(static_cast<uint16_t>(first + 1), bound, true);
        close(a);
        if (b < 0) continue;
        close(b);
        return first;
    }
    throw std::runtime_error("no two adjacent free loopback ports");
}

}  // namespace zrk_test
