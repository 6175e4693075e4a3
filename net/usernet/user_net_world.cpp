#include "net/usernet/user_net_world.h"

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

int64_t wallClockMilliseconds() {
    timeval now{};
    gettimeofday(&now, nullptr);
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

UserNetWorld::~UserNetWorld() {
    for (auto* s = tcpSockets_; s != nullptr; s = s->next_) s->linked_ = false;
    for (auto* s = udpSockets_; s != nullptr; s = s->next_) s->linked_ = false;
    for (const ForwardListener& listener : listeners_) close(listener.descriptor);
}

std::unique_ptr<UserNetProxy::host_tcp_socket> UserNetWorld::create_tcp_socket(
    UserNetProxy::ipv4_address address, uint16_t port, UserNetProxy::socket_callback_receiver* receiver,
    int32_t buffer_size) {
    auto socket = std::make_unique<glintrun_tcp_socket>(*this, receiver, address, port, buffer_size);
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
    std::fputs(formatPacketDump(clock_, tag, data, length).c_str(), stdout);
    std::fflush(stdout);
}

void UserNetWorld::updateClock() {
    clock_ = static_cast<uint64_t>(wallClockMilliseconds() - startTime_);
}

void UserNetWorld::shortenWait(uint64_t deadline) {
    if (deadline != UserNetProxy::kNoDeadline && deadline > clock_)
        waitLimit_ = std::min(waitLimit_, deadline - clock_);
}

template <class Socket>
void UserNetWorld::link(Socket* socket, Socket*& head) {
    socket->next_ = head;
    if (head != nullptr) head->previous_ = socket;
    head = socket;
    socket->linked_ = true;
}

template <class Socket>
void UserNetWorld::unlink(Socket* socket, Socket*& head) {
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
        Socket* socket = head;
        while (socket != nullptr && !socket->handle_events()) socket = socket->next_;
        if (socket == nullptr) return;
    }
}

bool UserNetWorld::poll(int wakeDescriptor) {
    sets_.clear();
    waitLimit_ = kNoLimit;
    sets_.watch(wakeDescriptor, ReadySet::kRead);
    for (auto* s = tcpSockets_; s != nullptr; s = s->next_) shortenWait(s->prepare_poll());
    for (auto* s = udpSockets_; s != nullptr; s = s->next_) shortenWait(s->prepare_poll());

    const int timeout =
        waitLimit_ == kNoLimit ? -1 : static_cast<int>(std::min<uint64_t>(waitLimit_, INT_MAX));
    const int result = sets_.wait(timeout);
    if (result < 0 && errno != EINTR && errno != EAGAIN) return false;
    if (result == 0) {
        clock_ += waitLimit_;
    } else {
        updateClock();
    }
    if (sets_.take(wakeDescriptor, ReadySet::kRead)) {
        char discard[kWakeBytes];
        (void)!read(wakeDescriptor, discard, sizeof discard);
    }
    dispatch(tcpSockets_);
    dispatch(udpSockets_);
    return true;
}
