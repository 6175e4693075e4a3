/*
 * Runs the host side of user-mode networking as one repeated cycle: poll() collects what sockets
 * and listeners wait for, sleeps until something is ready or due, moves the clock, then lets the
 * sockets handle their events and accepts forwarded connections. Sockets with a descriptor hang in
 * two intrusive lists, one for TCP and one for UDP. The lists own nothing: whoever asked for a
 * socket holds it, and detach() takes it out. Deadlines are compared with the stored clock_, not
 * with a fresh reading, so the order of steps inside poll() matters.
 */
#include "net/usernet/user_net_world.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "runtime/environment.h"

namespace {

constexpr const char* kDumpVariable = "GLINTRUN_USERNET_DUMP";
constexpr std::size_t kWakeBytes = 4096;
constexpr uint32_t kListenerPortsTried = 100;
constexpr int kListenerBacklog = 5;

int64_t wallClockMilliseconds() {
    timeval now{};
    gettimeofday(&now, nullptr);
    // 12 s and 345678 µs give 12345; the fraction of a millisecond is cut off.
    return int64_t{now.tv_sec} * 1000 + now.tv_usec / 1000;
}

std::string dumpFilterText() {
    std::string text;
    GLWEnvironmentVariables::try_get_env(kDumpVariable, text, true);
    return text;
}

}  // namespace

UserNetWorld::UserNetWorld(FrameSink sink)
    : sink_(std::move(sink)), dumpFilter_(dumpFilterText()), startTime_(wallClockMilliseconds()) {}

// The sockets belong to others, so their descriptors stay open and only their linked_ flags are
// cleared; the listeners' descriptors are the world's own.
UserNetWorld::~UserNetWorld() {
    for (auto* s = tcpSockets_; s != nullptr; s = s->next_) s->linked_ = false;
    for (auto* s = udpSockets_; s != nullptr; s = s->next_) s->linked_ = false;
    for (const ForwardListener& listener : listeners_) close(listener.descriptor);
}

std::unique_ptr<UserNetProxy::host_tcp_socket> UserNetWorld::create_tcp_socket(
    UserNetProxy::ipv4_address address, uint16_t port, UserNetProxy::socket_callback_receiver* receiver,
    int32_t buffer_size) {
    auto socket = std::make_unique<glintrun_tcp_socket>(*this, receiver, address, port, buffer_size);
    // A socket that got no descriptor is still returned, but it stays out of the list, so the
    // walks in poll() pass it by.
    if (socket->descriptor() >= 0) link(socket.get(), tcpSockets_);
    return socket;
}

std::unique_ptr<UserNetProxy::host_udp_socket> UserNetWorld::create_udp_socket(
    UserNetProxy::socket_callback_receiver* receiver) {
    auto socket = std::make_unique<glintrun_udp_socket>(*this, receiver, 0);
    if (socket->descriptor() >= 0) link(socket.get(), udpSockets_);
    return socket;
}

bool UserNetWorld::send_frame(const uint8_t* frame, uint32_t length) {
    return sink_(frame, length);
}

void UserNetWorld::dump(const uint8_t* data, uint32_t length, const char* tag) {
    if (!dumpFilter_.selects(tag)) return;
    // The stamp is the stored clock, so packets dumped between two clock updates show the same
    // time.
    std::fputs(formatPacketDump(clock_, tag, data, length).c_str(), stdout);
    std::fflush(stdout);
}

void UserNetWorld::updateClock() {
    clock_ = static_cast<uint64_t>(wallClockMilliseconds() - startTime_);
}

void UserNetWorld::shortenWait(uint64_t deadline) {
    // Only later deadlines count, which also keeps the unsigned subtraction from wrapping. With
    // the clock at 500, deadlines 800 and 650 bring the limit to 300 and then 150.
    if (deadline != UserNetProxy::kNoDeadline && deadline > clock_)
        waitLimit_ = std::min(waitLimit_, deadline - clock_);
}

template <class Socket>
void UserNetWorld::link(Socket* socket, Socket*& head) {
    // New sockets go in at the head, so a list runs from newest to oldest; makeRoom() relies on
    // this to find the oldest.
    socket->next_ = head;
    if (head != nullptr) head->previous_ = socket;
    head = socket;
    socket->linked_ = true;
}

template <class Socket>
void UserNetWorld::unlink(Socket* socket, Socket*& head) {
    // No predecessor means the socket is the head, so the head itself has to move on. The socket's
    // own next_ and previous_ keep their old values and must not be followed afterwards.
    if (socket->previous_ != nullptr) {
        socket->previous_->next_ = socket->next_;
    } else {
        head = socket->next_;
    }
    if (socket->next_ != nullptr) socket->next_->previous_ = socket->previous_;
    socket->linked_ = false;
}

void UserNetWorld::detach(glintrun_tcp_socket* socket) {
    unlink(socket, tcpSockets_);
}

void UserNetWorld::detach(glintrun_udp_socket* socket) {
    unlink(socket, udpSockets_);
}

template <class Socket>
void UserNetWorld::dispatch(Socket* const& head) {
    // After each event the walk starts again at the head: the receiver may
    // have destroyed any socket, its own included. It ends after a whole
    // walk without an event.
    for (;;) {
        // The parameter refers to the list's own head pointer, so each restart sees sockets linked
        // or unlinked by the last event.
        Socket* socket = head;
        while (socket != nullptr && !socket->handle_events()) socket = socket->next_;
        if (socket == nullptr) return;
    }
}

bool UserNetWorld::poll(int wakeDescriptor) {
    sets_.clear();
    waitLimit_ = kNoLimit;
    sets_.watch(wakeDescriptor, ReadySet::kRead);
    for (const ForwardListener& listener : listeners_) {
        // A resting listener would still be readable and end the wait at once, so it is left out
        // of the set; the end of its rest limits the wait instead.
        if (listener.restsUntil > clock_) {
            shortenWait(listener.restsUntil);
        } else {
            sets_.watch(listener.descriptor, ReadySet::kRead);
        }
    }
    for (auto* s = tcpSockets_; s != nullptr; s = s->next_) shortenWait(s->prepare_poll());
    for (auto* s = udpSockets_; s != nullptr; s = s->next_) shortenWait(s->prepare_poll());

    // -1 waits without a time limit, for when no deadline is pending.
    const int timeout =
        waitLimit_ == kNoLimit ? -1 : static_cast<int>(std::min<uint64_t>(waitLimit_, INT_MAX));
    const int result = sets_.wait(timeout);
    // An interrupted wait is no failure: the cycle goes on with the clock read anew.
    if (result < 0 && errno != EINTR && errno != EAGAIN) return false;
    if (result == 0) {
        // After a timeout the clock moves by exactly the time waited for: 500 plus 150 gives 650,
        // so the deadline that set the limit is due even if the system clock still reads a little
        // less.
        clock_ += waitLimit_;
    } else {
        updateClock();
    }
    // Unless it is read, the wake descriptor stays readable and every later wait returns at once.
    // The bytes themselves are not used.
    if (sets_.take(wakeDescriptor, ReadySet::kRead)) {
        char discard[kWakeBytes];
        (void)!read(wakeDescriptor, discard, sizeof discard);
    }
    // Sockets are served before new connections are accepted, so an accepted socket first takes
    // part in the next cycle, after its own prepare_poll().
    dispatch(tcpSockets_);
    dispatch(udpSockets_);
    acceptConnections();
    return true;
}

void UserNetWorld::acceptConnections() {
    // Further connections in the backlog keep the listener readable and are taken in later cycles.
    for (std::size_t index = 0; index < listeners_.size(); ++index)
        if (sets_.take(listeners_[index].descriptor, ReadySet::kRead)) accept(index);
}

void UserNetWorld::accept(std::size_t index) {
    ForwardListener& listener = listeners_[index];
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    const int fd = accept4(listener.descriptor, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
    if (fd < 0) {
        // Out of descriptors or memory the connection stays in the backlog
        // and the listener readable: it rests rather than wake every cycle.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            listener.restsUntil = clock_ + kAcceptPauseMilliseconds;
        return;
    }
    // makeRoom() stands last because it ends an older connection; that must not happen for a peer
    // that is refused anyway. With 64 connections held, the next one needs such room.
    if (peer.ss_family != AF_INET || !acceptor_ ||
        (listener.connections >= kMostForwardedConnections && !makeRoom(index))) {
        close(fd);
        return;
    }
    const auto& from = reinterpret_cast<const sockaddr_in&>(peer);
    auto socket = std::make_unique<glintrun_tcp_socket>(*this, fd, static_cast<int32_t>(index));
    glintrun_tcp_socket* accepted = socket.get();
    // Linked and counted before the acceptor takes ownership, because the acceptor may destroy the
    // socket before it returns.
    link(accepted, tcpSockets_);
    ++listener.connections;
    UserNetProxy::socket_callback_receiver* receiver =
        acceptor_(from.sin_addr.s_addr, ntohs(from.sin_port), listener, std::move(socket));
    // A null receiver means the socket is gone and `accepted` dangles, so it is touched only
    // otherwise.
    if (receiver != nullptr) accepted->set_receiver(receiver);
}

bool UserNetWorld::makeRoom(std::size_t index) {
    glintrun_tcp_socket* oldest = tcpSockets_;
    while (oldest != nullptr && oldest->next_ != nullptr) oldest = oldest->next_;
    for (glintrun_tcp_socket* s = oldest; s != nullptr; s = s->previous_) {
        // Only a connection of this listener that still has its descriptor takes up a place in the
        // count, so only such a one can free a place.
        const bool counted = s->forward_ == static_cast<int32_t>(index) && s->fd_ >= 0;
        // Giving way destroys the socket: nothing of it is touched after.
        if (counted && s->receiver_ != nullptr && s->receiver_->give_way()) return true;
    }
    return false;
}

void UserNetWorld::report(int32_t severity, const std::string& text) const {
    if (messages_) messages_(severity, text);
}

uint32_t UserNetWorld::addTcpListener(uint32_t hostAddress, uint32_t port, uint32_t guestAddress,
                                      uint32_t guestPort) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        report(kWarning, "Unable to create tcp listener socket");
        return 0;
    }
    const int flags = fcntl(fd, F_GETFL);
    // A connection may vanish between the wait and the accept; on a blocking listener that accept
    // would then hold up the whole cycle.
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(hostAddress);
    char text[INET_ADDRSTRLEN] = {};
    std::string addressText = "BAD ADDRESS";
    if (inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) != nullptr) {
        addressText = text;
    } else {
        report(kWarning, "couldn't convert ip address to string!");
    }
    // The plain forms name only the port for a listener on every address.
    const bool everyAddress = addressText == "0.0.0.0";
    const auto where = [&](uint32_t p) {
        return everyAddress ? "port '" + std::to_string(p) + "'"
                            : "'" + addressText + ":" + std::to_string(p) + "'";
    };

    uint32_t bound = port;
    // The first port counts as a try: from 5000 the last one tried is 5099. The caller must use
    // the returned port, which may differ from the one asked for.
    for (;; ++bound) {
        local.sin_port = htons(static_cast<uint16_t>(bound & 0xFFFF));
        if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) break;
        report(kWarning, "Unable to bind to " + where(bound));
        if (bound - port + 1 == kListenerPortsTried) {
            close(fd);
            return 0;
        }
    }
    if (listen(fd, kListenerBacklog) != 0) {
        report(kWarning, "Failed to launch tcp listener on " + where(bound));
        close(fd);
        return 0;
    }
    // The guest address is turned to network order here, the form in which the acceptor reads it
    // from the listener.
    listeners_.push_back({fd, htonl(guestAddress), guestPort});
    return bound;
}
