// The debug server over loopback sockets: listening and its start-up
// errors, a registered client's calls, connections closed for their input,
// the connection bound, and callers answered when a client leaves.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/records/opal_instance_info.h"
#include "rvx/opal/rvx_opal_server.h"
#include "tests/rvx/opal/router_test_support.h"

namespace {

using namespace rvx_opal_test;
using opal::r0main::E_not_connected;
using opal_instance_test::messageWords;
using opal_instance_test::responseWords;

// A blocking loopback client; reads wait while the test thread delivers.
class Client {
public:
    Client(rvx::OpalRouter& router, uint16_t port) : router_(router), fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("connect failed");
    }
    ~Client() { close(); }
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
    // meanwhile; empty when the server closed the connection or after 5 s.
    Words receive() {
        Words message;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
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
    // Whether the server closed the connection within 5 s.
    bool closedByServer() {
        pollfd ready{fd_, POLLIN, 0};
        char byte;
        return ::poll(&ready, 1, 5000) == 1 && ::recv(fd_, &byte, 1, 0) == 0;
    }
    uint64_t registerAs(const std::string& name) {
        sendWords(
            messageWords("{jsonrpc:'2.0',id:1,method:'instanceRegistry_registerInstance',params:{instId:0,"
                         "instName:'" +
                         name + "',channelId:0}}"));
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

TEST_F(ServerFixture, InputOutOfBoundsClosesTheConnectionWithOneLine) {
    const Words cases[] = {
        {0xB000000000000002ULL, 0},
        {0xE020000001000000ULL, 0, 0, 0},
    };
    for (const Words& input : cases) {
        Client client(router, server.port());
        testing::internal::CaptureStdout();
        client.sendWords(input);
        EXPECT_TRUE(client.closedByServer());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.rfind("Opal debug server: closing connection from 127.0.0.1:", 0), 0u) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
}

TEST_F(ServerFixture, ConnectionsBeyondTheBoundAreClosedAtOnce) {
    std::vector<std::unique_ptr<Client>> clients;
    for (size_t n = 0; n < rvx::OpalServer::kMaxConnections; ++n)
        clients.push_back(std::make_unique<Client>(router, server.port()));
    // Each of them is served: the last one registers.
    EXPECT_GE(clients.back()->registerAs("client.last"), 2u);
    testing::internal::CaptureStdout();
    Client oneMore(router, server.port());
    EXPECT_TRUE(oneMore.closedByServer());
    EXPECT_NE(testing::internal::GetCapturedStdout().find(": more than 64 connections"), std::string::npos);
}

TEST_F(ServerFixture, ACallerWaitingForAClientThatLeavesIsAnswered) {
    Client client(router, server.port());
    const uint64_t mine = client.registerAs("client.a");
    ASSERT_GE(mine, 2u);
    std::thread leaving([&] {
        // The request reaches the client, which closes without answering.
        pollfd ready{client.fd(), POLLIN, 0};
        ::poll(&ready, 1, 5000);
        client.close();
    });
    try {
        local.call(mine, "g");
        ADD_FAILURE() << "answered";
    } catch (const opal::r0main::OpalErrorExceptionRequest& failure) {
        EXPECT_EQ(failure.getErrorCode(), E_not_connected);
    }
    leaving.join();
}

TEST(OpalServerStart, ABadAddressOrAPortInUseIsOneLineNamingIt) {
    rvx::OpalRouter router;
    try {
        rvx::OpalServer server(router, "not-an-address", 0);
        ADD_FAILURE() << "listening";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(
            failure.what(),
            "invalid --debug-listen address 'not-an-address': expected a numeric IPv4 or IPv6 address");
    }
    rvx::OpalServer first(router, "127.0.0.1", 0);
    const std::string taken = "127.0.0.1:" + std::to_string(first.port());
    try {
        rvx::OpalServer second(router, "127.0.0.1", first.port());
        ADD_FAILURE() << "listening twice";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "cannot listen for debuggers on " + taken + ": Address already in use");
    }
    EXPECT_TRUE(rvx::OpalServer(router, "0.0.0.0", 0).acceptsOtherHosts());
}

}  // namespace

namespace {

TEST(OpalServerConnection, HeldInputStopsReadingAndUnsentOutputIsBounded) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0);
    auto signal = std::make_shared<rvx::OpalServerSignal>();
    rvx::OpalServerConnection connection(ends[0], "peer", signal);
    const size_t heldLimit = rvx::OpalServerConnection::kMaxHeldBytes / sizeof(uint64_t);
    connection.hold(heldLimit);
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
