// The debug server over loopback sockets: listening and its start-up
// errors, a registered client's calls, connections closed for their input,
// the connection bound, and callers answered when a client leaves.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/records/opal_instance_info.h"
#include "rvx/opal/rvx_opal_server.h"
#include "tests/rvx/opal/router_test_support.h"
#include "tests/support/process_clock.h"
#include "tests/support/tcp_table.h"

namespace {

using namespace rvx_opal_test;
using opal::r0main::E_not_connected;
using opal_instance_test::messageWords;
using opal_instance_test::responseWords;

// A receive buffer that takes little of what a client does not read.
constexpr int kSmallBuffer = 4096;

// A blocking loopback client; reads wait while the test thread delivers.
class Client {
public:
    Client(rvx::OpalRouter& router, uint16_t port) : Client(router) { connectTo(port); }
    // Not connected yet.
    explicit Client(rvx::OpalRouter& router) : router_(router), fd_(::socket(AF_INET, SOCK_STREAM, 0)) {}
    // Connected with a receive buffer of `bytes`, so that the sockets take
    // little of what it does not read.
    Client(rvx::OpalRouter& router, uint16_t port, int bytes) : Client(router) {
        if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) != 0)
            throw std::runtime_error("setsockopt failed");
        connectTo(port);
    }
    ~Client() { close(); }
    void connectTo(uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("connect failed");
    }
    int fd() const { return fd_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    void sendWords(const Words& words) {
        ASSERT_EQ(::send(fd_, words.data(), words.size() * sizeof(uint64_t), MSG_NOSIGNAL),
                  static_cast<ssize_t>(words.size() * sizeof(uint64_t)));
    }
    // The next message, delivering the router's messages on this thread
    // meanwhile; empty when the server closed the connection or after 5 s
    // of the process's time.
    Words receive() {
        Words message;
        zrk_test::ProcessClock clock;
        while (clock.seconds() < 5) {
            router_.processPendingMessages(false);
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 10) <= 0) continue;
            uint64_t word = 0;
            if (!readExactly(&word, sizeof word)) return {};
            message.push_back(word);
            message.resize(word & 0x0000FFFFFFFFFFFFULL);
            if (!readExactly(message.data() + 1, (message.size() - 1) * sizeof(uint64_t))) return {};
            return message;
        }
        return {};
    }
    // Whether the server closed the connection within 5 s of the process's
    // time.
    bool closedByServer() {
        pollfd ready{fd_, POLLIN, 0};
        char byte;
        return zrk_test::waitWithin([&] { return ::poll(&ready, 1, 0) == 1; }, std::chrono::seconds(5)) &&
               ::recv(fd_, &byte, 1, 0) == 0;
    }
    // Whether the server closed the connection (its end, or a reset),
    // reading what it had sent before for at most 5 s of the process's time.
    bool closedAfterReadingAll() {
        std::vector<char> bytes(size_t{1} << 20);
        zrk_test::ProcessClock clock;
        while (clock.seconds() < 5) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            const ssize_t got = ::recv(fd_, bytes.data(), bytes.size(), 0);
            if (got <= 0) return true;
        }
        return false;
    }
    // Whether a ping of mine to instance 0 is answered.
    bool answersPing(uint64_t mine) {
        sendWords(messageWords("{jsonrpc:'2.0',id:" + std::to_string(mine << 32 | 2) +
                               ",method:'instance_ping',params:{instId:0,payload:7}}"));
        return receive() == responseWords(mine << 32 | 2, "result:7");
    }
    uint64_t registerAs(const std::string& name) {
        sendRegistration(name);
        return registeredId();
    }
    void sendRegistration(const std::string& name) {
        sendWords(
            messageWords("{jsonrpc:'2.0',id:1,method:'instanceRegistry_registerInstance',params:{instId:0,"
                         "instName:'" +
                         name + "',channelId:0}}"));
    }
    // The instId the registration's answer gives; 0 for none.
    uint64_t registeredId() {
        const Words answer = receive();
        if (answer.size() < 5 || answer[3] != 0) return 0;
        opal::r0main::OpalWordJsonReader reader(answer.data() + 4, answer.data() + answer.size());
        opal::r0main::InstanceInfo info;
        opal::r0main::readInstanceInfo(reader, info);
        return info.instId;
    }

private:
    bool readExactly(void* into, size_t size) {
        auto* bytes = static_cast<uint8_t*>(into);
        for (size_t got = 0; got < size;) {
            const ssize_t n = ::recv(fd_, bytes + got, size - got, 0);
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }

    rvx::OpalRouter& router_;
    int fd_;
};

// A ping of mine to instance 0 whose payload is a string of about the size.
Words bigPing(uint64_t mine, uint64_t request, size_t payloadBytes) {
    return messageWords("{jsonrpc:'2.0',id:" + std::to_string(mine << 32 | request) +
                        ",method:'instance_ping',params:{instId:0,payload:'" +
                        std::string(payloadBytes, 'x') + "'}}");
}

// User and system time of the process so far.
double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What this process wrote to its standard output since the capture began,
// read while the capture goes on.
std::string capturedSoFar() {
    std::fflush(stdout);
    std::ifstream captured("/proc/self/fd/1");
    return {std::istreambuf_iterator<char>(captured), std::istreambuf_iterator<char>()};
}

// Whether the server at `port` holds `count` connections and has read all
// that came on each. The kernel's table, read while it changes, may list a
// connection twice: each counts once, by its peer's port.
bool readAllOf(uint16_t port, size_t count) {
    std::set<uint16_t> peers;
    for (const zrk_test::TcpSocketEntry& entry : zrk_test::tcpSockets())
        if (entry.localPort == port && entry.state == zrk_test::kTcpEstablished) {
            if (entry.unread != 0) return false;
            peers.insert(entry.remotePort);
        }
    return peers.size() == count;
}

class ServerFixture : public testing::Test {
protected:
    rvx::OpalRouter router;
    TestInstance local{router, "component.local"};
    rvx::OpalServer server{router, "127.0.0.1", 0};
};

TEST_F(ServerFixture, ListensOnLoopbackAndAnswersARegisteredClient) {
    EXPECT_NE(server.port(), 0);
    EXPECT_EQ(server.endpoint(), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_FALSE(server.acceptsOtherHosts());

    Client client(router, server.port());
    const uint64_t mine = client.registerAs("client.a");
    ASSERT_GE(mine, 2u);
    const Words ping = messageWords("{jsonrpc:'2.0',id:" + std::to_string(mine << 32 | 2) +
                                    ",method:'instance_ping',params:{instId:0,payload:[1,-2,'three']}}");
    client.sendWords(ping);
    EXPECT_EQ(client.receive(), responseWords(mine << 32 | 2, "result:[1,-2,'three']"));
}

// Each peer that sends such input is closed; the lines come at most once
// per 10 s, however many peers do it.
TEST_F(ServerFixture, InputOutOfBoundsClosesTheConnectionsWithOneLinePer10s) {
    const Words cases[] = {
        {0xB000000000000002ULL, 0},
        {0xE020000001000000ULL, 0, 0, 0},
    };
    testing::internal::CaptureStdout();
    const auto began = std::chrono::steady_clock::now();
    for (int round = 0; round < 20; ++round) {
        for (const Words& input : cases) {
            Client client(router, server.port());
            client.sendWords(input);
            EXPECT_TRUE(client.closedByServer());
        }
    }
    // One line, and one more for each 10 s a loaded machine took.
    const auto intervals = (std::chrono::steady_clock::now() - began) / std::chrono::seconds(10);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.rfind("Opal debug server: closing connection from 127.0.0.1:", 0), 0u) << log;
    EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 1 + intervals) << log;
}

TEST_F(ServerFixture, AtTheBoundANewConnectionTakesThePlaceOfTheOldestUnregisteredOne) {
    std::vector<std::unique_ptr<Client>> clients;
    for (size_t n = 0; n < rvx::OpalServer::kMaxConnections; ++n)
        clients.push_back(std::make_unique<Client>(router, server.port()));
    // Each of them is served: the last one registers.
    EXPECT_GE(clients.back()->registerAs("client.last"), 2u);
    testing::internal::CaptureStdout();
    Client newcomer(router, server.port());
    EXPECT_GE(newcomer.registerAs("client.newcomer"), 2u);
    EXPECT_TRUE(clients.front()->closedByServer());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(": the oldest connection not registered, closed to make room for a new one\n"),
              std::string::npos)
        << log;
}

// A local process opens 200 silent connections; debuggers connect among them
// and send their registrations, which are answered only after the flood. The
// silent ones make room for each other; no debugger is evicted.
TEST_F(ServerFixture, ADebuggerRegisteringAmongSilentConnectionsIsNeverEvicted) {
    constexpr size_t kSilent = 200;
    // How many silent connections come before each debugger.
    const size_t positions[] = {0, 1, 32, 63, 64, 65, 100, 199};
    std::vector<std::unique_ptr<Client>> silent;
    std::vector<std::unique_ptr<Client>> debuggers;
    testing::internal::CaptureStdout();
    for (const size_t position : positions) {
        while (silent.size() < position) silent.push_back(std::make_unique<Client>(router, server.port()));
        debuggers.push_back(std::make_unique<Client>(router, server.port()));
        debuggers.back()->sendRegistration("debugger." + std::to_string(position));
    }
    while (silent.size() < kSilent) silent.push_back(std::make_unique<Client>(router, server.port()));
    for (size_t n = 0; n < debuggers.size(); ++n)
        EXPECT_GE(debuggers[n]->registeredId(), 2u)
            << "the debugger after " << positions[n] << " silent ones";
    EXPECT_TRUE(silent.front()->closedByServer());
    testing::internal::GetCapturedStdout();
}

// A server with the limits `limits` gives, beside a local instance.
template <rvx::OpalServerLimits (*limits)()>
class LimitsFixture : public testing::Test {
protected:
    // The local instance answers test_big with a string of n bytes: a small
    // request, a large answer.
    void offerBig() {
        local.offer("test_big", [this](OpalReceivedRequest& request) {
            ++bigAsked;
            request.beginResponse().writeString(std::string(TestInstance::argN(request), 'x'));
            request.finishResponse(*local.sendInterface);
        });
    }
    // Delivers the router's messages on this thread until `done` holds;
    // false after 5 s of the process's time without it.
    bool deliverUntil(const std::function<bool()>& done) {
        return zrk_test::waitWithin(
            [&] {
                router.processPendingMessages(false);
                return done();
            },
            std::chrono::seconds(5));
    }
    Words askBig(uint64_t mine, uint64_t request, size_t bytes) {
        return messageWords("{jsonrpc:'2.0',id:" + std::to_string(mine << 32 | request) +
                            ",method:'test_big',params:{instId:" + std::to_string(local.getInstId()) +
                            ",n:" + std::to_string(bytes) + "}}");
    }
    // Whether the server's close reached a client that reads nothing: its
    // end, or a reset.
    static bool closedBeforeAnyRead(int fd) {
        pollfd gone{fd, POLLRDHUP, 0};
        return ::poll(&gone, 1, 0) > 0;
    }
    // The test_big requests the local instance has answered.
    size_t bigAsked = 0;

    rvx::OpalRouter router;
    TestInstance local{router, "component.local"};
    rvx::OpalServer server{router, "127.0.0.1", 0, limits()};
};

// Limits that no loaded machine reaches while a test opens its connections,
// so that only the connection bound closes them.
rvx::OpalServerLimits patientLimits() {
    rvx::OpalServerLimits limits;
    limits.stalledMessage = std::chrono::hours(1);
    limits.registration = std::chrono::hours(1);
    return limits;
}
using PatientFixture = LimitsFixture<patientLimits>;

// Connections that each sent half a header and stall hold every slot but
// one, which a registered, idle debugger holds: a debugger that registers at
// once takes the place of the oldest of them, and the idle one is kept.
TEST_F(PatientFixture, ADebuggerTakesThePlaceOfAStalledUnregisteredConnection) {
    Client idle(router, server.port());
    const uint64_t idleId = idle.registerAs("client.idle");
    ASSERT_GE(idleId, 2u);
    std::vector<std::unique_ptr<Client>> stalled;
    const uint32_t halfHeader = 0x00000004;
    for (size_t n = 1; n < rvx::OpalServer::kMaxConnections; ++n) {
        stalled.push_back(std::make_unique<Client>(router, server.port()));
        ASSERT_EQ(::send(stalled.back()->fd(), &halfHeader, sizeof halfHeader, MSG_NOSIGNAL), 4);
    }
    // The server has taken every half header before the debugger comes.
    ASSERT_TRUE(zrk_test::waitWithin(
        [&] { return readAllOf(server.port(), rvx::OpalServer::kMaxConnections); }, std::chrono::seconds(5)))
        << "the server did not read every connection's half header";
    testing::internal::CaptureStdout();
    Client debugger(router, server.port());
    EXPECT_GE(debugger.registerAs("client.debugger"), 2u);
    EXPECT_TRUE(stalled.front()->closedByServer());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(": the oldest connection not registered, closed to make room for a new one\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(idle.answersPing(idleId));
}

// Out of descriptors, the server rests its listener rather than spin on it,
// warns once, and takes the waiting connection once a descriptor is free.
TEST_F(ServerFixture, OutOfDescriptorsTheListenerRestsAndWarnsOnce) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    testing::internal::CaptureStdout();
    Client waiting(router);
    // The socket took the lowest free number: every one below it is in use.
    const rlimit none{static_cast<rlim_t>(waiting.fd()) + 1, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    waiting.connectTo(server.port());
    // A second of the wall clock: with no descriptor left the process's
    // clock cannot be read, and a loaded machine only makes a spinning
    // thread spend less, never a resting one more.
    const double before = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double spent = cpuSeconds() - before;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_LT(spent, 0.1) << "the server thread spins";
    EXPECT_GE(waiting.registerAs("client.waiting"), 2u);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(
        log,
        "Opal debug server: cannot accept a connection: Too many open files; new connections wait until a "
        "descriptor is free\n");
}

// Short limits, so that the tests wait for them in well under a second.
rvx::OpalServerLimits shortLimits() {
    rvx::OpalServerLimits limits;
    // Far above the 100 ms between the bytes of a trickled message, which a
    // loaded machine stretches.
    limits.stalledMessage = std::chrono::milliseconds(1500);
    limits.registration = std::chrono::milliseconds(600);
    limits.noticeInterval = std::chrono::milliseconds(1000);
    return limits;
}
using ShortLimitsFixture = LimitsFixture<shortLimits>;

TEST_F(ShortLimitsFixture, AMessageThatStopsArrivingIsClosed) {
    Client stalled(router, server.port());
    ASSERT_GE(stalled.registerAs("client.stalled"), 2u);
    Client trickling(router, server.port());
    const uint64_t mine = trickling.registerAs("client.trickling");
    ASSERT_GE(mine, 2u);
    // Half a header word, then nothing.
    const uint64_t header = 0xE020000000000004ULL;
    ASSERT_EQ(::send(stalled.fd(), &header, 4, MSG_NOSIGNAL), 4);
    // A byte every 100 ms keeps a message alive, however long it takes.
    const Words ping = messageWords("{jsonrpc:'2.0',id:" + std::to_string(mine << 32 | 2) +
                                    ",method:'instance_ping',params:{instId:0,payload:7}}");
    const auto* bytes = reinterpret_cast<const uint8_t*>(ping.data());
    for (size_t n = 0; n < 8; ++n) {
        ASSERT_EQ(::send(trickling.fd(), bytes + n, 1, MSG_NOSIGNAL), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const size_t rest = ping.size() * sizeof(uint64_t) - 8;
    ASSERT_EQ(::send(trickling.fd(), bytes + 8, rest, MSG_NOSIGNAL), static_cast<ssize_t>(rest));
    EXPECT_EQ(trickling.receive(), responseWords(mine << 32 | 2, "result:7"));
    EXPECT_TRUE(stalled.closedByServer());
}

TEST_F(ShortLimitsFixture, AConnectionThatDoesNotRegisterIsClosedWithOneLine) {
    testing::internal::CaptureStdout();
    Client silent(router, server.port());
    Client registered(router, server.port());
    const uint64_t mine = registered.registerAs("client.registered");
    ASSERT_GE(mine, 2u);
    EXPECT_TRUE(silent.closedByServer());
    // Past its own 600 ms, however slowly the server ran, the registered
    // client is still open and served.
    pollfd open{registered.fd(), POLLIN, 0};
    EXPECT_FALSE(
        zrk_test::waitWithin([&] { return ::poll(&open, 1, 0) != 0; }, std::chrono::milliseconds(700)))
        << "the registered client was closed";
    EXPECT_TRUE(registered.answersPing(mine)) << "the registered client is served on";
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.rfind("Opal debug server: closing connection from 127.0.0.1:", 0), 0u) << log;
    EXPECT_NE(log.find(": not registered within 600 ms\n"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST_F(ShortLimitsFixture, RefusalsPrintOneLineAndThenTheirCount) {
    std::vector<std::unique_ptr<Client>> clients;
    for (size_t n = 0; n < rvx::OpalServer::kMaxConnections; ++n) {
        clients.push_back(std::make_unique<Client>(router, server.port()));
        ASSERT_GE(clients.back()->registerAs("client." + std::to_string(n)), 2u);
    }
    testing::internal::CaptureStdout();
    constexpr int kRefused = 6;
    for (int n = 0; n < kRefused; ++n) {
        Client refused(router, server.port());
        EXPECT_TRUE(refused.closedByServer());
    }
    // Past the interval, the count of the refusals after the first: the
    // refusals the lines after the first count, and whether each of them is
    // such a count.
    const auto countsIn = [](const std::string& log, bool& allCounts) {
        const std::regex count(
            "Opal debug server: closed ([0-9]+) more connections?: more than 64 connections");
        std::istringstream lines(log);
        std::string line;
        std::getline(lines, line);
        int counted = 0;
        allCounts = true;
        for (std::smatch match; std::getline(lines, line);) {
            if (std::regex_match(line, match, count))
                counted += std::stoi(match[1]);
            else
                allCounts = false;
        }
        return counted;
    };
    bool allCounts = true;
    EXPECT_TRUE(zrk_test::waitWithin([&] { return countsIn(capturedSoFar(), allCounts) >= kRefused - 1; },
                                     std::chrono::seconds(5), std::chrono::milliseconds(10)))
        << "the count of the later refusals never came";
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.rfind("Opal debug server: closing connection from 127.0.0.1:", 0), 0u) << log;
    EXPECT_LT(std::count(log.begin(), log.end(), '\n'), kRefused) << "fewer lines than refusals";
    EXPECT_EQ(countsIn(log, allCounts), kRefused - 1) << log;
    EXPECT_TRUE(allCounts) << log;
}

// A bound over all connections of the given MiB, far below each one's own.
template <size_t BoundMiB>
rvx::OpalServerLimits boundLimits() {
    rvx::OpalServerLimits limits;
    limits.keptBytes = BoundMiB << 20;
    return limits;
}

template <size_t BoundMiB>
class BoundFixture : public LimitsFixture<boundLimits<BoundMiB>> {
protected:
    // Whether the log is the line closing a connection for the bound as
    // one that keeps the most for the longest, with input the program has
    // not taken ("unread") or output its peer has not ("stalled"), perhaps
    // followed by the line dropping that input after the close.
    static bool closedForTheBound(const std::string& log, const std::string& why) {
        const std::regex line(
            "Opal debug server: closing connection from 127\\.0\\.0\\.1:[0-9]+: all connections together "
            "kept more than " +
            std::to_string(BoundMiB) + " MiB, this one the most for the longest: " +
            std::string(why == "unread" ? "the program had taken none of its input"
                                        : "its peer had taken none of its output") +
            " for [0-9.]+ m?s\n(Opal debug server: dropping the messages of the closed connection from "
            "127\\.0\\.0\\.1:[0-9]+: .*\n)?");
        return std::regex_match(log, line);
    }
};
using KeptBytesFixture = BoundFixture<1>;
// Room for answers of several MiB beyond what the sockets take (a few MB
// each on loopback, whether the peer reads or not).
using ReaderFixture = BoundFixture<16>;

// Requests wait undelivered while this thread does not deliver: the input
// held passes the bound once the third client sends, the first holding the
// most for the longest.
TEST_F(KeptBytesFixture, HeldInputOverAllConnectionsClosesTheOneHoldingTheMost) {
    Client first(router, server.port());
    Client second(router, server.port());
    Client third(router, server.port());
    const uint64_t ids[] = {first.registerAs("client.first"), second.registerAs("client.second"),
                            third.registerAs("client.third")};
    for (const uint64_t id : ids) ASSERT_GE(id, 2u);
    testing::internal::CaptureStdout();
    constexpr size_t kPiece = 100 << 10;
    uint64_t request = 2;
    for (int n = 0; n < 8; ++n) first.sendWords(bigPing(ids[0], request++, kPiece));
    second.sendWords(bigPing(ids[1], request++, kPiece));
    for (int n = 0; n < 2; ++n) third.sendWords(bigPing(ids[2], request++, kPiece));
    EXPECT_TRUE(first.closedByServer());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(closedForTheBound(log, "unread")) << log;
    // The others are answered once this thread delivers.
    EXPECT_GT(second.receive().size() * sizeof(uint64_t), kPiece);
    EXPECT_GT(third.receive().size() * sizeof(uint64_t), kPiece);
}

// A client asks for answers and reads none: its unsent output passes the
// bound, while an idle client is served on.
TEST_F(KeptBytesFixture, UnsentOutputOverAllConnectionsClosesTheOneThatReadsNothing) {
    Client idle(router, server.port());
    const uint64_t idleId = idle.registerAs("client.idle");
    Client deaf(router, server.port(), kSmallBuffer);
    const uint64_t deafId = deaf.registerAs("client.deaf");
    testing::internal::CaptureStdout();
    // Small requests for large answers, so that what the client keeps is its
    // unsent output, beyond what the sockets take.
    offerBig();
    const auto gone = [&] { return closedBeforeAnyRead(deaf.fd()); };
    bool closed = false;
    uint64_t unanswered = 0;
    for (uint64_t request = 2; request < 200 && !closed && unanswered == 0; ++request) {
        const Words ask = askBig(deafId, request, 256 << 10);
        const size_t bytes = ask.size() * sizeof(uint64_t);
        closed = ::send(deaf.fd(), ask.data(), bytes, MSG_NOSIGNAL) != static_cast<ssize_t>(bytes);
        // Answered before the next.
        if (!deliverUntil([&] { return closed || gone() || bigAsked == request - 1; })) unanswered = request;
        closed = closed || gone();
    }
    closed = closed || deliverUntil(gone);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(unanswered, 0u) << "request " << unanswered << " was not answered; the server said:\n" << log;
    EXPECT_TRUE(closed) << "the deaf client was not closed after " << bigAsked << " answers";
    EXPECT_TRUE(closedForTheBound(log, "stalled")) << log;
    EXPECT_TRUE(idle.answersPing(idleId));
}

// A client whose one answer alone passes the bound learns of its close
// without reading or sending again: the output it did not take goes with
// the connection, and the end does not wait behind it.
TEST_F(KeptBytesFixture, APeerThatTakesNoOutputLearnsOfItsCloseAtOnce) {
    Client deaf(router, server.port(), kSmallBuffer);
    const uint64_t deafId = deaf.registerAs("client.deaf");
    ASSERT_GE(deafId, 2u);
    offerBig();
    testing::internal::CaptureStdout();
    deaf.sendWords(askBig(deafId, 2, 8 << 20));
    const bool told = deliverUntil([&] { return closedBeforeAnyRead(deaf.fd()); });
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(told) << "the server said:\n" << log;
    EXPECT_EQ(bigAsked, 1u);
}

// Closed for a message that stopped arriving, a client that reads nothing
// learns of it at once, though its answer still fills the sockets.
TEST_F(ShortLimitsFixture, AStalledClientThatReadsNothingLearnsOfItsCloseAtOnce) {
    Client deaf(router, server.port(), kSmallBuffer);
    const uint64_t deafId = deaf.registerAs("client.deaf");
    ASSERT_GE(deafId, 2u);
    offerBig();
    deaf.sendWords(askBig(deafId, 2, 256 << 10));
    ASSERT_TRUE(deliverUntil([&] { return bigAsked == 1; }));
    testing::internal::CaptureStdout();
    const uint32_t halfHeader = 0x00000004;
    ASSERT_EQ(::send(deaf.fd(), &halfHeader, sizeof halfHeader, MSG_NOSIGNAL), 4);
    // Beyond the stalled message's limit.
    const bool told =
        zrk_test::waitWithin([&] { return closedBeforeAnyRead(deaf.fd()); }, std::chrono::seconds(8));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(told) << "the server said:\n" << log;
}

// At the program's end the server closes in order: a client that reads
// slowly still reads what the sockets hold, then the end.
TEST_F(ReaderFixture, AtTheProgramsEndASlowClientReadsWhatTheSocketsHoldThenTheEnd) {
    const int modest = 64 << 10;
    Client slow(router, server.port(), modest);
    const uint64_t slowId = slow.registerAs("client.slow");
    ASSERT_GE(slowId, 2u);
    offerBig();
    constexpr size_t kAnswers = 64;
    for (uint64_t request = 2; request < 2 + kAnswers; ++request)
        slow.sendWords(askBig(slowId, request, 64 << 10));
    ASSERT_TRUE(deliverUntil([&] { return bigAsked == kAnswers; }));
    // Its grace ends with output still waiting: the client reads nothing yet.
    server.close();
    std::vector<char> bytes(size_t{1} << 20);
    ssize_t got = 0;
    size_t read = 0;
    while ((got = ::recv(slow.fd(), bytes.data(), bytes.size(), 0)) > 0) read += static_cast<size_t>(got);
    EXPECT_EQ(got, 0) << "after " << read << " bytes: " << std::strerror(errno);
    EXPECT_GT(read, size_t{2 * modest}) << "no more than its own socket held";
}

// Three clients ask for answers and read none; then a client that reads asks
// for an answer that takes the total past the bound, and more than either
// of the others keeps once the sockets have taken what they take. Those
// that take nothing are closed, the oldest stall first, and the reader gets
// its answer.
TEST_F(ReaderFixture, TheBoundClosesThoseWhosePeerTakesNothingAndServesTheReader) {
    offerBig();
    std::vector<std::unique_ptr<Client>> deaf;
    for (int n = 0; n < 3; ++n) {
        deaf.push_back(std::make_unique<Client>(router, server.port(), kSmallBuffer));
        const uint64_t id = deaf.back()->registerAs("client.deaf" + std::to_string(n));
        ASSERT_GE(id, 2u);
        deaf.back()->sendWords(askBig(id, 2, 7 << 20));
        ASSERT_TRUE(deliverUntil([&] { return bigAsked == deaf.size(); }))
            << "the local instance answered " << bigAsked << " of " << deaf.size();
    }
    // The reader's socket takes as little as the others', so that its answer
    // waits in the server as theirs do.
    Client reader(router, server.port(), kSmallBuffer);
    const uint64_t readerId = reader.registerAs("client.reader");
    ASSERT_GE(readerId, 2u);
    testing::internal::CaptureStdout();
    reader.sendWords(askBig(readerId, 2, 15 << 20));
    const Words answer = reader.receive();
    EXPECT_GT(answer.size() * sizeof(uint64_t), size_t{15} << 20);
    // The oldest stall goes first; the next only when that was not enough.
    EXPECT_TRUE(deaf.front()->closedAfterReadingAll());
    std::istringstream log(testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line + "\n");
    EXPECT_GE(lines.size(), 1u);
    EXPECT_LE(lines.size(), deaf.size());
    for (const std::string& line : lines) EXPECT_TRUE(closedForTheBound(line, "stalled")) << line;
}

}  // namespace

namespace {

// What a connection held for delivery stays counted once it has closed, as
// departed, until it is released; the rest it kept goes at its close.
TEST(OpalServerConnection, HeldInputOutlivesItsCloseCountedAsDeparted) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0);
    auto signal = std::make_shared<rvx::OpalServerSignal>();
    auto ledger = std::make_shared<rvx::OpalServerLedger>(~size_t{0});
    auto connection = std::make_shared<rvx::OpalServerConnection>(ends[0], "peer", signal, ledger);
    // Unsent output (the other end reads nothing) and half a message.
    Words message(size_t{1} << 18);
    message[0] = 0xE220000000000000ULL | message.size();
    for (int n = 0; n < 8; ++n) connection->send(message.data());
    const uint64_t header = 0xE020000000000000ULL | 1024;
    EXPECT_EQ(
        connection->receive(reinterpret_cast<const uint8_t*>(&header), sizeof header, [](const uint64_t*) {}),
        "");
    const size_t held = 3 << 20;
    connection->hold(held);
    EXPECT_GT(ledger->total(), held);
    EXPECT_EQ(connection->departedBytes(), 0u);
    connection->close(rvx::OpalServerConnection::Ending::kResetIfUntaken);
    EXPECT_EQ(ledger->total(), held);
    EXPECT_EQ(ledger->departed(), held);
    EXPECT_EQ(connection->departedBytes(), held);
    connection->release(held - 100);
    EXPECT_EQ(ledger->departed(), 100u);
    connection->release(100);
    EXPECT_EQ(ledger->total(), 0u);
    EXPECT_EQ(ledger->departed(), 0u);
    ::close(ends[1]);
}

TEST(OpalServerConnection, HeldInputStopsReadingAndUnsentOutputIsBounded) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0);
    auto signal = std::make_shared<rvx::OpalServerSignal>();
    auto ledger = std::make_shared<rvx::OpalServerLedger>(~size_t{0});
    rvx::OpalServerConnection connection(ends[0], "peer", signal, ledger);
    connection.hold(rvx::OpalServerConnection::kMaxHeldBytes);
    EXPECT_TRUE(connection.mayRead());
    connection.hold(1);
    EXPECT_FALSE(connection.mayRead());
    signal->clear();
    connection.release(1);
    EXPECT_TRUE(connection.mayRead());
    pollfd woken{signal->fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&woken, 1, 0), 1);

    // The other end reads nothing.
    Words message(size_t{1} << 20);
    message[0] = 0xE220000000000000ULL | message.size();
    for (int n = 0; n < 10 && connection.failure().empty(); ++n) connection.send(message.data());
    EXPECT_EQ(connection.failure(), "its unsent output passed 64 MiB");
    ::close(ends[1]);
}

}  // namespace
