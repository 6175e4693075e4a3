// The host side of user-mode networking: the stack's host sockets, clock,
// frames toward the guest and packet dump, and the poll cycle that turns
// socket readiness and the stack's timers into calls on the stack's
// connections. Used only on the back-end thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "net/usernet/host_sockets.h"
#include "net/usernet/packet_dump.h"
#include "net/usernet/ready_set.h"
#include "net/usernet/real_world_interface.h"

class UserNetWorld : public UserNetProxy::real_world_interface {
public:
    // Where the world's frames for the guest go; false when one is dropped.
    using FrameSink = std::function<bool(const uint8_t* frame, uint32_t length)>;

    // A port-forward listener: accepted host connections go to the guest's
    // address (network order) and port.
    struct ForwardListener {
        int32_t descriptor;
        uint32_t guestAddress;
        uint32_t guestPort;
    };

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

    FrameSink sink_;
    uint64_t waitLimit_ = kNoLimit;
    ReadySet sets_;
    PacketDumpFilter dumpFilter_;
    std::vector<ForwardListener> listeners_;
    glintrun_tcp_socket* tcpSockets_ = nullptr;
    glintrun_udp_socket* udpSockets_ = nullptr;
    int64_t startTime_;
    uint64_t clock_ = 0;
};
