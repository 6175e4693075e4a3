/*
 * Parses the kernel's text table row by row, keeping the ports, state and unread count.
 */
#include "tests/support/tcp_table.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace zrk_test {

std::vector<TcpSocketEntry> tcpSockets() {
    std::ifstream table("/proc/net/tcp");
    std::vector<TcpSocketEntry> entries;
    for (std::string line; std::getline(table, line);) {
        unsigned slot, localAddress, localPort, remoteAddress, remotePort, state, unsent, unread;
        // The heading row fails at the leading %u and is dropped. Ports are in hex: 1F90 reads as
        // 8080.
        if (std::sscanf(line.c_str(), " %u: %x:%x %x:%x %x %x:%x", &slot, &localAddress, &localPort,
                        &remoteAddress, &remotePort, &state, &unsent, &unread) == 8)
            entries.push_back(
                {static_cast<uint16_t>(localPort), static_cast<uint16_t>(remotePort), state, unread});
    }
    return entries;
}

}  // namespace zrk_test
