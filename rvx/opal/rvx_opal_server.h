// The Opal debug server: a TCP listener whose connections are peers of the
// router. One server thread polls every socket and only moves bytes: it cuts
// the input into messages and hands them to the router, which checks and
// routes them, and it writes what senders could not write at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rvx/opal/rvx_opal_router.h"
#include "rvx/opal/rvx_opal_server_connection.h"

namespace rvx {

class OpalServer {
public:
    static constexpr const char* kDefaultAddress = "127.0.0.1";
    static constexpr uint16_t kDefaultPort = 7100;
    // Connections beyond are closed at once.
    static constexpr size_t kMaxConnections = 64;

    // Listens on address (a numeric IPv4 or IPv6 address) and port (0 picks a
    // free one) and starts the server thread. A bad address or a port in use
    // throws std::runtime_error with one line naming them.
    OpalServer(OpalRouter& router, const std::string& address, uint16_t port);
    // close().
    ~OpalServer();
    OpalServer(const OpalServer&) = delete;
    OpalServer& operator=(const OpalServer&) = delete;

    // "<address>:<port>" as listened on, the port the one in use.
    std::string endpoint() const;
    uint16_t port() const { return port_; }
    // Whether connections from other hosts are accepted.
    bool acceptsOtherHosts() const { return !loopback_; }

    // Stops the thread, lets each connection write what it still owes for a
    // short grace, then closes it and detaches its peer from the router.
    void close();

private:
    using Connection = std::shared_ptr<OpalServerConnection>;

    void serve();
    void acceptAll();
    // Reads what the socket holds, within a share per round; false when the
    // connection must close, with the reason ("" for the peer's own close).
    bool readFrom(OpalServerConnection& connection, std::string& reason);
    void closeConnection(size_t index, const std::string& reason);
    // Writes what the connections owe until done or the grace is over.
    void flushAll();

    OpalRouter& router_;
    const std::shared_ptr<const OpalServerSignal> signal_;
    int listenFd_ = -1;
    std::string address_;
    uint16_t port_ = 0;
    bool loopback_ = true;
    std::vector<Connection> connections_;  // the server thread's, then close()'s
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace rvx
