// TCP through the stack on the real world and loopback sockets, the test
// playing the guest and running the poll cycles: a guest client talks to
// an echo server, a refused port, a host client reaching a guest server
// through a port forward, host clients that half-close or leave before the
// guest answers, and host clients that the forward bounds, makes room for
// when earlier ones left unanswered, and waits for without descriptors.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "net/usernet/port_forward.h"
#include "net/usernet/protocol_stack.h"
#include "net/usernet/user_net_world.h"
#include "tests/net/usernet/tcp_fixture.h"
#include "tests/support/process_clock.h"

namespace usernet_test {
namespace {

using namespace UserNetProxy::tcp_flag;

// The stack on the real world, its frames for the guest kept, port
// forwards handed to it.
struct LoopbackStack {
    LoopbackStack()
        : world([this](const uint8_t* f, uint32_t n) {
              frames.emplace_back(f, f + n);
              return true;
          }) {
        EXPECT_EQ(pipe2(wake, O_CLOEXEC | O_NONBLOCK), 0);
        stack.ipv4.set_subnet(0xAC143300, 24);
        stack.ethernet.set_own_mac(kStackMac);
        input(ethernet(UserNetProxy::kBroadcastMac, 0x0806, arp(2, kGuest, kGateway)));
        frames.clear();
        world.setAcceptor([this](UserNetProxy::ipv4_address source, uint16_t port,
                                 const UserNetWorld::ForwardListener& listener,
                                 std::unique_ptr<UserNetProxy::host_tcp_socket> socket) {
            return acceptForwarded(stack, source, port, listener, std::move(socket));
        });
    }
    ~LoopbackStack() {
        close(wake[0]);
        close(wake[1]);
    }
    void input(const Bytes& frame) {
        stack.ethernet.input(UserNetProxy::packet_reader(frame.data(), static_cast<int32_t>(frame.size())));
    }
    // Poll cycles until a TCP segment for the guest comes; fails after ten
    // seconds of the process's time.
    Parsed nextSegment() {
        zrk_test::ProcessClock clock;
        for (;;) {
            while (!frames.empty()) {
                if (const char* fault = frameFault(frames.front())) ADD_FAILURE() << fault;
                Parsed p = parse(frames.front());
                frames.pop_front();
                if (p.protocol == 6) return p;
            }
            if (clock.seconds() > 10) {
                ADD_FAILURE() << "no segment for the guest";
                return {};
            }
            // The wake byte keeps a cycle from waiting long.
            const char byte = 1;
            (void)!write(wake[1], &byte, 1);
            EXPECT_TRUE(world.poll(wake[0]));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Poll cycles until `done` holds; fails after ten seconds of the
    // process's time.
    void pollUntil(const std::function<bool()>& done, const char* what) {
        zrk_test::ProcessClock clock;
        while (!done()) {
            if (clock.seconds() > 10) {
                ADD_FAILURE() << "never " << what;
                return;
            }
            const char byte = 1;
            (void)!write(wake[1], &byte, 1);
            EXPECT_TRUE(world.poll(wake[0]));
            frames.clear();
        }
    }
    // A forward from a free port to the guest's port 8080; its port.
    uint16_t forward() {
        uint16_t port;
        {
            LocalSocket unused(SOCK_STREAM);
            port = unused.port;
        }
        world.setMessageSink([](int32_t, const std::string& text) { ADD_FAILURE() << text; });
        EXPECT_EQ(openPortForwards(std::to_string(port) + "=8080", 0xAC143301, world),
                  std::to_string(port) + "=8080");
        return port;
    }
    uint32_t forwarded() const { return world.listeners().at(0).connections; }

    std::deque<Bytes> frames;
    UserNetWorld world;
    UserNetProxy::protocol_stack stack{world};
    int wake[2] = {-1, -1};
};

// Takes the stack's segments until `done` holds, acknowledging data.
void serveGuest(LoopbackStack& s, GuestEnd& guest, const std::function<bool()>& done) {
    while (!done()) {
        const Parsed p = s.nextSegment();
        if (p.protocol != 6) return;
        if (guest.take(p) && (p.flags & kSyn) == 0) s.input(guest.segment(kAck));
    }
}

// Echoes what it reads until end of stream, then closes.
class EchoServer {
public:
    EchoServer() : socket_(SOCK_STREAM) {
        listen(socket_.fd, 1);
        thread_ = std::thread([this] {
            const int peer = accept(socket_.fd, nullptr, nullptr);
            char buffer[4096];
            ssize_t got;
            while ((got = recv(peer, buffer, sizeof buffer, 0)) > 0)
                send(peer, buffer, static_cast<std::size_t>(got), 0);
            close(peer);
        });
    }
    ~EchoServer() { thread_.join(); }
    uint16_t port() const { return socket_.port; }

private:
    LocalSocket socket_;
    std::thread thread_;
};

TEST(UserNetTcpLoopback, AGuestClientTalksToAnEchoServerAndClosesFirst) {
    LoopbackStack s;
    EchoServer server;
    GuestEnd guest(ip("127.0.0.1"), server.port(), 41000);
    s.input(guest.segment(kSyn));
    const Parsed synAck = s.nextSegment();
    ASSERT_EQ(synAck.flags, kSyn | kAck);
    guest.take(synAck);
    s.input(guest.segment(kAck));

    const Bytes message = bytesOf("hello through the stack");
    s.input(guest.segment(kAck | kPsh, message));
    serveGuest(s, guest, [&] { return guest.received.size() >= message.size(); });
    EXPECT_EQ(guest.received, message);

    // The guest's FIN reaches the server as end of stream; it closes too.
    s.input(guest.segment(kAck | kFin));
    serveGuest(s, guest, [&] { return guest.finReceived; });
    s.input(guest.segment(kAck));
    const auto* connection = s.stack.tcp.find(kGuest, guest.remote, guest.port, guest.remotePort);
    ASSERT_NE(connection, nullptr);
    EXPECT_TRUE(connection->closing());
}

TEST(UserNetTcpLoopback, AClosedHostPortRefusesTheGuest) {
    LoopbackStack s;
    uint16_t closedPort;
    {
        LocalSocket unused(SOCK_STREAM);
        closedPort = unused.port;
    }
    GuestEnd guest(ip("127.0.0.1"), closedPort, 41001);
    s.input(guest.segment(kSyn));
    const Parsed reset = s.nextSegment();
    EXPECT_EQ(reset.flags, kRst | kAck);
    EXPECT_EQ(reset.acknowledgement, guest.sequence);
    EXPECT_EQ(s.stack.tcp.connections(), 0u);
}

TEST(UserNetTcpLoopback, AHostClientReachesAGuestServerThroughAForward) {
    LoopbackStack s;
    uint16_t port;
    {
        LocalSocket unused(SOCK_STREAM);
        port = unused.port;
    }
    const std::string ports = std::to_string(port) + "=8080";
    s.world.setMessageSink([](int32_t, const std::string& text) { ADD_FAILURE() << text; });
    ASSERT_EQ(openPortForwards(ports, 0xAC143301, s.world), ports);

    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    sockaddr_in local{};
    socklen_t size = sizeof local;
    getsockname(client, reinterpret_cast<sockaddr*>(&local), &size);

    const Parsed syn = s.nextSegment();
    EXPECT_EQ(syn.flags, kSyn);
    EXPECT_EQ(syn.source, ip("172.20.51.253")) << "the host's loopback appears as the host alias";
    EXPECT_EQ(syn.sourcePort, ntohs(local.sin_port));
    EXPECT_EQ(syn.destination, kGuest);
    EXPECT_EQ(syn.destinationPort, 8080);
    GuestEnd guest(syn.source, syn.sourcePort, 8080);
    guest.take(syn);
    s.input(guest.segment(kSyn | kAck));
    EXPECT_EQ(s.nextSegment().flags, kAck);

    // The host closes its side after its request; the guest answers and
    // closes in turn.
    ASSERT_EQ(send(client, "ping", 4, 0), 4);
    shutdown(client, SHUT_WR);
    serveGuest(s, guest, [&] { return guest.finReceived; });
    EXPECT_EQ(guest.received, bytesOf("ping"));
    s.input(guest.segment(kAck | kPsh | kFin, bytesOf("pong")));
    serveGuest(s, guest, [&] {
        const auto* c = s.stack.tcp.find(kGuest, guest.remote, guest.port, guest.remotePort);
        return c != nullptr && c->closing();
    });
    EXPECT_EQ(s.forwarded(), 0u) << "a connection that lingers holds no descriptor";
    char reply[8] = {};
    EXPECT_EQ(recv(client, reply, sizeof reply, MSG_WAITALL), 4);
    EXPECT_EQ(std::string(reply, 4), "pong");
    close(client);
}

// A client of 127.0.0.1:`port` whose connect has started.
int connectClient(uint16_t port) {
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return client;
}

// Waits until the client's connect has finished.
void waitConnected(int client) {
    pollfd p{client, POLLOUT, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
}

// Whether the other end closed the client's connection.
bool closedByPeer(int client) {
    pollfd p{client, POLLIN, 0};
    char byte;
    return poll(&p, 1, 0) == 1 && recv(client, &byte, 1, MSG_DONTWAIT) <= 0;
}

std::size_t openDescriptors() {
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

// The local port of a client socket.
uint16_t localPort(int client) {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    getsockname(client, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}

// The forward's connection from the host client at `clientPort` (seen from
// the host alias).
UserNetProxy::TCP<UserNetProxy::IPv4>::connection* forwardedFrom(LoopbackStack& s, uint16_t clientPort) {
    return s.stack.tcp.find(kGuest, s.stack.ipv4.host_alias(), 8080, clientPort);
}

// Poll cycles until the forward's connection from `clientPort` has read the
// client's end of stream (and wants no more), or is gone.
void pollUntilEndRead(LoopbackStack& s, uint16_t clientPort) {
    s.pollUntil(
        [&] {
            auto* c = forwardedFrom(s, clientPort);
            return c == nullptr || !c->wants_read();
        },
        "read the end");
}

TEST(UserNetTcpLoopback, AForwardHoldsItsBoundClosesTheRestAndReleasesWhatTheGuestRefuses) {
    LoopbackStack s;
    const uint16_t port = s.forward();
    const std::size_t before = openDescriptors();
    constexpr uint32_t kBound = 64;
    std::vector<int> held;
    std::vector<Parsed> syns;
    // The guest answers none of the SYNs; the clients stay.
    for (uint32_t n = 1; n <= kBound; ++n) {
        held.push_back(connectClient(port));
        syns.push_back(s.nextSegment());
        ASSERT_EQ(syns.back().flags, kSyn);
    }
    EXPECT_EQ(s.forwarded(), kBound);
    EXPECT_EQ(s.stack.tcp.connections(), kBound);
    for (int beyond = 0; beyond < 3; ++beyond) {
        const int client = connectClient(port);
        s.pollUntil([&] { return closedByPeer(client); }, "closed beyond the bound");
        close(client);
    }
    EXPECT_EQ(s.forwarded(), kBound);
    EXPECT_EQ(s.stack.tcp.connections(), kBound);

    // A guest that refuses the forward's SYNs ends them, descriptors and all.
    for (const Parsed& syn : syns) {
        GuestEnd guest(syn.source, syn.sourcePort, 8080);
        guest.take(syn);
        s.input(guest.segment(kRst | kAck));
    }
    EXPECT_EQ(s.stack.tcp.connections(), 0u);
    EXPECT_EQ(s.forwarded(), 0u);
    for (const int client : held) close(client);
    EXPECT_EQ(openDescriptors(), before);
}

TEST(UserNetTcpLoopback, AFullForwardMakesRoomWithTheOldestClientThatLeftUnanswered) {
    LoopbackStack s;
    const uint16_t port = s.forward();
    constexpr uint32_t kBound = 64;
    std::vector<uint16_t> left;
    // Each client sends a byte and closes; the guest answers only the first.
    for (uint32_t n = 1; n <= kBound; ++n) {
        const int client = connectClient(port);
        left.push_back(localPort(client));
        if (n == 1) {
            const Parsed syn = s.nextSegment();
            GuestEnd guest(syn.source, syn.sourcePort, 8080);
            guest.take(syn);
            s.input(guest.segment(kSyn | kAck));
        }
        waitConnected(client);
        ASSERT_EQ(send(client, "x", 1, MSG_NOSIGNAL), 1);
        close(client);
        s.pollUntil([&] { return forwardedFrom(s, left.back()) != nullptr; }, "accepted");
        pollUntilEndRead(s, left.back());
        ASSERT_NE(forwardedFrom(s, left.back()), nullptr)
            << "client " << n << " is kept until room is needed";
    }
    EXPECT_EQ(s.forwarded(), kBound);

    // The answered one stays; the oldest unanswered one makes room.
    const int newcomer = connectClient(port);
    const uint16_t newcomerPort = localPort(newcomer);
    s.pollUntil([&] { return forwardedFrom(s, newcomerPort) != nullptr || closedByPeer(newcomer); },
                "accepted");
    EXPECT_NE(forwardedFrom(s, newcomerPort), nullptr);
    EXPECT_NE(forwardedFrom(s, left[0]), nullptr);
    EXPECT_EQ(forwardedFrom(s, left[1]), nullptr);
    EXPECT_NE(forwardedFrom(s, left[2]), nullptr);
    EXPECT_EQ(s.forwarded(), kBound);
    EXPECT_EQ(s.stack.tcp.connections(), kBound);
    close(newcomer);
}

TEST(UserNetTcpLoopback, WhatAHostSendsBeforeTheGuestAnswersWaitsForTheAnswer) {
    LoopbackStack s;
    const uint16_t port = s.forward();
    const int client = connectClient(port);
    const Parsed syn = s.nextSegment();
    ASSERT_EQ(syn.flags, kSyn);
    s.pollUntil([&] { return send(client, "ping", 4, MSG_NOSIGNAL) == 4; }, "connected");
    shutdown(client, SHUT_WR);
    // The request and the end of it are read, and held.
    pollUntilEndRead(s, localPort(client));
    ASSERT_EQ(s.stack.tcp.connections(), 1u);

    GuestEnd guest(syn.source, syn.sourcePort, 8080);
    guest.take(syn);
    s.input(guest.segment(kSyn | kAck));
    serveGuest(s, guest, [&] { return guest.finReceived; });
    EXPECT_EQ(guest.received, bytesOf("ping"));
    close(client);
}

TEST(UserNetTcpLoopback, AHostThatHalfClosesBeforeTheGuestAnswersGetsTheAnswer) {
    LoopbackStack s;
    const uint16_t port = s.forward();
    const int client = connectClient(port);
    const Parsed syn = s.nextSegment();
    ASSERT_EQ(syn.flags, kSyn);
    // As a client that only reads a banner: nothing sent, its side shut.
    waitConnected(client);
    shutdown(client, SHUT_WR);
    pollUntilEndRead(s, localPort(client));
    ASSERT_NE(forwardedFrom(s, localPort(client)), nullptr);

    GuestEnd guest(syn.source, syn.sourcePort, 8080);
    guest.take(syn);
    s.input(guest.segment(kSyn | kAck));
    serveGuest(s, guest, [&] { return guest.finReceived; });
    EXPECT_TRUE(guest.received.empty());
    s.input(guest.segment(kAck | kPsh | kFin, bytesOf("banner")));
    char reply[16] = {};
    s.pollUntil([&] { return recv(client, reply, sizeof reply, MSG_DONTWAIT | MSG_PEEK) == 6; }, "answered");
    EXPECT_EQ(recv(client, reply, sizeof reply, 0), 6);
    EXPECT_EQ(std::string(reply, 6), "banner");
    s.pollUntil([&] { return recv(client, reply, sizeof reply, MSG_DONTWAIT) == 0; }, "ended");
    close(client);
}

TEST(UserNetTcpLoopback, AGuestThatAnswersAHostAlreadyGoneIsResetWhenItsDataCannotBeWritten) {
    LoopbackStack s;
    const uint16_t port = s.forward();
    const int client = connectClient(port);
    const Parsed syn = s.nextSegment();
    waitConnected(client);
    const uint16_t clientPort = localPort(client);
    close(client);
    pollUntilEndRead(s, clientPort);
    ASSERT_EQ(s.stack.tcp.connections(), 1u) << "an end of stream alone is a half-close";

    GuestEnd guest(syn.source, syn.sourcePort, 8080);
    guest.take(syn);
    s.input(guest.segment(kSyn | kAck));
    serveGuest(s, guest, [&] { return guest.finReceived; });
    // The first write meets the closed socket, which resets; a later one
    // fails, and the guest gets a reset.
    bool reset = false;
    for (int attempt = 0; attempt < 50 && !reset; ++attempt) {
        s.input(guest.segment(kAck | kPsh, bytesOf("hello")));
        const char byte = 1;
        (void)!write(s.wake[1], &byte, 1);
        ASSERT_TRUE(s.world.poll(s.wake[0]));
        for (const Bytes& frame : s.frames) reset = reset || (parse(frame).flags & kRst) != 0;
        s.frames.clear();
    }
    EXPECT_TRUE(reset);
    EXPECT_EQ(s.stack.tcp.connections(), 0u);
}

// Lowers the soft descriptor limit so that no new descriptor can be made,
// for as long as it lives.
class DescriptorsExhausted {
public:
    DescriptorsExhausted() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
        close(lowestFree);
        rlimit low = saved_;
        low.rlim_cur = static_cast<rlim_t>(lowestFree);
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    }
    ~DescriptorsExhausted() { setrlimit(RLIMIT_NOFILE, &saved_); }
    DescriptorsExhausted(const DescriptorsExhausted&) = delete;
    DescriptorsExhausted& operator=(const DescriptorsExhausted&) = delete;

private:
    rlimit saved_{};
};

TEST(UserNetTcpLoopback, AListenerWithoutDescriptorsRestsAndAcceptsOnceOneIsFree) {
    LoopbackStack s;
    const uint16_t port = s.forward();
    std::vector<int> clients;
    for (int n = 0; n < 3; ++n) clients.push_back(connectClient(port));
    {
        const DescriptorsExhausted exhausted;
        // Each failed accept rests the listener for 100 ms, where a listener
        // watched again at once would make every cycle return at once.
        constexpr int kCycles = 5;
        const auto start = std::chrono::steady_clock::now();
        for (int cycle = 0; cycle < kCycles; ++cycle) ASSERT_TRUE(s.world.poll(s.wake[0]));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
        EXPECT_EQ(s.forwarded(), 0u);
    }
    s.pollUntil([&] { return s.forwarded() == 3; }, "accepted after the rest");
    for (const int client : clients) close(client);
}

}  // namespace
}  // namespace usernet_test
