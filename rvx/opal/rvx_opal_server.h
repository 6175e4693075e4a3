// The Opal debug server: a TCP listener whose connections are peers of the
// router. One server thread polls every socket and only moves bytes: it cuts
// the input into messages and hands them to the router, which checks and
// routes them, and it writes what senders could not write at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "opal/msg/opal_line_rate.h"
#include "rvx/opal/rvx_opal_router.h"
#include "rvx/opal/rvx_opal_server_connection.h"
#include "rvx/opal/rvx_opal_server_notice.h"

namespace rvx {

// How long the server waits for a connection that does not get on, and what
// all connections may keep together.
struct OpalServerLimits {
    // A connection whose begun message gets no byte for this long is closed.
    std::chrono::milliseconds stalledMessage{10000};
    // So is one that has not registered an instance this long after it came.
    std::chrono::milliseconds registration{30000};
    // Lines about closed connections: at most one per reason in this time.
    std::chrono::milliseconds noticeInterval{10000};
    // How long the listener rests when no descriptor is left to accept.
    std::chrono::milliseconds acceptPause{100};
    // A connection not registered yet whose registration request has not
    // been answered is not evicted for this long after it sent it.
    std::chrono::milliseconds registering{5000};
    // Nor is a new connection for this long after it came, so that its
    // registration may arrive; meanwhile the backlog waits rather than be
    // refused.
    std::chrono::milliseconds firstMessage{100};
    // A request of the program's routed to a debugger that has not answered
    // it this long is answered E_timeout to the thread that waits for it.
    std::chrono::milliseconds answer{5000};
    // What the buffers of all connections together may take, for unsent
    // output and for input not yet delivered (a closed connection's too);
    // past it the input of closed connections is dropped first, then the
    // ledger closes those whose peer has taken nothing for the longest.
    size_t keptBytes = size_t{256} << 20;
};

class OpalServer {
public:
    static constexpr const char* kDefaultAddress = "127.0.0.1";
    static constexpr uint16_t kDefaultPort = 7100;
    // With this many connections a new one takes the place of the oldest
    // that has not registered (unless it is new or its registration is on
    // its way), or is closed at once when there is none.
    static constexpr size_t kMaxConnections = 64;

    // Listens on address (a numeric IPv4 or IPv6 address) and port (0 picks a
    // free one) and starts the server thread. A bad address or a port in use
    // throws std::runtime_error with one line naming them.
    OpalServer(OpalRouter& router, const std::string& address, uint16_t port,
               const OpalServerLimits& limits = OpalServerLimits());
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
    using Clock = std::chrono::steady_clock;

    void serve();
    // Accepts what waits, making room at the bound; rests the listener when
    // no descriptor is left, or while only new connections hold the room.
    void acceptAll(Clock::time_point now);
    // Makes room for one more connection: reads those not registered (a
    // peer that has closed goes), else closes the oldest of them that is not
    // registering; false when there is none.
    bool makeRoom(Clock::time_point now);
    // Whether a connection not registered yet may be registering: it came
    // within limits_.firstMessage, or its first registration request waits
    // for its answer (within limits_.registering). Nothing else it sends
    // counts.
    bool mayBeRegistering(const OpalServerConnection& connection, Clock::time_point now) const;
    // When the first connection not registered that is new at now stops
    // being new; Clock::time_point::max() for none.
    Clock::time_point firstGraceOver(Clock::time_point now) const;
    // Gives freed heap back to the system a moment after enough was
    // released, and at set times after a connection closed; the time it is
    // next due.
    Clock::time_point trimHeap(Clock::time_point now);
    // Gives up on the program's requests debuggers have not answered within
    // limits_.answer; the time the next is due.
    Clock::time_point answerOverdue(Clock::time_point now);
    // The counts of rate-limited lines held back, the router's with the
    // server's, once due (final: all); when the next is due.
    Clock::time_point sayHeldBack(Clock::time_point now, bool final = false);
    // Closes the connections whose time is up; the next time one is due.
    Clock::time_point closeOverdue(Clock::time_point now);
    // Whether the connection has registered an instance, once and for all.
    bool registered(OpalServerConnection& connection) const;
    // Reads what the socket holds, within a share per round; false when the
    // connection must close, with the reason ("" for the peer's own close).
    bool readFrom(OpalServerConnection& connection, std::string& reason);
    // Closes the connection when keep is false or it has failed, with a
    // line for the reason (none for the peer's own close).
    void closeIfDone(size_t index, bool keep, std::string reason);
    void closeConnection(size_t index,
                         OpalServerConnection::Ending ending = OpalServerConnection::Ending::kResetIfUntaken);
    // While the departed share passes the bound, drops the messages of the
    // connection that closed first among those whose messages still wait.
    void dropDepartedPastBound(Clock::time_point now);
    // Writes what the connections owe until done or the grace is over.
    void flushAll();

    OpalRouter& router_;
    const OpalServerLimits limits_;
    const std::shared_ptr<const OpalServerSignal> signal_;
    const std::shared_ptr<OpalServerLedger> ledger_;
    const std::string answerWithin_;  // limits_.answer as the timeout's answer names it
    int listenFd_ = -1;
    std::string address_;
    uint16_t port_ = 0;
    bool loopback_ = true;
    std::vector<Connection> connections_;  // the server thread's, then close()'s, oldest first
    // The server thread's: connections closed while messages they sent
    // waited for delivery, in the order they closed.
    std::deque<std::weak_ptr<OpalServerConnection>> departed_;
    // The server thread's: the lines of closed connections, the listener's rest.
    OpalServerNotice refused_;
    OpalServerNotice evicted_;
    OpalServerNotice stalled_;
    OpalServerNotice unregistered_;
    OpalServerNotice departedDropped_;
    // Lines of connections closed for what their peers sent (a bad header,
    // a message too long) and for failing otherwise (writing, the bounds):
    // a peer can make either repeat at will.
    opal::r0main::OpalLineRate badInput_;
    opal::r0main::OpalLineRate failed_;
    Clock::time_point listenerRestsUntil_;
    size_t releasedSinceTrim_ = 0;
    Clock::time_point trimAt_ = Clock::time_point::max();
    // The last close, and how many of the trims after it were done.
    Clock::time_point closedAt_;
    size_t trimsAfterClose_ = ~size_t{0};  // none before the first close
    bool warnedOfDescriptors_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace rvx
