// The host socket world on real loopback sockets, the test running the poll
// cycles itself: UDP and TCP sockets, urgent data, dispatch order, the
// clock, the wake pipe, descriptors above 1024 and the dump filter.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/usernet/user_net_world.h"
#include "runtime/environment.h"
#include "tests/net/usernet/stack_fixture.h"
#include "tests/support/process_clock.h"

namespace {

using usernet_test::LocalSocket;
using UserNetProxy::kNoDeadline;

// A receiver that records its events and runs a hook on each.
struct Probe : UserNetProxy::socket_callback_receiver {
    void connect_done() override { note("connect"); }
    void readable(bool urgent) override { note(urgent ? "urgent" : "readable"); }
    void writable() override { note("writable"); }
    void timer_expired() override {
        // Cleared before the hook runs, so the timer fires once and a hook may set a new deadline
        // without losing it.
        deadline = kNoDeadline;
        note("timer");
    }
    bool wants_read() override { return read; }
    bool wants_write() override { return write; }
    uint64_t next_deadline() override { return deadline; }

    void note(const std::string& event) {
        // The event is recorded before the hook runs, so the list is complete even when the hook
        // destroys the socket that reported it.
        events.push_back(event);
        if (hook) hook(event);
    }

    bool read = true;
    bool write = false;
    uint64_t deadline = kNoDeadline;
    std::vector<std::string> events;
    std::function<void(const std::string&)> hook;
};

// A world with a wake pipe, frames kept.
struct WorldFixture {
    WorldFixture()
        : world([this](const uint8_t* f, uint32_t n) {
              frames.emplace_back(f, f + n);
              return true;
          }) {
        // Non-blocking, so that the pipe can be read until it is empty without hanging.
        EXPECT_EQ(pipe2(wake, O_CLOEXEC | O_NONBLOCK), 0);
    }
    ~WorldFixture() {
        close(wake[0]);
        close(wake[1]);
    }
    // Polls until `done` holds, failing after ten seconds of the process's
    // time.
    void pollUntil(const std::function<bool()>& done) {
        // The limiter's deadline is renewed on each round, 100 ahead of the world's clock, so a
        // poll without traffic still returns and the time limit is checked again. A failed
        // assertion leaves just this function, and the calling test goes on.
        zrk_test::ProcessClock clock;
        while (!done()) {
            ASSERT_LT(clock.seconds(), 10) << "nothing happened: " << clock.notWithin(10);
            // A deadline keeps one cycle from waiting for ever.
            limiter.deadline = world.now() + 100;
            ASSERT_TRUE(world.poll(wake[0]));
        }
    }

    // Declared before the world whose callback fills it, so it exists first and goes last. For the
    // same reason the limiter's socket, declared at the end, is destroyed before its receiver and
    // the world.
    std::vector<std::vector<uint8_t>> frames;
    UserNetWorld world;
    int wake[2] = {-1, -1};
    // A receiver without a socket of its own is never asked; this one rides
    // on a UDP socket nobody writes to.
    Probe limiter;
    std::unique_ptr<UserNetProxy::host_udp_socket> limiterSocket = world.create_udp_socket(&limiter);
};

// The world's interface takes addresses in network byte order, as here, but ports in host order.
const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// Echoes one datagram back to its sender.
void echoOnce(int fd) {
    char buffer[256];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
    ASSERT_GT(got, 0);
    sendto(fd, buffer, static_cast<std::size_t>(got), 0, reinterpret_cast<sockaddr*>(&from), size);
}

void udpRoundTrip(WorldFixture& f) {
    LocalSocket server(SOCK_DGRAM);
    Probe probe;
    auto socket = f.world.create_udp_socket(&probe);
    const uint8_t ping[] = {'p', 'i', 'n', 'g'};
    ASSERT_EQ(socket->send_to(kLoopback, server.port, ping, 4), 4);
    echoOnce(server.fd);
    uint8_t buffer[65536];
    UserNetProxy::ipv4_address from = 0;
    uint16_t port = 0;
    int32_t got = 0;
    // The datagram is taken out inside the callback; left in the socket, it would make the socket
    // ready again at the next poll. The hook also sets `got`, which ends the loop.
    probe.hook = [&](const std::string&) { got = socket->receive_from(from, port, buffer, sizeof buffer); };
    f.pollUntil([&] { return got != 0; });
    EXPECT_EQ(std::string(buffer, buffer + got), "ping");
    EXPECT_EQ(from, kLoopback);
    EXPECT_EQ(port, server.port);
}

TEST(UserNetWorld, AUdpDatagramMakesTheRoundTripToALocalEchoServer) {
    WorldFixture f;
    udpRoundTrip(f);
}

TEST(UserNetWorld, DescriptorsAbove1024AreServed) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // 1200 leaves room for the 1100 fillers below and the descriptors of the fixture and the test
    // run.
    if (limit.rlim_max < 1200) GTEST_SKIP() << "the descriptor limit cannot reach 1200";
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> filler;
    // A new descriptor gets the lowest free number, so filling 1100 of them pushes the fixture's
    // pipe and sockets past 1024, where select's fd_set ends.
    for (int i = 0; i < 1100; ++i) filler.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_GE(filler.back(), 1024);
    {
        // The inner scope closes the fixture's descriptors before the fillers are given back.
        WorldFixture f;
        ASSERT_GE(f.wake[0], 1024);
        udpRoundTrip(f);
    }
    for (const int fd : filler) close(fd);
}

TEST(UserNetWorld, AConnectToAClosedPortIsRefused) {
    WorldFixture f;
    uint16_t closedPort;
    {
        // Binding finds a port that is free, and the end of the scope leaves it with no listener.
        LocalSocket probePort(SOCK_STREAM);
        closedPort = probePort.port;
    }
    Probe probe;
    probe.read = false;  // as a connection that is not established yet
    auto socket = f.world.create_tcp_socket(kLoopback, closedPort, &probe, 65536);
    // A loopback connect may fail at once or stay pending, and both are accepted. A pending one
    // reports its failure through connect_done too, so the event says that the attempt ended and
    // state() says how.
    if (socket->state() == UserNetProxy::host_tcp_socket::kConnecting) {
        f.pollUntil([&] { return !probe.events.empty(); });
        EXPECT_EQ(probe.events, std::vector<std::string>{"connect"});
    }
    EXPECT_EQ(socket->state(), UserNetProxy::host_tcp_socket::kRefused);
}

// A world socket connected to a peer of the test's own.
struct ConnectedPair {
    // The backlog lets the connect finish before accept4 is called, so one thread can play both
    // sides. The event list is cleared at the end, so that a test sees just what happens after the
    // connection stands.
    explicit ConnectedPair(WorldFixture& f) : listener(SOCK_STREAM) {
        listen(listener.fd, 1);
        socket = f.world.create_tcp_socket(kLoopback, listener.port, &probe, 65536);
        peer = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket->state() == UserNetProxy::host_tcp_socket::kConnecting)
            f.pollUntil([&] { return !probe.events.empty(); });
        probe.events.clear();
    }
    ~ConnectedPair() { close(peer); }
    // Waits until `count` bytes are queued at the world's side.
    void awaitBytes(int count) {
        const int fd = static_cast<glintrun_tcp_socket&>(*socket).descriptor();
        int queued = 0;
        // The comma expression asks the kernel again on each try, so `queued` is fresh both for
        // the comparison and for the failure message.
        ASSERT_TRUE(zrk_test::waitWithin([&] { return (ioctl(fd, FIONREAD, &queued), queued) >= count; },
                                         std::chrono::seconds(10)))
            << queued << " of " << count << " bytes queued";
    }

    LocalSocket listener;
    Probe probe;
    std::unique_ptr<UserNetProxy::host_tcp_socket> socket;
    int peer;
};

TEST(UserNetWorld, UrgentDataFlagsTheLastByteOfAReceive) {
    WorldFixture f;
    ConnectedPair pair(f);
    ASSERT_EQ(pair.socket->state(), UserNetProxy::host_tcp_socket::kConnected);
    ASSERT_EQ(send(pair.peer, "abc", 3, 0), 3);
    ASSERT_EQ(send(pair.peer, "X", 1, MSG_OOB), 1);
    // All four bytes must be queued first; otherwise the receive could return "abc" before the
    // urgent byte had arrived.
    pair.awaitBytes(4);
    uint8_t buffer[16] = {};
    bool urgent = false;
    int32_t result = 0;
    EXPECT_EQ(pair.socket->receive(buffer, sizeof buffer, &urgent, result), 4);
    EXPECT_EQ(std::string(buffer, buffer + 4), "abcX");
    EXPECT_TRUE(urgent);
    // `result` is 1 for a receive that delivered data and 0 at the end of the stream, as the last
    // check shows.
    EXPECT_EQ(result, 1);

    ASSERT_EQ(send(pair.peer, "Y", 1, MSG_OOB), 1);
    ASSERT_EQ(send(pair.peer, "z", 1, 0), 1);
    pair.awaitBytes(2);
    // With room for one byte the call stops at Y, so the flag belongs to it and the ordinary z is
    // left for the next receive.
    EXPECT_EQ(pair.socket->receive(buffer, 1, &urgent, result), 1) << "capacity 1: only the urgent byte";
    EXPECT_EQ(buffer[0], 'Y');
    EXPECT_TRUE(urgent);
    // A caller that does not care about urgent data passes null for the flag.
    EXPECT_EQ(pair.socket->receive(buffer, sizeof buffer, nullptr, result), 1);
    EXPECT_EQ(buffer[0], 'z');

    int32_t sent = 0;
    EXPECT_EQ(pair.socket->send(reinterpret_cast<const uint8_t*>("ok"), 2, 0, sent), 2);
    pair.socket->shutdown_send();
    char echo[4] = {};
    // MSG_WAITALL asks for four bytes, so it returns 2 because shutdown_send ended the stream. The
    // other direction stays open, which is why the state is still kConnected.
    EXPECT_EQ(recv(pair.peer, echo, sizeof echo, MSG_WAITALL), 2);
    EXPECT_EQ(pair.socket->state(), UserNetProxy::host_tcp_socket::kConnected);
    close(pair.peer);
    // Keeps the destructor from closing this number again, when it might already belong to another
    // descriptor.
    pair.peer = -1;
    pair.awaitBytes(0);
    f.pollUntil([&] { return !pair.probe.events.empty(); });
    EXPECT_EQ(pair.socket->receive(buffer, sizeof buffer, nullptr, result), 0);
    EXPECT_EQ(result, 0) << "end of stream";
}

TEST(UserNetWorld, TwoReadySocketsAreServedInOneCycleEvenWhenOneIsDestroyed) {
    WorldFixture f;
    LocalSocket sender(SOCK_DGRAM);
    Probe first;
    Probe second;
    auto a = f.world.create_udp_socket(&first);
    auto b = f.world.create_udp_socket(&second);
    const auto portOf = [](UserNetProxy::host_udp_socket& s) {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        getsockname(static_cast<glintrun_udp_socket&>(s).descriptor(), reinterpret_cast<sockaddr*>(&address),
                    &size);
        // Left in network byte order, because it is copied unchanged into sin_port below.
        return address.sin_port;
    };
    for (auto* s : {a.get(), b.get()}) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = kLoopback;
        to.sin_port = portOf(*s);
        sendto(sender.fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // Destroying `a` during dispatch changes the world's set of sockets while it is being served;
    // `b` must still get its event in the same cycle.
    first.hook = [&](const std::string&) { a.reset(); };  // the receiver closes its socket
    second.hook = [&](const std::string&) {
        uint8_t buffer[4];
        UserNetProxy::ipv4_address from;
        uint16_t port;
        b->receive_from(from, port, buffer, sizeof buffer);
    };
    // Both datagrams were sent before this single call, so both sockets are ready when it looks.
    ASSERT_TRUE(f.world.poll(f.wake[0]));
    EXPECT_EQ(first.events, std::vector<std::string>{"readable"});
    EXPECT_EQ(second.events, std::vector<std::string>{"readable"});
}

TEST(UserNetWorld, ATimeoutAdvancesTheClockByTheWaitLimit) {
    WorldFixture f;
    f.limiterSocket.reset();
    Probe probe;
    auto socket = f.world.create_udp_socket(&probe);
    // The clock starts at 0, so the wait limit is 30. After the timeout it reads exactly 30 and
    // not a measured time, which makes the equality check below reliable.
    probe.deadline = 30;
    ASSERT_TRUE(f.world.poll(f.wake[0]));
    EXPECT_EQ(probe.events, std::vector<std::string>{"timer"});
    EXPECT_EQ(f.world.now(), 30u);
}

TEST(UserNetWorld, AnIdleCycleWaitsUntilTheWakePipeIsWritten) {
    WorldFixture f;
    f.limiterSocket.reset();
    std::atomic<bool> written{false};
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Set before the pipe is written, so a poll woken by the pipe must find it true, while one
        // that returned early would find it false.
        written = true;
        (void)!write(f.wake[1], "!", 1);
    });
    ASSERT_TRUE(f.world.poll(f.wake[0]));
    EXPECT_TRUE(written.load());
    waker.join();
    char left;
    // The read end does not block, so an empty pipe gives -1 at once instead of hanging the test.
    EXPECT_EQ(read(f.wake[0], &left, 1), -1) << "the wake byte was drained";
}

TEST(UserNetWorld, TheDumpFilterComesFromTheEnvironment) {
    // The variable must be set before the world is constructed. It is unset before the first dump,
    // so the filter in use is the one the world kept.
    GLWEnvironmentVariables::set_env_nonempty("GLINTRUN_USERNET_DUMP", "etherin,tcpin");
    WorldFixture f;
    GLWEnvironmentVariables::unset_env("GLINTRUN_USERNET_DUMP");
    const uint8_t bytes[] = {'a', 'b'};
    testing::internal::CaptureStdout();
    f.world.dump(bytes, 2, "ipv4in");
    f.world.dump(bytes, 2, "tcpin");
    // The "ipv4in" dump is not in the filter and prints nothing. A row has 16 columns of three
    // characters, so two bytes leave 14 * 3 = 42 spaces before the text part.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "#0 tcpin:\n000000   61 62" + std::string(14 * 3, ' ') + " | ab |\n");
    const uint8_t frame[] = {1, 2, 3};
    EXPECT_TRUE(f.world.send_frame(frame, 3));
    EXPECT_EQ(f.frames.at(0), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
