// The host side of user-mode networking: the stack's host sockets, clock,
// frames toward the guest and packet dump, and the poll cycle that turns
// socket readiness and the stack's timers into calls on the stack's
// connections. Used only on the back-end thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/usernet/host_sockets.h"
#include "net/usernet/packet_dump.h"
#include "net/usernet/ready_set.h"
#include "net/usernet/real_world_interface.h"

class UserNetWorld : public UserNetProxy::real_world_interface {
public:
    // Where the world's frames for the guest go; false when one is dropped.
    using FrameSink = std::function<bool(const uint8_t* frame, uint32_t length)>;
    // Where the world's messages go: severity 0 warning, 1 information.
    using MessageSink = std::function<void(int32_t severity, const std::string& text)>;
    static constexpr int32_t kWarning = 0;
    static constexpr int32_t kInformation = 1;

    // Most host connections one port forward holds at once; one more is
    // closed as soon as it is accepted, unless a connection whose host has
    // closed and whose guest never answered makes room for it.
    static constexpr uint32_t kMostForwardedConnections = 64;
    // How long a listener rests when no descriptor is left to accept with.
    static constexpr uint64_t kAcceptPauseMilliseconds = 100;

    // A port-forward listener: accepted host connections go to the guest's
    // address (network order) and port.
    struct ForwardListener {
        int32_t descriptor;
        uint32_t guestAddress;
        uint32_t guestPort;
        // Descriptors of its accepted connections still open.
        uint32_t connections = 0;
        // The clock before which it is not watched.
        uint64_t restsUntil = 0;
    };

    // Takes a host connection accepted by `listener` from `source` (network
    // order) and `sourcePort`; returns the receiver for its socket, null
    // when the socket is already gone.
    using Acceptor = std::function<UserNetProxy::socket_callback_receiver*(
        UserNetProxy::ipv4_address source, uint16_t sourcePort, const ForwardListener& listener,
        std::unique_ptr<UserNetProxy::host_tcp_socket> socket)>;

    // Reads the dump filter from GLINTRUN_USERNET_DUMP.
    explicit UserNetWorld(FrameSink sink);
    // Closes the listeners; sockets still open are only detached.
    ~UserNetWorld() override;
    UserNetWorld(const UserNetWorld&) = delete;
    UserNetWorld& operator=(const UserNetWorld&) = delete;

    std::unique_ptr<UserNetProxy::host_tcp_socket> create_tcp_socket(
        UserNetProxy::ipv4_address address, uint16_t port, UserNetProxy::socket_callback_receiver* receiver,
        int32_t buffer_size) override;
    std::unique_ptr<UserNetProxy::host_udp_socket> create_udp_socket(
        UserNetProxy::socket_callback_receiver* receiver) override;
    uint64_t now() override { return clock_; }
    bool send_frame(const uint8_t* frame, uint32_t length) override;
    void dump(const uint8_t* data, uint32_t length, const char* tag) override;

    // One cycle: wait until a watched descriptor is ready, `wakeDescriptor`
    // is written or the nearest deadline passes, then serve every socket
    // event and due timer. False only when the wait itself failed.
    bool poll(int wakeDescriptor);
    // The cycle the back-end runs; every cycle starts from empty sets.
    bool pollFresh(int wakeDescriptor) { return poll(wakeDescriptor); }
    // Clock = wall-clock milliseconds since the world was made.
    void updateClock();

    const std::vector<ForwardListener>& listeners() const { return listeners_; }
    void setMessageSink(MessageSink sink) { messages_ = std::move(sink); }
    // A message of `severity` to the sink, if there is one.
    void report(int32_t severity, const std::string& text) const;
    void setAcceptor(Acceptor acceptor) { acceptor_ = std::move(acceptor); }

    // A non-blocking listener on `hostAddress` (host order) at `port` or
    // one of the 99 ports above it, whose connections go to the guest's
    // address (host order) and port. The port bound, 0 when none was.
    uint32_t addTcpListener(uint32_t hostAddress, uint32_t port, uint32_t guestAddress, uint32_t guestPort);

private:
    friend class glintrun_tcp_socket;
    friend class glintrun_udp_socket;

    static constexpr uint64_t kNoLimit = UINT64_MAX;

    bool isDue(uint64_t deadline) const {
        return deadline != UserNetProxy::kNoDeadline && deadline <= clock_;
    }
    // Lowers the wait limit to reach a deadline after the clock.
    void shortenWait(uint64_t deadline);
    // Takes a closing socket out of its list.
    void detach(glintrun_tcp_socket* socket);
    void detach(glintrun_udp_socket* socket);
    template <class Socket>
    void link(Socket* socket, Socket*& head);
    template <class Socket>
    void unlink(Socket* socket, Socket*& head);
    template <class Socket>
    static void dispatch(Socket* const& head);
    // One connection from each listener that select reported ready.
    void acceptConnections();
    // Accepts one connection on listener `index`: closed at once beyond the
    // forward's bound unless an older one gives way; without a descriptor
    // for it the listener rests.
    void accept(std::size_t index);
    // Asks listener `index`'s connections that still hold a descriptor,
    // oldest first, to give way; true when one did.
    bool makeRoom(std::size_t index);

    FrameSink sink_;
    uint64_t waitLimit_ = kNoLimit;
    ReadySet sets_;
    PacketDumpFilter dumpFilter_;
    std::vector<ForwardListener> listeners_;
    MessageSink messages_;
    Acceptor acceptor_;
    glintrun_tcp_socket* tcpSockets_ = nullptr;
    glintrun_udp_socket* udpSockets_ = nullptr;
    int64_t startTime_;
    uint64_t clock_ = 0;
};
