/*
 * Runs a poll loop on one thread: each round waits on a wake-up signal, the listener and the
 * connections, passes input to the router message by message, writes out queued output, and then
 * closes, drops or trims what is due. The helpers that work to a deadline return their next due
 * time, and the earliest becomes the timeout of the next poll. The list of connections has no
 * lock, because it belongs to the server thread until close() has joined it and then to the caller
 * of close(). Connections stay in the order they came, which eviction relies on, and loops that
 * may close one run backwards so that erasing does not disturb the indices still to visit.
 */
#include "rvx/opal/rvx_opal_server.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "opal/msg/opal_held_lines.h"
#include "runtime/text/shown_text.h"

namespace rvx {

namespace {

// Bytes read from one connection per poll round, so that one busy peer does
// not starve the others.
constexpr size_t kReadShare = size_t{256} << 10;
// The share is checked before each recv, not after, so a round may exceed it by almost one chunk:
// just under 256 + 64 KiB at the most.
constexpr size_t kReadChunk = size_t{64} << 10;
// How long close() lets the connections write what they owe.
constexpr std::chrono::milliseconds kCloseGrace{2000};
// Heap given back to the system once this much has been released, a moment
// later, so that what other threads free with the same messages goes too.
constexpr size_t kTrimBytes = size_t{16} << 20;
constexpr std::chrono::milliseconds kTrimDelay{250};
// What instances kept for a closed connection (event buffers, proxy
// functions, breakpoints, requests) goes on their own threads as they learn
// of its instances' going: the heap is also trimmed so long after the last
// close.
constexpr std::chrono::milliseconds kTrimsAfterClose[] = {
    std::chrono::milliseconds(250), std::chrono::milliseconds(1000), std::chrono::milliseconds(4000)};

// "address:port", an IPv6 address in brackets.
std::string endpointText(const sockaddr_storage& address) {
    // INET6_ADDRSTRLEN is room enough for either family with its terminator.
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6.sin6_port));
    }
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
}

bool isLoopback(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr) >> 24) == 127;
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

// The error is passed in rather than read from errno here, so that a caller can clean up first
// without losing it.
[[noreturn]] void cannotListen(const std::string& where, int error) {
    throw std::runtime_error("cannot listen for debuggers on " + where + ": " + std::strerror(error));
}

}  // namespace

// The thread starts as the last step, once the listener, address and hook are in place, since
// serve() uses the members without a lock. If anything before that throws, the destructor does not
// run, so each failing path must release what it holds by itself.
OpalServer::OpalServer(OpalRouter& router, const std::string& address, uint16_t port,
                       const OpalServerLimits& limits)
    : router_(router),
      limits_(limits),
      signal_(std::make_shared<OpalServerSignal>()),
      ledger_(std::make_shared<OpalServerLedger>(limits.keptBytes)),
      answerWithin_(durationText(limits.answer)),
      refused_("more than " + std::to_string(kMaxConnections) + " connections", limits.noticeInterval),
      evicted_("the oldest connection not registered, closed to make room for a new one",
               limits.noticeInterval),
      stalled_("no byte of its message for " + durationText(limits.stalledMessage), limits.noticeInterval),
      unregistered_("not registered within " + durationText(limits.registration), limits.noticeInterval),
      departedDropped_("the program had not taken them, and all connections together kept more than " +
                           bytesText(limits.keptBytes),
                       limits.noticeInterval,
                       {"dropping the messages of the closed connection from", "dropped the messages of"}),
      badInput_(limits.noticeInterval),
      failed_(limits.noticeInterval) {
    // The numeric flags keep getaddrinfo from looking names up: a host name such as localhost
    // fails here at once instead of waiting for a resolver.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        throw std::runtime_error("invalid --debug-listen address " + glr::quoted(address) +
                                 ": expected a numeric IPv4 or IPv6 address");
    // The address is copied out so that the list can be freed before any of the steps below can
    // throw.
    sockaddr_storage bound{};
    std::memcpy(&bound, found->ai_addr, found->ai_addrlen);
    socklen_t boundLength = found->ai_addrlen;
    freeaddrinfo(found);
    // Taken before getsockname overwrites the address, so that an error names the port asked for.
    // With port 0 this text ends in ":0", while address_ further down gets the port the system
    // picked.
    const std::string wanted = endpointText(bound);
    listenFd_ = ::socket(bound.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) cannotListen(wanted, errno);
    // Lets a restarted program bind the port again while connections of the previous run are still
    // in TIME_WAIT.
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&bound), boundLength) != 0 ||
        ::listen(listenFd_, SOMAXCONN) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
        // Saved first, because closing the descriptor may change errno.
        const int error = errno;
        ::close(listenFd_);
        cannotListen(wanted, error);
    }
    address_ = endpointText(bound);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(bound).sin6_port
                                              : reinterpret_cast<const sockaddr_in&>(bound).sin_port);
    loopback_ = isLoopback(bound);
    // The hook holds the signal itself and not the server. Raising it ends the current poll, and
    // the round that follows works out the due times again, that of answerOverdue() included.
    router_.setAwaitedHook([signal = signal_] { signal->raise(); });
    thread_ = std::thread([this] { serve(); });
}

OpalServer::~OpalServer() {
    close();
}

std::string OpalServer::endpoint() const {
    return address_;
}

void OpalServer::close() {
    // A second call, or the destructor after an explicit close(), finds no thread to join and does
    // nothing. A thread that ended early on a poll error is still joinable, so the teardown below
    // runs for it as well.
    if (!thread_.joinable()) return;
    // The flag is set before the signal is raised. The other way round, the thread could wake,
    // clear the signal, still see the flag unset and go back to a poll without a timeout, and
    // join() would never return.
    stopping_ = true;
    signal_->raise();
    thread_.join();
    router_.setAwaitedHook(nullptr);
    ::close(listenFd_);
    // From here on the connections are this thread's: the server thread has been joined, and with
    // the listener closed no new ones come.
    flushAll();
    sayHeldBack(Clock::now(), true);
    while (!connections_.empty())
        closeConnection(connections_.size() - 1, OpalServerConnection::Ending::kOrderly);
}

void OpalServer::serve() {
    std::vector<pollfd> polled;
    // Carried from one round to the next: the helpers at the end of a round set it, and the
    // following poll sleeps until then. The maximum means that nothing is due.
    auto due = Clock::time_point::max();
    while (!stopping_) {
        auto now = Clock::now();
        // While the listener rests its entry stays in the array with no events asked for, so
        // connection i is at index i + 2 either way. The end of the rest counts as a due time, or
        // nothing might wake the thread to listen again.
        const bool listening = now >= listenerRestsUntil_;
        if (!listening) due = std::min(due, listenerRestsUntil_);
        polled.clear();
        polled.push_back({signal_->fd(), POLLIN, 0});
        polled.push_back({listenFd_, static_cast<short>(listening ? POLLIN : 0), 0});
        for (const Connection& connection : connections_) {
            // A connection that may not be read is not polled for input, so its bytes stay in the
            // socket and TCP slows the peer down. poll reports POLLHUP and POLLERR even when no
            // events are asked for.
            short events = connection->mayRead() ? POLLIN : 0;
            if (connection->hasUnsent()) events |= POLLOUT;
            polled.push_back({connection->fd(), events, 0});
        }
        // Rounded up, because rounding down would turn 0.4 ms left into a timeout of 0 and spin
        // until the time came. A time already past gives 0, and no due time gives -1, which waits
        // without limit.
        const int timeout = due == Clock::time_point::max()
                                ? -1
                                : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(
                                                       std::max(due - now, Clock::duration()))
                                                       .count());
        if (::poll(polled.data(), polled.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            std::cout << "Opal debug server: poll failed: " << std::strerror(errno) << std::endl;
            return;
        }
        // Read again, since poll may have slept for long and the deadlines below are measured
        // against this time.
        now = Clock::now();
        // Cleared before the connections are looked at, so that a signal raised during the round
        // stays pending and ends the next poll. Clearing it afterwards could lose that wake-up.
        if (polled[0].revents) signal_->clear();
        // Backwards, because closeIfDone() may erase the entry: with three connections, closing
        // index 1 moves the last one to 1, but that one has been handled already and the loop goes
        // on with 0.
        for (size_t index = polled.size() - 2; index-- > 0;) {
            OpalServerConnection& connection = *connections_[index];
            const short revents = polled[index + 2].revents;
            std::string reason;
            bool keep = true;
            // A peer gone while its messages wait is not read on.
            if (revents & (POLLIN | POLLHUP | POLLERR))
                keep = connection.mayRead() ? readFrom(connection, reason) : !(revents & (POLLHUP | POLLERR));
            if (keep && (revents & POLLOUT)) connection.flush();
            // Called even for a connection with no events, so that a failure recorded since the
            // last round is noticed here.
            closeIfDone(index, keep, std::move(reason));
        }
        // Accepted after the round, so that the indices above stay those polled.
        if (polled[1].revents & POLLIN) acceptAll(now);
        // Input taken this round may have passed the bound; output sent
        // from other threads enforces it as it is queued. What closed
        // connections left goes before any open one is doomed.
        dropDepartedPastBound(now);
        ledger_->enforce();
        // The braces evaluate from left to right, and the order matters: closeOverdue() may close
        // connections, which restarts the trims after a close, and trimHeap() then includes them
        // in the time it returns.
        due = std::min({closeOverdue(now), trimHeap(now), answerOverdue(now), sayHeldBack(now)});
        for (OpalServerNotice* notice :
             {&refused_, &evicted_, &stalled_, &unregistered_, &departedDropped_}) {
            notice->flush(now);
            due = std::min(due, notice->due());
        }
    }
}

void OpalServer::acceptAll(Clock::time_point now) {
    // At most a full house per pass, so that a flood of connections does not
    // keep those already accepted from being read.
    for (size_t taken = 0; taken < kMaxConnections; ++taken) {
        // Connections that have just come may still send their
        // registration: the backlog waits for them rather than be refused.
        if (connections_.size() >= kMaxConnections && !makeRoom(now)) {
            // With a connection that came at 0 ms and a firstMessage of 100 ms, a pass at 40 ms
            // rests the listener until 100 ms. When no connection is that new, the code goes on to
            // accept the newcomer and close it.
            const auto graceOver = firstGraceOver(now);
            if (graceOver != Clock::time_point::max()) {
                listenerRestsUntil_ = graceOver;
                return;
            }
        }
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        // The accepted socket must be non-blocking in its own right, as on Linux it does not
        // inherit this from the listener. Otherwise recv in readFrom() would block the one thread
        // that serves everybody.
        const int fd =
            ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // ECONNABORTED concerns just the one peer, which left before it was accepted; those
            // behind it in the backlog are still taken.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            // Out of descriptors or memory: the connection waits in the
            // backlog while the listener rests, rather than wake the thread
            // again at once.
            listenerRestsUntil_ = now + limits_.acceptPause;
            if (!warnedOfDescriptors_)
                std::cout << "Opal debug server: cannot accept a connection: " << std::strerror(errno)
                          << "; new connections wait until a descriptor is free" << std::endl;
            warnedOfDescriptors_ = true;
            return;
        }
        const std::string name = endpointText(peer);
        // The connection is accepted merely to be closed: left in the backlog, it would make the
        // listener readable again at once in every round.
        if (connections_.size() >= kMaxConnections) {
            refused_.closed(now, name);
            ::close(fd);
            continue;
        }
        // Answers leave at once, not held back for the peer's acknowledgement.
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto connection = std::make_shared<OpalServerConnection>(fd, name, signal_, ledger_);
        // The channel must be known before the connection is first read, as readFrom() passes it
        // to the router with each message.
        connection->channelId = router_.attachPeer(connection);
        connection->countSparesIn(router_.connectionBudget());
        connection->accepted = connection->lastInput = now;
        // Added at the end, which keeps the oldest first.
        connections_.push_back(std::move(connection));
    }
}

bool OpalServer::makeRoom(Clock::time_point now) {
    // What the connections not registered sent is read first: a peer that
    // sent and closed goes, and a registration among it counts from now.
    const size_t before = connections_.size();
    // This loop asks registered() about each connection, which also brings the stored flags up to
    // date for firstGraceOver().
    for (size_t index = connections_.size(); index-- > 0;) {
        OpalServerConnection& connection = *connections_[index];
        if (registered(connection) || !connection.mayRead()) continue;
        std::string reason;
        const bool keep = readFrom(connection, reason);
        closeIfDone(index, keep, std::move(reason));
    }
    if (connections_.size() < before) return true;
    // Forwards this time, so that the first connection not spared is the oldest; the loop returns
    // right after closing it, so the shifted indices do not matter.
    for (size_t index = 0; index < connections_.size(); ++index) {
        OpalServerConnection& connection = *connections_[index];
        if (registered(connection) || mayBeRegistering(connection, now)) continue;
        evicted_.closed(now, connection.peerName());
        closeConnection(index);
        return true;
    }
    return false;
}

bool OpalServer::mayBeRegistering(const OpalServerConnection& connection, Clock::time_point now) const {
    return connection.awaitsRegistration(now - limits_.registering) ||
           now < connection.accepted + limits_.firstMessage;
}

// Uses the stored flag, which makeRoom() has just refreshed, rather than asking the router. A
// connection spared only because its registration request is unanswered does not count here, so it
// does not make the listener rest.
OpalServer::Clock::time_point OpalServer::firstGraceOver(Clock::time_point now) const {
    auto first = Clock::time_point::max();
    for (const Connection& connection : connections_)
        if (now < connection->accepted + limits_.firstMessage && !connection->registered)
            first = std::min(first, connection->accepted + limits_.firstMessage);
    return first;
}

OpalServer::Clock::time_point OpalServer::trimHeap(Clock::time_point now) {
    // Small amounts add up over the rounds until they reach the threshold.
    releasedSinceTrim_ += ledger_->takeReleased();
    if (releasedSinceTrim_ >= kTrimBytes) {
        releasedSinceTrim_ = 0;
        // The minimum keeps a trim that is already pending: one set for 250 ms is not moved to 350
        // ms by another 16 MiB released at 100 ms, so steady traffic cannot put it off for ever.
        trimAt_ = std::min(trimAt_, now + kTrimDelay);
    }
    constexpr size_t closeTrims = std::size(kTrimsAfterClose);
    // Steps over each offset that has passed, so a late wake-up does one trim for several. At 1200
    // ms after a close, the 250 and 1000 ms steps are both used up, one trim runs, and the next is
    // due at 4000 ms.
    for (; trimsAfterClose_ < closeTrims && now >= closedAt_ + kTrimsAfterClose[trimsAfterClose_];
         ++trimsAfterClose_)
        trimAt_ = std::min(trimAt_, now);
    if (now >= trimAt_) {
        ::malloc_trim(0);
        trimAt_ = Clock::time_point::max();
    }
    if (trimsAfterClose_ < closeTrims)
        return std::min(trimAt_, closedAt_ + kTrimsAfterClose[trimsAfterClose_]);
    return trimAt_;
}

OpalServer::Clock::time_point OpalServer::sayHeldBack(Clock::time_point now, bool final) {
    auto due = std::min(router_.sayHeldBack(now, final), opal::r0main::OpalHeldLines::sayAll(now, final));
    for (opal::r0main::OpalLineRate* lines : {&badInput_, &failed_}) {
        if (uint64_t held = 0; lines->takeHeld(held, now, final))
            std::cout << "Opal debug server: "
                      << opal::r0main::heldBackLine("connections closed for the reason of the last such line",
                                                    held)
                      << std::endl;
        due = std::min(due, lines->due());
    }
    return due;
}

OpalServer::Clock::time_point OpalServer::answerOverdue(Clock::time_point now) {
    // The router gets the cut-off time, not the limit. With a limit of 5 s at 20 s the cut-off is
    // 15 s, and an oldest time of 17 s gives 22 s as the next due time. The maximum is returned as
    // it is, because adding to it would overflow.
    const auto oldest = router_.answerOverdue(now - limits_.answer, answerWithin_);
    return oldest == Clock::time_point::max() ? oldest : oldest + limits_.answer;
}

OpalServer::Clock::time_point OpalServer::closeOverdue(Clock::time_point now) {
    auto due = Clock::time_point::max();
    for (size_t index = connections_.size(); index-- > 0;) {
        OpalServerConnection& connection = *connections_[index];
        // Input the server holds back is no stall of the peer's.
        if (!connection.mayRead()) connection.lastInput = now;
        OpalServerNotice* notice = nullptr;
        // Only a message begun and not finished can stall, so a registered connection that is idle
        // between messages is never closed here.
        if (connection.pendingBytes() > 0) {
            const auto stalledAt = connection.lastInput + limits_.stalledMessage;
            if (now >= stalledAt) notice = &stalled_;
            due = std::min(due, stalledAt);
        }
        // Both limits may run at once, and the earlier one closes the connection. One that came at
        // 0 s and sent the last byte of an unfinished message at 12 s is closed as stalled at 22 s
        // by default, before the 30 s for registering are over.
        if (!notice && !registered(connection)) {
            const auto lateAt = connection.accepted + limits_.registration;
            if (now >= lateAt) notice = &unregistered_;
            due = std::min(due, lateAt);
        }
        if (!notice) continue;
        // The name is taken before the close, since closeConnection() may release the last
        // reference to the connection.
        notice->closed(now, connection.peerName());
        closeConnection(index);
    }
    return due;
}

bool OpalServer::registered(OpalServerConnection& connection) const {
    if (!connection.registered) connection.registered = router_.peerRegistered(connection.channelId);
    return connection.registered;
}

bool OpalServer::readFrom(OpalServerConnection& connection, std::string& reason) {
    uint8_t buffer[kReadChunk];
    const auto deliver = [this, &connection](const uint64_t* message) {
        router_.receiveFromPeer(connection.channelId, message);
    };
    // Whether it may be read is asked again before each recv, because the messages just delivered
    // can change the answer.
    for (size_t taken = 0; taken < kReadShare && connection.mayRead();) {
        const ssize_t got = ::recv(connection.fd(), buffer, sizeof buffer, 0);
        // The peer's own close leaves the reason empty, so closeIfDone() closes the connection
        // without a line.
        if (got == 0) return false;
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            return false;  // reset by the peer
        }
        connection.lastInput = Clock::now();
        reason = connection.receive(buffer, static_cast<size_t>(got), deliver);
        if (!reason.empty()) return false;
        taken += static_cast<size_t>(got);
    }
    // Bytes left in the socket are not lost: poll reports a socket as readable for as long as it
    // holds any, so the next round that asks for input goes on from here.
    return true;
}

void OpalServer::closeIfDone(size_t index, bool keep, std::string reason) {
    opal::r0main::OpalLineRate* lines = &badInput_;
    // With keep false the reason came from the input, if there is one, and counts against
    // badInput_. With keep true the connection itself is asked whether it has failed, and that
    // counts against failed_.
    if (keep) {
        reason = connections_[index]->failure();
        lines = &failed_;
    }
    if (keep && reason.empty()) return;
    // The limiter decides only about the line; the connection is closed either way. An empty
    // reason is tested first, so that a peer's ordinary close does not use up a line.
    if (uint64_t held = 0; !reason.empty() && lines->admit(held))
        std::cout << "Opal debug server: closing connection from " << connections_[index]->peerName() << ": "
                  << reason << opal::r0main::heldBackText(held) << std::endl;
    closeConnection(index);
}

void OpalServer::closeConnection(size_t index, OpalServerConnection::Ending ending) {
    // Moved out of the list to keep the connection alive until the end of this method. The erase
    // then shifts the later ones down instead of swapping, which preserves their order.
    const Connection connection = std::move(connections_[index]);
    connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(index));
    connection->close(ending);
    router_.detachPeer(connection->channelId);
    closedAt_ = Clock::now();
    trimsAfterClose_ = 0;
    // The list holds weak pointers, so it does not keep closed connections alive; one that has
    // gone, or has no bytes left, needs no dropping any more. Pruning at each close keeps the list
    // from growing with entries already delivered.
    const auto delivered = [](const std::weak_ptr<OpalServerConnection>& departed) {
        const Connection held = departed.lock();
        return !held || held->departedBytes() == 0;
    };
    departed_.erase(std::remove_if(departed_.begin(), departed_.end(), delivered), departed_.end());
    if (connection->departedBytes() > 0) departed_.push_back(connection);
}

void OpalServer::dropDepartedPastBound(Clock::time_point now) {
    while (ledger_->departedPastLimit() > 0 && !departed_.empty()) {
        const Connection departed = departed_.front().lock();
        // Removed whether or not the router finds anything to drop, so that the loop always moves
        // on and ends at the latest when the list is empty.
        departed_.pop_front();
        if (departed && router_.dropQueuedFrom(departed->channelId))
            departedDropped_.closed(now, departed->peerName());
    }
}

void OpalServer::flushAll() {
    // One deadline for all connections together, not one for each: a slow peer that uses up the
    // two seconds leaves the later ones a single flush.
    const auto deadline = std::chrono::steady_clock::now() + kCloseGrace;
    for (const Connection& connection : connections_) {
        for (connection->flush(); connection->hasUnsent() && connection->failure().empty();
             connection->flush()) {
            // Cut down to whole milliseconds, so less than one counts as none and ends the wait.
            // The check also keeps a negative timeout from poll, which would wait without limit.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Past the grace each later one still gets what fits at once.
            if (left.count() <= 0) break;
            pollfd room{connection->fd(), POLLOUT, 0};
            ::poll(&room, 1, static_cast<int>(left.count()));
        }
    }
}

}  // namespace rvx
