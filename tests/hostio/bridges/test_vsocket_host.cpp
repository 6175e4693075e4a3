// The socket bridge's host layer on loopback: the descriptor table, the
// result codes, the bind policy and the host-name lookup.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "hostio/bridges/vsocket_codes.h"
#include "hostio/bridges/vsocket_host.h"
#include "tests/support/free_port.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/process_clock.h"

namespace bridges_test {
namespace {

using KPX::VSocketHost;

// Drives VSocketHost over real loopback sockets and compares its answers with numeric result
// codes: 0, a handle or a byte count on success, negative codes on refusal, and 64 when the table
// is full. Calls that would block answer -6 instead of waiting, so steps that depend on the kernel
// or on a lookup are repeated through untilNotBlocking until the answer changes. Stream tests
// mostly pair a host handle with a plain descriptor accepted by Listener, which the test closes
// itself. Each test builds its own VSocketHost, so handles start from 0 again.
constexpr uint8_t kLoopback[4] = {127, 0, 0, 1};
constexpr uint32_t kIPv4 = 1;
constexpr uint32_t kIPv6 = 2;
constexpr uint32_t kStream = 1;
constexpr uint32_t kDatagram = 2;

// A blocking loopback TCP listener of the test itself.
class Listener {
public:
    // The port in the address stays 0, so the kernel picks a free one and getsockname reads it
    // back; no fixed number can collide with another process. The backlog goes straight to listen,
    // where 0 makes the accept queue easy to fill.
    explicit Listener(int backlog = 8) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, backlog);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    uint16_t port() const { return port_; }
    // Blocks until a connection is queued. The returned descriptor belongs to the caller; the
    // destructor closes the listening one alone.
    int accept() { return ::accept(fd_, nullptr, nullptr); }
    // Whether a connection waits to be accepted.
    bool pending() const {
        // A zero timeout makes this a look without waiting. A listening socket counts as readable
        // while a connection is queued, and polling leaves that connection in the queue.
        pollfd ready{fd_, POLLIN, 0};
        return ::poll(&ready, 1, 0) == 1;
    }

private:
    int fd_;
    uint16_t port_ = 0;
};

// A host socket connected to `listener`, and the listener's side of it.
struct Connection {
    // An index into the host's table, not a kernel descriptor like `peer`, so the two must not be
    // swapped between host calls and plain socket calls.
    int32_t handle;
    int peer;
};

// The answer of connect is dropped because a handshake still in progress is normal here. The
// blocking accept does the waiting, so connect has to be issued first.
Connection connectTo(VSocketHost& host, Listener& listener) {
    const int32_t handle = host.socket(kIPv4, kStream, 0);
    host.connect(handle, kLoopback, 4, listener.port());
    return {handle, listener.accept()};
}

// `capacity` goes in as the buffer size and comes back as the address length after a delivery.
// `port` may be null when the caller wants the address alone.
int32_t localAddress(VSocketHost& host, int32_t handle, uint8_t* buffer, uint32_t& capacity, uint16_t* port) {
    KPX::AddressSink sink{buffer, &capacity, port};
    return host.getsockname(handle, sink);
}

// Repeats `request` every 10 ms while it answers `pending`, for at most five
// seconds of the process's time; its last answer.
template <class Request>
int32_t untilNot(int32_t pending, Request request) {
    // When the time runs out the result is still `pending`, so the caller's comparison fails
    // instead of the test hanging.
    int32_t result = pending;
    zrk_test::waitWithin([&] { return (result = request()) != pending; }, std::chrono::seconds(5),
                         std::chrono::milliseconds(10));
    return result;
}

// The first answer that is not would-block may be an error as well as a success, so callers
// compare it with the exact code they expect.
template <class Request>
int32_t untilNotBlocking(Request request) {
    return untilNot(KPX::kVSocketWouldBlock, request);
}

TEST(VSocketCodes, HostErrorsTranslateThroughTheTable) {
    // EAI_NONAME comes from getaddrinfo while the named E codes are errno values; one function
    // translates both. EPIPE, -3, 116 and -1 all give -1, so that code cannot be turned back into
    // a single host error.
    const struct {
        int32_t number;
        int32_t code;
    } cases[] = {{EAI_NONAME, -16}, {0, 0},           {EAGAIN, -6},      {EINVAL, -3},
                 {ENOTSOCK, -2},    {EOPNOTSUPP, -4}, {EADDRINUSE, -15}, {ECONNRESET, -12},
                 {EINPROGRESS, -7}, {EALREADY, -14},  {EPIPE, -1},       {-3, -1},
                 {116, -1},         {-1, -1}};
    for (const auto& c : cases) EXPECT_EQ(KPX::translateHostError(c.number), c.code) << c.number;
}

TEST(VSocketHost, FullTableAnswers64AndClosesTheSurplusDescriptor) {
    VSocketHost host;
    // Datagram sockets fill the table without needing a peer. Each handle must equal the loop
    // counter, which shows that slots are handed out from the lowest upwards.
    for (uint32_t n = 0; n < VSocketHost::kSlots; ++n)
        ASSERT_EQ(host.socket(kIPv4, kDatagram, 0), int32_t(n));
    // Counted with the table full, so both later comparisons have a fixed base: the refused socket
    // must add nothing, and init must take away exactly 64.
    const int before = zrk_test::openDescriptors();
    // This refusal is a positive number, so a caller cannot recognise failure by sign alone. Used
    // as a handle, 64 is rejected with -3.
    EXPECT_EQ(host.socket(kIPv4, kDatagram, 0), 64);
    EXPECT_EQ(zrk_test::openDescriptors(), before);
    EXPECT_EQ(host.send(64, reinterpret_cast<const uint8_t*>("x"), 1), -3);
    // The lowest free slot is reused.
    EXPECT_EQ(host.close(5), 0);
    // The second close finds the slot empty. Closing the old descriptor number again could hit an
    // unrelated file that has since received it.
    EXPECT_EQ(host.close(5), -3);
    EXPECT_EQ(host.socket(kIPv4, kDatagram, 0), 5);
    // Slot 5 was refilled just before, so 64 sockets are open when init closes them.
    host.init();
    EXPECT_EQ(zrk_test::openDescriptors(), before - 64);
}

TEST(VSocketHost, InvalidRequestsAnswerMinusThree) {
    VSocketHost host;
    const int32_t udp = host.socket(kIPv4, kDatagram, 2);
    ASSERT_EQ(udp, 0);
    uint8_t value[4] = {};
    uint32_t length = 4;
    // Each request breaks a single rule, such as family 3, port 0 or five bytes for an IPv4
    // address. The list is evaluated in order, and the refused socket calls must leave slot 1
    // empty for listen(1, 1) to name an unused handle. Option 5 can be read but not set.
    const int32_t results[] = {
        host.socket(3, kStream, 0),         host.socket(kIPv4, 3, 0),
        host.socket(kIPv4, kStream, 3),     host.bind(udp, kLoopback, 4, 0),
        host.bind(udp, nullptr, 4, 80),     host.bind(udp, kLoopback, 5, 80),
        host.connect(udp, kLoopback, 4, 0), host.listen(1, 1),
        host.recv(uint32_t(-1), value, 4),  host.getsockopt(udp, 6, value, &length),
        host.setsockopt(udp, 5, value, 4),
    };
    for (size_t n = 0; n < std::size(results); ++n) EXPECT_EQ(results[n], -3) << "request " << n;
}

TEST(VSocketHost, SendtoPortZeroIsAttempted) {
    VSocketHost host;
    Listener listener;
    const Connection connection = connectTo(host, listener);
    // A connected stream socket ignores the address: refusing port 0 would answer -3.
    const uint8_t data[] = {1, 2, 3};
    EXPECT_EQ(untilNotBlocking([&] { return host.sendto(connection.handle, data, 3, kLoopback, 4, 0); }), 3);
    ::close(connection.peer);
}

TEST(VSocketHost, ConnectReportsProgressThenAlreadyThenConnected) {
    VSocketHost host;
    // A full accept queue keeps the next handshake pending.
    Listener listener(0);
    const int32_t filler = host.socket(kIPv4, kStream, 0);
    host.connect(filler, kLoopback, 4, listener.port());
    // The second connect must not start before the first fills the queue, or it could take that
    // place and complete at once.
    ASSERT_TRUE(zrk_test::waitWithin([&] { return listener.pending(); }, std::chrono::seconds(5)))
        << "the first connection never reached the accept queue";
    const int32_t handle = host.socket(kIPv4, kStream, 0);
    EXPECT_EQ(host.connect(handle, kLoopback, 4, listener.port()), -7);
    EXPECT_EQ(host.connect(handle, kLoopback, 4, listener.port()), -14);
    // Accepting the filler frees the queue, which lets the kernel finish the second handshake on a
    // later retry; hence the repeated connect below.
    const int first = listener.accept();
    const int32_t result = untilNot(-14, [&] { return host.connect(handle, kLoopback, 4, listener.port()); });
    // The call that sees the handshake complete answers 0, every later one -9.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(host.connect(handle, kLoopback, 4, listener.port()), -9);
    ::close(first);
}

TEST(VSocketHost, ReceiveAndPollsAnswerReadiness) {
    VSocketHost host;
    Listener listener;
    const Connection connection = connectTo(host, listener);
    uint8_t buffer[8] = {};
    // An empty send works as a writability poll: -6 until the socket can send, then 0. The null
    // buffer is accepted because the length is 0.
    EXPECT_EQ(untilNotBlocking([&] { return host.send(connection.handle, nullptr, 0); }), 0);
    EXPECT_EQ(host.recv(connection.handle, buffer, 8), -6);
    // A zero-length receive does not succeed trivially: with nothing waiting it answers -6, just
    // like a real one.
    EXPECT_EQ(host.recv(connection.handle, buffer, 0), -6);
    ASSERT_EQ(::send(connection.peer, "abc", 3, 0), 3);
    // Answers 0 once data waits and consumes none of it, so the next receive still gets all three
    // bytes.
    EXPECT_EQ(untilNotBlocking([&] { return host.recv(connection.handle, nullptr, 0); }), 0);
    EXPECT_EQ(host.recv(connection.handle, buffer, 8), 3);
    EXPECT_EQ(std::memcmp(buffer, "abc", 3), 0);
    ::close(connection.peer);
}

TEST(VSocketHost, SendAfterThePeerClosedReturnsAnErrorWithoutASignal) {
    VSocketHost host;
    Listener listener;
    const Connection connection = connectTo(host, listener);
    ::close(connection.peer);
    const uint8_t data[64] = {};
    int32_t result = 0;
    // The first sends can succeed, because the kernel takes the data before the peer's reset
    // arrives. The loop allows about half a second for the error to show.
    for (int n = 0; n < 100 && result >= 0; ++n) {
        result = host.send(connection.handle, data, sizeof data);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A reset gives -12 and a broken pipe -1; which comes first depends on timing. An unhandled
    // SIGPIPE would have ended the process before this line.
    EXPECT_TRUE(result == -12 || result == -1) << result;
}

TEST(VSocketHost, AcceptDeliversThePeerAddress) {
    VSocketHost host;
    const int32_t server = host.socket(kIPv4, kStream, 1);
    ASSERT_EQ(host.listen(server, 4), 0);
    uint8_t local[4] = {};
    uint32_t capacity = 4;
    uint16_t port = 0;
    ASSERT_EQ(localAddress(host, server, local, capacity, &port), 0);
    // An ordinary blocking client: its connect completes from the kernel's queue, before the host
    // has accepted anything.
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    uint8_t peer[16] = {};
    uint32_t peerCapacity = 32;
    uint16_t peerPort = 0;
    KPX::AddressSink sink{peer, &peerCapacity, &peerPort};
    // The listening socket holds slot 0, so the accepted one gets handle 1.
    EXPECT_EQ(untilNotBlocking([&] { return host.accept(server, sink); }), 1);
    EXPECT_TRUE(sink.delivered);
    EXPECT_EQ(peerCapacity, 4u);
    EXPECT_EQ(std::memcmp(peer, kLoopback, 4), 0);
    EXPECT_NE(peerPort, 0);
    ::close(client);
}

TEST(VSocketHost, AddressesDeliverOnlyIntoLargeEnoughBuffers) {
    VSocketHost host;
    const int32_t udp = host.socket(kIPv4, kDatagram, 0);
    uint8_t buffer[4] = {9, 9, 9, 9};
    uint32_t capacity = 2;
    // Unbound: the address is 0.0.0.0, which does not fit in 2 bytes.
    EXPECT_EQ(localAddress(host, udp, buffer, capacity, nullptr), -3);
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(capacity, 2u);
    uint16_t port = 1;
    // The capacity is still 2, yet the call succeeds: delivering the port is enough even when the
    // address does not fit. The port started at 1, so reading 0 proves it was written.
    EXPECT_EQ(localAddress(host, udp, buffer, capacity, &port), 0);
    EXPECT_EQ(port, 0);
}

TEST(VSocketHost, SocketTypeOptionOfADatagramSocket) {
    VSocketHost host;
    const int32_t udp = host.socket(kIPv4, kDatagram, 0);
    uint8_t value[8] = {};
    uint32_t length = sizeof value;
    // The length goes in as 8 and comes back as 4, the size of the value. The type is reported as
    // 2, the same number as kDatagram.
    EXPECT_EQ(host.getsockopt(udp, 5, value, &length), 0);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(value[0], 2);
    const uint8_t on[4] = {1, 0, 0, 0};
    EXPECT_EQ(host.setsockopt(udp, 4, on, 4), 0);
    length = 4;
    EXPECT_EQ(host.getsockopt(udp, 4, value, &length), 0);
    EXPECT_EQ(value[0], 1);
}

struct BindCase {
    bool externalBind;
    uint32_t family;
    uint8_t address[16];
    uint32_t length;
    int32_t result;
    uint8_t boundAddress[16];  // where it bound, when the bind succeeded
};

TEST(VSocketHost, BindStaysOnLoopbackUnlessExternalBindIsAllowed) {
    const BindCase cases[] = {
        {false, kIPv4, {0, 0, 0, 0}, 4, 0, {127, 0, 0, 1}},
        {false, kIPv4, {127, 0, 0, 1}, 4, 0, {127, 0, 0, 1}},
        {false, kIPv4, {10, 1, 2, 3}, 4, -3, {}},
        {false, kIPv6, {}, 16, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {false, kIPv6, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 16, -3, {}},
        {true, kIPv4, {0, 0, 0, 0}, 4, 0, {0, 0, 0, 0}},
        // Attempted, and refused by the host (EADDRNOTAVAIL): no -3.
        {true, kIPv4, {10, 1, 2, 3}, 4, -1, {}},
    };
    for (const BindCase& c : cases) {
        VSocketHost host;
        host.setExternalBind(c.externalBind);
        const int32_t handle = host.socket(c.family, kStream, 0);
        // The refusal must leave the socket unbound, because the same handle is bound again on the
        // next line.
        EXPECT_EQ(host.bind(handle, c.address, c.length, 0), -3) << "port 0";
        const int32_t bound = host.bind(handle, c.address, c.length, zrk_test::freePort());
        EXPECT_EQ(bound, c.result) << int(c.address[0]) << " external " << c.externalBind;
        if (bound != 0) continue;
        uint8_t local[16] = {};
        uint32_t capacity = 16;
        ASSERT_EQ(localAddress(host, handle, local, capacity, nullptr), 0);
        // `capacity` now holds the delivered length, 4 for IPv4 or 16 for IPv6, so just the bytes
        // that belong to the address are compared.
        EXPECT_EQ(std::memcmp(local, c.boundAddress, capacity), 0) << int(c.address[0]);
    }
}

TEST(VSocketHost, ListenOnAnUnboundSocketListensOnLoopback) {
    VSocketHost host;
    const int32_t handle = host.socket(kIPv4, kStream, 0);
    // The kernel alone would put an unbound listener on all interfaces, so the loopback address
    // checked below has to come from the host layer.
    ASSERT_EQ(host.listen(handle, 1), 0);
    uint8_t local[4] = {};
    uint32_t capacity = 4;
    uint16_t port = 0;
    ASSERT_EQ(localAddress(host, handle, local, capacity, &port), 0);
    EXPECT_EQ(std::memcmp(local, kLoopback, 4), 0);
    EXPECT_NE(port, 0);
}

int answerNoName(const char*, int, int*, uint8_t (&)[16]) {
    return EAI_NONAME;
}

int answerFailure(const char*, int, int*, uint8_t (&)[16]) {
    return EAI_FAIL;
}

// Reports IPv6 and fills all 16 bytes whatever family was asked for, so the test can set the
// answer's size against the collector's buffer.
int answerIPv6(const char*, int, int* family, uint8_t (&address)[16]) {
    *family = AF_INET6;
    std::memset(address, 0xAB, 16);
    return 0;
}

TEST(VSocketHost, ResolveAnswersBlockingUntilTheLookupIsCollected) {
    VSocketHost host;
    uint8_t address[4] = {};
    uint32_t capacity = 4;
    const char name[] = "localhost";
    // The first call starts the lookup and answers -6; repeating it with the same name collects
    // the result. The length 9 leaves out the terminating zero.
    EXPECT_EQ(host.resolve(name, 9, kIPv4, address, &capacity), -6);
    EXPECT_EQ(untilNotBlocking([&] { return host.resolve(name, 9, kIPv4, address, &capacity); }), 0);
    EXPECT_EQ(capacity, 4u);
    EXPECT_EQ(address[0], 127);
}

TEST(VSocketHost, ResolveFailuresAndAnswersTooLargeForTheCollector) {
    const struct {
        KPX::HostResolver resolver;
        uint32_t collectCapacity;
        int32_t result;
    } cases[] = {{answerNoName, 16, -16}, {answerFailure, 16, -1}, {answerIPv6, 4, -5}, {answerIPv6, 16, 0}};
    for (const auto& c : cases) {
        VSocketHost host(c.resolver);
        uint8_t address[16] = {};
        uint32_t capacity = 16;
        EXPECT_EQ(host.resolve("name", 4, kIPv6, address, &capacity), -6);
        // The capacity changes between starting and collecting, so it is the collecting call's
        // room that counts: a 16-byte answer gives -5 with 4 bytes and 0 with 16. The family asked
        // for when collecting does not stop the IPv6 answer.
        capacity = c.collectCapacity;
        EXPECT_EQ(untilNotBlocking([&] { return host.resolve("name", 4, kIPv4, address, &capacity); }),
                  c.result);
        EXPECT_EQ(address[0], c.result == 0 ? 0xAB : 0);
    }
    VSocketHost host;
    uint8_t address[16] = {};
    uint32_t small = 3;
    // Three bytes cannot hold an IPv4 address, so the request is refused at once with -3 instead
    // of starting a lookup and answering -6.
    EXPECT_EQ(host.resolve("name", 4, kIPv4, address, &small), -3);
    EXPECT_EQ(host.resolve("name", 4, 3, address, &small), -3);
    EXPECT_EQ(host.resolve(nullptr, 4, kIPv4, address, &small), -3);
}

}  // namespace
}  // namespace bridges_test
