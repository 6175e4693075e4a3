// A loopback TCP client of a terminal and the small helpers the terminal
// tests share.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "debug/core/params.h"
#include "tests/support/free_port.h"

namespace terminal_test {

using Bytes = std::vector<uint8_t>;

// Properties of a terminal that starts nothing and prints nothing, searching
// from a port the system had free; `extra` entries override.
loom::Params quietProperties(const loom::Params& extra = {});

using zrk_test::freePort;

// Polls `condition` every millisecond for up to `limit` of the time of this
// process and those it started.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

class TerminalClient {
public:
    // Connects to 127.0.0.1:`port`; a non-zero `receiveBuffer` sets SO_RCVBUF first.
    explicit TerminalClient(int port, int receiveBuffer = 0);
    ~TerminalClient();
    TerminalClient(const TerminalClient&) = delete;
    TerminalClient& operator=(const TerminalClient&) = delete;

    void send(const std::string& text);
    void send(const Bytes& bytes);
    // Reads until `count` bytes arrived or `limit` passed; times are
    // counted as waitUntil counts them.
    Bytes receive(std::size_t count, std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
    // Reads what arrives until nothing came for `quiet`.
    Bytes receiveUntilQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));
    // True when the terminal closed the connection within `limit`.
    bool closedByPeer(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
    void close();
    int descriptor() const { return fd_; }

private:
    int fd_;
};

}  // namespace terminal_test
