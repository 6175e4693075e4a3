/*
 * Wraps non-blocking host sockets for the world's poll cycle. Before a poll, prepare_poll
 * registers what the receiver wants and returns its deadline; after it, handle_events turns at
 * most one ready event or expired deadline into a receiver callback, and the receiver then calls
 * back into receive or send. TCP failures are kept in state_, while a UDP socket that could not be
 * opened shows as descriptor -1.
 */
#include "net/usernet/host_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "net/usernet/user_net_world.h"

using UserNetProxy::host_tcp_socket;
using UserNetProxy::kNoDeadline;

namespace {

void makeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

sockaddr_in socketAddress(UserNetProxy::ipv4_address address, uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // The address is stored as it comes, already in network byte order; only the port is
    // converted.
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    return to;
}

// The state a connect's error leads to.
int32_t stateOf(int error) {
    switch (error) {
        case 0:
            return host_tcp_socket::kConnected;
        case EINPROGRESS:
            return host_tcp_socket::kConnecting;
        case ECONNREFUSED:
            return host_tcp_socket::kRefused;
        case ENETUNREACH:
        case EHOSTUNREACH:
            return host_tcp_socket::kUnreachable;
        case ETIMEDOUT:
            return host_tcp_socket::kTimedOut;
        default:
            return host_tcp_socket::kError;
    }
}

// What a receiver asks of the poll cycle; nothing without a receiver.
struct Wishes {
    bool read = false;
    bool write = false;
    uint64_t deadline = kNoDeadline;
};

// Both prepare_poll and handle_events ask again, so a wish the receiver has dropped since the poll
// no longer leads to a callback.
Wishes wishesOf(UserNetProxy::socket_callback_receiver* receiver) {
    if (receiver == nullptr) return {};
    return {receiver->wants_read(), receiver->wants_write(), receiver->next_deadline()};
}

bool wouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

// Urgent data inline, as every TCP socket of the world reads it; false
// when that cannot be set.
bool inlineUrgentData(int fd) {
    const int on = 1;
    return setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on) == 0;
}

}  // namespace

glintrun_tcp_socket::glintrun_tcp_socket(UserNetWorld& world,
                                         UserNetProxy::socket_callback_receiver* receiver,
                                         UserNetProxy::ipv4_address address, uint16_t port,
                                         int32_t buffer_size)
    : world_(world), receiver_(receiver) {
    // Set first so that every early return below leaves a failed socket rather than the default
    // kConnecting.
    state_ = kError;
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    if (!inlineUrgentData(fd_)) {
        close(fd_);
        fd_ = -1;
        return;
    }
    // The buffer sizes have to be set before connect, because TCP settles its window scaling
    // during the handshake.
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &buffer_size, sizeof buffer_size);
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer_size, sizeof buffer_size);
    makeNonBlocking(fd_);
    const sockaddr_in to = socketAddress(address, port);
    // A non-blocking connect normally fails with EINPROGRESS, which gives kConnecting;
    // complete_connect settles the outcome later.
    state_ = stateOf(connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 ? 0 : errno);
}

glintrun_tcp_socket::glintrun_tcp_socket(UserNetWorld& world, int descriptor, int32_t forward)
    : world_(world), state_(kConnected), receiver_(nullptr), fd_(descriptor), forward_(forward) {
    // On Linux an accepted descriptor does not inherit O_NONBLOCK from its listener.
    makeNonBlocking(fd_);
    if (!inlineUrgentData(fd_)) state_ = kError;
}

glintrun_tcp_socket::~glintrun_tcp_socket() {
    // The descriptor is closed before the detach because closeDescriptor lowers the listener's
    // connection count only while linked_ is set.
    closeDescriptor();
    if (linked_) world_.detach(this);
}

void glintrun_tcp_socket::closeDescriptor() {
    // The -1 left by an earlier close makes a second call do nothing, so the destructor cannot
    // lower the listener's count again after closeWhenFinished.
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
    if (forward_ >= 0 && linked_) --world_.listeners_[static_cast<std::size_t>(forward_)].connections;
}

void glintrun_tcp_socket::closeWhenFinished() {
    if (receivedEnd_ && sendingShut_) closeDescriptor();
}

// The return value is the number of bytes stored; `result` is 1 while the stream goes on, even
// when nothing was waiting, 0 at its end and -1 on a read error. With `urgent` given and a
// capacity of 100, up to 99 bytes are read first, and if the stream then stands at the urgent
// mark, that one byte follows them and *urgent becomes true.
int32_t glintrun_tcp_socket::receive(uint8_t* buffer, int32_t capacity, bool* urgent, int32_t& result) {
    int32_t count = 0;
    result = 1;
    // With a capacity of 1 there is no room ahead of the urgent byte, and a recv of 0 bytes would
    // return 0 and pass for the end of the stream, so the first read is left out.
    if (urgent == nullptr || capacity != 1) {
        // Room for the urgent byte behind the data.
        const int32_t room = urgent != nullptr ? capacity - 1 : capacity;
        const ssize_t got = recv(fd_, buffer, static_cast<std::size_t>(room), 0);
        if (got < 0 && !wouldBlock()) {
            result = -1;
            state_ = kError;
            return 0;
        }
        if (got == 0) {
            result = 0;
            receivedEnd_ = true;
            closeWhenFinished();
            return 0;
        }
        // A read that would block counts as 0 bytes, and the urgent mark is still looked at below.
        count = got > 0 ? static_cast<int32_t>(got) : 0;
        if (urgent == nullptr) return count;
    }
    *urgent = false;
    // A recv stops at the urgent mark instead of reading across it, so when the mark is reached
    // the next byte in the stream is the urgent one.
    int atMark = 0;
    if (ioctl(fd_, SIOCATMARK, &atMark) != 0) {
        state_ = kError;
        return 0;
    }
    if (atMark == 0) return count;
    const ssize_t got = recv(fd_, buffer + count, 1, 0);
    if (got < 0) {
        result = -1;
        state_ = kError;
    } else if (got == 0) {
        result = 0;
        receivedEnd_ = true;
        closeWhenFinished();
    } else {
        *urgent = true;
        ++count;
    }
    return count;
}

int32_t glintrun_tcp_socket::send(const uint8_t* data, int32_t length, int32_t flags, int32_t& result) {
    // Only the low eight bits of `flags` reach the host. MSG_NOSIGNAL turns a write to a closed
    // connection into an error instead of a SIGPIPE that would end the process.
    const ssize_t sent = ::send(fd_, data, static_cast<std::size_t>(length), (flags & 0xFF) | MSG_NOSIGNAL);
    if (sent < 0) {
        // A full send buffer is no failure: the caller sees 0 bytes taken with result 1 and can
        // wait for writable.
        result = wouldBlock() ? 1 : -1;
        if (result < 0) state_ = kError;
        return 0;
    }
    result = 1;
    return static_cast<int32_t>(sent);
}

void glintrun_tcp_socket::shutdown_send() {
    if (shutdown(fd_, SHUT_WR) != 0) {
        state_ = kError;
        return;
    }
    // The flag must be set before the check, which closes the descriptor here if the host's end of
    // stream was read earlier.
    sendingShut_ = true;
    closeWhenFinished();
}

void glintrun_tcp_socket::complete_connect() {
    int error = 0;
    socklen_t size = sizeof error;
    // SO_ERROR yields the result of the finished connect: 0 becomes kConnected, and ECONNREFUSED,
    // for example, kRefused.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        state_ = kError;
    } else {
        // A state never returns to connecting.
        state_ = error == EINPROGRESS ? kError : stateOf(error);
    }
    // The receiver is called for failures too and has to look at the state, so state_ is settled
    // first. The call comes last because it may destroy this socket.
    receiver_->connect_done();
}

uint64_t glintrun_tcp_socket::prepare_poll() {
    const Wishes wishes = wishesOf(receiver_);
    // Exceptions are watched along with reads because urgent data is reported that way. A
    // connecting socket is watched for writing whatever the receiver wants, since that is how the
    // end of the connect shows.
    uint8_t kinds = wishes.read ? ReadySet::kRead | ReadySet::kException : 0;
    if (wishes.write || state_ == kConnecting) kinds |= ReadySet::kWrite;
    if (receiver_ != nullptr) world_.sets_.watch(fd_, kinds);
    return wishes.deadline;
}

// Urgent data comes before ordinary data, reads before writes, and the timer only when no socket
// event was handled. Each callback is followed directly by a return, as it may have destroyed the
// socket and no member can be touched after it.
bool glintrun_tcp_socket::handle_events() {
    UserNetProxy::socket_callback_receiver* receiver = receiver_;
    if (receiver == nullptr) return false;
    const Wishes wishes = wishesOf(receiver);
    ReadySet& sets = world_.sets_;
    if (wishes.read) {
        if (sets.take(fd_, ReadySet::kException)) {
            receiver->readable(true);
            return true;
        }
        if (sets.take(fd_, ReadySet::kRead)) {
            receiver->readable(false);
            return true;
        }
    }
    if ((state_ == kConnecting || wishes.write) && sets.take(fd_, ReadySet::kWrite)) {
        // The first writable event belongs to the connect and is not passed on as writable.
        if (state_ == kConnecting) {
            complete_connect();
        } else {
            receiver->writable();
        }
        return true;
    }
    if (world_.isDue(wishes.deadline)) {
        receiver->timer_expired();
        return true;
    }
    return false;
}

glintrun_udp_socket::glintrun_udp_socket(UserNetWorld& world,
                                         UserNetProxy::socket_callback_receiver* receiver, uint16_t port)
    : world_(world), receiver_(receiver) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    makeNonBlocking(fd_);
    const sockaddr_in local = socketAddress(INADDR_ANY, port);
    // A failed bind ends like a failed socket call, with fd_ at -1.
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

glintrun_udp_socket::~glintrun_udp_socket() {
    if (linked_) world_.detach(this);
    if (fd_ >= 0) close(fd_);
}

int64_t glintrun_udp_socket::send_to(UserNetProxy::ipv4_address address, uint16_t port, const uint8_t* data,
                                     int32_t length) {
    // The -1 of a socket that never opened doubles as the error value, the same one sendto gives
    // on failure.
    if (fd_ < 0) return fd_;
    const sockaddr_in to = socketAddress(address, port);
    return sendto(fd_, data, static_cast<std::size_t>(length), MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

int32_t glintrun_udp_socket::receive_from(UserNetProxy::ipv4_address& address, uint16_t& port,
                                          uint8_t* buffer, int32_t capacity) {
    sockaddr_storage from{};
    socklen_t size = sizeof from;
    const ssize_t got = recvfrom(fd_, buffer, static_cast<std::size_t>(capacity), 0,
                                 reinterpret_cast<sockaddr*>(&from), &size);
    // Errors, empty datagrams and senders that are not IPv4 all give 0, and `address` and `port`
    // then keep their old values.
    if (got <= 0 || from.ss_family != AF_INET) return 0;
    const auto& source = reinterpret_cast<const sockaddr_in&>(from);
    address = source.sin_addr.s_addr;
    port = ntohs(source.sin_port);
    return static_cast<int32_t>(got);
}

uint64_t glintrun_udp_socket::prepare_poll() {
    const Wishes wishes = wishesOf(receiver_);
    // Without a receiver both wishes are false, so the descriptor is registered with no event
    // kinds.
    world_.sets_.watch(fd_, (wishes.read ? ReadySet::kRead : 0) | (wishes.write ? ReadySet::kWrite : 0));
    return wishes.deadline;
}

bool glintrun_udp_socket::handle_events() {
    UserNetProxy::socket_callback_receiver* receiver = receiver_;
    if (receiver == nullptr) return false;
    const Wishes wishes = wishesOf(receiver);
    ReadySet& sets = world_.sets_;
    // One event per call, as for TCP: reading goes before writing, and the deadline is looked at
    // only when neither was ready.
    if (wishes.read && sets.take(fd_, ReadySet::kRead)) {
        receiver->readable(false);
    } else if (wishes.write && sets.take(fd_, ReadySet::kWrite)) {
        receiver->writable();
    } else if (world_.isDue(wishes.deadline)) {
        receiver->timer_expired();
    } else {
        return false;
    }
    return true;
}
