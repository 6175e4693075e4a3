// The packet pipe against a peer in the test: the address rules, the
// welcome and data messages both ways, the set-up record, message sizes,
// the full receive queue, and the ends of a connection.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "net/pipe/pkt_pipe.h"
#include "net/pktif/hsif.h"
#include "net/pktif/pkt_none.h"
#include "net/vep/virtual_ethernet.h"
#include "tests/net/pipe/pipe_peer.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/process_clock.h"
#include "tests/support/tcp_table.h"

namespace pipe_test {
namespace {

using Texts = std::vector<std::string>;

class Listener : public PktInterface::Listener {
public:
    void PacketsWaiting(PktInterface*) override { ++calls; }
    VirtualEthernet& GetVirtualEthernetPort() override { return port; }

    // Atomic because the test thread polls the count while the pipe announces packets from its
    // receive thread.
    std::atomic<int> calls{0};
    VirtualEthernet port;
};

// Messages from both threads, with their severities.
class Messages : public MsgInterface {
public:
    void Message(int32_t severity, const char* text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.push_back(std::to_string(severity) + " " + text);
    }
    // Hands out a copy made under the lock, so a test can compare it while further messages
    // arrive.
    Texts texts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }

private:
    std::mutex mutex_;
    Texts texts_;
};

// Waits up to five seconds of the process's time for `condition`.
template <class Condition>
bool eventually(Condition condition) {
    return zrk_test::waitWithin(condition, std::chrono::seconds(5));
}

// Whether a thread named as the receive thread runs in this process (the
// name as the system keeps it, 15 characters).
bool receiveThreadAlive() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        // A thread may end between the listing and the read; the name then stays empty and matches
        // nothing.
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name == "GLW 91C11PktPip") return true;
    }
    return false;
}

struct Connected {
    Connected() {
        EXPECT_TRUE(pipe.Init(("127.0.0.1:" + std::to_string(peer.port())).c_str(), true));
        // Start can finish before accept is called: the system completes the handshake and keeps
        // the connection in the peer's backlog until it is taken.
        EXPECT_TRUE(pipe.Start());
        EXPECT_TRUE(peer.accept());
        // Waiting for the thread to appear matters to the tests that later wait for it to vanish:
        // without this, they could find it absent simply because it had not begun.
        EXPECT_TRUE(eventually(receiveThreadAlive)) << "the receive thread carries its name";
    }
    // The frames waiting, taken.
    std::vector<std::pair<Bytes, uint16_t>> take() {
        std::vector<std::pair<Bytes, uint16_t>> frames;
        while (pipe.RxPending()) {
            // Asking twice shows that RxSize only looks at the first frame and does not take it.
            EXPECT_EQ(pipe.RxSize(), pipe.RxSize());
            const uint32_t size = pipe.RxSize();
            RxPacket* packet = pipe.RxGet();
            EXPECT_EQ(packet->length, size);
            // The bytes are copied before RxFree, since the packet belongs to the pipe again after
            // that call.
            frames.emplace_back(Bytes(packet->data, packet->data + packet->length), packet->status);
            pipe.RxFree(packet);
        }
        return frames;
    }

    // The order of these members matters. The peer must exist before the constructor asks for its
    // port, and the pipe comes last so that it is destroyed first, while the listener and the
    // messages it points to are still alive.
    PipePeer peer;
    Listener listener;
    Messages messages;
    PktPipe pipe{&listener, &messages};
};

TEST(PipeAddress, ArgumentsGiveHostAndPort) {
    struct Case {
        const char* argument;
        const char* host;
        uint32_t port;
    } cases[] = {
        {"", "127.0.0.1", 4152},
        {"4152", "127.0.0.1", 4152},
        {"peer.example:6000", "peer.example", 6000},
        {":6000", "127.0.0.1", 6000},
        {"peer.example:", "peer.example", 4152},
        {" 7000x", "127.0.0.1", 7000},
        {"pipe", "127.0.0.1", 0},
        {"99999999999", "127.0.0.1", 0xFFFFFFFF},
    };
    // Text without a colon is taken as a port, not as a host, which is why "pipe" keeps the
    // default host and gets port 0. An empty part on either side of the colon takes its default.
    // Leading blanks and trailing letters around the digits are ignored, and a number too large
    // for 32 bits ends at the largest value instead of wrapping round to a port that might pass
    // the range check.
    for (const Case& c : cases) {
        const PipeAddress address = parsePipeAddress(c.argument);
        EXPECT_EQ(address.host, c.host) << c.argument;
        EXPECT_EQ(address.port, c.port) << c.argument;
    }
}

TEST(PipeInit, PortsOutside1024To65535AreRefused) {
    struct Case {
        const char* argument;
        bool accepted;
    } cases[] = {{"1023", false}, {"1024", true},  {"65535", true},        {"65536", false},
                 {"80", false},   {"pipe", false}, {"99999999999", false}, {"", true}};
    for (const Case& c : cases) {
        Messages messages;
        PktPipe pipe(nullptr, &messages);
        // The empty argument is accepted because it stands for the default port 4152, while "pipe"
        // fails as port 0. A refusal leaves no socket object behind and gives exactly one message,
        // which quotes the argument as it was written rather than the number read from it.
        EXPECT_EQ(pipe.Init(c.argument, true), c.accepted) << c.argument;
        EXPECT_EQ(pipe.pipeSocket() != nullptr, c.accepted) << c.argument;
        const Texts expected = c.accepted ? Texts{}
                                          : Texts{std::string("0 Invalid port number ") + c.argument +
                                                  ". Use a number between MIN_PORT and MAX_PORT"};
        EXPECT_EQ(messages.texts(), expected);
    }
}

TEST(PipeStart, WithoutInitThrows) {
    PktPipe pipe(nullptr, nullptr);
    EXPECT_THROW(pipe.Start(), SocketNotOpenError);
}

TEST(PipeStart, AFailedConnectionAndTheStopAfterIt) {
    uint16_t closedPort;
    {
        PipePeer gone;  // a port nobody listens on once it is closed
        closedPort = gone.port();
    }
    PktPipe pipe(nullptr, nullptr);
    ASSERT_TRUE(pipe.Init(std::to_string(closedPort).c_str(), true));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pipe.Start());
    const std::string error = testing::internal::GetCapturedStderr();
    // The text holds the raw error number Linux gives for a refused connection, so this
    // expectation is tied to that platform.
    EXPECT_EQ(error, "Failed to connect to port " + std::to_string(closedPort) + ". Error=111\n");
    // The set-up record outlives the failed Start and goes away only with Stop. The socket object
    // made by Init stays even then, with -1 as its descriptor.
    EXPECT_NE(pipe.setup(), nullptr);
    pipe.Stop();
    EXPECT_EQ(pipe.setup(), nullptr);
    EXPECT_EQ(pipe.pipeSocket()->fd, -1) << "the socket of the failed attempt is closed";
}

// A signal that cuts the connect short (a timer's, a profiler's) leaves the
// connection going on: Start waits for it. The peer's full backlog holds the
// handshake back until its retry, a second later; a helper signals the
// waiting thread once its handshake is under way, then takes every
// connection that comes.
TEST(PipeStart, AConnectCutShortByASignalStillConnects) {
    struct sigaction ignore {};
    // The handler does nothing, but it has to exist: by default SIGUSR1 would end the process, and
    // an ignored signal would not interrupt the connect.
    ignore.sa_handler = [](int) {};
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &ignore, &previous), 0);  // no SA_RESTART
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // With a backlog of 0 Linux still queues one completed connection. The filler takes that
    // place, so the pipe's first handshake packet is dropped and its connect stays blocked long
    // enough to be signalled.
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // Taken here and not in the helper, where pthread_self would name the helper itself.
    const pthread_t waiting = pthread_self();
    std::atomic<bool> connected{false};
    std::thread helper([&] {
        const uint16_t port = ntohs(address.sin_port);
        // The signal must land while the connect is blocked. A socket in the SYN-SENT state
        // towards this port shows that the handshake has begun; a signal sent earlier would run
        // the handler before the connect and test nothing.
        zrk_test::awaitOrEnd(
            [&] {
                const std::vector<zrk_test::TcpSocketEntry> sockets = zrk_test::tcpSockets();
                return std::any_of(
                    sockets.begin(), sockets.end(), [&](const zrk_test::TcpSocketEntry& entry) {
                        return entry.remotePort == port && entry.state == zrk_test::kTcpSynSent;
                    });
            },
            std::chrono::seconds(30), "the pipe never began its connection");
        // Aimed at the one thread that runs Start; a signal sent to the whole process could be
        // delivered to the helper instead.
        pthread_kill(waiting, SIGUSR1);
        std::vector<int> taken;
        while (!connected) {
            pollfd ready{listener, POLLIN, 0};
            // Accepting the filler frees the place in the queue that the pipe's retry needs. The
            // short poll lets the loop notice `connected`, and the accepted sockets stay open
            // until then so that the pipe does not lose its connection during the test.
            if (poll(&ready, 1, 10) == 1) taken.push_back(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        }
        for (int fd : taken) close(fd);
    });
    PktPipe pipe(nullptr, nullptr);
    ASSERT_TRUE(pipe.Init(std::to_string(ntohs(address.sin_port)).c_str(), true));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(pipe.Start());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The helper loops until this is set, so it must come before the join or the join would never
    // return.
    connected = true;
    helper.join();
    pipe.Stop();
    close(filler);
    close(listener);
    sigaction(SIGUSR1, &previous, nullptr);
}

// Failed attempts, repeated, leave no descriptor open; an address the
// resolver refuses is reported with the resolver's text.
TEST(PipeConnect, FailuresCloseTheirSocket) {
    uint16_t closedPort;
    {
        PipePeer gone;
        closedPort = gone.port();
    }
    struct Case {
        const char* host;
        std::string error;
    } cases[] = {
        {"127.0.0.1", "Failed to connect to port " + std::to_string(closedPort) + ". Error=111\n"},
        // An IPv6 literal asked for as IPv4: refused without a name server.
        {"::1", std::string("Failed to get address for ::1. Error=") + gai_strerror(EAI_ADDRFAMILY) + "\n"},
    };
    for (const Case& c : cases) {
        ClientSock socket(c.host, closedPort);
        // Counted after the ClientSock is made, so a difference can come only from the attempts
        // themselves. Two attempts on one object also show that a failed one leaves it fit for
        // another, with the same error text each time.
        const int before = zrk_test::openDescriptors();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(socket.Connect()) << c.host;
        EXPECT_FALSE(socket.Connect()) << c.host;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error + c.error);
        EXPECT_EQ(socket.fd, -1) << c.host;
        EXPECT_FALSE(socket.connected) << c.host;
        EXPECT_EQ(zrk_test::openDescriptors(), before) << c.host;
    }
}

TEST(PipeTraffic, DataBeforeTheWelcomeIsDroppedAndAfterItQueuedWithItsStatus) {
    Connected c;
    c.peer.sendData(0x1111, frameOf(60, 1));
    c.peer.sendWelcome();
    c.peer.sendData(0x2080, frameOf(61, 2));
    c.peer.sendData(0, frameOf(1514, 3));
    // Three data messages were sent, yet two calls are expected: the one before the welcome is
    // neither queued nor announced to the listener.
    ASSERT_TRUE(eventually([&] { return c.listener.calls.load() == 2; }));
    const auto frames = c.take();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], std::make_pair(frameOf(61, 2), uint16_t{0x2080}));
    EXPECT_EQ(frames[1], std::make_pair(frameOf(1514, 3), uint16_t{0}));

    EXPECT_TRUE(c.pipe.Send(frameOf(60, 4).data(), 60));
    // The size field counts the status word as well: 2 + 60 = 62, low byte first. The last two
    // zeros are the status the pipe sends with its own frames.
    Bytes expected{0x53, 3, 62, 0, 0, 0};
    const Bytes frame = frameOf(60, 4);
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(c.peer.readMessage(), expected);
}

TEST(PipeTraffic, UnusableMessagesAreIgnored) {
    Connected c;
    c.peer.sendWelcome();
    c.peer.sendMessage(3, Bytes{7});     // shorter than its status word
    c.peer.sendMessage(3, Bytes{});      // no status at all
    c.peer.sendMessage(1, Bytes(28));    // the client's own type
    c.peer.sendMessage(9, Bytes{1, 2});  // no such type
    // TCP keeps the order, so once this good frame is waiting, the four messages before it have
    // been handled. Finding it alone in the queue shows that they left nothing behind and did not
    // end the thread.
    c.peer.sendData(5, frameOf(60, 6));
    ASSERT_TRUE(eventually([&] { return c.pipe.RxPending(); }));
    EXPECT_EQ(c.take(), (std::vector<std::pair<Bytes, uint16_t>>{{frameOf(60, 6), 5}}));
}

TEST(PipeTraffic, SetRxEnableDropsTheWaitingFrames) {
    Connected c;
    c.peer.sendWelcome();
    c.peer.sendData(0, frameOf(60, 1));
    ASSERT_TRUE(eventually([&] { return c.pipe.RxPending(); }));
    // Even switching reception on, when no frame is unwanted yet, empties the queue.
    c.pipe.SetRxEnable(true);
    EXPECT_FALSE(c.pipe.RxPending());
}

TEST(PipeTraffic, AMessageOf2048BytesIsReadAndOneOf2049EndsTheThread) {
    Connected c;
    c.peer.sendWelcome();
    // The limit covers the whole message: 4 bytes of header, 2 of status and 2042 of frame make
    // 2048. One more frame byte gives the 2049 named in the expected text.
    c.peer.sendData(0, frameOf(2048 - 6, 1));
    ASSERT_TRUE(eventually([&] { return c.pipe.RxPending(); }));
    EXPECT_EQ(c.pipe.RxSize(), 2042u);
    testing::internal::CaptureStdout();
    c.peer.sendData(0, frameOf(2049 - 6, 1));
    // A short, valid message after the long one: it would be queued if the thread went on reading.
    c.peer.sendData(0, frameOf(60, 2));
    EXPECT_TRUE(eventually([] { return !receiveThreadAlive(); }));
    c.pipe.Stop();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Message too long at 2049. Only space for 2048\n");
    // Frames queued before Stop can still be taken after it.
    EXPECT_EQ(c.take().size(), 1u) << "nothing after the long message";
}

TEST(PipeTraffic, AMessageWithoutTheMagicEndsTheThread) {
    Connected c;
    c.peer.sendWelcome();
    // Apart from its first byte this is a well-formed data message with a status and an empty
    // frame, so only the wrong magic can be the reason for the abort.
    c.peer.sendRaw(Bytes{0x54, 3, 2, 0, 0, 0});
    ASSERT_TRUE(eventually([&] { return !c.messages.texts().empty(); }));
    EXPECT_EQ(c.messages.texts(), Texts{"0 Invalid message received. Aborting connection."});
}

// The end message after a burst shows, once the thread stopped, that every
// message before it was handled.
void sendBurstAndEnd(Connected& c, uint32_t frames) {
    c.peer.sendWelcome();
    // Each frame carries its index as its status, so the tests can tell which frames were kept.
    for (uint32_t i = 0; i < frames; ++i)
        c.peer.sendData(static_cast<uint16_t>(i), frameOf(60, static_cast<uint8_t>(i)));
    c.peer.sendMessage(4, Bytes{});
    ASSERT_TRUE(eventually([&] { return !c.pipe.running(); }));
}

TEST(PipeTraffic, WithAFullQueueFramesAreDroppedWithOneNotePerProcess) {
    Connected c;
    sendBurstAndEnd(c, 129);
    const auto frames = c.take();
    // Of 129 frames the queue keeps 127 and two are lost, but one note comes. The last status,
    // 126, shows that the newest frames are dropped and the oldest kept.
    ASSERT_EQ(frames.size(), 127u);
    EXPECT_EQ(frames[126].second, 126);
    EXPECT_EQ(c.messages.texts(), Texts{"2 Receive lost due to full buffer"});

    // A second pipe loses one frame of 128 and stays silent. Because the note is given once per
    // process, the first half of this test relies on no earlier test in the same process having
    // filled a pipe's queue.
    Connected again;
    sendBurstAndEnd(again, 128);
    EXPECT_EQ(again.take().size(), 127u);
    EXPECT_EQ(again.messages.texts(), Texts{}) << "the note is given once per process";
}

TEST(PipeSetup, EachSettingSendsTheWholeRecordAndEarlierOnesAreForgotten) {
    PipePeer peer;
    PktPipe pipe(nullptr, nullptr);
    ASSERT_TRUE(pipe.Init(std::to_string(peer.port()).c_str(), true));
    const uint8_t table[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // These two settings come before Start and must leave no trace: the first record below still
    // expects all multicast off and a table of zeros.
    pipe.SetAllMulticast(true);
    pipe.SetMulticastTable(table);
    ASSERT_TRUE(pipe.Start());
    ASSERT_TRUE(peer.accept());

    const uint8_t mac[6] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    // Header, version 1, size 28, promiscuous, rx enable, all multicast,
    // the table, the address, padding.
    Bytes record{0x53, 1, 28, 0, 1, 0, 0, 0, 28, 0, 0, 0, 0, 1, 0};
    // Offsets from the start of the message: 12 promiscuous, 13 rx enable, 14 all multicast, 15 to
    // 22 the table, 23 to 28 the address, 29 to 31 padding. The total is 4 + 28 = 32 bytes, and
    // what resize adds is zero.
    record.resize(32);
    // The same `record` is carried from step to step, so each comparison also shows that the
    // settings made since Start are sent again along with the new one.
    auto expectRecord = [&](const char* step) {
        auto message = peer.readMessage();
        ASSERT_TRUE(message.has_value()) << step;
        ASSERT_EQ(message->size(), 32u) << step;
        (*message)[29] = (*message)[30] = (*message)[31] = 0;  // padding means nothing
        EXPECT_EQ(*message, record) << step;
    };
    pipe.SetMACAddress(mac);
    std::copy(mac, mac + 6, record.begin() + 23);
    expectRecord("address; the settings before Start forgotten");
    // The sense is reversed on the wire: the address filter off means promiscuous on.
    pipe.SetAddressFilter(false);
    record[12] = 1;
    expectRecord("promiscuous");
    pipe.SetRxEnable(false);
    record[13] = 0;
    expectRecord("reception off");
    pipe.SetAllMulticast(true);
    record[14] = 1;
    expectRecord("all multicast");
    pipe.SetMulticastTable(table);
    std::copy(table, table + 8, record.begin() + 15);
    expectRecord("table");
    // Reset sends a record too. Reception is already off from the earlier step, so the expected
    // bytes equal those before it: address, table and the other flags survive the reset.
    pipe.Reset();
    record[13] = 0;
    expectRecord("reset");
}

TEST(PipeEnd, TheEndMessageStopsTheThread) {
    Connected c;
    c.peer.sendWelcome();
    // The payload has no meaning here; the end message works the same with an empty one, as in
    // sendBurstAndEnd.
    c.peer.sendMessage(4, Bytes{1, 2, 3});
    EXPECT_TRUE(eventually([&] { return !c.pipe.running(); }));
    EXPECT_TRUE(eventually([] { return !receiveThreadAlive(); }));
}

TEST(PipeEnd, AfterThePeerClosedStopJoinsAndClosesAndSendWritesNothing) {
    Connected c;
    testing::internal::CaptureStdout();
    c.peer.closeConnection();
    // Waiting first makes sure that Stop meets a thread that has already finished by itself, not
    // one it has to wake.
    EXPECT_TRUE(eventually([] { return !receiveThreadAlive(); }));
    c.pipe.Stop();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connection Closed.\n");
    EXPECT_EQ(c.pipe.pipeSocket()->fd, -1);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);  // likely the socket's old number
    // Send answers true although the connection is gone, so its result says nothing about
    // delivery.
    EXPECT_TRUE(c.pipe.Send(frameOf(60, 1).data(), 60));
    pollfd ready{fds[0], POLLIN, 0};
    EXPECT_EQ(poll(&ready, 1, 0), 0) << "nothing written to a descriptor the pipe gave up";
    close(fds[0]);
    close(fds[1]);
}

TEST(PipeEnd, SendingAfterThePeerClosedLeavesTheProcessRunning) {
    Connected c;
    c.peer.closeConnection();
    // One send would prove little: the first after the close can still succeed, and only once the
    // peer's system has answered with a reset do later ones fail. Such a failure raises SIGPIPE by
    // default, which would end the process.
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(c.pipe.Send(frameOf(1514, 1).data(), 1514));
}

TEST(PipeEnd, StopEndsAWaitingThreadAndThePeerSeesTheEnd) {
    Connected c;
    c.peer.sendWelcome();
    c.peer.sendData(0, frameOf(60, 1));
    ASSERT_TRUE(eventually([&] { return c.pipe.RxPending(); }));  // the thread waits for more
    testing::internal::CaptureStdout();
    // Nothing more arrives from the peer, so Stop itself has to wake the thread from its wait
    // before it can join it.
    c.pipe.Stop();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connection Closed.\n");
    EXPECT_FALSE(c.pipe.running());
    EXPECT_EQ(c.peer.readMessage(1000), std::nullopt) << "the peer sees the end";
}

TEST(PipeHolder, OpenMakesAPipeForTheKindPipe) {
    PipePeer peer;
    HSIF holder(nullptr);
    holder.Open("pipe", "127.0.0.1:" + std::to_string(peer.port()), true);
    EXPECT_NE(dynamic_cast<PktPipe*>(&holder.backend()), nullptr);
    // The test never calls Start, so a connection arriving here shows that Open both set up and
    // started the pipe.
    EXPECT_TRUE(peer.accept());

    HSIF refused(nullptr);
    // Port 80 lies below 1024, so the pipe refuses it and the holder falls back to the back-end
    // that does nothing.
    refused.Open("pipe", "80", true);
    EXPECT_NE(dynamic_cast<PktNone*>(&refused.backend()), nullptr);
}

}  // namespace
}  // namespace pipe_test
