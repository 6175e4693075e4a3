#include "tests/support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zrk_test {
namespace {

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

}  // namespace

uint16_t freePort() {
    uint16_t port = 0;
    const int fd = bindLoopback(0, port);
    if (fd < 0) throw std::runtime_error("no free loopback port");
    close(fd);
    return port;
}

// The terminals listen with SO_REUSEADDR: after a run of many short
// connections most ports next to a free one are still waiting out a close.
uint16_t freePortPair() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint16_t first = 0;
        uint16_t second = 0;
        const int a = bindLoopback(0, first);
        if (a < 0 || first == 65535) {
            if (a >= 0) close(a);
            continue;
        }
        const int b = bindLoopback(static_cast<uint16_t>(first + 1), second, true);
        close(a);
        if (b < 0) continue;
        close(b);
        return first;
    }
    throw std::runtime_error("no two adjacent free loopback ports");
}

}  // namespace zrk_test
